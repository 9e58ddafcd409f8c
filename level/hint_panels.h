#pragma once
// The hint panels of a level: the question whether to buy the hint (PanelAskTip), the hint
// itself (PanelDisplayTip), the free-tip timer (PanelNoTip) and the instruction notice
// (PanelInstruction). An open panel freezes play (input locked, time scale 0); the last
// panel of a chain to close releases it.
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"

class PanelAskTip : public eng::Component {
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
    void slideOut();
    bool answered_ = false;  // Yes or Cancel was pressed since the panel was shown
};

class PanelDisplayTip : public eng::Component {
public:
    void showMe();
    void close();
    void OnShowCompleted();
    void OnHideCompleted();

private:
    void setLabels();
    eng::Ref<eng::GameObject> panel;  // the child "panel", looked up on every showMe
};

class PanelNoTip : public eng::Component {
public:
    bool canTick = true;

    void update() override;
    void showMe(bool isVis);

private:
    int n = 0;  // frames since the last check
};

class PanelInstruction : public eng::Component {
public:
    void onEnable() override;
    void OnClick();

private:
    eng::Routine lockAtEndOfFrame();
};
