// Sections: PanelAskTip; PanelDisplayTip; PanelNoTip; PanelInstruction. PanelAskTip is
// registered with PanelAskSkip in level/question_panel.cpp (they share fields and messages).
#include "level/hint_panels.h"

#include "state/assist.h"

#include <charconv>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "level/skip_panels.h"
#include "panels/panel_tools.h"
#include "state/coins.h"
#include "state/game_data.h"
#include "state/prices.h"
#include "state/stored_keys.h"

ENG_REGISTER_COMPONENT(PanelDisplayTip, "PanelDisplayTip") {
    t.message("showMe", &PanelDisplayTip::showMe);
    t.message("close", &PanelDisplayTip::close);
    t.message("showSolution", &PanelDisplayTip::showSolution);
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
constexpr float kDisplayTipHiddenY = 500;
}  // namespace

// ---------------- PanelAskTip ----------------

int PanelAskTip::price() const { return prices::kTip; }

double PanelAskTip::showSec() const { return kAskTipShowSec; }

std::vector<ModalPanel::Label> PanelAskTip::labels() const {
    return {{"tiptitle", "askTipTitle"}, {"tipcosttip", "askTipHit"}, {"btnYes", "btnYes"}, {"btnCancel", "btnCancel"}};
}

// A hint bought in this level shows again for nothing, whatever the balance.
bool PanelAskTip::passOnForFree() {
    // The flag is set by PanelDisplayTip::showMe(). False tells the caller that the question still
    // has to be asked.
    if (!GameData::getInstance().cLvShowedTip) return false;
    slideAway();
    passTo<PanelDisplayTip>(panelDisplayTip.get());
    return true;
}

void PanelAskTip::confirmed() {
    // The hint opens only if the coins were really taken; when the spend is refused, nothing is
    // passed on here.
    if (coins::spend(prices::kTip)) passTo<PanelDisplayTip>(panelDisplayTip.get());
}

// ---------------- PanelDisplayTip ----------------

void PanelDisplayTip::showMe() {
    // Marked on opening, not on closing, so from here on PanelAskTip::passOnForFree() skips the
    // price for this level.
    GameData::getInstance().cLvShowedTip = true;
    // The freeze waits for the slide to finish: OnShowCompleted() is its callback.
    open(panel::kSlideSec, panel::whileAlive(this, &PanelDisplayTip::OnShowCompleted));
}

void PanelDisplayTip::OnShowCompleted() { freeze(); }

void PanelDisplayTip::close() {
    panel::playSfx("click");
    // Closing also has two steps: the panel slides to its hidden height first, and
    // OnHideCompleted() finishes the job when it arrives.
    slideOut(kDisplayTipHiddenY, panel::kSlideSec, panel::whileAlive(this, &PanelDisplayTip::OnHideCompleted));
}

void PanelDisplayTip::OnHideCompleted() { closeAfterSlide(); }

// "Show me": the level starts again and plays its own solution; the bought hint stays bought.
void PanelDisplayTip::showSolution() {
    panel::playSfx("click");
    // The request has to be written before the scene loads: MainScript::start() reads it in the
    // restarted level and begins the show only if the level stored here is the current one.
    assist::Show& show = assist::show();
    show.requested = true;
    show.level = GameData::getInstance().cLevel;
    GameData::getInstance().lockGame(false, true);
    eng::runtime().loadScene(eng::runtime().activeSceneName());
}

std::vector<ModalPanel::Label> PanelDisplayTip::labels() const {
    // Each level has its own text: level 3 looks up "level3tip".
    const std::string content = "level" + std::to_string(GameData::getInstance().cLevel) + "tip";
    return {{"txtDisplayTipTitle", "tipTitle"}, {"txtDisplayTipContent", content}, {"btnClose", "btnClose"}};
}

// ---------------- PanelNoTip ----------------

namespace {
constexpr int kFramesBetweenChecks = 20;
constexpr long long kFreeTipAfterSec = 180;
}  // namespace

void PanelNoTip::update() {
    // Twenty updates raise n from 0 to 20 and the next one does the check, so the stamp is not
    // parsed on every frame.
    if (n < kFramesBetweenChecks) {
        ++n;
        return;
    }
    n = 0;
    GameData& gd = GameData::getInstance();
    // A free tip is given only when none remain, so the 1 set below also stops further grants
    // until it is used.
    if (!canTick || gd.tipRemain != 0) return;
    long long stamp = 0;
    const std::string& text = gd.tickStartTime;
    // Both tests are needed: an empty text gives an error, while "12a" parses as 12 but stops
    // short of the end. Either way canTick goes off, so the warning is logged once and not at
    // every check.
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), stamp);
    if (err != std::errc() || end != text.data() + text.size()) {
        eng::log::warn("PanelNoTip: the free-tip stamp \"" + text + "\" is not a number; no free tip is given");
        canTick = false;
        return;
    }
    // Compared without adding to the stamp: a stored stamp near the integer limits must not overflow.
    if (stamp <= GameData::tipClockSeconds() - kFreeTipAfterSec) {
        // The stored count and the one in memory change together; this check reads only the one in
        // memory.
        eng::prefs().setInt(keys::kTipRemain, 1);
        gd.tipRemain = 1;
    }
}

// Only a true value acts: false does not lift the freeze.
void PanelNoTip::showMe(bool isVis) {
    if (isVis) freeze();
}

// ---------------- PanelInstruction ----------------

void PanelInstruction::onEnable() {
    // Runs each time the object is enabled, so the labels are written afresh at every showing.
    beginShowing();
    writeLabels();
    startRoutine(lockAtEndOfFrame());
}

std::vector<ModalPanel::Label> PanelInstruction::labels() const { return {{"txtInstruction", "instruction"}, {"btnOK", "btnOK"}}; }

// Puts the freeze off to the end of the frame in which the panel was enabled, so the rest of that
// frame runs before play is held.
eng::Routine PanelInstruction::lockAtEndOfFrame() {
    co_await eng::endOfFrame();
    freeze();
}

void PanelInstruction::OnClick() {
    panel::playSfx("click");
    // There is no slide here: the panel vanishes at once, so release() can follow directly instead
    // of waiting for a callback as PanelDisplayTip::close() does.
    gameObject()->setActive(false);
    release();
}
