#pragma once
// Placing a valve: the handle object (a sprite, a collider for presses, a Valve) with the bar
// it drives as its first child; `isRotate` swings the bar by `offsetMin` / `offsetMax`
// degrees, otherwise it slides that far along x (`horizon`) or y; `reverse` turns it round.
//
// The player turns the handle with a finger; as long as it keeps turning, the bar moves at a
// fixed rate (17.45 degrees or 1 unit a second of turning), clockwise one way and
// counter-clockwise the other, held between its stops. The bar is taken off the handle at
// the start so that turning the handle does not carry it.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/math.h"

namespace Brellora {

class Valve : public eng::Component {
public:
    static constexpr float kDegreesPerRadian = 57.29578f;
    static constexpr float kBarDegreesPerSec = 17.453293f;  // 1000 × π / 180
    static constexpr float kBarUnitsPerSec = 1.0f;

    float offsetMin = 0;
    float offsetMax = 0;
    bool horizon = false;
    bool isRotate = false;
    bool reverse = false;

    void start() override;
    void onPointerDown(const eng::PointerInfo& p) override;
    void onPointerDrag(const eng::PointerInfo& p) override;

    eng::GameObject* barObject() const { return bar.get(); }
    float stopMin() const { return min; }
    float stopMax() const { return max; }
    bool turnedClockwise() const { return isClockWise; }

private:
    float pointerAngle(const eng::PointerInfo& p) const;
    void stepBar(float sign);
    void clampBar();

    eng::Ref<eng::GameObject> bar;
    float min = 0;
    float max = 0;
    float baseAngle = 0;
    bool isClockWise = false;
    float lastAng = 0;
};

}  // namespace Brellora
