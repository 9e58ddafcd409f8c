#pragma once
// Placing a shooter: the template "Shooter" at the firing point; set "flipX" of its
// SpriteRenderer to fire to the left. It needs the template "bullet" under assets/templates.
//
// A shooting enemy (`enemy`) fires a copy of the bullet template five times a second from
// its position, sideways in the direction it faces, until a harmer's hard hit or "explode"
// kills it: then it turns black, fades out over a second and is removed.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"
#include "engine/routine.h"

namespace Brellora {

class enemy : public eng::Component {
public:
    static constexpr double kShotIntervalSec = 0.2;
    static constexpr float kShotOffset = 0.5f;
    static constexpr eng::Vec2 kModelParking{-1000, 0};
    static constexpr double kFadeSec = 1.0;

    void start() override;
    void onCollisionEnter(const eng::Collision& collision) override;
    // The message "explode".
    void explode();

    bool dead() const { return isExplode; }
    bool firesLeft() const { return isFliped; }
    eng::GameObject* modelBullet() const { return bullet.get(); }

private:
    eng::Routine createBullet();
    void fireOnce();

    eng::Ref<eng::GameObject> bullet;
    bool isFliped = false;
    bool isExplode = false;
};

}  // namespace Brellora
