#pragma once
// The hint panels of a level: the question whether to buy the hint (PanelAskTip), the hint
// itself (PanelDisplayTip), the free-tip timer (PanelNoTip) and the instruction notice
// (PanelInstruction). Slides, labels and the freeze come from ModalPanel.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "level/question_panel.h"
#include "panels/modal_panel.h"

class PanelAskTip : public QuestionPanel {
protected:
    std::vector<Label> labels() const override;
    int price() const override;
    double showSec() const override;
    bool passOnForFree() override;
    void confirmed() override;
};

class PanelDisplayTip : public ModalPanel {
public:
    void showMe();
    void close();
    void showSolution();
    void OnShowCompleted();
    void OnHideCompleted();

protected:
    std::vector<Label> labels() const override;
};

class PanelNoTip : public ModalPanel {
public:
    bool canTick = true;

    void update() override;
    void showMe(bool isVis);

private:
    int n = 0;  // frames since the last check
};

class PanelInstruction : public ModalPanel {
public:
    void onEnable() override;
    void OnClick();

protected:
    std::vector<Label> labels() const override;

private:
    eng::Routine lockAtEndOfFrame();
};
