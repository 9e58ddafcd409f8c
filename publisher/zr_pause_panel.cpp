// Sections: the manager's life; showing tips; the call-back; the pause panel; TipTimer.
#include "publisher/zr_pause_panel.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "panels/panel_tools.h"
#include "publisher/zr_canvas_controller.h"
#include "publisher/zr_click.h"
#include "publisher/zr_host.h"
#include "publisher/zr_text.h"
#include "state/game_data.h"

ENG_REGISTER_COMPONENT(ZR_PausePanelManager, "ZR_PausePanelManager") {
    t.field("healthTip", &ZR_PausePanelManager::healthTip);
    t.field("promoImages", &ZR_PausePanelManager::promoImages);
    t.field("timedTip", &ZR_PausePanelManager::timedTip);
    t.field("TipDelay", &ZR_PausePanelManager::TipDelay);
    t.field("keepAcrossScenes", &ZR_PausePanelManager::keepAcrossScenes);
    t.field("TipPanel", &ZR_PausePanelManager::TipPanel);
    t.field("TipPanelText", &ZR_PausePanelManager::TipPanelText);
    t.field("PausePanel", &ZR_PausePanelManager::PausePanel);
    // ShowTip is overloaded, so the message is bound to a wrapper with a name of its own.
    t.message("ShowTip", &ZR_PausePanelManager::ShowTipMessage);
    t.message("CallBack", &ZR_PausePanelManager::CallBack);
}

ENG_REGISTER_COMPONENT(ZR_PausePanelController, "ZR_PausePanelController") {
    t.field("PauseTimeScale", &ZR_PausePanelController::PauseTimeScale);
}

ENG_REGISTER_COMPONENT(TipTimer, "TipTimer") {
    t.field("TipPanel", &TipTimer::TipPanel);
    t.field("Confirm_btn", &TipTimer::Confirm_btn);
    t.field("firstTipSec", &TipTimer::firstTipSec);
    t.field("repeatSec", &TipTimer::repeatSec);
    t.message("ShowTip", &TipTimer::ShowTip);
}

namespace {
void setShown(eng::GameObject* g, bool on) {
    if (g) g->setActive(on);
}
// The panels are searched while hidden too: showTipText sets the button's label before it shows
// the panel, hence the `true`.
eng::Button* firstButtonIn(eng::GameObject* g) { return g ? g->getComponentInChildren<eng::Button>(true) : nullptr; }
eng::Text* labelOf(eng::Button* b) { return b ? b->gameObject()->getComponentInChildren<eng::Text>(true) : nullptr; }
}  // namespace

// ---------------- the manager's life ----------------

void ZR_PausePanelManager::Reset() {
    if (gameObject()->name() != kObjectName) gameObject()->setName(kObjectName);
    eng::Canvas* canvas = getComponent<eng::Canvas>();
    if (!canvas) canvas = gameObject()->addComponent<eng::Canvas>();
    canvas->sortingOrder = ZR_CanvasController::kTopmost;
}

// Empties all four together, since callBackWaits looks at the name alone. The suffix on the
// target's own name stays; CallBack takes it off before coming here.
void ZR_PausePanelManager::clearCallBack() {
    callBackTarget.reset();
    callBackTargetName.clear();
    MethodName.clear();
    CallBackValue.clear();
}

void ZR_PausePanelManager::awake() {
    // A second copy removes its own object and leaves early, so the first stays the instance.
    if (instance_ && instance_.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    instance_ = this;
    if (keepAcrossScenes) eng::runtime().dontDestroyOnLoad(gameObject());
}

void ZR_PausePanelManager::start() {
    // A duplicate that still gets here must not wire buttons or start a second timer.
    if (instance_.get() != this) return;
    // The handlers and timers hold a Ref and test it, because they may run after this component is
    // gone.
    eng::Ref<ZR_PausePanelManager> self(this);
    if (eng::Button* ok = tipButton())
        ok->onClick.push_back([self](eng::GameObject&) {
            if (self) self->openPausePanel();
        });
    // A panel set in the scene data wins; otherwise it is looked up by name below this object.
    // This has to come before pauseButton(), which searches inside it.
    if (!PausePanel) PausePanel = panel::findDeep(gameObject(), ZR_PausePanelController::PanelName);
    if (eng::Button* resume = pauseButton())
        resume->onClick.push_back([self](eng::GameObject&) {
            if (self) self->closePausePanel();
        });
    setShown(TipPanel.get(), false);
    setShown(PausePanel.get(), false);
    // The first reminder waits half as long again: with TipDelay 30 it comes after 45 s, then
    // ShowTip() repeats every 30 s.
    if (timedTip) invoke(TipDelay * 1.5f, [self] { if (self) self->ShowTip(); });
}

void ZR_PausePanelManager::onDestroy() {
    // A destroyed duplicate must leave the live instance registered.
    if (instance_.get() == this) instance_.reset();
}

eng::Button* ZR_PausePanelManager::tipButton() const { return firstButtonIn(TipPanel.get()); }
eng::Button* ZR_PausePanelManager::pauseButton() const { return firstButtonIn(PausePanel.get()); }

// ---------------- showing tips ----------------

void ZR_PausePanelManager::showTipText(const std::string& info) {
    if (eng::Text* text = TipPanelText.get()) text->text = zr::tr(info);
    // A counting button keeps its count.
    if (eng::Text* ok = labelOf(tipButton()); ok && !countingDown_) ok->text = zr::tr("好的");
    setShown(TipPanel.get(), true);
}

void ZR_PausePanelManager::ShowTip() {
    // Remembers the speed of play for closePausePanel and CallBack to restore.
    m_TimeScale = static_cast<float>(eng::Time::timeScale());
    // A waiting call-back keeps its own text on the panel; the reminder skips this turn, but the
    // timer below is still renewed.
    if (!callBackWaits()) showTipText(healthTip);
    eng::Ref<ZR_PausePanelManager> self(this);
    invoke(static_cast<float>(TipDelay), [self] { if (self) self->ShowTip(); });
}

void ZR_PausePanelManager::ShowTip(const std::string& info) {
    m_TimeScale = static_cast<float>(eng::Time::timeScale());
    eng::log::info(callBackTargetName);
    if (!callBackWaits()) showTipText(info);
}

void ZR_PausePanelManager::ShowTip(const std::string& info, int Delay) {
    m_TimeScale = static_cast<float>(eng::Time::timeScale());
    // The plain label goes on first because TipBtnDelay reads it as the base text for its count.
    if (eng::Text* ok = labelOf(tipButton())) ok->text = zr::tr("好的");
    startRoutine(TipBtnDelay(Delay, tipButton()));
    ShowTip(info);
}

// Counts in real time on the button's label. With DelayTime 3 and the label "好的" it shows "好的(3)",
// "好的(2)", "好的(1)", then "好的" again and the button answers. With 0 or less the loop is skipped and
// the button is enabled at once.
eng::Routine ZR_PausePanelManager::TipBtnDelay(int DelayTime, eng::Ref<eng::Button> btn) {
    eng::Text* label = btn ? labelOf(btn.get()) : nullptr;
    const std::string s = label ? label->text : std::string();
    if (btn) btn->interactable = false;
    countingDown_ = DelayTime > 0;
    for (int i = DelayTime; i >= 1; --i) {
        // Button and label are looked up again on each turn, as either may have gone during the
        // wait.
        if (eng::Text* l = btn ? labelOf(btn.get()) : nullptr) l->text = s + "(" + std::to_string(i) + ")";
        co_await eng::waitRealSeconds(1);
    }
    countingDown_ = false;
    if (eng::Text* l = btn ? labelOf(btn.get()) : nullptr) l->text = s;
    if (btn) btn->interactable = true;
}

// ---------------- the call-back ----------------

void ZR_PausePanelManager::ShowTip(eng::GameObject* target, const std::string& method, const std::string& value,
                                   const std::string& info) {
    if (!target) {
        eng::log::warn("ZR_PausePanelManager: a tip with a call-back names no object; it shows without one");
        ShowTip(info);
        return;
    }
    const std::string name = target->name();
    eng::log::info(name + "(" + name + ZR_TYPE + ")的 " + method + " 方法调用了弹窗.\n值为：" + value +
                   " ,提示信息为： " + info);
    // The original name is kept before the suffix is added, so that CallBack can build the search
    // name from it and put it back afterwards.
    callBackTargetName = name;
    callBackTarget = target;
    target->setName(name + ZR_TYPE);
    MethodName = method;
    CallBackValue = value;
    // Calls showTipText directly: ShowTip(info) would show nothing now, because a call-back is
    // already waiting.
    showTipText(info);
}

void ZR_PausePanelManager::CallBack() {
    // The speed is restored even when no call-back waits.
    eng::Time::setTimeScale(m_TimeScale);
    eng::log::info("CallBack");
    if (!callBackWaits()) return;
    // Local copies, so the handler run by sendMessage cannot change the values used after it.
    const std::string method = MethodName, value = CallBackValue, name = callBackTargetName;
    if (eng::GameObject* target = eng::runtime().find(name + ZR_TYPE)) target->sendMessage(method, value);
    else eng::log::warn("ZR_PausePanelManager: \"" + name + ZR_TYPE + "\" is gone; its call-back \"" + method + "\" is dropped");
    // Renamed only after the search, which goes by the suffixed name.
    if (eng::GameObject* g = callBackTarget.get()) g->setName(name);
    eng::log::info("CallBack：" + method + " " + value + " " + name);
    clearCallBack();
}

std::string ZR_PausePanelManager::RandomImage() const {
    if (promoImages.empty()) return {};
    return promoImages[static_cast<std::size_t>(eng::randomRangeInt(0, static_cast<int>(promoImages.size())))];
}

// Uses callHost, not callHostOrLog, so a host without these adverts is passed over without a log
// line.
void ZR_PausePanelManager::ShowOV() {
    zr::callHost("ShowOPPO");
    zr::callHost("ShowVIVO");
}

// ---------------- the pause panel ----------------

void ZR_PausePanelManager::openPausePanel() {
    zr::playClick();
    setShown(TipPanel.get(), false);
    if (eng::GameObject* pause = PausePanel.get()) {
        // Picture and label are set while the panel is still hidden, so it appears complete.
        if (auto* image = pause->getComponent<eng::Image>()) image->sprite = RandomImage();
        if (eng::Text* resume = labelOf(pauseButton())) resume->text = zr::tr("继续游戏");
    }
    setShown(PausePanel.get(), true);
    ShowOV();
}

void ZR_PausePanelManager::closePausePanel() {
    zr::playClick();
    if (callBackWaits()) {
        eng::Ref<ZR_PausePanelManager> self(this);
        // The call-back is put off by 0.1 s of game time, which can pass only once the lines below
        // have closed the panel and set play going again.
        invoke(0.1f, [self] { if (self) self->CallBack(); });
    }
    setShown(PausePanel.get(), false);
    // Comes after hiding the panel, whose ZR_PausePanelController sets its own saved speed in
    // onDisable; the speed saved when the tip was shown has the last word.
    eng::Time::setTimeScale(m_TimeScale);
}

void ZR_PausePanelController::awake() {
    button_ = gameObject()->getComponentInChildren<eng::Button>(true);
    // Takes the inner panel's resting height from the layout before any slide has moved it.
    if (eng::GameObject* inner = slider()) hiddenY_ = inner->transform().localPosition().y;
}

void ZR_PausePanelController::onEnable() {
    // Speed and lock are read before open(), which freezes play; read later, they would record the
    // frozen state and onDisable would restore that.
    PauseTimeScale = static_cast<float>(eng::Time::timeScale());
    wasLocked_ = GameData::getInstance().isLock();
    open();  // labels, play frozen, the inner panel slides in
    if (eng::Button* b = button_.get()) b->interactable = false;
    startRoutine(ButtonCanClick(kButtonDelaySec));
}

// Undoes onEnable: the inner panel returns to its starting height, ready for the next slide, and a
// game that was locked before the panel showed stays locked.
void ZR_PausePanelController::onDisable() {
    if (eng::GameObject* inner = slider()) {
        eng::Vec2 p = inner->transform().localPosition();
        inner->transform().setLocalPosition({p.x, hiddenY_});
    }
    GameData::getInstance().lockGame(wasLocked_, false);
    eng::Time::setTimeScale(PauseTimeScale);
}

eng::Routine ZR_PausePanelController::ButtonCanClick(double seconds) {
    // Real seconds, because game time stands still while the panel is up.
    co_await eng::waitRealSeconds(seconds);
    if (eng::Button* b = button_.get()) b->interactable = true;
}

// ---------------- TipTimer ----------------

void TipTimer::start() {
    // The first child replaces a TipPanel set in the scene data; without children the set one
    // stays.
    if (gameObject()->transform().childCount() > 0) TipPanel = &gameObject()->transform().child(0)->gameObject();
    if (eng::Button* b = Confirm_btn.get()) Confirm_Text = labelOf(b);
    setShown(TipPanel.get(), false);
    eng::Ref<TipTimer> self(this);
    if (eng::Button* b = Confirm_btn.get())
        b->onClick.push_back([self](eng::GameObject&) {
            if (!self) return;
            zr::playClick();
            // Goes through the static event, so this component needs no canvas; with no subscriber
            // the raise does nothing and the tip still closes.
            ZR_CanvasController::ShowPausePanel.raise("继续游戏");
            setShown(self->TipPanel.get(), false);
        });
    invoke(firstTipSec, [self] { if (self) self->ShowTip(); });
}

void TipTimer::ShowTip() {
    setShown(TipPanel.get(), true);
    if (eng::Button* b = Confirm_btn.get()) b->interactable = false;
    startRoutine(Countdown());
    eng::Ref<TipTimer> self(this);
    // Each showing books the next: with the defaults, tips come at 60, 108 and 156 s.
    invoke(repeatSec, [self] { if (self) self->ShowTip(); });
}

// The button, disabled by ShowTip, answers again after three one-second waits.
eng::Routine TipTimer::Countdown() {
    for (int i = 3; i >= 1; --i) {
        if (eng::Text* t = Confirm_Text.get()) t->text = std::to_string(i);
        co_await eng::waitSeconds(1);
    }
    if (eng::Text* t = Confirm_Text.get()) t->text = zr::tr("确认");
    if (eng::Button* b = Confirm_btn.get()) b->interactable = true;
}
