#pragma once
// Placing a rocket: an object (its +x axis is where it flies; rotate it to aim) with a
// sprite, a dynamic Rigidbody without gravity, a BoxCollider, an Animator with the trigger
// "explode", a Harmer (`explodeAll` set bursts a balloon pair it touches) and a Rocket;
// `TouchFire` off means only a switch fires it.
//
// Fired by a press or by a switch's "fire", the rocket flies along its own x axis, one unit
// a second faster with every frame, and explodes against the first thing it hits that is not
// a balloon, sending it "explode". A paired balloon is not burst by a rocket's collision
// unless the rocket's harmer bursts the whole pair.
#include "engine/component.h"
#include "engine/physics.h"

namespace Brellora {

class Rocket : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 1.0;
    static constexpr float kSpeedGainPerFrame = 1.0f;

    bool reverseDirection = false;
    bool TouchFire = true;

    void update() override;
    void onPointerDown(const eng::PointerInfo& p) override;
    void onCollisionEnter(const eng::Collision& collision) override;

    bool flying() const { return fired; }
    bool exploded() const { return isExplode; }
    float speed() const { return spd; }

private:
    friend struct RocketMessages;
    void fire();
    void explode();

    bool fired = false;
    float spd = 0;
    bool isExplode = false;
};

}  // namespace Brellora
