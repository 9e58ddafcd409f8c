#pragma once
// Placing a bullet: levels do not place bullets; a shooting enemy copies the template
// "bullet" (a kinematic Rigidbody, a trigger CircleCollider, a SpriteRenderer and a Bullet).
//
// A fired bullet flies sideways at 10 units a second for at most 3 s. It passes through
// balloons (which burst by their own rule) and other bullets; anything else stops it.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics.h"

namespace Brellora {

class Bullet : public eng::Component {
public:
    static constexpr float kSpeedPerSec = 10;
    static constexpr double kLifeSec = 3.0;
    static constexpr double kRemoveAfterHitSec = 0.01;

    // Fires from `pos` with side offset and direction `_dir` (-0.5 to -x, 0.5 to +x).
    void attack(eng::Vec2 pos, float _dir);
    void update() override;
    void onTriggerEnter(eng::Collider& other) override;

    bool fired() const { return canAttack; }
    float direction() const { return dir; }

private:
    eng::Vec2 startPos;
    float dir = 0;
    bool canAttack = false;
};

}  // namespace Brellora
