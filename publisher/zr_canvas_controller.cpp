// Sections: set-up and life; the panels; loading the first scene.
#include "publisher/zr_canvas_controller.h"

#include "engine/log.h"
#include "engine/time.h"
#include "engine/types.h"
#include "publisher/zr_click.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_text.h"

// Shows the home, loading and pause panels on one lasting canvas and loads the scene at index 1
// behind a progress bar. ALL_ZR_Panel_Close hides all three panels, so it is raised before the
// next one is shown. StartGame starts the LoadFirstScene routine, which holds the bar for a
// minimum time, closes the panels and raises ShowPausePanel; that event leads to ShowPauseInfo,
// with its adverts and the pause panel. loading_ blocks a second start meanwhile.
ENG_REGISTER_COMPONENT(ZR_CanvasController, "ZR_CanvasController") {
    t.field("MINI_LOADING_TIME", &ZR_CanvasController::MINI_LOADING_TIME);
    t.field("HomePanel", &ZR_CanvasController::HomePanel);
    t.field("LoadingPanel", &ZR_CanvasController::LoadingPanel);
    t.field("PausePanel", &ZR_CanvasController::PausePanel);
    t.field("StartButton", &ZR_CanvasController::StartButton);
    t.field("LoadingSlider", &ZR_CanvasController::LoadingSlider);
    t.field("_infoText", &ZR_CanvasController::_infoText);
    t.message("StartGame", &ZR_CanvasController::StartGame);
    t.message("closeallPanel", &ZR_CanvasController::closeallPanel);
    t.message("EnterGame", &ZR_CanvasController::EnterGame);
}

namespace {
void setShown(eng::GameObject* g, bool on) {
    // A panel field left unassigned is passed over.
    if (g) g->setActive(on);
}
}  // namespace

// ---------------- set-up and life ----------------

void ZR_CanvasController::Reset() {
    if (gameObject()->name() != kObjectName) gameObject()->setName(kObjectName);
    eng::Canvas* canvas = getComponent<eng::Canvas>();
    if (!canvas) canvas = gameObject()->addComponent<eng::Canvas>();
    canvas->sortingOrder = kTopmost;
}

void ZR_CanvasController::start() {
    eng::Ref<ZR_CanvasController> self(this);
    // Subscribed before the duplicate check, so even a canvas about to go hears the close event;
    // onDestroy gives both tokens back.
    closeToken_ = ALL_ZR_Panel_Close.subscribe([self] { if (self) self->closeallPanel(); });
    pauseToken_ = ShowPausePanel.subscribe([self](const std::string& info) { if (self) self->ShowPauseInfo(info); });
    if (!instance_) {
        instance_ = this;
        eng::runtime().dontDestroyOnLoad(gameObject());
    } else if (instance_.get() != this) {
        // A canvas of a later scene goes; its first frame still closes the panels below.
        eng::destroy(gameObject());
    }
    // The bar only displays progress; the player must not drag it.
    if (eng::Slider* bar = LoadingSlider.get()) bar->interactable = false;
    // This also hides this canvas's own home panel, which is why that panel is shown only at the
    // end of start.
    ALL_ZR_Panel_Close.raise();
    translateLabels();
    if (eng::Button* start = StartButton.get())
        start->onClick.push_back([self](eng::GameObject&) {
            if (self) self->StartGame();
        });
    setShown(HomePanel.get(), true);
}

void ZR_CanvasController::onDestroy() {
    ALL_ZR_Panel_Close.unsubscribe(closeToken_);
    ShowPausePanel.unsubscribe(pauseToken_);
    // Only the canvas that holds the slot clears it, so a departing duplicate leaves the first in
    // place.
    if (instance_.get() == this) instance_.reset();
}

// The canvas's labels carry the publisher's texts, which are their own keys.
void ZR_CanvasController::translateLabels() {
    // The translation replaces the key in the label, so this is meant to run once, from start.
    // Inactive labels are included, as the panels are hidden by then.
    for (eng::Text* label : gameObject()->getComponentsInChildren<eng::Text>(true)) label->text = zr::tr(label->text);
}

// ---------------- the panels ----------------

void ZR_CanvasController::closeallPanel() {
    setShown(HomePanel.get(), false);
    setShown(LoadingPanel.get(), false);
    setShown(PausePanel.get(), false);
}

void ZR_CanvasController::EnterGame() {
    zr::playClick();
    closeallPanel();
}

void ZR_CanvasController::ShowPauseInfo(const std::string& str) {
    // The adverts' results are not looked at; the pause panel opens either way.
    ZRADManager::ShowOPPO();
    ZRADManager::ShowVIVO();
    setShown(PausePanel.get(), true);
    if (eng::Text* info = _infoText.get()) info->text = zr::tr(str);
}

void ZR_CanvasController::StartGame() {
    zr::playClick();
    if (loading_) return;  // a second press while the bar runs changes nothing
    ALL_ZR_Panel_Close.raise();
    setShown(LoadingPanel.get(), true);
    showProgress(0);
    startRoutine(LoadFirstScene());
}

// ---------------- loading the first scene ----------------

void ZR_CanvasController::showProgress(float value) {
    progressValue_ = value;
    // Set without notifying, so moving the bar triggers no slider listeners.
    if (eng::Slider* bar = LoadingSlider.get()) bar->setValueWithoutNotify(value);
}

eng::Routine ZR_CanvasController::LoadFirstScene() {
    loading_ = true;
    double loadTime = 0;
    async_ = eng::runtime().loadSceneAsync(1);
    if (!async_) {
        // The build has no scene after this one: back to the home panel.
        eng::log::error(std::string(kObjectName) + ": the build has no scene at index 1 to load; the home panel stays");
        // Cleared so that the start button works again after the failure.
        loading_ = false;
        closeallPanel();
        setShown(HomePanel.get(), true);
        co_return;
    }
    while (!async_->isDone()) {
        // The load reports 0.9 once only its activation is left (give or take a rounding).
        const float progress = async_->progress();
        // The small tolerance catches a 0.9 that arrives slightly low: 0.89995 already shows a
        // full bar, while 0.5 shows as 0.5.
        showProgress(progress < 0.9f - 1e-4f ? progress : 1.0f);
        co_await eng::nextFrame();
        loadTime += eng::Time::deltaTime();
    }
    showProgress(1.0f);
    // With a minimum of 3 s and a load that took 1.2 s, the bar stays for another 1.8 s.
    if (loadTime < MINI_LOADING_TIME) {
        // Freezes the loaded scene behind the bar. The wait has to count real seconds, since
        // scaled time stands still at 0.
        eng::Time::setTimeScale(0);
        co_await eng::waitRealSeconds(MINI_LOADING_TIME - loadTime);
    }
    // Set on both paths, whether or not the wait above froze the time.
    eng::Time::setTimeScale(1);
    async_.reset();
    loading_ = false;
    // Must come before the next event: closing hides the pause panel too and would undo it.
    ALL_ZR_Panel_Close.raise();
    ShowPausePanel.raise("进入游戏");
}
