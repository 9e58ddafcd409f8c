/*
 * Adds the objects of the chosen level file to the running scene and fills the shared session with
 * its title and the retry and leave callbacks. The session is set before the objects are added,
 * cleared again if they are refused, and cleared when this component is destroyed.
 */
#include "level/user_level_player.h"

#include <filesystem>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "state/localization.h"
#include "state/user_levels.h"

ENG_REGISTER_COMPONENT(UserLevelPlayer, "UserLevelPlayer") {
    t.field("message", &UserLevelPlayer::message);
    t.field("backScene", &UserLevelPlayer::backScene);
}

// Built as the scene wakes, so the level controller finds the session when it starts.
void UserLevelPlayer::awake() {
    const std::string path = userlevels::launch().playPath;
    auto refuse = [this, &path](const std::string& why) {
        eng::log::error("user level " + (path.empty() ? std::string("(none chosen)") : path) + ": " + why);
        if (eng::Text* t = message.get()) t->text = Localization::Get("userLevelBroken");
    };
    if (path.empty()) {
        eng::log::warn("user level: no level file chosen to play");
        if (eng::Text* t = message.get()) t->text = Localization::Get("userLevelBroken");
        return;
    }
    auto text = userlevels::read(path);
    if (!text) return refuse("cannot be read");
    userlevels::Session& s = userlevels::session();
    s.active = true;
    s.title = std::filesystem::path(path).stem().string();
    s.retry = [] { eng::runtime().loadScene("UserLevel"); };
    // Holds this component by raw pointer, so the callback must not outlive it; onDestroy drops it
    // together with the session.
    s.leave = [this] { leave(); };
    if (eng::runtime().addSceneObjects(*text, "user level " + path).empty()) {
        userlevels::session() = {};
        return refuse("refused (the lines above say why)");
    }
    eng::log::info("user level \"" + s.title + "\" playing");
}

void UserLevelPlayer::leave() {
    // A negative index means the build lacks backScene, and the player then lands in LevelMenu.
    const std::string to = eng::runtime().buildIndexOf(backScene) >= 0 ? backScene : std::string("LevelMenu");
    eng::runtime().loadScene(to);
}

void UserLevelPlayer::onDestroy() { userlevels::session() = {}; }
