/*
 * attack() arms a bullet: it places it, mirrors the sprite for a shot to the left and sets
 * canAttack, without which update() leaves it still. Removal is scheduled at launch already, and a
 * hit that stops the bullet schedules an earlier one.
 */
#include "objects/bullets.h"

#include "engine/gameobject.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "objects/balloons.h"

ENG_REGISTER_COMPONENT(Brellora::Bullet, "Bullet") {}

namespace Brellora {

void Bullet::attack(eng::Vec2 pos, float _dir) {
    startPos = pos;
    dir = _dir;
    eng::destroy(gameObject(), kLifeSec);
    transform().setPosition(pos + eng::Vec2{dir, 0});
    if (dir < 0)
        if (auto* sprite = getComponent<eng::SpriteRenderer>()) sprite->flipX = true;
    canAttack = true;
}

void Bullet::update() {
    if (!canAttack) return;
    const float step = kSpeedPerSec * static_cast<float>(eng::Time::deltaTime());
    // Only the sign of dir counts here: -0.5 and 0.5 both give full speed.
    transform().translate(transform().right() * (dir > 0 ? step : -step));
}

void Bullet::onTriggerEnter(eng::Collider& other) {
    eng::GameObject* g = other.gameObject();
    if (!g) return;
    const bool passesThrough = g->name() == "bullet" || g->getComponent<Balloon>() || g->getComponent<SimpleBalloon>();
    if (!passesThrough) eng::destroy(gameObject(), kRemoveAfterHitSec);
}

}  // namespace Brellora
