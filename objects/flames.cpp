#include "objects/flames.h"

#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Flame, "Flame") {}

namespace Brellora {

namespace {
constexpr const char* kSound = "flame";
}  // namespace

void Flame::start() {
    eng::Transform& tr = transform();
    startScale = tr.localScale().x;
    if (auto* sprite = getComponent<eng::SpriteRenderer>()) {
        // Measured unrotated in the world, so a burner turned by its parent measures alike.
        const float rotation = tr.rotation();
        tr.setRotation(0);
        startBound = eng::worldBounds(*sprite).size().x;
        tr.setRotation(rotation);
    } else {
        eng::log::warn("Flame \"" + gameObject()->path() + "\": no SpriteRenderer to measure the beam by; it reaches nothing");
    }
    eng::Transform* e = tr.find("eye");
    eye = e ? &e->gameObject() : nullptr;
    if (!eye) eng::log::warn("Flame \"" + gameObject()->path() + "\": no child \"eye\" to aim by; it burns along its own x axis");
    sound_ = GameManager::getInstance().playSfx(kSound, "", true);
}

eng::Vec2 Flame::beamDirection() const {
    // A beam shortened to nothing draws its eye onto itself: it keeps its own axis then.
    if (eng::GameObject* e = eye.get()) {
        eng::Vec2 towardsEye = e->transform().position() - transform().position();
        if (towardsEye.lengthSquared() > 1e-10f) return towardsEye;
    }
    return transform().right() * (transform().lossyScale().x < 0 ? -1.0f : 1.0f);
}

void Flame::update() {
    eng::Transform& tr = transform();
    const eng::Vec2 scale = tr.localScale();
    const eng::Vec2 direction = beamDirection();
    if (startBound <= 0) return;
    auto hit = eng::physics().raycast(tr.position(), direction, startBound);
    if (!hit) {
        tr.setLocalScale({startScale, scale.y});
        return;
    }
    tr.setLocalScale({hit->distance * startScale / startBound, scale.y});
    if (eng::GameObject* g = hit->gameObject(); g && g->getComponent<eng::Rigidbody>()) g->sendMessage("explode");
}

float Flame::length() const {
    return startScale == 0 ? 0 : startBound * transform().localScale().x / startScale;
}

// The loop stops with the flame rather than sounding on after the level.
void Flame::onDestroy() {
    if (sound_) GameManager::getInstance().stopSfx(sound_, kSound);
}

}  // namespace Brellora
