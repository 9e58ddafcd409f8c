#pragma once
// The publisher's tip and pause panels.
//
// ZR_PausePanelManager (on the persistent canvas "ZR_PausePanelManager") shows a tip panel:
// the healthy-play reminder on a repeating game-time timer, or any text sent to it (the
// host's message "ShowTip"). Its "好的" opens the full-screen pause panel, which freezes play,
// shows a random promotional picture and asks for the OPPO and VIVO adverts; "继续游戏"
// closes it and gives play back. A scene object may ask for a tip with a call-back: the
// message it names reaches it 0.1 s after the player has gone through both panels. While
// it waits, the object's name carries the suffix "_KVZR".
//
// ZR_PausePanelController sits on a pause panel (this one and the loading canvas's): while
// the panel shows, play is frozen and its button answers only after 2 s of real time. It is
// a modal panel: its inner "panel" (if any) slides in over the frozen game.
//
// TipTimer is a simpler reminder: its own panel (the first child) appears after 60 s and
// every 48 s of game time, its confirm button counts 3, 2, 1 first, and confirming raises
// the loading canvas's ShowPausePanel with "继续游戏".
//
// The layout is scene data (assets/templates/ZR_PausePanelManager.json).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "panels/modal_panel.h"

class ZR_PausePanelManager : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_PausePanelManager";
    static inline const std::string ZR_TYPE = "_KVZR";

    static ZR_PausePanelManager* instance() { return instance_.get(); }

    std::string healthTip = "健康游戏提醒：请合理安排游戏时间。";
    std::vector<std::string> promoImages;  // sprite names
    bool timedTip = false;
    int TipDelay = 30;
    bool keepAcrossScenes = true;
    eng::Ref<eng::GameObject> TipPanel;
    eng::Ref<eng::Text> TipPanelText;
    eng::Ref<eng::GameObject> PausePanel;
    float m_TimeScale = 1;

    // The one call-back that may wait; all four are empty exactly when none waits.
    static inline eng::Ref<eng::GameObject> callBackTarget;
    static inline std::string callBackTargetName;
    static inline std::string MethodName;
    static inline std::string CallBackValue;
    static bool callBackWaits() { return !callBackTargetName.empty(); }
    // Forgets a waiting call-back without delivering it (tests and a fresh run).
    static void clearCallBack();

    // The editor set-up: named, drawn over everything.
    void Reset();

    void awake() override;
    void start() override;
    void onDestroy() override;

    // The periodic reminder; it runs itself again every TipDelay seconds.
    void ShowTip();
    // The text `info` (the host's message "ShowTip").
    void ShowTip(const std::string& info);
    // As ShowTip(info), the confirm button counting down `Delay` seconds of real time first.
    void ShowTip(const std::string& info, int Delay);
    // Shows `info` and has `method` sent to `target` with `value` once the player is through.
    void ShowTip(eng::GameObject* target, const std::string& method, const std::string& value, const std::string& info);
    void CallBack();
    // One of promoImages, chosen at random; empty when there are none.
    std::string RandomImage() const;
    static void ShowOV();

    void ShowTipMessage(std::string info) { ShowTip(info); }

private:
    eng::Button* tipButton() const;
    eng::Button* pauseButton() const;
    void showTipText(const std::string& info);
    void openPausePanel();
    void closePausePanel();
    eng::Routine TipBtnDelay(int DelayTime, eng::Ref<eng::Button> btn);
    bool countingDown_ = false;

    static inline eng::Ref<ZR_PausePanelManager> instance_;
};

class ZR_PausePanelController : public ModalPanel {
public:
    static inline const std::string PanelName = "ZR_PausePanel";
    static constexpr double kButtonDelaySec = 2;

    float PauseTimeScale = 1;

    void Reset() { gameObject()->setName(PanelName); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    eng::Routine ButtonCanClick(double seconds);
    eng::Ref<eng::Button> button_;
    float hiddenY_ = 0;
    bool wasLocked_ = false;
};

class TipTimer : public eng::Component {
public:
    eng::Ref<eng::GameObject> TipPanel;  // the first child
    eng::Ref<eng::Button> Confirm_btn;
    eng::Ref<eng::Text> Confirm_Text;
    float firstTipSec = 60;
    float repeatSec = 48;

    void start() override;
    void ShowTip();

private:
    eng::Routine Countdown();
};
