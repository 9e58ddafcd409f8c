/*
 * Starts the audio player, then leaves the splash for the scene named in `nextScene`, which is
 * looked up in the build list and loaded by its index. If no entry matches, an error is logged and
 * the splash stays.
 */
#include "frontend/start_splash.h"

#include <cctype>

#include "engine/log.h"
#include "engine/types.h"
#include "state/game_manager.h"
#include "state/music_script.h"

ENG_REGISTER_COMPONENT(StartSplash, "StartSplash") { t.field("nextScene", &StartSplash::nextScene); }

namespace {
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
}  // namespace

// An exact match anywhere in the list wins over an earlier one that differs in case: for "Menu" in
// {"menu", "Menu"} the result is 1. Without a match it is -1.
int buildIndexIgnoringCase(const std::vector<eng::SceneEntry>& build, const std::string& name) {
    for (std::size_t i = 0; i < build.size(); ++i)
        if (build[i].name == name) return static_cast<int>(i);
    for (std::size_t i = 0; i < build.size(); ++i)
        if (sameIgnoringCase(build[i].name, name)) return static_cast<int>(i);
    return -1;
}

void StartSplash::start() {
    // The audio player comes to life here, before any screen asks for a sound.
    musicScript::ensurePlayer();
    eng::Runtime& rt = eng::runtime();
    const int index = buildIndexIgnoringCase(rt.buildList(), nextScene);
    if (index < 0) {
        eng::log::error("splash: no scene \"" + nextScene + "\" in the build; the splash stays");
        return;
    }
    rt.loadScene(index);
}
