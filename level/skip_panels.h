#pragma once
// The skip and coin panels of a level: the question whether to skip the level
// (PanelAskSkip), the notice that the balance is too low (PanelNotEnough), the coin shop
// (PanelBuyCoin) and the notice that no advert is ready (PanelNoAds). They freeze play
// like the hint panels; each hand-over down the chain keeps it frozen.
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"

class PanelAskSkip : public eng::Component {
public:
    eng::Ref<eng::GameObject> panel;  // the sliding inner panel
    eng::Ref<eng::GameObject> panelNotEnough;
    eng::Ref<eng::GameObject> panelDisplayTip;
    eng::Ref<eng::GameObject> panelBuyCoin;

    void showMe();
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();

private:
    void setLabels();
    bool answered_ = false;  // Yes or Cancel was pressed since the panel was shown
};

class PanelNotEnough : public eng::Component {
public:
    eng::Ref<eng::GameObject> panel;  // the sliding inner panel
    eng::Ref<eng::GameObject> panelBuyCoin;

    void showMe();
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();
    void OnHideCompleted2();

private:
    void setLabels();
};

class PanelBuyCoin : public eng::Component {
public:
    eng::Ref<eng::GameObject> panelBuyAlert;

    void showMe();
    void OnClick2(eng::GameObject* g);
    // Takes its tag by value: a message without one hands over an empty string.
    void OnHideCompleted(std::string str);

private:
    void setLabels();
    eng::Ref<eng::GameObject> panel;  // the child "panel", looked up on every showMe
};

class PanelNoAds : public eng::Component {
public:
    void onEnable() override;
    void OnClick();
};
