/*
 * Decides whether the ending is due, counts the stars and runs the panel from opening to closing.
 * Two stored flags gate it: due() needs the first set and the second unset, and showMe() sets the
 * second. The trophy pulse started on opening has no end of its own, so it runs through the
 * closing slide until OnHideCompleted() stops it.
 */
#include "frontend/panel_ending.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/stored_keys.h"

ENG_REGISTER_COMPONENT(PanelEnding, "PanelEnding") {
    t.message("OnClick", &PanelEnding::OnClick);
    t.message("OnHideCompleted", &PanelEnding::OnHideCompleted);
}

namespace {
constexpr float kTrophyPulse = 1.12f;
constexpr double kTrophyPulseSec = 0.6;
}  // namespace

bool PanelEnding::due() {
    eng::Settings& prefs = eng::prefs();
    return prefs.getInt(keys::kGameFinished, 0) != 0 && prefs.getInt(keys::kEndingShown, 0) == 0;
}

int PanelEnding::starsWon() {
    long long sum = 0;
    // Each stored value is held to 0..3, so the sum cannot pass starsPossible(): a stored 5 counts
    // as 3, a -1 as 0.
    for (int n = 1; n <= levels::count(); ++n) sum += std::clamp(eng::prefs().getInt(keys::levelStar(n), 0), 0, 3);
    return static_cast<int>(sum);
}

int PanelEnding::starsPossible() { return 3 * levels::count(); }

std::vector<ModalPanel::Label> PanelEnding::labels() const {
    return {{"endTitle", "endingTitle"}, {"btnEndingClose", "endingClose"}};
}

// The base class writes the fixed labels from labels(); the two texts that depend on the stars are
// filled in here.
void PanelEnding::writeLabels() {
    ModalPanel::writeLabels();
    eng::GameObject* root = slider();
    const int won = starsWon(), all = starsPossible();
    if (eng::Text* t = panel::firstLabelUnder(panel::findDeep(root, "endStars")))
        t->text = std::to_string(won) + " / " + std::to_string(all);
    if (eng::Text* t = panel::firstLabelUnder(panel::findDeep(root, "endText")))
        t->text = Localization::Get(won >= all ? "endingAllStars" : "endingComeBack");
}

// Shown once: the stored key is set as it opens, so a menu opened again never repeats it.
void PanelEnding::showMe() {
    eng::prefs().setInt(keys::kEndingShown, 1);
    eng::prefs().flush();
    eng::log::info("ending: shown, " + std::to_string(starsWon()) + " of " + std::to_string(starsPossible()) + " stars");
    open();
    panel::playSfx("applaud");
    // The ending holds the time scale at 0, so a pulse in game time would stand still; hence
    // ignoreTimeScale().
    if (eng::GameObject* trophy = panel::findDeep(slider(), "trophy"))
        eng::tween::scale(trophy, {kTrophyPulse, kTrophyPulse}, kTrophyPulseSec).ease(eng::Ease::InOutSine).ignoreTimeScale().loops(-1, true);
}

void PanelEnding::OnClick(eng::GameObject* g) {
    // A press that takeAnswer() turns down changes nothing, so the slide below starts just for an
    // accepted close.
    if (!takeAnswer(g, {"btnEndingClose"})) return;
    slideOut(kHiddenY, panel::kSlideSec / 2, panel::whileAlive(this, &PanelEnding::OnHideCompleted));
}

void PanelEnding::OnHideCompleted() {
    // Stopped before the panel closes, since the pulse loops without end.
    if (eng::GameObject* trophy = panel::findDeep(slider(), "trophy")) eng::tween::stopAll(trophy);
    closeAfterSlide();
}
