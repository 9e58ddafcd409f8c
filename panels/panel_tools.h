#pragma once
// What the panels of every screen share: finding children by name, writing labels from
// the text table, sliding a panel's inner "panel", the press sound and the advert hook.
#include <functional>
#include <string>

#include "engine/gameobject.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace panel {

// Where a shown panel's inner "panel" sits (local y) and how long the slides take.
constexpr float kShownY = 40;
constexpr double kSlideSec = 1.0;

// The first object named `name` at or below `root`, depth first, inactive ones included.
eng::GameObject* findDeep(eng::GameObject* root, const std::string& name);
// The first text label on `root` or among its descendants, inactive ones included.
eng::Text* firstLabelUnder(eng::GameObject* root);
// The label on the object named `child` below `root` takes the text of `key`.
void setLabel(eng::GameObject* root, const std::string& child, const std::string& key);
// The first label inside the object named `child` below `root` takes the text of `key`.
void setInnerLabel(eng::GameObject* root, const std::string& child, const std::string& key);

// Slides `g` to local y `toY` with an exponential ease-out that ignores the time scale;
// `done` runs when it arrives (not if `g` is removed first).
eng::TweenRef slideTo(eng::GameObject* g, float toY, double seconds, std::function<void()> done = {});

// Plays a one-shot sound effect through the game services ("click", "applaud", ...).
void playSfx(const std::string& name);

// Asks the advert service for an interstitial advert (logged, so a run shows where).
void askForInterstitial();

// Shows `g` and returns it (null stays null).
eng::GameObject* activate(eng::GameObject* g);

// A call-back that runs `fn` on `c` only while `c` still exists.
template <class C>
std::function<void()> whileAlive(C* c, void (C::*fn)()) {
    eng::Ref<C> self(c);
    return [self, fn] {
        if (C* s = self.get()) (s->*fn)();
    };
}

}  // namespace panel
