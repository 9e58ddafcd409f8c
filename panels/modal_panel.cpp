/*
 * Runs one showing of a panel: open() clears the answer and the hand-over, writes the labels,
 * locks the game and starts the slide. takeAnswer() then lets one listed press through. After the
 * slide out, closeAfterSlide() hides the object and unlocks the game unless a successor is active.
 */
#include "panels/modal_panel.h"

#include "panels/panel_tools.h"
#include "state/game_data.h"

void ModalPanel::freeze() { GameData::getInstance().lockGame(true, true); }

void ModalPanel::release() { GameData::getInstance().lockGame(false, true); }

void ModalPanel::writeLabels() {
    eng::GameObject* root = slider();
    for (const Label& l : labels()) panel::setInnerLabel(root, l.child, l.key);
}

eng::GameObject* ModalPanel::slider() const { return panel::findDeep(gameObject(), "panel"); }

void ModalPanel::beginShowing() {
    answered_ = false;
    handedTo_ = nullptr;
}

void ModalPanel::open(double seconds, std::function<void()> shown) {
    beginShowing();
    writeLabels();
    freeze();
    panel::slideTo(slider(), panel::kShownY, seconds, std::move(shown));
}

void ModalPanel::slideOut(float hiddenY, double seconds, std::function<void()> hidden) {
    panel::slideTo(slider(), hiddenY, seconds, std::move(hidden));
}

void ModalPanel::closeAfterSlide() {
    gameObject()->setActive(false);
    // A successor that is null or inactive, itself or through a parent, does not keep the lock.
    if (eng::GameObject* next = handedTo_.get(); next && next->activeInHierarchy()) return;
    release();
}

bool ModalPanel::takeAnswer(eng::GameObject* pressed, std::initializer_list<const char*> answers) {
    panel::playSfx("click");
    // An unlisted press has clicked but leaves the answer open.
    if (!pressed || answered_) return false;
    for (const char* name : answers)
        if (pressed->name() == name) {
            answered_ = true;
            return true;
        }
    return false;
}
