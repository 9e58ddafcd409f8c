#pragma once
// The publisher's first screen, the persistent canvas "ZR_Canvas": a home panel with a start
// button; start loads the scene at build index 1 in the background behind a loading bar that
// stays up at least MINI_LOADING_TIME seconds; when the scene is in, the OPPO and VIVO
// adverts are asked for and the pause panel shows with "进入游戏" on its button.
//
// Two static events reach the canvas from anywhere: ALL_ZR_Panel_Close hides all of its
// panels, ShowPausePanel(info) shows its pause panel with the text `info`. The pause
// panel's button is bound to `EnterGame` in the scene; a ZR_PausePanelController on it
// freezes play while it shows.
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "publisher/zr_events.h"

class ZR_CanvasController : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_Canvas";
    static constexpr int kTopmost = 32767;
    static inline zr::Event<> ALL_ZR_Panel_Close;
    static inline zr::Event<std::string> ShowPausePanel;

    static ZR_CanvasController* instance() { return instance_.get(); }

    float MINI_LOADING_TIME = 2;
    eng::Ref<eng::GameObject> HomePanel;
    eng::Ref<eng::GameObject> LoadingPanel;
    eng::Ref<eng::GameObject> PausePanel;
    eng::Ref<eng::Button> StartButton;
    eng::Ref<eng::Slider> LoadingSlider;
    eng::Ref<eng::Text> _infoText;

    // The editor set-up: named "ZR_Canvas", drawn over everything.
    void Reset();

    void start() override;
    void onDestroy() override;

    void StartGame();
    void ShowPauseInfo(const std::string& str);
    void closeallPanel();
    // The pause panel's button: the click, then every panel closes.
    void EnterGame();

    float progressValue() const { return progressValue_; }

private:
    eng::Routine LoadFirstScene();
    void translateLabels();
    void showProgress(float value);

    std::shared_ptr<eng::AsyncSceneLoad> async_;
    float progressValue_ = 0;
    bool loading_ = false;
    int closeToken_ = 0, pauseToken_ = 0;
    static inline eng::Ref<ZR_CanvasController> instance_;
};
