// Sections: registration; firing; death.
#include "objects/shooters.h"

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "objects/bullets.h"
#include "objects/triggers.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::enemy, "enemy") { t.message("explode", &Brellora::enemy::explode); }

namespace Brellora {

namespace {
constexpr const char* kBulletTemplate = "bullet";
constexpr const char* kShotSound = "shoot";
constexpr const char* kDeathSound = "hit";
// The animator trigger of the recoil that shows each shot.
constexpr const char* kShotTrigger = "fire";

// The lossy scale includes the parents, so a shooter under a mirrored parent also fires to the
// left.
bool drawnFlipped(eng::GameObject& g) {
    auto* sprite = g.getComponent<eng::SpriteRenderer>();
    return (sprite && sprite->flipX) || g.transform().lossyScale().x < 0;
}
}  // namespace

// ---------------- firing ----------------

void enemy::start() {
    // One instance of the template serves as the model that every shot is copied from. It is
    // parked far to the side, out of the level's play.
    eng::GameObject* model = eng::runtime().instantiateTemplate(kBulletTemplate);
    if (model) {
        model->setName("bullet");
        model->transform().setPosition(kModelParking);
        if (!model->getComponent<Bullet>())
            eng::log::warn("enemy \"" + gameObject()->path() + "\": the template \"bullet\" has no Bullet; its copies will not fly");
    } else {
        eng::log::warn("enemy \"" + gameObject()->path() + "\": no template \"bullet\"; it does not fire");
    }
    // This may be null. The routine runs all the same, and `fireOnce` then returns without a shot.
    bullet = model;
    startRoutine(createBullet());
    // Read once, so a shooter turned round later keeps its first direction. The routine waits an
    // interval before its first shot, so the value is set in time.
    isFliped = drawnFlipped(*gameObject());
}

eng::Routine enemy::createBullet() {
    for (;;) {
        co_await eng::waitSeconds(kShotIntervalSec);
        // Checked after the wait, because the enemy may have died during it; the object lives on
        // for `kFadeSec` while it fades and must not shoot then.
        if (isExplode) co_return;
        fireOnce();
    }
}

void enemy::fireOnce() {
    eng::GameObject* model = bullet.get();
    if (!model) return;
    eng::GameObject* shot = eng::runtime().instantiate(*model);
    if (!shot) return;  // refused, with a line
    // The sign of the offset carries the direction: 0.5 for the right, -0.5 for the left.
    if (auto* b = shot->getComponent<Bullet>()) b->attack(transform().position(), isFliped ? -kShotOffset : kShotOffset);
    shot->setName("bullet");
    if (auto* animator = getComponent<eng::Animator>()) animator->setTrigger(kShotTrigger);
    GameManager::getInstance().playSfx(kShotSound, "", false);
}

// ---------------- death ----------------

void enemy::onCollisionEnter(const eng::Collision& collision) {
    if (isExplode || !collision.gameObject) return;
    auto* harmer = collision.gameObject->getComponent<Harmer>();
    // Touching a harmer is not enough; its `harmsAt` decides from the relative velocity of the
    // hit.
    if (harmer && harmer->harmsAt(collision.relativeVelocity)) explode();
}

// Repeated "explode" messages (a flame sends one every frame) change nothing more: the
// first one's fade and removal stand.
void enemy::explode() {
    const bool first = !isExplode;
    isExplode = true;
    if (!first) return;
    eng::GameObject* g = gameObject();
    // Black takes over the sprite's present alpha, so a half-transparent enemy does not flash
    // opaque before it fades.
    if (auto* sprite = g->getComponent<eng::SpriteRenderer>()) sprite->tint = eng::Color::black(sprite->tint.a);
    eng::tween::fade(g, 0, kFadeSec).ease(eng::Ease::Linear);
    // The removal delay equals the fade time, so the object goes as it becomes invisible.
    eng::destroy(g, kFadeSec);
    GameManager::getInstance().playSfx(kDeathSound, "", false);
}

}  // namespace Brellora
