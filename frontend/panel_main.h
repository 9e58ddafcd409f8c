#pragma once
// The main menu (scene "MainMenu"): start, continue, more games, review, shop and
// leaderboard buttons, the music and sound-effect mute switches, the title picture of the
// language, and the black fades in and out of the screen.
//
// The switches are mute switches: a switch that is on silences its sound. They are stored
// under "sound" and "sfx" (1: muted) and heard at once.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/routine.h"
#include "engine/ui.h"

class PanelMain : public eng::Component {
public:
    eng::Ref<eng::GameObject> titleCN;
    eng::Ref<eng::GameObject> titleEN;
    eng::Ref<eng::Toggle> toggleMusic;  // the object "ToggleMusic"
    eng::Ref<eng::Toggle> toggleSFX;    // the object "ToggleSfx"
    eng::Ref<eng::Image> mask;
    eng::Ref<eng::GameObject> panelShop;
    eng::Ref<eng::GameObject> panelEnding;  // the ending, shown once after the last level is won
    eng::Ref<eng::Text> txtCoin;  // the coin balance, if the menu shows it

    void start() override;
    void initView();

    // Bound to every menu button; `g` is the pressed button, told apart by name.
    void OnClick(eng::GameObject* g);
    // Bound to the value change of both switches; `toggle` is the switch's object.
    void OnToggle(eng::GameObject* toggle);

private:
    eng::Routine showEndingOnceClear();
    void fadeOut();
    void fadeIn(const std::string& sceneName);
    void continueGame();
    void openShop();

    bool initedToggle = false;  // start-up sets the switches without a click
};
