#pragma once
// What carries the hero. A `Balloon` belongs to the group of balloons under one hero: when
// it bursts, its partner gets a stronger lift so the hero is not lost at once. A
// `SimpleBalloon` flies alone. `TouchHero`, on the torso, lets the balloons go when the
// player presses the hero, and hides the pointing hand ("finger") that showed where.
//
// A balloon is an object named "balloon" under the hero group, with a Rigidbody, a
// ConstantForce (its lift), a CircleCollider and an Animator with the trigger "explode".
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"

namespace Brellora {

class Balloon : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 1.0;
    static constexpr double kPairRemoveAfterSec = 0.3;
    static constexpr eng::Vec2 kPartnerLift{0, 120};

    void start() override;
    void explode();
    void explodeall();
    void safe(bool _isSafe);
    void onTriggerEnter(eng::Collider& other) override;
    void onCollisionEnter(const eng::Collision& collision) override;

    bool burst() const { return isExplode; }
    bool isSafeNow() const { return isSafe; }

private:
    void EnhanceAnotherBalloon();

    std::vector<eng::Ref<eng::GameObject>> balloons;  // the siblings named "balloon", in order
    bool isExplode = false;
    bool isSafe = false;
};

class SimpleBalloon : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 0.3;

    void explode();
    void safe();
    void onTriggerEnter(eng::Collider& other) override;
    void onCollisionEnter(const eng::Collision& collision) override;

    bool burst() const { return isExplode; }
    bool isSafeNow() const { return isSafe; }

private:
    bool isExplode = false;
    bool isSafe = false;  // once safe, for the rest of the level
};

}  // namespace Brellora

class TouchHero : public eng::Component {
public:
    void onPointerDown(const eng::PointerInfo& p) override;
};
