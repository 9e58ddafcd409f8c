// Sections: PanelAskTip; PanelDisplayTip; PanelNoTip; PanelInstruction.
#include "level/hint_panels.h"

#include <charconv>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "level/panel_tools.h"
#include "level/skip_panels.h"
#include "state/coins.h"
#include "state/game_data.h"

ENG_REGISTER_COMPONENT(PanelAskTip, "PanelAskTip") {
    t.field("panel", &PanelAskTip::panel);
    t.field("panelNotEnough", &PanelAskTip::panelNotEnough);
    t.field("panelDisplayTip", &PanelAskTip::panelDisplayTip);
    t.field("panelBuyCoin", &PanelAskTip::panelBuyCoin);
    t.message("showMe", &PanelAskTip::showMe);
    t.message("OnClick", &PanelAskTip::OnClick);
    t.message("OnHideCompleted", &PanelAskTip::OnHideCompleted);
}

ENG_REGISTER_COMPONENT(PanelDisplayTip, "PanelDisplayTip") {
    t.message("showMe", &PanelDisplayTip::showMe);
    t.message("close", &PanelDisplayTip::close);
    t.message("OnShowCompleted", &PanelDisplayTip::OnShowCompleted);
    t.message("OnHideCompleted", &PanelDisplayTip::OnHideCompleted);
}

ENG_REGISTER_COMPONENT(PanelNoTip, "PanelNoTip") {
    t.field("canTick", &PanelNoTip::canTick);
    t.message("showMe", &PanelNoTip::showMe);
}

ENG_REGISTER_COMPONENT(PanelInstruction, "PanelInstruction") { t.message("OnClick", &PanelInstruction::OnClick); }

namespace {
constexpr float kAskTipShowSec = 0.7f;
constexpr float kAskTipHiddenY = 460;
constexpr float kDisplayTipHiddenY = 500;
}  // namespace

// ---------------- PanelAskTip ----------------

void PanelAskTip::showMe() {
    setLabels();
    answered_ = false;
    GameData& gd = GameData::getInstance();
    if (gd.cLvShowedTip) {
        // Already bought in this level: shown again for nothing, whatever the balance.
        slideOut();
        if (auto* display = panel::activate(panelDisplayTip.get()))
            if (auto* p = display->getComponent<PanelDisplayTip>()) p->showMe();
        gameObject()->setActive(false);
    } else if (coins::balance() < panel::kTipCost) {
        if (auto* notEnough = panel::activate(panelNotEnough.get()))
            if (auto* p = notEnough->getComponent<PanelNotEnough>()) p->showMe();
        gameObject()->setActive(false);
    } else {
        if (panelNotEnough) panelNotEnough->setActive(false);
        panel::slideTo(panel.get(), panel::kShownY, kAskTipShowSec);
    }
    gd.lockGame(true, true);
}

void PanelAskTip::OnClick(eng::GameObject* g) {
    panel::playSfx("click");
    // One answer per showing: presses during the slide-out do nothing more.
    if (!g || answered_) return;
    if (g->name() == "btnCancel") {
        answered_ = true;
        slideOut();
    } else if (g->name() == "btnYes") {
        answered_ = true;
        if (!coins::spend(panel::kTipCost)) {
            slideOut();
            return;
        }
        slideOut();
        if (auto* display = panel::activate(panelDisplayTip.get()))
            if (auto* p = display->getComponent<PanelDisplayTip>()) p->showMe();
    }
}

void PanelAskTip::OnHideCompleted() {
    gameObject()->setActive(false);
    // The question hands over to the hint it sold: while the hint is up, play stays
    // frozen, whichever of the two slides finishes first.
    if (eng::GameObject* display = panelDisplayTip.get(); display && display->activeInHierarchy()) return;
    GameData::getInstance().lockGame(false, true);
}

void PanelAskTip::setLabels() {
    eng::GameObject* p = panel.get();
    panel::setLabel(p, "tiptitle", "askTipTitle");
    panel::setLabel(p, "tipcosttip", "askTipHit");
    panel::setInnerLabel(p, "btnYes", "btnYes");
    panel::setInnerLabel(p, "btnCancel", "btnCancel");
}

void PanelAskTip::slideOut() {
    panel::slideTo(panel.get(), kAskTipHiddenY, panel::kSlideSec, panel::whileAlive(this, &PanelAskTip::OnHideCompleted));
}

// ---------------- PanelDisplayTip ----------------

void PanelDisplayTip::showMe() {
    panel = panel::findDeep(gameObject(), "panel");
    setLabels();
    GameData& gd = GameData::getInstance();
    gd.cLvShowedTip = true;
    panel::slideTo(panel.get(), panel::kShownY, panel::kSlideSec, panel::whileAlive(this, &PanelDisplayTip::OnShowCompleted));
    gd.lockGame(true, true);
}

void PanelDisplayTip::OnShowCompleted() { GameData::getInstance().lockGame(true, true); }

void PanelDisplayTip::close() {
    panel::playSfx("click");
    panel::slideTo(panel.get(), kDisplayTipHiddenY, panel::kSlideSec, panel::whileAlive(this, &PanelDisplayTip::OnHideCompleted));
}

void PanelDisplayTip::OnHideCompleted() {
    gameObject()->setActive(false);
    GameData::getInstance().lockGame(false, true);
}

void PanelDisplayTip::setLabels() {
    eng::GameObject* p = panel.get();
    panel::setLabel(p, "txtDisplayTipTitle", "tipTitle");
    panel::setLabel(p, "txtDisplayTipContent", "level" + std::to_string(GameData::getInstance().cLevel) + "tip");
    panel::setInnerLabel(p, "btnClose", "btnClose");
}

// ---------------- PanelNoTip ----------------

namespace {
constexpr int kFramesBetweenChecks = 20;
constexpr long long kFreeTipAfterSec = 180;
}  // namespace

void PanelNoTip::update() {
    if (n < kFramesBetweenChecks) {
        ++n;
        return;
    }
    n = 0;
    GameData& gd = GameData::getInstance();
    if (!canTick || gd.tipRemain != 0) return;
    long long stamp = 0;
    const std::string& text = gd.tickStartTime;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), stamp);
    if (err != std::errc() || end != text.data() + text.size()) {
        eng::log::warn("PanelNoTip: the free-tip stamp \"" + text + "\" is not a number; no free tip is given");
        canTick = false;
        return;
    }
    // Compared without adding to the stamp: a stored stamp near the integer limits must not overflow.
    if (stamp <= GameData::tipClockSeconds() - kFreeTipAfterSec) {
        eng::prefs().setInt("tipRemain", 1);
        gd.tipRemain = 1;
    }
}

void PanelNoTip::showMe(bool isVis) {
    if (isVis) GameData::getInstance().lockGame(true, true);
}

// ---------------- PanelInstruction ----------------

void PanelInstruction::onEnable() {
    eng::GameObject* p = panel::findDeep(gameObject(), "panel");
    panel::setLabel(p, "txtInstruction", "instruction");
    panel::setInnerLabel(p, "btnOK", "btnOK");
    startRoutine(lockAtEndOfFrame());
}

eng::Routine PanelInstruction::lockAtEndOfFrame() {
    co_await eng::endOfFrame();
    GameData::getInstance().lockGame(true, true);
}

void PanelInstruction::OnClick() {
    panel::playSfx("click");
    gameObject()->setActive(false);
    GameData::getInstance().lockGame(false, true);
}
