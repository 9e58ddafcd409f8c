// Sections: start-up; drawing air; the machine's state; the core; the particles.
#include "objects/vanilator.h"

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "objects/triggers.h"
#include "state/game_data.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Vanilator, "Vanilator") {
    t.field("fans", &Brellora::Vanilator::fans);
    t.field("force", &Brellora::Vanilator::force);
}
ENG_REGISTER_COMPONENT(Brellora::Core, "Core") {}

namespace Brellora {

namespace {
const char* const kParticleTemplate = "stonecrisp";
}

// ---------------- start-up ----------------

eng::GameObject* Vanilator::child(const char* name) const {
    // Callers here test the result before use, so a machine lacking one of these children runs on
    // without that part.
    eng::Transform* t = gameObject()->transform().find(name);
    if (!t) eng::log::error("Vanilator \"" + gameObject()->path() + "\" has no child \"" + name + "\"");
    return t ? &t->gameObject() : nullptr;
}

void Vanilator::start() {
    // The id goes into this machine's sound key, with which setFan() later stops the air sound
    // started below.
    rndId = eng::randomRangeInt(kRandomIdMin, kRandomIdEnd);
    entrance = child("entrance");
    core = child("core");
    fan = child("fans");
    // Stays empty when the template is missing; createCrisps() then skips its particles while the
    // rays still pull.
    if (force_rays::particleTemplateExists(kParticleTemplate, *gameObject())) stonecrisp = kParticleTemplate;
    auto* sprite = getComponent<eng::SpriteRenderer>();
    isFlipped = sprite && sprite->flipX;
    airSfx = GameManager::getInstance().playSfx("air", std::to_string(rndId), true);
    if (fans.size() != kLooks)
        eng::log::error("Vanilator \"" + gameObject()->path() + "\": \"fans\" lists " + std::to_string(fans.size()) +
                        " looks, not 3 (one for running, jammed and destroyed)");
    showLook(0);
    dir = isFlipped ? -1 : 1;
    forceRay = child("forceRay");
    if (forceRay) forceRays = force_rays::create(*forceRay, force_rays::spriteHeight(*gameObject(), "vent"), *gameObject());
    startRoutine(createCrisps());
}

// Null entries are passed over, and a state past the end of the list hides every look.
void Vanilator::showLook(int state) {
    for (int i = 0; i < static_cast<int>(fans.size()); ++i)
        if (eng::GameObject* look = fans[static_cast<std::size_t>(i)].get()) look->setActive(i == state);
}

// ---------------- drawing air ----------------

void Vanilator::update() {
    if (eng::GameObject* blades = fan.get()) {
        // Comes before the exploded check, so the blades of a destroyed machine still turn, at 5
        // degrees a frame instead of 20.
        float step = type == 2 ? kBrokenBladeDegreesPerFrame : kBladeDegreesPerFrame;  // per frame
        blades->transform().setLocalRotation(blades->transform().localRotation() + step * static_cast<float>(dir));
    }
    if (isExplode) return;
    const eng::Vec2 direction{static_cast<float>(dir), 0};
    // The force points against the ray, towards the mouth: facing right (dir 1) with force 400 and
    // a frame of 0.02 s it is -8 along x, facing left it is +8. A body returned for several rays
    // is pulled once for each.
    const float pull = -(static_cast<float>(eng::Time::deltaTime()) * force * static_cast<float>(dir));
    for (ForceRay& r : forceRays)
        if (eng::Rigidbody* body = force_rays::cast(r, direction)) body->addForce({pull, 0});
}

// ---------------- the machine's state ----------------

void Vanilator::setFan(int fanType) {
    if (isExplode) return;
    if (fanType < 0 || fanType >= kLooks) {
        eng::log::warn("Vanilator \"" + gameObject()->path() + "\": a harmer of type " + std::to_string(fanType) +
                       " entered its core; only 0, 1 and 2 mean anything");
        return;
    }
    // The state only rises: a harmer of type 0 entering a jammed machine leaves it at 1, while
    // type 2 still takes it to 2.
    if (fanType >= type) type = fanType;
    showLook(type);
    // Tests the harmer's type, not the state, so a 0 entering a jammed machine does not report the
    // loss again.
    if (fanType == 2) {
        if (eng::GameObject* c = core.get())
            if (auto* animator = c->getComponent<eng::Animator>()) animator->setTrigger("explode");
        // From here update() stops pulling, createCrisps() ends at its next wake and setFan()
        // ignores further harmers.
        isExplode = true;
        if (eng::GameObject* e = entrance.get()) e->setActive(false);
        GameManager& services = GameManager::getInstance();
        services.playSfx("explosion", "", false);
        services.stopSfx(airSfx, soundKey());
    } else if (fanType == 1) {
        if (MainScript* main = GameData::getInstance().main.get()) main->gameFailed();
        else eng::log::warn("Vanilator \"" + gameObject()->path() + "\" jammed: this scene has no level controller to report to");
    }
}

// ---------------- the core ----------------

void Core::onTriggerEnter(eng::Collider& other) {
    eng::GameObject* g = other.gameObject();
    auto* harmer = g ? g->getComponent<Harmer>() : nullptr;
    if (!harmer) return;
    // The core must sit directly under the machine; below any other parent a harmer has no effect.
    eng::GameObject* machine = gameObject()->parent();
    if (auto* vent = machine ? machine->getComponent<Vanilator>() : nullptr) vent->setFan(harmer->harmtype);
}

// ---------------- the particles ----------------

eng::Routine Vanilator::createCrisps() {
    // Waits before the first batch and checks after each wait, so a machine destroyed meanwhile
    // sends no more particles.
    for (;;) {
        co_await eng::waitSeconds(kParticleIntervalSec);
        if (isExplode) co_return;
        eng::GameObject* parent = gameObject()->parent();
        for (ForceRay& r : forceRays) {
            eng::GameObject* start = r.ray.get();
            if (!start || stonecrisp.empty()) continue;
            eng::Vec2 mouth = start->transform().position();
            force_rays::streamParticle(stonecrisp, parent, r.endPos, mouth);
        }
    }
}

}  // namespace Brellora
