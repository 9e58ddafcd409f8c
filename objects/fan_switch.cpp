// Sections: start-up; the rays; the switch; the particles.
#include "objects/fan_switch.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::FanSwitch, "FanSwitch") { t.field("force", &Brellora::FanSwitch::force); }

namespace Brellora {

namespace {
const char* const kParticleTemplate = "stoneCrisp";
}

// ---------------- start-up ----------------

eng::GameObject* FanSwitch::fanObject() const {
    // The switch normally hangs under the fan it works; without a parent it stands in for the fan
    // itself.
    eng::GameObject* parent = gameObject()->parent();
    return parent ? parent : gameObject();
}

void FanSwitch::start() {
    rndId = eng::randomRangeInt(kRandomIdMin, kRandomIdEnd);
    eng::GameObject& fan = *fanObject();
    // Left empty when the template is missing: the particle routine then skips every ray, while
    // the push in update() goes on.
    if (force_rays::particleTemplateExists(kParticleTemplate, fan)) stonecrisp = kParticleTemplate;
    eng::Transform* blades = fan.transform().find("fan");
    fanAnim = blades ? blades->gameObject().getComponent<eng::Animator>() : nullptr;
    if (!fanAnim) eng::log::warn("FanSwitch \"" + gameObject()->path() + "\": its fan has no child \"fan\" with an Animator");
    // Both rest positions are kept so that a release can shift the switch by as much as the fan
    // has moved.
    startPos = transform().position();
    parentStartPos = fan.transform().position();
    min = startPos.x + offSetMin;
    max = startPos.x + offsetMax;
    auto* sprite = fan.getComponent<eng::SpriteRenderer>();
    isFlipped = sprite && sprite->flipX ? -1 : 1;
    dir = 0;
    eng::Transform* marker = fan.transform().find("forceRay");
    forceRay = marker ? &marker->gameObject() : nullptr;
    // Without the marker forceRays gets no rays here, so there is nothing for update() to cast or
    // for the routine to draw.
    if (!forceRay) {
        eng::log::error("FanSwitch \"" + gameObject()->path() + "\": its fan has no child \"forceRay\"; the fan cannot blow");
    } else {
        forceRays = force_rays::create(*forceRay, force_rays::spriteHeight(fan, "fan"), fan);
    }
    startRoutine(createCrisps());
}

// ---------------- the rays ----------------

void FanSwitch::update() {
    // The rays point the way the fan faces: flipped to the right, isFlipped is -1 and the
    // direction +1. The push below takes its sign from the switch alone, so a switch held right
    // pushes bodies right whichever way the fan faces. With force 400, a 0.02 s frame and dir -1
    // it is -8.
    const eng::Vec2 direction{static_cast<float>(-isFlipped), 0};
    const float push = static_cast<float>(eng::Time::deltaTime()) * force * static_cast<float>(dir);
    for (ForceRay& r : forceRays)
        if (eng::Rigidbody* body = force_rays::cast(r, direction)) body->addForce({push, 0});
}

// ---------------- the switch ----------------

void FanSwitch::onPointerDown(const eng::PointerInfo& p) {
    clickedPos = p.worldPosition;
    offSet = {transform().position().x - clickedPos.x, 0};
}

void FanSwitch::onPointerDrag(const eng::PointerInfo& p) {
    mousepos = p.worldPosition;
    const float x = mousepos.x + offSet.x;
    const float y = transform().position().y;
    // The switch snaps to a stop instead of following the finger. With rest at x 4 and the default
    // offsets, a finger moved 0.01 to the right already puts it at 4.2, and one moved to the left
    // at 3.8.
    if (x > startPos.x) {
        transform().setPosition({max, y});
        dir = 1;
    } else if (x < startPos.x) {
        transform().setPosition({min, y});
        dir = -1;
    } else {
        // Only this fan's own sound is stopped: by name alone it could silence another fan.
        if (isOn) GameManager::getInstance().stopSfx("fan", std::to_string(rndId));
        isOn = false;  // so that the next side starts the sound again
        dir = 0;
        showBlades();
        return;
    }
    showBlades();
    // Going straight from one side to the other leaves isOn set, so the loop plays on without a
    // restart.
    if (!isOn) {
        GameManager& services = GameManager::getInstance();
        services.stopSfx(fanSfx, soundKey());
        fanSfx = services.playSfx("fan", std::to_string(rndId), true);
        isOn = true;
    }
}

void FanSwitch::onPointerUp(const eng::PointerInfo& /*p*/) {
    const eng::Vec2 fanPos = fanObject()->transform().position();
    // The rest position travels with the fan: if the fan went from x 2 to 5 since the last
    // release, a rest at 4 becomes 7. parentStartPos is renewed with it, or the same shift would
    // be added again next time.
    startPos = startPos + (fanPos - parentStartPos);
    parentStartPos = fanPos;
    transform().setPosition(startPos);
    dir = 0;
    showBlades();
    GameManager::getInstance().stopSfx(fanSfx, soundKey());
    isOn = false;
}

// ---------------- the particles ----------------

eng::Routine FanSwitch::createCrisps() {
    for (;;) {
        // The wait comes first in every round, so the routine yields even while the fan is still
        // and each ray is skipped.
        co_await eng::waitSeconds(kParticleIntervalSec);
        eng::GameObject& fan = *fanObject();
        for (ForceRay& r : forceRays) {
            eng::GameObject* start = r.ray.get();
            if (dir == 0 || !start || stonecrisp.empty()) continue;
            eng::Vec2 mouth = start->transform().position();
            // A product of -1 is blowing, for example facing right (-1) and held right (+1):
            // particles run from the mouth to the ray's end. As dir 0 was skipped above, the other
            // case is sucking, and they run back to the mouth.
            if (dir * isFlipped == -1) force_rays::streamParticle(stonecrisp, &fan, mouth, r.endPos);
            else force_rays::streamParticle(stonecrisp, &fan, r.endPos, mouth);
        }
        showBlades();
    }
}

void FanSwitch::showBlades() {
    // -1 blowing, +1 sucking, 0 still. The particle routine sets it too; setting it at the
    // switch as well lets the blades answer the finger in the same frame.
    if (eng::Animator* anim = fanAnim.get()) anim->setFloat("fanDir", static_cast<float>(dir * isFlipped));
}

}  // namespace Brellora
