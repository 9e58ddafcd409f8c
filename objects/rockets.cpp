#include "objects/rockets.h"

#include "engine/animator.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "objects/balloons.h"
#include "state/game_manager.h"

namespace Brellora {
// The messages reach the rocket's private handlers through the registry.
struct RocketMessages {
    static void describe(eng::TypeBuilder<Rocket>& t) {
        t.field("reverseDirection", &Rocket::reverseDirection);
        t.field("TouchFire", &Rocket::TouchFire);
        t.message("fire", &Rocket::fire);
        t.message("explode", &Rocket::explode);
    }
};
}  // namespace Brellora

ENG_REGISTER_COMPONENT(Brellora::Rocket, "Rocket") { Brellora::RocketMessages::describe(t); }

namespace Brellora {

// An exploded rocket stays where it blew up: its rotation was reset for the blast, so a late
// "fire" (a switch thrown afterwards) would send the remains off sideways.
void Rocket::onPointerDown(const eng::PointerInfo& /*p*/) {
    if (TouchFire && !isExplode) fired = true;
}

void Rocket::fire() {
    if (!isExplode) fired = true;
}

void Rocket::update() {
    if (!fired) return;
    const float step = spd * static_cast<float>(eng::Time::deltaTime()) * (reverseDirection ? -1.0f : 1.0f);
    transform().translate(transform().right() * step);
    spd += kSpeedGainPerFrame;  // per frame, not per second: it speeds up with the frame rate
}

void Rocket::onCollisionEnter(const eng::Collision& collision) {
    if (!fired || isExplode) return;
    eng::GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    if (!other) return;
    if (other->getComponent<Balloon>() || other->getComponent<SimpleBalloon>()) return;
    explode();
    other->sendMessage("explode");
}

void Rocket::explode() {
    if (auto* animator = getComponent<eng::Animator>()) animator->setTrigger("explode");
    transform().setLocalRotation(0);
    if (auto* box = getComponent<eng::BoxCollider>()) box->setEnabled(false);
    isExplode = true;
    eng::destroy(gameObject(), kRemoveAfterSec);
    fired = false;
    GameManager::getInstance().playSfx("explosion", "", false);
}

}  // namespace Brellora
