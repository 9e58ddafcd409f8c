/*
 * Runs a priced question from opening to answer; the derived panels supply the price, the free
 * pass and what a yes does. Opening ends in one of three ways: passed on for free, handed to the
 * not-enough notice, or slid in. An accepted answer starts the slide out, whose end closes the
 * panel through OnHideCompleted.
 */
#include "level/question_panel.h"

#include "engine/types.h"
#include "level/hint_panels.h"
#include "level/skip_panels.h"
#include "state/coins.h"

namespace {
// Both questions have the same fields and messages.
template <class T>
void describeQuestion(eng::TypeBuilder<T>& t) {
    t.field("panel", &QuestionPanel::panel);
    t.field("panelNotEnough", &QuestionPanel::panelNotEnough);
    t.field("panelDisplayTip", &QuestionPanel::panelDisplayTip);
    t.field("panelBuyCoin", &QuestionPanel::panelBuyCoin);
    t.message("showMe", &QuestionPanel::showMe);
    t.message("OnClick", &QuestionPanel::OnClick);
    t.message("OnHideCompleted", &QuestionPanel::OnHideCompleted);
}
}  // namespace

ENG_REGISTER_COMPONENT(PanelAskTip, "PanelAskTip") { describeQuestion(t); }
ENG_REGISTER_COMPONENT(PanelAskSkip, "PanelAskSkip") { describeQuestion(t); }

void QuestionPanel::showMe() {
    beginShowing();
    writeLabels();
    if (passOnForFree()) {
        gameObject()->setActive(false);
    } else if (coins::balance() < price()) {
        // A balance equal to the price still gets the question; only a smaller one lands here.
        passTo<PanelNotEnough>(panelNotEnough.get());
        gameObject()->setActive(false);
    } else {
        if (panelNotEnough) panelNotEnough->setActive(false);
        open(showSec());
    }
    // Reached on all three paths, so play also freezes when this panel has just switched itself
    // off.
    freeze();
}

void QuestionPanel::OnClick(eng::GameObject* g) {
    if (!takeAnswer(g, {"btnYes", "btnCancel"})) return;
    slideAway();
    if (g->name() == "btnYes") confirmed();
}

void QuestionPanel::OnHideCompleted() { closeAfterSlide(); }

void QuestionPanel::slideAway() { slideOut(kHiddenY, panel::kSlideSec, panel::whileAlive(this, &QuestionPanel::OnHideCompleted)); }
