// The publisher's panels: the home screen's loading bar and its hold, the home music and its
// settings, the tip and healthy-play reminder with the pause panel and its call-back, the
// second reminder (TipTimer), the compliance buttons as the host answers, the bad-word
// filter and the pop-out panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "level_rig.h"
#include "panels/notice.h"
#include "panels/panel_confirm.h"
#include "publisher/bad_word.h"
#include "publisher/compliance.h"
#include "publisher/pop_out.h"
#include "publisher/zr_bgm_manager.h"
#include "publisher/zr_canvas_controller.h"
#include "publisher/zr_pause_panel.h"

namespace {

// Receives a call-back the pause panel delivers.
class CallBackReceiver : public eng::Component {
public:
    // Values in order of arrival, so a test can tell a missing delivery from a repeated one as
    // well as read what came.
    std::vector<std::string> received;
    void onPicked(std::string value) { received.push_back(value); }
};
// Registering the type lets scene text create it by name, and the message entry lets the pause
// panel reach onPicked through the method name given to ShowTip.
ENG_REGISTER_COMPONENT(CallBackReceiver, "CallBackReceiver") { t.message("onPicked", &CallBackReceiver::onPicked); }

// Each test builds its own rig. The waiting call-back is static and outlives a rig, so it is
// cleared on the way in and on the way out; one left waiting would keep later tips from showing.
struct Publisher : rig::Level {
    Publisher() {
        ZR_PausePanelManager::clearCallBack();
        // The expected labels of these tests are the Chinese ones, so the language is set before a
        // scene is loaded.
        dynamic_cast<eng::TestPlatform&>(rt.platform()).setSystemLanguage(eng::SystemLanguage::ChineseSimplified);
    }
    ~Publisher() { ZR_PausePanelManager::clearCallBack(); }

    // The text in objects is pasted after a comma inside the array, so it has to be one or more
    // JSON objects without a trailing comma. The Localization object comes first in the scene, and
    // one frame runs before the caller looks at the result.
    bool scene(const std::string& objects, const std::string& name = "test") {
        const std::string text = R"({"objects": [{"name": "texts", "components": [{"type": "Localization", "languages": ["lang/en", "lang/cn"]}]},)" + objects + "]}";
        if (!rt.loadSceneFromText(text, name)) return false;
        rt.frame(rig::kFrameSec);
        return true;
    }
    // The tip and pause panels of the shipped template, with `fields` set on the manager.
    bool tipPanels(const std::string& fields) {
        // The fields must form a JSON object, such as {"timedTip": true}; "{}" keeps the
        // template's own values.
        return scene(R"({"template": "ZR_PausePanelManager", "name": "ZR_PausePanelManager", "set": {"ZR_PausePanelManager": )" + fields + "}}");
    }
    // Dereferences the instance without a check, so call it after tipPanels has succeeded.
    ZR_PausePanelManager& manager() const { return *ZR_PausePanelManager::instance(); }
    eng::Button* button(const std::string& path) const {
        // The second argument lets inactive objects be found too. A missing object gives null, as
        // does one without a Button.
        eng::GameObject* g = rt.findPath(path, true);
        return g ? g->getComponent<eng::Button>() : nullptr;
    }
    void runReal(double seconds) { run(seconds); }
    // An ASSERT returns from the function it stands in, so a wrong time scale ends this helper and
    // marks the test as failed, but the calling test goes on. It is also why the helper returns
    // void.
    void runGame(double seconds) {
        // Game time only moves while play runs.
        ASSERT_EQ(rt.timeScale(), 1);
        run(seconds);
    }
};

constexpr const char* kTip = "ZR_PausePanelManager/TipPanel";
constexpr const char* kPause = "ZR_PausePanelManager/ZR_PausePanel";
constexpr const char* kTipButton = "ZR_PausePanelManager/TipPanel/Button";
constexpr const char* kPauseButton = "ZR_PausePanelManager/ZR_PausePanel/panel/Button";

// ---------------- the tip, the reminder and the pause panel ----------------

TEST(TipPanel, TheReminderComesAt45SecondsOfGameTimeThenEvery30AndWaitsWhilePlayIsFrozen) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels(R"({"timedTip": true})"));
    EXPECT_FALSE(P.shown(kTip));
    EXPECT_FALSE(P.shown(kPause));
    // 44.8 s is just short of the first reminder and 45.1 s just past it.
    P.runGame(44.8);
    EXPECT_FALSE(P.shown(kTip));
    P.runGame(0.3);
    ASSERT_TRUE(P.shown(kTip));
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Text"), "健康游戏提醒：请合理安排游戏时间。");
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Button/Text"), "好的");

    // 好的: the pause panel freezes play, so the next reminder (due at 75 s) waits.
    P.button(kTipButton)->click();
    EXPECT_FALSE(P.shown(kTip));
    ASSERT_TRUE(P.shown(kPause));
    EXPECT_EQ(P.rt.timeScale(), 0);
    // Sixty real seconds would carry the clock well past 75 s if the reminder counted real time.
    P.runReal(60);
    EXPECT_FALSE(P.shown(kTip));
    P.button(kPauseButton)->click();
    EXPECT_FALSE(P.shown(kPause));
    EXPECT_EQ(P.rt.timeScale(), 1);
    // The game clock stood at 45.1 s when play froze, so 29.7 s more makes 74.8 s and the next 0.3
    // s crosses 75 s. The minute on the pause panel adds nothing.
    P.runGame(29.7);
    EXPECT_FALSE(P.shown(kTip));
    P.runGame(0.3);
    EXPECT_TRUE(P.shown(kTip));
}

TEST(TipPanel, ThePausePanelsButtonAnswersAfterTwoSecondsOfRealTimeAndShowsAPromoPicture) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels("{}"));
    P.manager().ShowTip(std::string("你好"));
    ASSERT_TRUE(P.shown(kTip));
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Text"), "你好");
    P.button(kTipButton)->click();
    ASSERT_TRUE(P.shown(kPause));
    EXPECT_EQ(P.rt.timeScale(), 0);
    // The pause panel holds two things, the time scale and the lock in the game data. Its button
    // has to give back both.
    EXPECT_TRUE(P.gd().isLock());
    // The picture is picked at random, so either of the two names is accepted.
    const std::string picture = P.rt.findPath(kPause)->getComponent<eng::Image>()->sprite;
    EXPECT_TRUE(picture == "promo_day" || picture == "promo_night") << picture;
    EXPECT_EQ(P.label(std::string(kPauseButton) + "/Text"), "继续游戏");
    EXPECT_TRUE(P.log.contains("接口：ShowOPPO") == false);  // the pause panel's adverts fail silently

    // The samples at 1.9 s and 2.1 s straddle the two-second wait. The time scale is 0 here, so a
    // wait on game time would not end.
    P.runReal(1.9);
    EXPECT_FALSE(P.button(kPauseButton)->interactable);
    P.runReal(0.2);
    EXPECT_TRUE(P.button(kPauseButton)->interactable);
    EXPECT_NEAR(P.localY(std::string(kPause) + "/panel"), 40, 0.5);  // slid in over the frozen game
    P.button(kPauseButton)->click();
    EXPECT_FALSE(P.shown(kPause));
    EXPECT_EQ(P.rt.timeScale(), 1);
    EXPECT_FALSE(P.gd().isLock());
}

TEST(TipPanel, ACountedDownTipRefusesItsButtonUntilTheRealSecondsHavePassed) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels("{}"));
    P.rt.setTimeScale(0);  // a level panel holds play: the countdown runs on real time
    P.manager().ShowTip("稍等", 3);
    // The remaining seconds stand in brackets behind the label: (3) at the start, (2) after 1.05
    // s, and no brackets after 3.05 s, when the button starts to answer.
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Button/Text"), "好的(3)");
    EXPECT_FALSE(P.button(kTipButton)->interactable);
    P.runReal(1.05);
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Button/Text"), "好的(2)");
    P.runReal(2.0);
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Button/Text"), "好的");
    EXPECT_TRUE(P.button(kTipButton)->interactable);
}

TEST(TipPanel, ACallBackRenamesItsTargetUntilDeliveredATenthOfASecondAfterContinue) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels("{}"));
    // The manager comes from the scene loaded before this one and is used again below, so it has
    // to survive the change of scene.
    ASSERT_TRUE(P.rt.loadSceneFromText(R"({"objects": [{"name": "shopKeeper", "components": [{"type": "CallBackReceiver"}]}]})", "test"));
    eng::GameObject* target = P.rt.find("shopKeeper");
    P.manager().ShowTip(target, "onPicked", "gold", "看完再给你");
    // The suffix marks the target while its call-back waits. Code that looks the object up by name
    // in that time has to use the longer name.
    EXPECT_EQ(target->name(), "shopKeeper_KVZR");
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Text"), "看完再给你");

    // While the call-back waits, other tips show nothing.
    P.manager().ShowTip(std::string("别的提示"));
    // The first tip's text stays. Replacing it would hide what the waiting call-back was announced
    // with.
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Text"), "看完再给你");

    // The whole path is walked: the tip's button opens the pause panel, 2.1 s make its button
    // answer, and that press starts the delivery.
    P.button(kTipButton)->click();
    P.runReal(2.1);
    P.button(kPauseButton)->click();
    EXPECT_FALSE(P.shown(kPause));
    auto& received = target->getComponent<CallBackReceiver>()->received;
    EXPECT_TRUE(received.empty());
    // The delay is a tenth of a second, so nothing has arrived right after the press and exactly
    // one value has after 0.12 s. The name goes back with the delivery.
    P.runGame(0.12);
    ASSERT_EQ(received, std::vector<std::string>{"gold"});
    EXPECT_EQ(target->name(), "shopKeeper");
    EXPECT_FALSE(ZR_PausePanelManager::callBackWaits());
}

TEST(TipPanel, ACallBackWhoseTargetHasGoneIsDroppedAndCleared) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels("{}"));
    ASSERT_TRUE(P.rt.loadSceneFromText(R"({"objects": [{"name": "shopKeeper", "components": [{"type": "CallBackReceiver"}]}]})", "test"));
    P.manager().ShowTip(P.rt.find("shopKeeper"), "onPicked", "gold", "提示");
    // The target is found under its changed name, because the call-back is already waiting. The
    // frame that follows lets the destruction take effect.
    eng::destroy(P.rt.find("shopKeeper_KVZR"));
    P.rt.frame(rig::kFrameSec);
    // The delivery is called directly, without the two panels. It has to clear the waiting state
    // even with nobody to deliver to, since a call-back left waiting would block later tips.
    P.manager().CallBack();
    EXPECT_FALSE(ZR_PausePanelManager::callBackWaits());
    EXPECT_TRUE(P.log.contains("is gone"));
}

TEST(TipPanel, WithoutPromoPicturesThePausePanelHasNone) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels(R"({"promoImages": []})"));
    // An empty list must give an empty name; there is no entry to pick an index for.
    EXPECT_EQ(P.manager().RandomImage(), "");
    P.manager().ShowTip(std::string("x"));
    P.button(kTipButton)->click();
    EXPECT_EQ(P.rt.findPath(kPause)->getComponent<eng::Image>()->sprite, "");
}

TEST(TipPanel, ASecondManagerRemovesItselfAndTheHostsShowTipReachesTheFirst) {
    Publisher P;
    ASSERT_TRUE(P.tipPanels("{}"));
    ZR_PausePanelManager* first = ZR_PausePanelManager::instance();
    ASSERT_TRUE(P.tipPanels("{}"));
    // The extra frame lets the second manager's removal take effect before the objects are
    // counted.
    P.rt.frame(rig::kFrameSec);
    EXPECT_EQ(ZR_PausePanelManager::instance(), first);
    int managers = 0;
    // The count adds one for each object that carries the component, and the last argument takes
    // in inactive objects, so a manager that was merely switched off would be counted.
    P.rt.forEachObject([&](eng::GameObject& g) { managers += g.getComponent<ZR_PausePanelManager>() != nullptr; }, true);
    EXPECT_EQ(managers, 1);
    eng::RecordingHost host;
    // The host addresses its message by object name, so the answer has to arrive at the one
    // manager that is left.
    EXPECT_TRUE(host.reply("ZR_PausePanelManager", "ShowTip", "来自主机"));
    EXPECT_EQ(P.label("ZR_PausePanelManager/TipPanel/Text"), "来自主机");
}

TEST(TipTimer, FirstAt60SecondsThenEvery48TheConfirmCountsDownThenOpensThePausePanel) {
    Publisher P;
    // The values starting with @ are scene paths that become references to objects; the confirm
    // button lies two levels below the object that names it.
    ASSERT_TRUE(P.scene(R"({"name": "tipTimer", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
        {"type": "TipTimer", "Confirm_btn": "@tipTimer/panel/confirm"}],
      "children": [{"name": "panel", "components": [{"type": "RectTransform"}, {"type": "Image"}],
        "children": [{"name": "confirm", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
          "children": [{"name": "label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]}]}]}]})"));
    std::vector<std::string> pauses;
    // The event is static, and the subscriber writes into a local vector through a reference, so
    // the token is kept to end the subscription before the vector goes away.
    const int token = ZR_CanvasController::ShowPausePanel.subscribe([&](const std::string& s) { pauses.push_back(s); });
    EXPECT_FALSE(P.shown("tipTimer/panel"));
    P.runGame(59.9);
    EXPECT_FALSE(P.shown("tipTimer/panel"));
    P.runGame(0.15);
    ASSERT_TRUE(P.shown("tipTimer/panel"));
    std::vector<std::string> counted;
    // Label and button are read before each second passes, so the four samples lie about 0, 1, 2
    // and 3 s after the opening. The button may answer in the last one, when the number has given
    // way to the plain label.
    for (int i = 0; i < 4; ++i) {
        counted.push_back(P.label("tipTimer/panel/confirm/label"));
        EXPECT_EQ(P.button("tipTimer/panel/confirm")->interactable, i == 3);
        P.runGame(1.0);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"3", "2", "1", "确认"}));
    P.button("tipTimer/panel/confirm")->click();
    EXPECT_EQ(pauses, std::vector<std::string>{"继续游戏"});
    EXPECT_FALSE(P.shown("tipTimer/panel"));
    // The 48 s count from the reminder's appearance at 60 s, not from the press. The loop has used
    // 4 s of them, so this stops shortly before 108 s and the next 0.3 s goes past it.
    P.runGame(48 - 4 - 0.2);
    EXPECT_FALSE(P.shown("tipTimer/panel"));
    P.runGame(0.3);
    EXPECT_TRUE(P.shown("tipTimer/panel"));
    // The event outlives this test, while the vector its subscriber fills does not.
    ZR_CanvasController::ShowPausePanel.unsubscribe(token);
}

// ---------------- the home screen and its loading bar ----------------

TEST(HomeScreen, StartLoadsTheNextSceneBehindTheBarThenThePausePanelLetsThePlayerIn) {
    Publisher P;
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    P.rt.frame(rig::kFrameSec);
    EXPECT_TRUE(P.shown("ZR_Canvas/HomePanel"));
    EXPECT_FALSE(P.shown("ZR_Canvas/LoadingPanel"));
    EXPECT_EQ(P.label("ZR_Canvas/HomePanel/btnStartGame/label"), "开始游戏");
    P.click("ZR_Canvas/HomePanel/btnStartGame");
    EXPECT_FALSE(P.shown("ZR_Canvas/HomePanel"));
    EXPECT_TRUE(P.shown("ZR_Canvas/LoadingPanel"));
    // The load reports 0.3, 0.6, then 0.9: a full bar.
    ZR_CanvasController& canvas = *ZR_CanvasController::instance();
    // The first sample is taken but not compared. A reported load of 0.9 has to show as 1.0, while
    // 0.3 and 0.6 are shown as they are.
    std::vector<float> bar;
    for (int i = 0; i < 4; ++i) {
        P.rt.frame(rig::kFrameSec);
        bar.push_back(canvas.progressValue());
    }
    EXPECT_NEAR(bar[1], 0.3f, 1e-4);
    EXPECT_NEAR(bar[2], 0.6f, 1e-4);
    EXPECT_EQ(bar[3], 1.0f);
    // Long enough for the bar's minimum time of two seconds, after which the pause panel takes its
    // place.
    P.run(2.2);
    EXPECT_EQ(P.rt.activeSceneName(), "MainMenu");  // the splash went on to the menu beneath
    EXPECT_FALSE(P.shown("ZR_Canvas/LoadingPanel"));
    ASSERT_TRUE(P.shown("ZR_Canvas/PausePanel"));
    EXPECT_EQ(P.label("ZR_Canvas/PausePanel/panel/btnEnter/label"), "进入游戏");
    EXPECT_EQ(P.rt.timeScale(), 0);
    // Play is frozen, so the time that passes here before the press is real time.
    P.run(2.1);
    P.click("ZR_Canvas/PausePanel/panel/btnEnter");
    EXPECT_FALSE(P.shown("ZR_Canvas/PausePanel"));
    EXPECT_EQ(P.rt.timeScale(), 1);
    EXPECT_NE(P.rt.find("ZR_Canvas", true), nullptr);  // the canvas stays for the run
}

TEST(HomeScreen, ALoadOfHalfASecondKeepsTheBarUpOneAndAHalfSecondsMoreWithPlayFrozen) {
    Publisher P;
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    P.rt.frame(rig::kFrameSec);
    P.click("ZR_Canvas/HomePanel/btnStartGame");
    // Frames of a tenth of a second: the load (five frames) is done after half a second.
    const double gameStart = P.rt.gameTime();
    // The loop stops at the first frame that finds play frozen, which marks the end of the load.
    // The limit of eight frames turns a load that does not finish into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 8 && P.rt.timeScale() == 1; ++i) P.rt.frame(0.1);
    ASSERT_EQ(P.rt.timeScale(), 0);
    const double loadSec = P.rt.gameTime() - gameStart;
    EXPECT_NEAR(loadSec, 0.5, 1e-6);
    // The bar stays up for two seconds in all. With 0.5 s spent on loading this runs 1.45 s, just
    // short of the end, and the 0.1 s below goes past it.
    P.run(2 - loadSec - 0.05);
    EXPECT_TRUE(P.shown("ZR_Canvas/LoadingPanel"));
    // Game time has not moved since the load ended, so the rest of the hold must be counted in
    // real time.
    EXPECT_NEAR(P.rt.gameTime() - gameStart, loadSec, 1e-6);
    P.run(0.1);
    EXPECT_FALSE(P.shown("ZR_Canvas/LoadingPanel"));
    EXPECT_TRUE(P.shown("ZR_Canvas/PausePanel"));
}

TEST(HomeScreen, ASecondCanvasRemovesItselfButClosesTheFirstCanvasPanels) {
    Publisher P;
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    P.rt.frame(rig::kFrameSec);
    ZR_CanvasController* first = ZR_CanvasController::instance();
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    // Two frames pass after the second load so that the newcomer's removal has taken effect before
    // the canvases are counted.
    P.rt.frame(rig::kFrameSec);
    P.rt.frame(rig::kFrameSec);
    EXPECT_EQ(ZR_CanvasController::instance(), first);
    int canvases = 0;
    P.rt.forEachObject([&](eng::GameObject& g) { canvases += g.getComponent<ZR_CanvasController>() != nullptr; }, true);
    EXPECT_EQ(canvases, 1);
    // The first canvas survives, but its home panel is closed by the second load.
    EXPECT_FALSE(first->HomePanel->activeSelf());
}

// ---------------- the home music and its settings ----------------

TEST(HomeMusic, WithNothingStoredMusicIsOnTheSliderAt6AndTheVolume06) {
    Publisher P;
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    P.rt.frame(rig::kFrameSec);
    ZR_BgmManager* keeper = ZR_BgmManager::instance();
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(keeper->_aud->isPlaying());
    // This counts how often the track was started, which lets the later check tell a resume from a
    // new start.
    EXPECT_EQ(P.sounds("bgmusic"), 1);
    auto* toggle = P.anyAt("ZR_Canvas/HomePanel/musicSetting/tgMusic")->getComponent<eng::Toggle>();
    auto* slider = P.anyAt("ZR_Canvas/HomePanel/musicSetting/sdVolume")->getComponent<eng::Slider>();
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(slider->value, 6);
    EXPECT_EQ(slider->maxValue, 10);
    // The slider runs from 0 to 10 and the source's volume is a tenth of it, so 6 gives 0.6.
    EXPECT_FLOAT_EQ(keeper->_aud->volume, 0.6f);
    EXPECT_EQ(P.label("ZR_Canvas/HomePanel/musicSetting/lbVolume"), "音量：6");

    // A value between two steps: the stored number and the label drop the fraction and become 7,
    // not 8, while the playing volume follows the slider itself at 7.6 / 10 = 0.76.
    slider->setValue(7.6f);
    EXPECT_EQ(P.prefs().getInt("BGM_VOLUME_TYPE"), 7);
    EXPECT_EQ(P.label("ZR_Canvas/HomePanel/musicSetting/lbVolume"), "音量：7");
    EXPECT_FLOAT_EQ(keeper->_aud->volume, 0.76f);

    toggle->setIsOn(false);
    EXPECT_EQ(P.prefs().getInt("BGM_TYPE"), 0);
    // Switching off pauses the track and does not stop it, which is what allows switching on to
    // resume it.
    EXPECT_TRUE(keeper->_aud->isPaused());
    toggle->setIsOn(true);
    EXPECT_EQ(P.prefs().getInt("BGM_TYPE"), 1);
    EXPECT_TRUE(keeper->_aud->isPlaying());
    EXPECT_EQ(P.sounds("bgmusic"), 1);  // resumed, not started again
    // One click for each change of the toggle; moving the slider makes no sound.
    EXPECT_EQ(P.sounds("click"), 2);
}

TEST(HomeMusic, StoredSettingsAreShownWithoutRaisingAnythingAndTheTrackRestsOutsideTheHome) {
    Publisher P;
    P.prefs().setInt("BGM_TYPE", 0);
    P.prefs().setInt("BGM_VOLUME_TYPE", 3);
    ASSERT_TRUE(P.rt.loadSceneNow("ZR_Home"));
    P.rt.frame(rig::kFrameSec);
    ZR_BgmManager* keeper = ZR_BgmManager::instance();
    EXPECT_FALSE(keeper->_aud->isPlaying());
    EXPECT_FALSE(P.anyAt("ZR_Canvas/HomePanel/musicSetting/tgMusic")->getComponent<eng::Toggle>()->isOn);
    EXPECT_EQ(P.label("ZR_Canvas/HomePanel/musicSetting/lbVolume"), "音量：3");
    // Putting the stored values on the controls must not run their change handlers, and a click
    // here would show that it did.
    EXPECT_EQ(P.sounds("click"), 0);

    // Raising the event by hand starts the track without touching the toggle, and it stores the
    // setting too, as the last check shows.
    ZR_BgmManager::BGM_ON.raise();
    EXPECT_TRUE(keeper->_aud->isPlaying());
    ASSERT_TRUE(P.rt.loadSceneNow("MainMenu"));
    P.rt.frame(rig::kFrameSec);
    EXPECT_EQ(ZR_BgmManager::instance(), keeper);
    EXPECT_FALSE(keeper->_aud->isPlaying());  // the game's own music plays here
    // Leaving the home silences the track but keeps the player's choice: the setting is still on.
    EXPECT_EQ(P.prefs().getInt("BGM_TYPE"), 1);
}

TEST(HomeMusic, ASettingsPanelWithoutAKeeperDoesNothing) {
    Publisher P;
    ASSERT_TRUE(P.scene(R"({"name": "settings", "components": [{"type": "Canvas"},
        {"type": "ZR_MusicSetting", "_volumeSlider": "@settings/slider", "_BGMController": "@settings/toggle"}],
      "children": [{"name": "slider", "components": [{"type": "RectTransform"}, {"type": "Slider", "maxValue": 1, "value": 0.5}]},
                   {"name": "toggle", "components": [{"type": "RectTransform"}, {"type": "Toggle", "isOn": false}]}]})"));
    auto* slider = P.anyAt("settings/slider")->getComponent<eng::Slider>();
    // The scene gave a maximum of 1. Had the panel set itself up, it would be 10.
    EXPECT_EQ(slider->maxValue, 1);
    // Moving the slider must store nothing, because without a keeper no handler may act on it.
    slider->setValue(0.9f);
    EXPECT_FALSE(P.prefs().hasKey("BGM_VOLUME_TYPE"));
}

// ---------------- the compliance buttons ----------------

eng::RuntimeOptions withRecordingHost(eng::RecordingHost*& host) {
    eng::RuntimeOptions options;
    auto h = std::make_unique<eng::RecordingHost>();
    // The plain pointer is taken before the move. After it the options own the host, and the
    // pointer is good for as long as that owner keeps the object.
    host = h.get();
    options.host = std::move(h);
    return options;
}

struct Compliance : ::testing::Test {
    // Building the runtime also fills in the host member. The game singletons are static, so they
    // are reset here and again in the destructor to keep one test's state out of the next.
    Compliance() : rt(withRecordingHost(host)) {
        GameData::resetForTests();
        GameManager::resetForTests();
    }
    // The body runs before the members are destroyed, so the runtime still exists while the
    // singletons are reset.
    ~Compliance() override {
        GameManager::resetForTests();
        GameData::resetForTests();
    }
    // Loading already sends the buttons' queries. A test that wants no host from the start has to
    // switch it off before this call.
    void load() {
        ASSERT_TRUE(rt.loadSceneNow("ZR_Home"));
        rt.frame(rig::kFrameSec);
    }
    // Adds one for each recorded call with this method name, whatever its arguments were.
    int queries(const std::string& method) const {
        int n = 0;
        for (auto& c : host->calls) n += c.method == method;
        return n;
    }
    eng::GameObject* at(const std::string& path) const { return rt.findPath("ZR_Canvas/HomePanel/" + path, true); }
    // Declared first, so it is in place before the runtime is built and goes after it is
    // destroyed.
    eng::LogCapture log;
    // Has to stay above rt. Members are initialised in the order of declaration, so placed below
    // it this nullptr would overwrite the pointer that building rt had just stored.
    eng::RecordingHost* host = nullptr;
    eng::Runtime rt;
};

TEST_F(Compliance, TheButtonsAskTheHostWithTheirNamesAndHideOnMinusOne) {
    load();
    bool asked = false;
    // The button sends its object name, the method to answer to and the value "1". Other calls may
    // be recorded around it, so one match is enough.
    for (auto& c : host->calls)
        if (c.method == "SetPolicy")
            asked = asked || c.args == std::vector<std::string>{"ZR_PolicyManager", "setPolicy", "1"};
    EXPECT_TRUE(asked);
    EXPECT_GE(queries("SetMoreGame"), 1);
    EXPECT_GE(queries("SetEmail"), 1);

    // The answer -1 hides the button that asked, and 1 leaves it as it is.
    EXPECT_TRUE(host->reply("ZR_PolicyManager", "setPolicy", "-1"));
    EXPECT_FALSE(at("ZR_PolicyManager")->activeSelf());
    EXPECT_TRUE(log.contains("隐藏ZR_PolicyManager"));
    EXPECT_TRUE(host->reply("ZR_MoreGameManager", "setMoreGame", "1"));
    EXPECT_TRUE(at("ZR_MoreGameManager")->activeSelf());

    // Shown again, it asks again.
    const int before = queries("SetPolicy");
    // Becoming active is what sends the query, so showing the button again adds exactly one call.
    at("ZR_PolicyManager")->setActive(true);
    EXPECT_EQ(queries("SetPolicy"), before + 1);
}

TEST_F(Compliance, TheMailLabelShowsTheHostsNumberWithTheMailDomainOrHides) {
    load();
    auto* label = at("ZR_EmailManager/label")->getComponent<eng::Text>();
    // rfind with start position 0 can match at the very beginning alone, so this tests the prefix.
    // It shows that a number stands in the label before the host has answered.
    EXPECT_EQ(label->text.rfind("Customer service: 1234567890@", 0), 0u) << label->text;
    // The host sends just the number; the label puts its own words and the domain around it.
    EXPECT_TRUE(host->reply("ZR_EmailManager", "setEmail", "4001234567"));
    EXPECT_EQ(label->text, "Customer service: 4001234567@norvelle.example");
    EXPECT_TRUE(host->reply("ZR_EmailManager", "setEmail", "-1"));
    EXPECT_FALSE(at("ZR_EmailManager")->activeSelf());
}

TEST_F(Compliance, PressesOpenTheHostsPagesAndTheAccountDeletionFailureNamesTheCallBack) {
    load();
    at("ZR_PolicyManager")->getComponent<eng::Button>()->click();
    at("ZR_MoreGameManager")->getComponent<eng::Button>()->click();
    EXPECT_EQ(queries("Policy"), 1);
    EXPECT_EQ(queries("MoreGame"), 1);
    EXPECT_EQ(Notice::current(), nullptr) << "the host answered: no notice";
    // The host goes away after the first two presses, so the account deletion is the one request
    // that fails.
    host->available = false;
    at("ZR_LogOutButton")->getComponent<eng::Button>()->click();
    PanelConfirm* q = eng::findObjectOfType<PanelConfirm>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->title(), "Delete account?");
    rt.runFor(1.1, rig::kFrameSec);
    q->OnClick(rt.findPath(q->gameObject()->path() + "/panel/btnYes"));
    rt.runFor(0.6, rig::kFrameSec);
    EXPECT_TRUE(log.contains("如果游戏内有需要因此清理的游戏数据，请回调(\"ZR_LogOutButton\",\"CleanPackageCallBack\",\"\")"));
    ASSERT_NE(Notice::current(), nullptr);
    EXPECT_EQ(Notice::current()->text(), "The account cannot be deleted on this device.");
    // The host can still report back by object name after the failed attempt, and the button's
    // label has to be intact afterwards.
    EXPECT_TRUE(host->reply("ZR_LogOutButton", "CleanPackageCallBack"));
    EXPECT_EQ(at("ZR_LogOutButton")->getComponentInChildren<eng::Text>()->text, "Delete Account");
}

// Deleting the account cannot be undone: it waits for the player's yes.
TEST_F(Compliance, DeleteAccountAsksFirstAndNoDeletesNothing) {
    load();
    at("ZR_LogOutButton")->getComponent<eng::Button>()->click();
    // The press by itself must send nothing to the host; it opens the question.
    EXPECT_EQ(queries("CleanPackageData"), 0);
    PanelConfirm* q = eng::findObjectOfType<PanelConfirm>();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(GameData::getInstance().isLock()) << "the question holds the screen";
    rt.runFor(1.1, rig::kFrameSec);
    q->OnClick(rt.findPath(q->gameObject()->path() + "/panel/btnCancel"));
    rt.runFor(0.6, rig::kFrameSec);
    EXPECT_EQ(queries("CleanPackageData"), 0);
    EXPECT_FALSE(GameData::getInstance().isLock());
    at("ZR_LogOutButton")->getComponent<eng::Button>()->click();
    rt.runFor(1.1, rig::kFrameSec);
    // The question opened again is the same object, so q is used without a second search.
    // Cancelling must therefore hide it and not destroy it.
    q->OnClick(rt.findPath(q->gameObject()->path() + "/panel/btnYes"));
    rt.runFor(0.6, rig::kFrameSec);
    EXPECT_EQ(queries("CleanPackageData"), 1);
}

// A press the desktop cannot carry out answers with a short notice that holds nothing.
TEST_F(Compliance, WithoutAHostAPressShowsANoticeThatFadesAndHoldsNothing) {
    struct Row {
        const char* button;
        const char* notice;
    };
    // Switched off before the load, so the queries made while loading find no host either.
    host->available = false;
    load();
    for (const Row& r : {Row{"ZR_PolicyManager", "The privacy policy cannot be opened on this device."},
                         Row{"ZR_MoreGameManager", "More games cannot be shown on this device."}}) {
        SCOPED_TRACE(r.button);
        at(r.button)->getComponent<eng::Button>()->click();
        Notice* n = Notice::current();
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->showing());
        EXPECT_EQ(n->text(), r.notice);
        // Unlike the modal panels, a notice takes neither the lock nor the time scale, so the
        // player can go on at once.
        EXPECT_FALSE(GameData::getInstance().isLock());
        EXPECT_EQ(rt.timeScale(), 1);
        // Fade in, hold and fade out, with a tenth of a second to spare. After that the object is
        // inactive, not just transparent.
        rt.runFor(Notice::kHoldSec + 2 * Notice::kFadeSec + 0.1, rig::kFrameSec);
        EXPECT_FALSE(n->showing());
        EXPECT_FALSE(n->gameObject()->activeSelf());
    }
}

TEST_F(Compliance, WithoutAHostTheButtonsStayAndTheMailQueryFailsWithItsOwnLine) {
    host->available = false;
    load();
    // No answer is not the same as the answer -1: a button whose query fails stays visible.
    EXPECT_TRUE(at("ZR_PolicyManager")->activeSelf());
    EXPECT_TRUE(log.contains("接口：SetPolicy(String GameObjectName,String Method,String CallbackValue)没有实现"));
    EXPECT_TRUE(log.contains("接口：SetEmail()没有实现"));
}

TEST_F(Compliance, TheVideoIconShowsAndHidesOnRequestWhileEnabled) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "videoIcon", "components": [{"type": "PlayVideoIcon"}],
        "children": [{"name": "icon"}]}]})"));
    rt.frame(rig::kFrameSec);
    eng::GameObject* icon = rt.findPath("videoIcon/icon", true);
    EXPECT_FALSE(icon->activeSelf());
    // The request is a static call that has to reach the component in the scene, which hides its
    // icon at the start.
    PlayVideoIcon::ShowVideoIcon(true);
    EXPECT_TRUE(icon->activeSelf());
    rt.find("videoIcon")->setActive(false);
    PlayVideoIcon::ShowVideoIcon(false);
    // activeSelf is the icon's own flag and does not change with its parent, so true here means
    // that the request to hide was not acted on while the component was inactive.
    EXPECT_TRUE(icon->activeSelf());
}

// ---------------- the bad-word filter ----------------

TEST(BadWords, SplittingKeepsEmptyPiecesAtEverySeparator) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // The ideographic comma, the plain comma and the line break all separate. Two in a row leave
    // an empty piece between them, one at the end leaves an empty last piece, and an empty text
    // gives one empty piece, not an empty list.
    for (const Case& c : std::vector<Case>{
             {"甲、乙,丙\n丁", {"甲", "乙", "丙", "丁"}},
             {"甲、、乙", {"甲", "", "乙"}},
             {"甲,乙\n", {"甲", "乙", ""}},
             {"", {""}},
         })
        EXPECT_EQ(BadWordTest::splitWords(c.text), c.words) << c.text;
}

TEST(BadWords, TheShippedListTellsWholeWordsFromPartsAndAnEmptyWordCatchesEverything) {
    Publisher P;
    // This is a part of a listed word. Neither check may report it, since the text has to equal a
    // listed word for IsBadWord and contain a whole one for HaveBadWord.
    EXPECT_FALSE(BadWordTest::IsBadWord("赌"));
    EXPECT_FALSE(BadWordTest::HaveBadWord("赌"));
    EXPECT_TRUE(BadWordTest::IsBadWord("赌博"));
    EXPECT_FALSE(BadWordTest::IsBadWord("不要赌博"));
    EXPECT_TRUE(BadWordTest::HaveBadWord("不要赌博"));
    EXPECT_TRUE(BadWordTest::IsNotBadWord("气球"));
    EXPECT_FALSE(BadWordTest::HaveBadWord("飘飘气球"));
    ASSERT_NE(P.rt.find("BadWordTestManager"), nullptr);
    EXPECT_TRUE(P.log.contains("屏蔽词列表加载成功"));
    P.log.clear();
    // The log was cleared, so the line found below comes from this call and shows that the list
    // already in memory is used again.
    BadWordTest::HaveBadWord("x");
    EXPECT_TRUE(P.log.contains("已加载屏蔽词列表"));

    // The trailing line break leaves an empty last word, and an empty string is found in every
    // text. That is why a harmless text is reported now.
    BadWordTest::instance()->BadWordList = BadWordTest::splitWords("赌博\n");
    EXPECT_TRUE(BadWordTest::HaveBadWord("飘飘气球"));
}

// ---------------- the pop-out panels ----------------

TEST(PopOut, AHorizontalTestPanelWithTheDefaultsGrowsFrom5To92AndAHalfInOneSecond) {
    Publisher P;
    ASSERT_TRUE(P.scene(R"({"name": "ZRTestCanvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "testPanel", "components": [{"type": "RectTransform"}, {"type": "NativeTestManager", "_infoText": "@ZRTestCanvas/testPanel/info"}],
        "children": [{"name": "info", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "默认"}]}]}]})"));
    NativeTestManager* panel = NativeTestManager::instance();
    ASSERT_NE(panel, nullptr);
    auto* rect = panel->getComponent<eng::RectTransform>();
    // The closed size is in place before the first opening: 5 wide, with the height of 300 that
    // stays the same throughout.
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{5, 300}));
    NativeTestManager::ShowTestNative("第一条");
    P.runGame(0.5);
    EXPECT_TRUE(panel->PanelInAnimal());
    // The panel grows by 87.5, from 5 to 92.5. Half the time gives 5 + 43.75 = 48.75, and the
    // tolerance of 2 leaves room for the length of a frame.
    EXPECT_NEAR(rect->sizeDelta.x, 5 + 87.5f * 0.5f, 2);
    panel->ChangePanelState();  // nothing while it moves
    P.runGame(0.55);
    // The end size must be met exactly, with nothing left over from the last step.
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{92.5f, 300}));
    EXPECT_TRUE(panel->_openPanel);

    // With the panel already open a new message changes the text alone and starts no movement.
    NativeTestManager::ShowTestNative("第二条");
    EXPECT_FALSE(panel->PanelInAnimal());
    EXPECT_EQ(panel->_infoText->text, "第二条");
    panel->ChangePanelState();
    P.runGame(1.05);
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{5, 300}));
    EXPECT_FALSE(panel->_openPanel);
}

TEST(PopOut, TheTestPanelIsMadeFromItsTemplateOnFirstUseAndClosingInterruptsAnOpening) {
    Publisher P;
    ASSERT_TRUE(P.scene(R"({"name": "nothing"})"));
    ASSERT_EQ(NativeTestManager::instance(), nullptr);
    // With no panel in the scene the call makes one, and without an argument it shows the panel's
    // default text.
    NativeTestManager::ShowTestNative();
    NativeTestManager* panel = NativeTestManager::instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->_infoText->text, panel->_defaultInfo);
    EXPECT_FALSE(panel->_defaultInfo.empty());
    P.runGame(0.1);
    // ClosePanel is accepted a tenth of a second into the opening, where ChangePanelState would be
    // ignored. The panel has to end at its closed size and not go on to the open one.
    panel->ClosePanel();
    P.runGame(panel->AnimaTime + 0.1);
    EXPECT_FALSE(panel->PanelInAnimal());
    EXPECT_FALSE(panel->_openPanel);
    EXPECT_EQ(panel->getComponent<eng::RectTransform>()->sizeDelta.x, panel->initSize);
}

TEST(PopOut, APopOutPanelOpensVerticallyFromItsOwnWidthAndItsButtonReadsItsState) {
    Publisher P;
    ASSERT_TRUE(P.scene(R"({"name": "ui", "components": [{"type": "Canvas"}],
      "children": [{"name": "drawer", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
          {"type": "PopOutController", "_popOutDirection": "Vertical", "popSize": 200, "PanelWidth": 120, "Btn_text": "@ui/btnDrawer/label"}]},
        {"name": "btnDrawer", "components": [{"type": "RectTransform"}, {"type": "Button", "clickReceivers": ["@ui/drawer"], "clickMessages": ["OnClick"]}],
          "children": [{"name": "label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]}]}]})"));
    auto* rect = P.anyAt("ui/drawer")->getComponent<eng::RectTransform>();
    // The width comes from PanelWidth, 120, in place of the scene's 40. The height of 40 is kept
    // and serves as the closed size.
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{120, 40}));
    EXPECT_EQ(P.label("ui/btnDrawer/label"), "<");
    P.click("ui/btnDrawer");
    P.click("ui/btnDrawer");  // refused while it opens
    P.runGame(1.05);
    // The opening adds popSize to the closed height, 40 + 200 = 240, and leaves the width alone.
    // Had the second press been taken, the drawer would not stand fully open here.
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{120, 240}));
    EXPECT_EQ(P.label("ui/btnDrawer/label"), ">");
    // The refused press makes its sound as well, so two presses give two clicks.
    EXPECT_EQ(P.sounds("click"), 2);
    // The drawer has come to rest, so the press is accepted and takes it back to the closed
    // height, with the label turned round again.
    P.click("ui/btnDrawer");
    P.runGame(1.05);
    EXPECT_EQ(rect->sizeDelta, (eng::Vec2{120, 40}));
    EXPECT_EQ(P.label("ui/btnDrawer/label"), "<");
}

}  // namespace
