#pragma once
// The black fades of the menu screens and of a level: a screen opens from black and clears
// in a second, and leaves by darkening for a second before the next scene loads. While the mask shows
// (any fade runs) a request to leave is refused, so a second tap never starts a second load.
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/ui.h"

namespace screenfade {

constexpr double kFadeSec = 1.0;

// Shows `mask` opaque black and clears it over a second; at the end hides the mask.
// With `ignoreTimeScale` the fade runs on while play is frozen.
void fromBlack(eng::Component& owner, eng::Image* mask, bool ignoreTimeScale);

// Darkens `mask` over a second, then loads `sceneName` (and runs `before` first, if set).
// Refused (false) while the mask shows. A scene that cannot be loaded (logged by the
// runtime) clears the screen again so that the menu stays usable. Without a mask the
// scene loads at once.
bool toBlackThenLoad(eng::Component& owner, eng::Image* mask, bool ignoreTimeScale, const std::string& sceneName,
                     std::function<void()> before = {});

// True while a fade runs (the mask object is shown).
bool running(const eng::Image* mask);

}  // namespace screenfade
