#pragma once
// The skip and coin panels of a level: the question whether to skip the level
// (PanelAskSkip), the notice that the balance is too low (PanelNotEnough), the coin shop
// (PanelBuyCoin) and the notice that no advert is ready (PanelNoAds). Slides, labels and
// the freeze with its hand-over down the chain come from ModalPanel.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "level/question_panel.h"
#include "panels/modal_panel.h"

class PanelAskSkip : public QuestionPanel {
protected:
    std::vector<Label> labels() const override;
    int price() const override;
    void confirmed() override;
};

class PanelNotEnough : public ModalPanel {
public:
    eng::Ref<eng::GameObject> panel;  // the sliding inner panel
    eng::Ref<eng::GameObject> panelBuyCoin;

    void showMe();
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();
    void OnHideCompleted2();

protected:
    eng::GameObject* slider() const override { return panel.get(); }
    std::vector<Label> labels() const override;
};

class PanelBuyCoin : public ModalPanel {
public:
    eng::Ref<eng::GameObject> panelBuyAlert;

    void showMe();
    void OnClick2(eng::GameObject* g);
    // Takes its tag by value: a message without one hands over an empty string.
    void OnHideCompleted(std::string str);

protected:
    std::vector<Label> labels() const override;
    void writeLabels() override;

private:
    // The free-coin row: a rewarded video for the coins of pack 3; the no-video notice when
    // the host has no video to show.
    void watchVideoForCoins();
    void showNoVideo();
};

class PanelNoAds : public ModalPanel {
public:
    void onEnable() override;
    void OnClick();

protected:
    std::vector<Label> labels() const override;

private:
    // True when play was running as the notice opened (level select has no panel beneath it).
    bool frozeItself_ = false;
};
