// Sections: wind area; wind streaks; the driver of a wind area.
#include "objects/force_areas.h"

#include <set>

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::ForceArea, "ForceArea") {
    t.field("crispStone", &Brellora::ForceArea::crispStone);
    t.field("force", &Brellora::ForceArea::force);
}
ENG_REGISTER_COMPONENT(Brellora::WindCrisp, "WindCrisp") {}
ENG_REGISTER_COMPONENT(Brellora::ForceAreaDriver, "ForceAreaDriver") {
    t.field("area", &Brellora::ForceAreaDriver::area);
    t.field("timeline", &Brellora::ForceAreaDriver::timeline);
    t.field("loop", &Brellora::ForceAreaDriver::loop);
    t.field("startDelaySec", &Brellora::ForceAreaDriver::startDelaySec);
    t.field("pressDirs", &Brellora::ForceAreaDriver::pressDirs);
}

namespace Brellora {

namespace {
// The sign feeds straight into the push as a factor, so a value such as 2 would double the wind as
// well as direct it.
bool validDir(int d) { return d >= -1 && d <= 1; }
}  // namespace

// ---------------- wind area ----------------

void ForceArea::start() {
    dir = 0;
    auto* sprite = getComponent<eng::SpriteRenderer>();
    if (!sprite) eng::log::error("ForceArea \"" + gameObject()->path() + "\" has no sprite: its area is empty");
    // Without a sprite the bounds shrink to the object's own position, which makes both corners
    // the same point.
    area = sprite ? eng::worldBounds(*sprite) : eng::Bounds{transform().position(), transform().position()};
    // Opposite corners, taken once here and read by update() and the streak routine without
    // measuring again. A centre of (2, 1) with extents (3, 0.5) gives (-1, 0.5) and (5, 1.5).
    pt1 = area.center() - area.extents();
    pt2 = area.center() + area.extents();
    if (crispStone.empty() || !eng::resources::find("templates/" + crispStone, {".json"})) {
        eng::log::error("ForceArea \"" + gameObject()->path() + "\": no streak template \"" + crispStone +
                        "\" under assets/templates; it shows no wind");
        // The cleared name makes the routine skip its streaks; the push does not depend on it.
        crispStone.clear();
    }
    startRoutine(createCrisps());
}

// dir is relative to the parent: under a parent whose sprite is flipped, dir 1 blows to the left.
// The push and the streaks both go through here, so they agree.
int ForceArea::worldDir() const {
    eng::GameObject* parent = gameObject()->parent();
    auto* sprite = parent ? parent->getComponent<eng::SpriteRenderer>() : nullptr;
    return sprite && sprite->flipX ? -dir : dir;
}

void ForceArea::update() {
    // Scaled by frame time: force 100 in a 0.02 s frame gives 2, or -2 to the left. In a calm it
    // is 0.
    const float f = static_cast<float>(eng::Time::deltaTime()) * force * static_cast<float>(worldDir());
    for (eng::Collider* c : eng::physics().overlapArea(pt1, pt2)) {
        eng::GameObject* g = c->gameObject();
        if (auto* body = g ? g->getComponent<eng::Rigidbody>() : nullptr) body->addForce({f, 0});
    }
}

eng::Routine ForceArea::createCrisps() {
    for (;;) {
        // This wait must stay ahead of the `continue`s below: in a calm the loop would otherwise
        // turn without ever yielding.
        co_await eng::waitSeconds(kStreakIntervalSec);
        if (dir == 0 || crispStone.empty()) continue;
        const int e = worldDir();
        const float y = eng::randomRange(pt1.y, pt2.y);
        eng::GameObject* streak = eng::runtime().instantiateTemplate(crispStone);
        if (!streak) continue;
        // A streak enters at the edge the wind comes from: the left one for 1, the right one for
        // -1. A calm was ruled out above, so e is never 0 here.
        streak->transform().setPosition({e == 1 ? pt1.x : pt2.x, y});
        if (auto* crisp = streak->getComponent<WindCrisp>()) crisp->move(e);
    }
}

// ---------------- wind streaks ----------------

void WindCrisp::move(int d) {
    canMove = true;
    dir = d;
    // The streak's bright end leads: the sprite is drawn for a wind to the right.
    if (auto* sprite = getComponent<eng::SpriteRenderer>()) sprite->flipX = d < 0;
    // The random lifetime makes streaks fade out at different distances, and ensures each one is
    // removed.
    eng::destroy(gameObject(), eng::randomRange(0.0f, static_cast<float>(kMaxLifeSec)));
}

void WindCrisp::update() {
    // Flipping the sprite does not turn the transform, so the direction has to come from dir.
    if (canMove) transform().translate(transform().right() * (kStepPerFrame * static_cast<float>(dir)));
}

// ---------------- the driver of a wind area ----------------

void ForceAreaDriver::Step::fromJson(const eng::Json& j, eng::FieldLoader& loader) {
    for (auto& [k, v] : j.items())
        if (k != "dir" && k != "seconds") loader.error("wind step: unknown key \"" + k + "\" (dir, seconds)");
    if (j.contains("dir")) {
        auto d = j["dir"].is_number_integer() ? eng::integerFromJson<int>(j["dir"], loader) : std::nullopt;
        if (d && validDir(*d)) dir = *d;
        else loader.error("wind step: \"dir\" expects -1, 0 or 1");
    }
    if (j.contains("seconds")) {
        auto s = eng::floatFromJson(j["seconds"]);
        if (s && *s > 0) seconds = *s;
        else loader.error("wind step: \"seconds\" expects a number above 0");
    }
}

void ForceAreaDriver::start() {
    // An area set in the level wins; the search among the children is only the fallback.
    if (!area) area = getComponentInChildren<ForceArea>();
    if (!area) {
        eng::log::error("ForceAreaDriver \"" + gameObject()->path() + "\" has no wind area to drive");
        return;
    }
    // The list is loaded without a range check, so it is filtered before any press can pick from
    // it.
    std::erase_if(pressDirs, [this](int d) {
        if (validDir(d)) return false;
        eng::log::error("ForceAreaDriver \"" + gameObject()->path() + "\": press direction " + std::to_string(d) +
                        " left out (only -1, 0 and 1)");
        return true;
    });
    if (!timeline.empty()) timelineRoutine = startRoutine(playTimeline());
}

eng::Routine ForceAreaDriver::playTimeline() {
    if (startDelaySec > 0) co_await eng::waitSeconds(startDelaySec);
    // The delay is spent once, before the first round. Steps of 1 for 2 s and 0 for 1 s give two
    // seconds of wind and one of calm, over and over with `loop`; without it the last step's
    // direction stays.
    do {
        for (const Step& step : timeline) {
            setDir(step.dir);
            co_await eng::waitSeconds(step.seconds);
        }
    } while (loop);
}

void ForceAreaDriver::onPointerDown(const eng::PointerInfo& /*p*/) {
    if (pressDirs.empty() || !area) return;
    // A press takes over from the timeline, which would otherwise overwrite the chosen direction
    // at its next step.
    if (timelineRoutine) stopRoutine(timelineRoutine);
    timelineRoutine = 0;
    // Presses cycle through the list: with 1, 0, -1 the fourth press gives 1 again.
    setDir(pressDirs[nextPress % pressDirs.size()]);
    nextPress = (nextPress + 1) % pressDirs.size();
    if (auto* animator = getComponent<eng::Animator>()) animator->setTrigger("press");
    GameManager::getInstance().playSfx("click", "", false);
}

void ForceAreaDriver::setDir(int d) {
    // With the area gone this does nothing, so a running timeline needs no check of its own.
    if (ForceArea* a = area.get()) a->dir = d;
}

}  // namespace Brellora
