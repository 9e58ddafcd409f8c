#pragma once
// Placing a drag bar: an object with a collider (and a kinematic Rigidbody when it should
// shove what it meets) and a DragBar with `lockY` (slides along x) or `lockX` (along y) and
// its travel `offSetMin` / `offsetMax` around where it starts.
//
// A bar the player drags along one axis: a lid, a wall or a platform moved out of the way.
// The pointer's coordinate is held within the stops and the grab offset added after, so the
// bar's own travel is the stops shifted by where it was grabbed.
#include "engine/component.h"
#include "engine/math.h"

namespace Brellora {

class DragBar : public eng::Component {
public:
    float offSetMin = -2;
    float offsetMax = 2;
    bool lockX = false;
    bool lockY = false;

    void start() override;
    void onPointerDown(const eng::PointerInfo& p) override;
    void onPointerDrag(const eng::PointerInfo& p) override;

private:
    eng::Vec2 mousepos;
    eng::Vec2 clickedPos;
    eng::Vec2 offSet;
    float min = 0;
    float max = 0;
};

}  // namespace Brellora
