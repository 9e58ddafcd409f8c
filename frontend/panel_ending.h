#pragma once
// The ending (object "PanelEnding" on the main menu): the first time the last level is won,
// the main menu its button leads to celebrates with a trophy, shows the stars won out of all
// there are, and invites the player back for the missing ones. It shows once: the win
// stores that the game was finished, the showing that the ending was seen.
#include "engine/gameobject.h"
#include "panels/modal_panel.h"

class PanelEnding : public ModalPanel {
public:
    static constexpr float kHiddenY = 700;

    // The last level has been won and the ending not yet shown.
    static bool due();
    // Stars won in every level together, and the most there are.
    static int starsWon();
    static int starsPossible();

    void showMe();
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();

protected:
    std::vector<Label> labels() const override;
    void writeLabels() override;
};
