#pragma once
// A headless level for the level-play tests: a runtime with in-memory settings and fresh
// game state, and a scene "level" + N built from the level overlay "GameUI", a GameMain on
// "gameContainer" and whatever objects a test adds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio.h"
#include "tests/game/counting_audio.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "level/main_script.h"
#include "publisher/ad_tools.h"
#include "publisher/compliance.h"
#include "publisher/zr_bgm_manager.h"
#include "publisher/zr_canvas_controller.h"
#include "publisher/zr_pause_panel.h"
#include "publisher/zr_reward_manager.h"
#include "state/const.h"
#include "state/game_data.h"
#include "state/game_manager.h"

namespace rig {

constexpr double kFrameSec = 1.0 / 60;

using CountingAudio = testaudio::CountingAudio;

// Puts all of the game's process-wide state back as the program starts with it: the state
// record and its clock, the game services and their leaderboard, the fails counted
// towards the next advert, the reward waiting for the host, the tip call-back waiting
// behind the pause panels, the listeners of the publisher's events, the buttons reported
// to the test panel and the device type. Call it before and after a test that touches any.
inline void resetGameState() {
    GameManager::resetForTests();
    GameData::resetForTests();
    MainScript::resetForTests();
    ZRRewardManager::rewardAction = nullptr;
    ZR_PausePanelManager::clearCallBack();
    ZR_BgmManager::BGM_ON.clear();
    ZR_BgmManager::BGM_OFF.clear();
    ZR_CanvasController::ALL_ZR_Panel_Close.clear();
    ZR_CanvasController::ShowPausePanel.clear();
    PlayVideoIcon::ShowPlayerVideoIcon.clear();
    ADTools::pressedBtnName.clear();
    Const::deviceType.clear();
}

struct Level {
    // `settings`: the runtime's store (default: in memory).
    explicit Level(std::unique_ptr<eng::Settings> settings = nullptr) : rt(withSettings(std::move(settings))) {
        GameData::resetForTests();
        GameManager::resetForTests();
        auto backend = std::make_unique<CountingAudio>();
        audio = backend.get();
        eng::setAudioBackend(std::move(backend));
    }
    ~Level() {
        resetGameState();
        eng::setAudioBackend(nullptr);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Builds "level<n>" with the overlay and `extraObjects` (JSON objects, comma separated)
    // and runs its first frame.
    bool load(int n, const std::string& extraObjects = "") {
        std::string text = R"({"objects": [
            {"name": "gameContainer", "components": [{"type": "GameMain"}]},
            {"template": "GameUI", "name": "GameUI"})";
        if (!extraObjects.empty()) text += ",\n" + extraObjects;
        text += "]}";
        if (!rt.loadSceneFromText(text, "level" + std::to_string(n))) return false;
        rt.frame(kFrameSec);
        return true;
    }

    void run(double seconds) { rt.runFor(seconds, kFrameSec); }

    // The active object at `path` from a root ("GameUI/panelWin/panel/btnNext").
    eng::GameObject* at(const std::string& path) const { return rt.findPath(path); }
    eng::GameObject* anyAt(const std::string& path) const { return rt.findPath(path, true); }
    bool shown(const std::string& path) const {
        eng::GameObject* g = rt.findPath(path, true);
        return g && g->activeInHierarchy();
    }
    // Clicks the active button at `path` as the player would: through its scene wiring; a
    // button that is not interactable takes no press.
    void click(const std::string& path) {
        eng::GameObject* g = at(path);
        ASSERT_NE(g, nullptr) << "no active button " << path;
        auto* button = g->getComponent<eng::Button>();
        ASSERT_NE(button, nullptr) << path << " is not a button";
        if (button->interactable) button->click();
    }
    std::string label(const std::string& path) const {
        eng::GameObject* g = anyAt(path);
        auto* text = g ? g->getComponent<eng::Text>() : nullptr;
        return text ? text->text : "<no label at " + path + ">";
    }
    float localY(const std::string& path) const {
        eng::GameObject* g = anyAt(path);
        return g ? g->transform().localPosition().y : -99999.0f;
    }

    MainScript& main() const { return *GameData::getInstance().main.get(); }
    GameData& gd() const { return GameData::getInstance(); }
    eng::Settings& prefs() { return rt.settings(); }
    bool frozen() const { return gd().isLock() && rt.timeScale() == 0; }
    bool playing() const { return !gd().isLock() && rt.timeScale() == 1; }
    // Starts of the sound effect `name` so far.
    int sounds(const std::string& name) const {
        auto it = audio->starts.find(name);
        return it == audio->starts.end() ? 0 : it->second;
    }
    int adverts() const {
        int n = 0;
        for (auto& line : log.lines())
            if (line.text == "interstitial advert asked for") ++n;
        return n;
    }

    static eng::RuntimeOptions withSettings(std::unique_ptr<eng::Settings> settings) {
        eng::RuntimeOptions options;
        options.settings = std::move(settings);
        return options;
    }

    CountingAudio* audio = nullptr;
    eng::LogCapture log;
    eng::Runtime rt;
};

}  // namespace rig
