/*
 * Turns the player's assist options into engine settings and into frames round hazards and goals.
 * `apply` runs as the level starts and on every "apply" message: it sets play speed, pointer reach
 * and burst growth, then rebuilds the marks. While contrast is on, `update` scans again at
 * intervals, so objects made during play get a frame too. The three settings belong to the engine
 * and outlive this component, which is why `onDestroy` puts them back to neutral.
 */
#include "objects/level_assists.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/assist.h"

ENG_REGISTER_COMPONENT(Brellora::LevelAssists, "LevelAssists") { t.message("apply", &Brellora::LevelAssists::apply); }

namespace Brellora {

namespace {

constexpr double kScanEverySec = 0.5;  // bullets and flakes appear while the level plays
constexpr int kMarkOrder = 30;
constexpr const char* kHazardKinds[] = {"Harmer", "Flame", "Absorber", "Bee", "Bullet"};
constexpr const char* kControlKinds[] = {"FanSwitch", "DragBar", "Valve", "Switcher", "TouchableItem",
                                         "TouchHero", "Rocket", "ForceAreaDriver"};

bool hasAny(const eng::GameObject& g, const char* const* kinds, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (g.getComponent(kinds[i])) return true;
    return false;
}

bool isControl(const eng::GameObject& g) { return hasAny(g, kControlKinds, std::size(kControlKinds)); }
bool isHazard(const eng::GameObject& g) { return hasAny(g, kHazardKinds, std::size(kHazardKinds)); }

}  // namespace

void LevelAssists::start() { apply(); }

void LevelAssists::apply() {
    const bool showing = assist::show().active;  // a solution plays the level as it is
    eng::runtime().setPlaySpeed(!showing && assist::on(assist::Option::Speed) ? assist::kSlowSpeed : 1.0);
    eng::physics().setPointerReach(assist::on(assist::Option::Touch) ? assist::kTouchReach : 1.0f, isControl);
    eng::Animator::burstGrowth = assist::on(assist::Option::Calm) ? assist::kCalmBurst : 1.0f;
    contrast_ = assist::on(assist::Option::Contrast);
    // The old marks go first, because `markHazards` skips any object that still has a child called
    // "assistMark".
    clearMarks();
    if (contrast_) markHazards();
}

void LevelAssists::update() {
    if (!contrast_) return;
    // Unscaled time keeps the scan interval the same when the Speed option slows the game.
    sinceScan_ += eng::Time::unscaledDeltaTime();
    if (sinceScan_ < kScanEverySec) return;
    sinceScan_ = 0;
    markHazards();
}

void LevelAssists::markHazards() {
    // Targets are collected first and marked after the walk, since `mark` creates objects and
    // would change the set being walked.
    std::vector<eng::GameObject*> hazards, goals;
    eng::runtime().forEachObject([&](eng::GameObject& g) {
        if (g.transform().find("assistMark")) return;
        if (isHazard(g)) hazards.push_back(&g);
        else if (g.getComponent("WinTrigger") && g.parent() && !g.parent()->transform().find("assistMark"))
            goals.push_back(g.parent());
    });
    for (eng::GameObject* g : hazards) mark(*g, "hazard_outline", 0.25f);
    for (eng::GameObject* g : goals) mark(*g, "goal_ring", 0.5f);
}

// A striped frame round what the object draws, as its child so it follows it.
void LevelAssists::mark(eng::GameObject& target, const char* sprite, float margin) {
    eng::Vec2 size;
    if (auto* s = target.getComponent<eng::SpriteRenderer>()) {
        size = s->unscaledSize();
    } else {
        auto sprites = target.getComponentsInChildren<eng::SpriteRenderer>();
        // An object with nothing to draw gets no mark, so later scans try it again.
        if (sprites.empty()) return;
        eng::Bounds b = eng::worldBounds(*sprites.front());
        for (auto* r : sprites) {
            eng::Bounds o = eng::worldBounds(*r);
            b.min = {std::min(b.min.x, o.min.x), std::min(b.min.y, o.min.y)};
            b.max = {std::max(b.max.x, o.max.x), std::max(b.max.y, o.max.y)};
        }
        // The mark is a child and is scaled with its target, so world bounds are divided by that
        // scale first: 3 units wide under a scale of 1.5 gives 2. The floor of 1e-3 avoids a
        // division by zero.
        eng::Vec2 scale = target.transform().lossyScale();
        size = {b.size().x / std::max(std::abs(scale.x), 1e-3f), b.size().y / std::max(std::abs(scale.y), 1e-3f)};
    }
    if (size.x <= 0 || size.y <= 0) return;
    eng::GameObject* m = eng::runtime().createObject("assistMark", &target.transform());
    auto* r = m->addComponent<eng::SpriteRenderer>();
    r->sprite = sprite;
    r->size = {size.x + margin, size.y + margin};
    r->sortingOrder = kMarkOrder;
    marks_.emplace_back(m);
}

void LevelAssists::clearMarks() {
    for (auto& m : marks_)
        if (eng::GameObject* g = m.get()) {
            // A destroyed object can linger while its removal is pending. The new name hides it
            // from the "assistMark" lookup, so the same `apply` can mark the target afresh.
            g->setName("assistMarkGone");
            g->setActive(false);
            eng::destroy(g);
        }
    marks_.clear();
}

void LevelAssists::onDestroy() {
    eng::runtime().setPlaySpeed(1.0);
    eng::physics().setPointerReach(1.0f, nullptr);
    eng::Animator::burstGrowth = 1.0f;
}

}  // namespace Brellora
