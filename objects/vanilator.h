#pragma once
// Placing an air vent machine: an object with a SpriteRenderer (`flipX` set: the entrance
// faces left) and a Vanilator whose `fans` lists its three looks ("@vent/look0", ...), with
// the children "entrance", "core" (a trigger collider, a Core and an Animator with the
// trigger "explode"), "fans" (the spinning blades) and "forceRay" (a marker at the mouth).
//
// The machine draws air in without pause through ten horizontal force rays (force_rays.h):
// the first body on each is pulled towards it and particles stream in from the hit points.
// A dangerous object (a Harmer) drawn into the core changes its state by the harmer's
// `harmtype`: 0 keeps it running, 1 jams it (the level is lost), 2 destroys it, and it stops
// drawing air. The state never goes back.
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "objects/force_rays.h"

namespace Brellora {

class Vanilator : public eng::Component {
public:
    static constexpr double kParticleIntervalSec = 0.2;
    static constexpr float kBladeDegreesPerFrame = 20;
    static constexpr float kBrokenBladeDegreesPerFrame = 5;
    static constexpr int kRandomIdMin = -99999;
    static constexpr int kRandomIdEnd = 99999;  // exclusive
    static constexpr int kLooks = 3;

    std::vector<eng::Ref<eng::GameObject>> fans;  // the looks of states 0, 1 and 2
    std::vector<ForceRay> forceRays;
    float force = 400;

    void start() override;
    void update() override;
    void setFan(int fanType);

    int state() const { return type; }
    bool destroyed() const { return isExplode; }
    int facing() const { return dir; }
    std::string soundKey() const { return "air" + std::to_string(rndId); }

private:
    eng::Routine createCrisps();
    eng::GameObject* child(const char* name) const;
    void showLook(int state);

    eng::Ref<eng::GameObject> fan;
    bool isFlipped = false;
    eng::Ref<eng::GameObject> core;
    eng::Ref<eng::GameObject> entrance;
    eng::Ref<eng::GameObject> forceRay;
    std::string stonecrisp;  // the particle template's name, empty when it is missing
    int dir = 0;
    int rndId = 0;
    eng::Ref<eng::AudioSource> airSfx;
    int type = 0;
    bool isExplode = false;
};

// The trigger inside a vent machine: a harmer entering it sets the machine's state.
class Core : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace Brellora
