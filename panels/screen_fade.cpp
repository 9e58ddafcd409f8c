/*
 * Fades a black mask in or out with a tween and ties scene changes to the end of the darkening.
 * The mask object's active state is the only record of a running fade: runAlpha() switches it on,
 * the end of fromBlack() switches it off, and toBlackThenLoad() refuses to start while it is on.
 */
#include "panels/screen_fade.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace screenfade {

namespace {

void setAlpha(const eng::Ref<eng::Image>& mask, float alpha) {
    if (eng::Image* m = mask.get()) m->tint = eng::Color::black(alpha);
}

// The tween's callback holds the mask through a Ref, since the mask may be destroyed before the
// fade ends; setAlpha() then does nothing.
eng::TweenRef runAlpha(eng::Component& owner, eng::Image* mask, float from, float to, bool ignoreTimeScale) {
    eng::Ref<eng::Image> m(mask);
    mask->gameObject()->setActive(true);
    setAlpha(m, from);
    auto tween = eng::tween::value(owner.gameObject(), from, to, kFadeSec, [m](float v) { setAlpha(m, v); });
    tween.ignoreTimeScale(ignoreTimeScale);
    return tween;
}

void load(eng::Component& owner, eng::Image* mask, bool ignoreTimeScale, const std::string& sceneName) {
    // After a darkening the mask is still active and opaque. If the load fails, fading from 1 to 0
    // hides it again, which also lets running() turn false and a new request through.
    if (!eng::runtime().loadScene(sceneName) && mask) fromBlack(owner, mask, ignoreTimeScale);
}

}  // namespace

bool running(const eng::Image* mask) { return mask && mask->gameObject()->activeInHierarchy(); }

void fromBlack(eng::Component& owner, eng::Image* mask, bool ignoreTimeScale) {
    if (!mask) return;
    eng::Ref<eng::Image> m(mask);
    runAlpha(owner, mask, 1, 0, ignoreTimeScale).onComplete([m] {
        if (eng::Image* done = m.get()) done->gameObject()->setActive(false);
    });
}

bool toBlackThenLoad(eng::Component& owner, eng::Image* mask, bool ignoreTimeScale, const std::string& sceneName,
                     std::function<void()> before) {
    if (running(mask)) return false;
    if (eng::runtime().buildIndexOf(sceneName) < 0) {
        // Refused before the screen goes dark: the menu stays as it is.
        eng::log::error("scene \"" + sceneName + "\" is not in the build list; the screen stays");
        return false;
    }
    if (!mask) {
        if (before) before();
        load(owner, nullptr, ignoreTimeScale, sceneName);
        return true;
    }
    eng::Ref<eng::Component> self(&owner);
    eng::Ref<eng::Image> m(mask);
    runAlpha(owner, mask, 0, 1, ignoreTimeScale).onComplete([self, m, ignoreTimeScale, sceneName, before] {
        // If the owner is gone by the end of the fade, neither the callback nor the load happens.
        if (!self) return;
        if (before) before();
        load(*self.get(), m.get(), ignoreTimeScale, sceneName);
    });
    return true;
}

}  // namespace screenfade
