#pragma once
// Placing a fan: a fan object (SpriteRenderer, `flipX` set to face right) with the children
// "fan" (the blades: an Animator with a float "fanDir" spin clip), "forceRay" (an empty
// marker at the mouth) and the switch (a collider and a FanSwitch; `force` per fan).
//
// The fan switch: the player drags the switch sideways; held to one side the fan blows along
// its facing, held to the other it sucks, and let go it springs back to the middle and the
// fan stops. The fan acts through ten horizontal force rays (see force_rays.h) that push the
// first body each meets; particles stream along the rays while it runs. Trigger areas on a
// ray's path stop it too, as walls do.
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "objects/force_rays.h"

namespace Brellora {

class FanSwitch : public eng::Component {
public:
    static constexpr double kParticleIntervalSec = 0.2;
    static constexpr int kRandomIdMin = -99999;
    static constexpr int kRandomIdEnd = 99999;  // exclusive

    std::vector<ForceRay> forceRays;
    float force = 400;

    void start() override;
    void update() override;
    void onPointerDown(const eng::PointerInfo& p) override;
    void onPointerDrag(const eng::PointerInfo& p) override;
    void onPointerUp(const eng::PointerInfo& p) override;

    // -1 held left, 0 at rest, +1 held right.
    int switchDir() const { return dir; }
    // -1 when the fan faces right (its sprite flipped), else 1.
    int flipSign() const { return isFlipped; }
    bool soundOn() const { return isOn; }
    std::string soundKey() const { return "fan" + std::to_string(rndId); }

private:
    eng::Routine createCrisps();
    void showBlades();
    eng::GameObject* fanObject() const;

    eng::Vec2 mousepos;
    eng::Vec2 clickedPos;
    eng::Vec2 offSet;
    float min = 0;
    float max = 0;
    eng::Vec2 startPos;
    eng::Ref<eng::GameObject> forceRay;
    std::string stonecrisp;  // the particle template's name, empty when it is missing
    int dir = 0;
    int isFlipped = 1;
    eng::Ref<eng::Animator> fanAnim;
    eng::Vec2 parentStartPos;
    int rndId = 0;
    eng::Ref<eng::AudioSource> fanSfx;
    float offSetMin = -0.2f;
    float offsetMax = 0.2f;
    bool isOn = false;
};

}  // namespace Brellora
