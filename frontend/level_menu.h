#pragma once
// Level select (scene "LevelMenu"). `LevelMenu` builds the screen at start from two
// templates placed in the scene, a level button and a page dot: the 18 level buttons on
// pages of `perpage`, each with its stars and lock from the stored progress, the page
// dots, the total score and the continue button. Open levels load behind a one-second
// black fade; a locked level opens by a rewarded video. It also owns the page strip: the
// pages follow a drag (through SwipeHandler), snap to a page on release, and step with the
// page buttons and dots.
//
// Scene shape: LevelMenu on "Canvas"; its child "bg" is as wide as a page step; the pages
// are the children of "mainContainer", the first page holding the level-button template.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui.h"

class LevelMenu : public eng::Component {
public:
    static constexpr double kPageTweenSec = 0.3;

    eng::Ref<eng::GameObject> mainContainer;
    std::vector<eng::Ref<eng::GameObject>> groups;  // the pages, as children of mainContainer
    bool isMoving = false;  // a drag moves the pages (until the end of the frame it ends in)
    eng::Ref<eng::GameObject> levelButton;  // template: number label, "star1".."star3", "lock"
    eng::Ref<eng::GameObject> dot;          // template of a page dot
    int page = 0;     // the page shown
    int pages = 1;    // the index of the last page
    int perpage = 8;  // buttons per page
    std::vector<eng::Ref<eng::GameObject>> gContainer;  // the page objects, page 0 first
    std::vector<eng::Ref<eng::GameObject>> pageDots;
    eng::Ref<eng::Image> mask;
    bool canmove = true;  // false while a page tween runs
    // The page buttons, if the scene has them: each is shown only where it has a page to go to.
    eng::Ref<eng::GameObject> btnLeft;
    eng::Ref<eng::GameObject> btnRight;

    void start() override;
    void initView();

    // Bound to controls of the scene.
    void continueLevel();
    void backMain();
    void ADlevel();
    void loadGameScene();
    void loadMainScene();

    // Paging. `move` is a drag step (canvas pixels); `swipePage` the release, whose force
    // below 1 in size is a slow release and 1 or more a flick.
    void move(float dis);
    void swipePage(float force);
    void GoRight();
    void GoLeft();
    // `tdot` is the pressed child of a page dot "dot_" + n.
    void clickDot(eng::GameObject* tdot);
    void debugtext(const std::string& str);

    // The screen x (reference pixels) of the centre of the page shown.
    float currentPageScreenX() const;

private:
    void clickLevel(eng::GameObject* tbtn, bool islock);
    void bindClick(eng::GameObject* button, bool islock);
    void askAboutLockedLevel(eng::GameObject* button);
    void startRewardedUnlock(eng::GameObject* button);
    void breakLock(eng::GameObject* button);
    void rewardUnlock(eng::GameObject* button);
    void wobbleLock(eng::GameObject* button);
    void showButton(eng::GameObject* button, int level);
    // Open, passed over and never won: a later level is open and it has no stored score or stars.
    static bool levelSkipped(int level);
    // The one locked level a video may open: the one after the highest open level.
    static int nextLockedLevel();
    int levelOfButton(eng::GameObject* button) const;

    void fadeIn(const std::string& sceneName);
    void fadeOut();

    void returnPage();
    void dotclicked();
    void setpageDot();
    void tweenToPage();
    eng::Routine swiped();

    eng::RoutineId swipedRoutine_ = 0;
    int pageShown_ = 0;  // the page the strip last came to rest on
    eng::TweenRef pageTween_;
};
