#pragma once
// The level controller on the overlay object "GameUI": builds the overlay, counts the
// seconds of play, dispatches the overlay's buttons, fades the screen in and out, and runs
// the win and fail sequences (score, stars and stored progress).
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/ui.h"

class PanelDisplayTip;
class PanelNoAds;

// Score and stars of a won level from its seconds of play and its par time.
struct LevelResult {
    int score = 0;
    int stars = 0;
};
LevelResult levelResult(int seconds, int parSeconds);
// The seconds a level may take for `stars` stars (1 to 3) with this par time.
int secondsForStars(int stars, int parSeconds);
// What the win panel says under the score: the seconds taken, the stars they gave and, short
// of three, what the next star needs ("13 s: two stars. Three stars within 10 s").
std::string starsLine(int seconds, int parSeconds);

class MainScript : public eng::Component {
public:
    int timeCount = 0;  // seconds of play, counted in game time
    eng::Ref<eng::Text> txtCoin;
    eng::Ref<eng::Text> txtLevel;
    eng::Ref<PanelDisplayTip> panelDisplayTip;
    eng::Ref<PanelNoAds> panelNoAds;
    eng::Ref<eng::GameObject> panelAskTip;
    eng::Ref<eng::GameObject> panelAskSkip;
    eng::Ref<eng::GameObject> panelNotEnough;
    eng::Ref<eng::GameObject> panelBuyCoin;
    eng::Ref<eng::GameObject> panelInstruction;
    eng::Ref<eng::GameObject> panelWin;
    eng::Ref<eng::GameObject> panelFail;
    eng::Ref<eng::Image> mask;

    void start() override;

    // End of the level, reported by the goal and fail triggers and the vent machine.
    void gameWin(bool directWin);
    void gameFailed();

    // Button handlers; `g` is the pressed button's object.
    void buttonHandler(eng::GameObject* g);
    void OnClick(eng::GameObject* g);
    void loadMainScene();
    void loadLevelScene();
    void nextLevel();
    void showNoAds();
    void OnShowCompleted();

    // The coin label shows the current balance.
    void showCoins();
    // The scene that follows this level: the next level when the build has it, otherwise
    // the main menu (after the last level there is no level to go on to).
    std::string nextLevelScene() const;
    bool hasNextLevel() const;
    // Fails counted across levels towards the next advert (every seventh).
    static int failsTowardsAdvert() { return nFail; }
    // Starts the count again, as at program start. Only for tests.
    static void resetForTests() { nFail = 0; }

private:
    eng::Routine waitAsecond();
    eng::Routine winRoutine();
    eng::Routine failRoutine();
    eng::Routine revealStars(eng::Ref<eng::GameObject> winPanel, int stars);
    void showEndPanel(eng::GameObject* endPanel);
    void fillWinTexts(eng::GameObject* p, int score, int seconds, int parSeconds);
    void showStars(eng::GameObject* p, int stars);
    void storeProgress(int score, int stars);
    void openSkipQuestion();
    void restartAtOnce();
    void stepOutOfPlay(bool stopEffects);
    void idleTopBar();
    bool topBarIdle(const std::string& buttonName) const;
    void startUserLevel();
    void startSolutionShow();
    bool userLevelButton(const std::string& name);
    // A player's level is scored against the par of the shipped levels after the first.
    static constexpr int kUserLevelParSec = 10;

    // Fades: `fadeOut` shows the level from black, `fadeIn` goes to black and leaves (a
    // second request while a fade runs is refused: the first destination wins).
    void fadeOut();
    void fadeIn(const std::string& sceneName);

    int clevel = 0;
    int un = 0;
    bool endPanelShown_ = false;
    eng::Ref<eng::GameObject> gameContainer;
    static inline int nFail = 0;
};
