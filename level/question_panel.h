#pragma once
// The two priced questions of a level, buying the hint (PanelAskTip) and skipping the level
// (PanelAskSkip). Each opens only when the balance holds its price and sends the player to
// the not-enough notice otherwise; Yes or Cancel slides it out, and only the first of them
// counts.
#include "engine/gameobject.h"
#include "panels/modal_panel.h"

class QuestionPanel : public ModalPanel {
public:
    eng::Ref<eng::GameObject> panel;  // the sliding inner panel
    eng::Ref<eng::GameObject> panelNotEnough;
    eng::Ref<eng::GameObject> panelDisplayTip;
    eng::Ref<eng::GameObject> panelBuyCoin;

    void showMe();
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();

protected:
    static constexpr float kHiddenY = 460;

    eng::GameObject* slider() const override { return panel.get(); }
    virtual int price() const = 0;
    virtual double showSec() const { return panel::kSlideSec; }
    // Shows, for nothing, what was already bought instead of asking again (then the question
    // passes on at once); false when nothing was bought.
    virtual bool passOnForFree() { return false; }
    // The player said yes; the question is sliding out.
    virtual void confirmed() = 0;
    void slideAway();
};
