// The front door: the splash, the main menu and its mute switches, level select (grid,
// locks and stars, continue, the opening fade, paging by swipe, drag, buttons and dots)
// and the scene flow between them. The menus are the shipped scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/replay.h"
#include "frontend/level_menu.h"
#include "frontend/panel_ending.h"
#include "frontend/start_splash.h"
#include "frontend/swipe_handler.h"
#include "panels/notice.h"
#include "panels/panel_confirm.h"
#include "level_rig.h"
#include "panels/panel_tools.h"
#include "state/game_data.h"
#include "state/stored_keys.h"
#include "state/levels.h"
#include "state/localization.h"

namespace {

constexpr float kPageW = 1280;  // the page step: the width of "bg", the whole screen

// Each test makes its own Menus, and most store progress in its prefs before opening a scene,
// because the menus read it as they open.
struct Menus : rig::Level {
    // Adds stand-ins (played by the level 1 file) for scenes the build does not have yet,
    // so that a test can see which level a button opens.
    void addLevels(std::initializer_list<int> levels) {
        std::vector<eng::SceneEntry> list = rt.buildList();
        for (int n : levels)
            if (rt.buildIndexOf("level" + std::to_string(n)) < 0) list.push_back({"level" + std::to_string(n), "level1.json"});
        rt.setBuildList(list);
    }
    bool open(const std::string& scene) {
        // Returns after a single frame, while the opening fade still covers the screen. Tests that
        // tap need openLevelSelect or a run of 1.1 s, since taps during the fade are dropped.
        if (!rt.loadSceneNow(scene)) return false;
        rt.frame(rig::kFrameSec);
        return true;
    }
    // Level select, after its opening fade.
    bool openLevelSelect() {
        if (!open("LevelMenu")) return false;
        // A little more than the fade's length, so that the menu takes taps when this returns.
        run(1.1);
        return true;
    }
    // Works only while level select is the active scene: neither the canvas nor the component is
    // checked for null.
    LevelMenu& menu() const { return *rt.find("Canvas")->getComponent<LevelMenu>(); }
    eng::GameObject* levelButton(int n) const { return rt.find("level" + std::to_string(n)); }
    // Asks whether the image can really be seen: one that is disabled, or sits under an inactive
    // parent, counts as off, and so does a missing object.
    bool imageOn(eng::GameObject* g) const {
        auto* image = g ? g->getComponent<eng::Image>() : nullptr;
        return image && image->isActiveAndEnabled();
    }
    bool locked(int n) const { return imageOn(panel::findDeep(levelButton(n), "lock")); }
    int starsShown(int n) const {
        int s = 0;
        // Each bool adds 0 or 1, so the result is the number of star images lit, whichever of the
        // three they are.
        for (int k = 1; k <= 3; ++k) s += imageOn(panel::findDeep(levelButton(n), "star" + std::to_string(k)));
        return s;
    }
    void clickButton(eng::GameObject* g) {
        ASSERT_NE(g, nullptr);
        // Clicks the button directly and not through a pointer at a screen position, so buttons on
        // pages outside the screen can be pressed too.
        g->getComponent<eng::Button>()->click();
    }
    // The page shown once the strip is at rest: the centre of page `page` is on screen.
    bool restsOn(int p) const {
        // All three conditions are needed: page may change before the slide is over, canmove is
        // false during a slide, and the centre of the page must be within half a pixel of 640.
        return menu().page == p && menu().canmove && std::fabs(menu().currentPageScreenX() - kPageW / 2) < 0.5f;
    }
    // Steps right with the page button until page `p` is at rest.
    void turnTo(int p) {
        // Goes only to the right and does nothing if page p is already reached. p must be an
        // existing page, as the loop ends only when page gets there. The 0.4 s lets each slide
        // finish before the next press.
        while (menu().page < p) {
            menu().GoRight();
            run(0.4);
        }
    }
    void touch(eng::InputState::Queued::Type type, float x, float y = 360) {
        // One event to a frame, so that the swipe handler sees a begin, its moves and the end as
        // separate steps in time.
        rt.input().queueTouch(type, {x, y});
        rt.frame(rig::kFrameSec);
    }
    float dotAlpha(int i) const {
        return rt.find("dot_" + std::to_string(i))->getComponent<eng::Image>()->tint.a;
    }
};

// ---------------- the grid, locks and stars ----------------

TEST(LevelSelect, BuildsThreePagesOfEightEightAndTwoWithOneDotEach) {
    Menus M;
    ASSERT_TRUE(M.open("LevelMenu"));
    LevelMenu& menu = M.menu();
    // pages holds the index of the last page, not their number: three pages give 2.
    EXPECT_EQ(menu.pages, 2);
    ASSERT_EQ(menu.gContainer.size(), 3u);
    ASSERT_EQ(menu.groups.size(), 3u);
    const int perPage[] = {8, 8, 2};
    int level = 1;
    for (std::size_t p = 0; p < 3; ++p) {
        eng::GameObject* page = menu.gContainer[p].get();
        EXPECT_EQ(menu.groups[p].get(), page);
        // The pages lie side by side one screen apart, at 0, 1280 and 2560.
        EXPECT_FLOAT_EQ(page->transform().localPosition().x, kPageW * static_cast<float>(p));
        int shown = 0;
        for (auto& child : page->children()) {
            if (!child->activeSelf()) continue;  // the template copy
            ++shown;
            // The level counter isn't reset between pages, so page 1 must start with level9 and
            // page 2 with level17.
            EXPECT_EQ(child->name(), "level" + std::to_string(level));
            EXPECT_EQ(panel::firstLabelUnder(child.get())->text, std::to_string(level));
            ++level;
        }
        EXPECT_EQ(shown, perPage[p]) << "page " << p;
    }
    ASSERT_EQ(menu.pageDots.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu.pageDots[static_cast<std::size_t>(i)]->name(), "dot_" + std::to_string(i));
    // The dot of the current page is opaque and the others are half faded.
    EXPECT_FLOAT_EQ(M.dotAlpha(0), 1);
    EXPECT_FLOAT_EQ(M.dotAlpha(1), 0.5f);
    EXPECT_EQ(M.label("Canvas/confirm/label"), Localization::Get("btnContinue"));
}

TEST(LevelSelect, LocksStarsAndTheTotalScoreComeFromTheStoredProgress) {
    struct Row {
        int levelPassed;
        int lastOpen;
    };
    const int last = levels::count();
    // Level 1 is open even with nothing passed, and a stored value beyond the last level counts as
    // the last one.
    for (const Row r : {Row{0, 1}, Row{5, 5}, Row{last, last}, Row{last + 22, last}}) {
        SCOPED_TRACE("levelPassed " + std::to_string(r.levelPassed));
        Menus M;
        M.prefs().setInt("levelPassed", r.levelPassed);
        M.prefs().setInt("levelStar_1", 3);
        M.prefs().setInt("levelStar_2", 2);
        // Level 4 gets a star but no score. It still counts as played, which is why the skipped
        // rule below leaves it out.
        M.prefs().setInt("levelStar_4", 1);
        M.prefs().setInt("levelScore_1", 590);
        M.prefs().setInt("levelScore_2", 580);
        ASSERT_TRUE(M.open("LevelMenu"));
        for (int n = 1; n <= last; ++n) EXPECT_EQ(M.locked(n), n > r.lastOpen) << "level " << n;
        EXPECT_EQ(M.starsShown(1), 3);
        EXPECT_EQ(M.starsShown(2), 2);
        EXPECT_EQ(M.starsShown(3), 0);
        EXPECT_EQ(M.starsShown(4), 1);
        // The total is 590 + 580; levels without a stored score add nothing.
        EXPECT_EQ(M.label("Canvas/scoreBar/txtScores"), Localization::Get("levelScore") + " 1170");
        // Passed over without a score of their own while a later level is open: skipped.
        auto on = [&](int n, const char* child) { return panel::findDeep(M.levelButton(n), child)->activeSelf(); };
        for (int n = 1; n <= 18; ++n) {
            // With levelPassed 5 only level 3 is skipped: 1, 2 and 4 have results, and 5 isn't
            // below 5. With 0 no level is.
            const bool skipped = n < r.levelPassed && n != 1 && n != 2 && n != 4;
            EXPECT_EQ(on(n, "skipped"), skipped) << "level " << n;
            // A button shows either the skipped mark or its stars, never both and never neither.
            EXPECT_EQ(on(n, "stars"), !skipped) << "level " << n;
        }
        if (r.levelPassed == 5) {
            EXPECT_EQ(M.label(M.levelButton(3)->path() + "/skipped/label"), Localization::Get("levelSkipped"));
        }
    }
}

// ---------------- opening levels ----------------

TEST(LevelSelect, ContinueOpensTheHighestOpenLevel) {
    struct Row {
        int levelPassed;
        std::string opens;
    };
    const int last = levels::count();
    const std::string lastScene = levels::sceneName(last);
    // The same limits as for the locks: 0 opens level 1, and anything beyond the last level opens
    // the last.
    for (const Row& r : {Row{0, "level1"}, Row{5, "level5"}, Row{last, lastScene}, Row{last + 7, lastScene}}) {
        SCOPED_TRACE("levelPassed " + std::to_string(r.levelPassed));
        Menus M;
        // The levels the rows expect must be in the build, or the press would be refused and the
        // menu would stay.
        M.addLevels({5, last});
        M.prefs().setInt("levelPassed", r.levelPassed);
        ASSERT_TRUE(M.openLevelSelect());
        M.click("Canvas/confirm");
        EXPECT_EQ(M.sounds("click"), 1);
        // The two runs enclose the fade: after 0.9 s the menu is still there, and after 1.1 s the
        // level has loaded.
        M.run(0.9);
        EXPECT_EQ(M.rt.activeSceneName(), "LevelMenu");  // still fading to black
        M.run(0.2);
        EXPECT_EQ(M.rt.activeSceneName(), r.opens);
    }
}

TEST(LevelSelect, TapsDuringTheOpeningFadeOrASecondTapLoadNothingMore) {
    Menus M;
    M.addLevels({2});
    M.prefs().setInt("levelPassed", 2);
    ASSERT_TRUE(M.open("LevelMenu"));
    M.clickButton(M.levelButton(2));  // the screen is still clearing
    M.run(1.1);
    // The early tap was dropped and not kept for later: a whole fade's time has passed and nothing
    // was loaded.
    EXPECT_EQ(M.rt.activeSceneName(), "LevelMenu");

    // The first of these taps starts the fade to black and fixes the target. The other two ask for
    // different levels and must not replace it.
    M.clickButton(M.levelButton(2));
    M.clickButton(M.levelButton(1));
    M.click("Canvas/confirm");
    M.run(1.1);
    EXPECT_EQ(M.rt.activeSceneName(), "level2");
    EXPECT_TRUE(M.log.contains("1111"));
}

// The question before a video: only the next locked level offers one; a level further on
// says which win opens it.
TEST(LevelSelect, OnlyTheNextLockedLevelOffersAVideoAndOthersSayWhichWinOpensThem) {
    Menus M;
    auto host = std::make_unique<eng::RecordingHost>();
    // The runtime takes ownership of the host, so a plain pointer is kept for reading the recorded
    // calls. It is good only while M holds that host.
    eng::RecordingHost* h = host.get();
    M.rt.setHost(std::move(host));
    // Levels 1 to 4 are open, so 5 is the next locked level and 9 lies further on.
    M.prefs().setInt("levelPassed", 4);
    ASSERT_TRUE(M.openLevelSelect());

    M.clickButton(M.levelButton(9));
    EXPECT_EQ(M.sounds("click"), 1);
    ASSERT_NE(Notice::current(), nullptr);
    EXPECT_TRUE(Notice::current()->showing());
    EXPECT_EQ(Notice::current()->text(), "Win level 8 to open level 9.");
    EXPECT_TRUE(h->calls.empty()) << "no video for a level further on";
    EXPECT_FALSE(GameData::getInstance().isLock()) << "the notice holds nothing";

    M.clickButton(M.levelButton(5));
    PanelConfirm* q = eng::findObjectOfType<PanelConfirm>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->title(), "Open level 5");
    EXPECT_EQ(q->body(), "Watch a video to open level 5?\nIt stays open for good.");
    EXPECT_TRUE(h->calls.empty()) << "nothing is shown before the player says yes";
    // Gives the question time to open before its button is pressed.
    M.run(1.1);
    M.click(q->gameObject()->path() + "/panel/btnCancel");
    M.run(0.6);
    EXPECT_TRUE(h->calls.empty()) << "No asks for nothing";
    EXPECT_TRUE(M.locked(5));
    // The question takes the game lock, and No has to give it back, or the menu would stay held.
    EXPECT_FALSE(GameData::getInstance().isLock());
}

TEST(LevelSelect, ALockedLevelStaysShutWithoutAGrantedReward) {
    Menus M;
    // Level 6 is in the build, so staying on the menu can only be due to its lock and not to a
    // missing scene.
    M.addLevels({6});
    M.prefs().setInt("levelPassed", 5);
    ASSERT_TRUE(M.openLevelSelect());
    M.clickButton(M.levelButton(6));
    EXPECT_EQ(M.sounds("click"), 1);  // heard, and the lock shakes
    M.run(1.1);
    PanelConfirm* q = eng::findObjectOfType<PanelConfirm>();
    ASSERT_NE(q, nullptr);
    M.click(q->gameObject()->path() + "/panel/btnYes");
    M.run(0.6);
    EXPECT_EQ(M.rt.activeSceneName(), "LevelMenu");
    EXPECT_TRUE(M.locked(6));
    // The stored progress matters as much as the picture: a changed value would open the level on
    // the next visit.
    EXPECT_EQ(M.prefs().getInt("levelPassed"), 5);

    // No host has a video: the player is told so, and OK gives the screen back.
    ASSERT_TRUE(M.shown("Canvas/PanelNoAds"));
    EXPECT_EQ(M.label("Canvas/PanelNoAds/panel/txtNoAds"), Localization::Get("adsNotReady"));
    M.click("Canvas/PanelNoAds/panel/btnOK");
    EXPECT_FALSE(M.shown("Canvas/PanelNoAds"));
    // OK has to undo both holds, the stopped time and the game lock.
    EXPECT_EQ(eng::Time::timeScale(), 1.0);
    EXPECT_FALSE(GameData::getInstance().isLock());
}

TEST(LevelSelect, AWatchedVideoBreaksTheLockWithASoundAndTheLevelStaysOpen) {
    Menus M;
    M.addLevels({5, 7});
    auto host = std::make_unique<eng::RecordingHost>();
    eng::RecordingHost* h = host.get();
    M.rt.setHost(std::move(host));
    M.prefs().setInt("levelPassed", 4);
    ASSERT_TRUE(M.openLevelSelect());

    M.clickButton(M.levelButton(5));
    M.run(1.1);
    M.click(eng::findObjectOfType<PanelConfirm>()->gameObject()->path() + "/panel/btnYes");
    M.run(0.6);
    ASSERT_EQ(h->calls.size(), 1u);
    EXPECT_EQ(h->calls[0].method, "ShowVideo");
    // The first two arguments name the object and the method that the answer is sent to; the test
    // replies to the same pair below.
    EXPECT_EQ(h->calls[0].args, (std::vector<std::string>{"ZR_RewardManager", "RewardCallBack", ""}));
    // Asking for the video opens nothing yet. Only the reply does.
    EXPECT_TRUE(M.locked(5));

    // Counted before the reply, so that the later comparison shows the new progress was written
    // out and not merely set in memory.
    const int flushes = dynamic_cast<eng::MemorySettings&>(M.prefs()).flushCount();
    ASSERT_TRUE(h->reply("ZR_RewardManager", "RewardCallBack"));
    EXPECT_TRUE(M.log.contains("激励启动"));
    EXPECT_EQ(M.sounds("unlock"), 1) << "the lock breaks with a sound";
    // Right after the reply the lock is still there at full size or larger, because it bursts over
    // time; 0.6 s later it is gone.
    EXPECT_GT(panel::findDeep(M.levelButton(5), "lock")->transform().localScale().x, 1.0f - 1e-3f);
    M.run(0.6);
    EXPECT_FALSE(M.locked(5)) << "and is gone once it has burst";
    EXPECT_TRUE(M.locked(7));
    EXPECT_EQ(M.prefs().getInt("levelPassed"), 5);
    EXPECT_GT(dynamic_cast<eng::MemorySettings&>(M.prefs()).flushCount(), flushes);
    // The grant is used up by the first reply. Were it not, this one would open a further level
    // without a video.
    h->reply("ZR_RewardManager", "RewardCallBack");  // a second report grants nothing more
    EXPECT_TRUE(M.locked(7));
    EXPECT_EQ(M.sounds("unlock"), 1);

    M.clickButton(M.levelButton(5));
    M.run(1.1);
    EXPECT_EQ(M.rt.activeSceneName(), "level5");
    // The menu is built anew from the stored progress, so this shows that the level is open in the
    // prefs and not just on the old button.
    ASSERT_TRUE(M.openLevelSelect());  // back again: the level is still open
    EXPECT_FALSE(M.locked(5));
    EXPECT_TRUE(M.locked(6));
}

TEST(LevelSelect, TheTapThatEndsASwipeOpensNoLevelButStillAsksForAnAdvert) {
    Menus M;
    ASSERT_TRUE(M.openLevelSelect());
    const int advertsBefore = M.adverts();
    // Any drag marks the strip as moving, even one of 5 pixels, and a level button pressed while
    // the mark is set opens nothing.
    M.menu().move(-5);
    M.clickButton(M.levelButton(1));
    M.menu().swipePage(0);
    EXPECT_EQ(M.adverts(), advertsBefore + 1);
    M.rt.frame(rig::kFrameSec);
    // The mark outlives the release until the frame ends, since the finger that ends the swipe
    // also clicks the button under it in that frame.
    EXPECT_FALSE(M.menu().isMoving);  // cleared at the end of the frame the swipe ended in
    // Longer than the fade to black, so a level that had been accepted would be active by now.
    M.run(1.2);
    EXPECT_EQ(M.rt.activeSceneName(), "LevelMenu");
}

TEST(LevelSelect, ALevelOrTheMenuOutsideTheBuildIsRefusedAndTheScreenStays) {
    Menus M;
    std::vector<eng::SceneEntry> build;
    // Copies the build without level 3, leaving the other scenes as they are.
    for (const eng::SceneEntry& e : M.rt.buildList())
        if (e.name != "level3") build.push_back(e);
    M.rt.setBuildList(build);
    M.prefs().setInt("levelPassed", 3);  // level 3 is open, but the build has no such scene
    ASSERT_TRUE(M.openLevelSelect());
    M.clickButton(M.levelButton(3));
    EXPECT_TRUE(M.log.containsError("scene \"level3\" is not in the build list"));
    // The refusal comes before the fade starts. A mask left over the screen would shut the player
    // out.
    EXPECT_FALSE(M.shown("Canvas/mask"));
    // The menu must still work after the refused level: the back button leads to the main menu as
    // usual.
    M.click("Canvas/btnBack");
    M.run(1.1);
    EXPECT_EQ(M.rt.activeSceneName(), "MainMenu");
}

// ---------------- paging ----------------

TEST(LevelPaging, ASlowReleaseTurnsAtAQuarterScreenLeftAndHalfAScreenRight) {
    struct Row {
        int from;
        float drag;  // canvas pixels the pages were dragged by
        int to;
    };
    // The screen is 1280 wide, so the limits are 320 and 640. To the left, 321 turns the page and
    // 319 doesn't; to the right, 641 turns it and exactly 640 doesn't.
    const Row rows[] = {
        {0, -321, 1}, {0, -319, 0},  // to the left: a quarter screen
        {1, 641, 0},  {1, 640, 1},   // to the right: past half a screen
        {2, -600, 2},                // nothing after the last page
        {0, 700, 0},                 // nor before the first
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("from page " + std::to_string(r.from) + " dragged by " + std::to_string(r.drag));
        Menus M;
        ASSERT_TRUE(M.openLevelSelect());
        M.turnTo(r.from);
        // Taken after turnTo, because its button presses play the same sound.
        const int pushes = M.sounds("push");
        M.menu().move(r.drag);
        EXPECT_TRUE(M.menu().isMoving);
        // A force of 0.5 counts as a slow release, so the distance dragged decides and not the
        // speed.
        M.menu().swipePage(0.5f);
        M.run(0.4);
        EXPECT_TRUE(M.restsOn(r.to));
        // Sliding back to the same page is silent; only a real turn is heard.
        EXPECT_EQ(M.sounds("push") - pushes, r.to != r.from ? 1 : 0);
        EXPECT_FLOAT_EQ(M.dotAlpha(r.to), 1);
    }
}

TEST(LevelPaging, AFlickTurnsOnAnyDisplacementInItsDirection) {
    struct Row {
        int from;
        float drag, force;
        int to;
    };
    // The sign of the drag picks the direction: -4 goes on and 4 goes back. At either end the page
    // stays, and without any displacement even a force of 15 turns nothing.
    const Row rows[] = {{0, -4, 3, 1}, {1, 4, -3, 0}, {2, -4, 15, 2}, {0, 4, -15, 0}, {1, 0, 15, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("from page " + std::to_string(r.from) + " force " + std::to_string(r.force));
        Menus M;
        ASSERT_TRUE(M.openLevelSelect());
        M.turnTo(r.from);
        const int pushes = M.sounds("push");
        // Even a move by 0 would be a drag event, so the row without displacement leaves it out.
        if (r.drag != 0) M.menu().move(r.drag);
        M.menu().swipePage(r.force);
        M.run(0.4);
        EXPECT_TRUE(M.restsOn(r.to));
        EXPECT_EQ(M.sounds("push") - pushes, r.to != r.from ? 1 : 0);
    }
}

TEST(LevelPaging, AQuickTouchFlickIsClampedAndACancelPagesWithFullForce) {
    using T = eng::InputState::Queued::Type;
    Menus M;
    ASSERT_TRUE(M.openLevelSelect());
    auto* swipe = M.rt.find("Canvas")->getComponent<SwipeHandler>();

    // 300 pixels to the left, ending 0.1 s after it began, in frames of 1/60 s.
    M.touch(T::TouchBegin, 900);
    // Five moves of 50 bring the finger to 650, and the end at 600 completes the 300 pixels.
    for (int f = 1; f <= 5; ++f) M.touch(T::TouchMove, 900 - 50.0f * static_cast<float>(f));
    EXPECT_TRUE(swipe->isSwiping());
    EXPECT_TRUE(M.menu().isMoving);
    M.touch(T::TouchEnd, 600);
    // Negative for a flick to the left, yet the strip goes on to page 1: the size makes it a
    // flick, and the displacement gives the direction.
    EXPECT_NEAR(swipe->releaseLength(), -1.75f, 1e-4f);
    M.run(0.4);
    EXPECT_TRUE(M.restsOn(1));

    // A cancelled touch pages with the force 15 whatever its direction: here back to page 0.
    M.touch(T::TouchBegin, 400);
    // Ten pixels to the right are far below the half screen a slow release needs, so only the full
    // force of the cancel can turn the page here.
    M.touch(T::TouchMove, 410);
    M.touch(T::TouchCancel, 410);
    M.run(0.4);
    EXPECT_TRUE(M.restsOn(0));
}

TEST(LevelPaging, TheStripFollowsOnlySidewaysMotionAndTheMouseDragsItToo) {
    using T = eng::InputState::Queued::Type;
    Menus M;
    ASSERT_TRUE(M.openLevelSelect());
    const float rest = M.menu().currentPageScreenX();
    M.touch(T::TouchBegin, 640, 300);
    M.touch(T::TouchMove, 640, 420);  // straight down: the x did not change
    EXPECT_FLOAT_EQ(M.menu().currentPageScreenX(), rest);
    M.touch(T::TouchMove, 700, 420);  // 60 pixels right: the strip moves 40 * 60 / 60 = 40
    EXPECT_NEAR(M.menu().currentPageScreenX(), rest + 40, 1e-3f);
    // A shift of 40 pixels to the right is too little to turn, and there is no page before the
    // first, so the strip returns to where it started.
    M.touch(T::TouchEnd, 700, 420);
    M.run(0.4);
    EXPECT_TRUE(M.restsOn(0));

    // The mouse held down drags like a finger; a quick swipe to the left turns the page.
    M.rt.input().queuePointerDown({1000, 400});
    M.rt.frame(rig::kFrameSec);
    // Eight moves of 40 pixels take the pointer 320 to the left, one frame each.
    for (int f = 1; f <= 8; ++f) {
        M.rt.input().queuePointerMove({1000 - 40.0f * static_cast<float>(f), 400});
        M.rt.frame(rig::kFrameSec);
    }
    EXPECT_LT(M.menu().currentPageScreenX(), rest - 100);
    M.rt.input().queuePointerUp();
    M.rt.frame(rig::kFrameSec);
    M.run(0.4);
    EXPECT_TRUE(M.restsOn(1));
}

TEST(LevelPaging, ButtonsAndDotsStepThePagesAndTweensRefuseDrags) {
    Menus M;
    ASSERT_TRUE(M.openLevelSelect());
    EXPECT_FALSE(M.shown("Canvas/btnLeft"));  // nothing before the first page
    M.click("Canvas/btnRight");
    EXPECT_EQ(M.sounds("push"), 1);
    EXPECT_FALSE(M.menu().canmove);
    // The position in mid-slide; it must stay the same after the refused drag, as no frame runs in
    // between.
    const float mid = M.menu().currentPageScreenX();
    M.menu().move(-300);  // refused while the pages slide
    EXPECT_FLOAT_EQ(M.menu().currentPageScreenX(), mid);
    // The release must not count as a second turn, or the strip would end on page 2.
    M.menu().swipePage(0);  // a release during the slide heads for the same page
    M.run(0.4);
    EXPECT_TRUE(M.restsOn(1));
    EXPECT_FLOAT_EQ(M.dotAlpha(1), 1);
    EXPECT_FLOAT_EQ(M.dotAlpha(0), 0.5f);
    EXPECT_TRUE(M.shown("Canvas/btnLeft"));
    EXPECT_TRUE(M.shown("Canvas/btnRight"));

    M.click("Canvas/dots/dot_2/hit");
    // Half of the waiting time: the slide to page 2 is still under way, so the old dot stays lit.
    M.run(0.2);
    EXPECT_FLOAT_EQ(M.dotAlpha(1), 1);  // the dots change when the slide ends
    M.run(0.2);
    EXPECT_TRUE(M.restsOn(2));
    EXPECT_FLOAT_EQ(M.dotAlpha(2), 1);
    EXPECT_FLOAT_EQ(M.dotAlpha(0), 0.5f);
    EXPECT_FLOAT_EQ(M.dotAlpha(1), 0.5f);
    // Still the one sound of the button press at the start.
    EXPECT_EQ(M.sounds("push"), 1);  // dots turn pages silently
    EXPECT_FALSE(M.shown("Canvas/btnRight"));  // nothing after the last page
}

// ---------------- the main menu ----------------

TEST(MainMenu, FirstLaunchPlaysMusicWithBothSwitchesOffAndNoClick) {
    Menus M;
    ASSERT_TRUE(M.open("MainMenu"));
    auto* music = M.rt.find("ToggleMusic")->getComponent<eng::Toggle>();
    auto* sfx = M.rt.find("ToggleSfx")->getComponent<eng::Toggle>();
    // The switches mute: off means that the sound is heard, which is why the music plays with both
    // off.
    EXPECT_FALSE(music->isOn);
    EXPECT_FALSE(sfx->isOn);
    EXPECT_EQ(M.sounds("bgmusic"), 1);
    // Setting the switches to their stored state while the menu opens must not sound like a press.
    EXPECT_EQ(M.sounds("click"), 0);
    EXPECT_EQ(M.label("Canvas/btnStart/label"), Localization::Get("btnStart"));
    EXPECT_EQ(M.label("Canvas/btnReview/label"), Localization::Get("btnReview"));
    EXPECT_TRUE(M.shown("Canvas/titleEN"));
    EXPECT_FALSE(M.shown("Canvas/titleCN"));
}

TEST(MainMenu, TheLeaderboardButtonSaysSoWhereTheDeviceHasNoLeaderboard) {
    Menus M;
    ASSERT_TRUE(M.open("MainMenu"));
    M.click("Canvas/btnGC");
    EXPECT_EQ(M.sounds("click"), 1);
    ASSERT_NE(Notice::current(), nullptr);
    EXPECT_TRUE(Notice::current()->showing());
    EXPECT_EQ(Notice::current()->text(), Localization::Get("noticeLeaderboard"));
    EXPECT_FALSE(GameData::getInstance().isLock()) << "the notice holds nothing";
}

TEST(MainMenu, TheMuteSwitchesAreHeardAtOnceAndStored) {
    Menus M;
    ASSERT_TRUE(M.open("MainMenu"));
    auto* music = M.rt.find("ToggleMusic")->getComponent<eng::Toggle>();
    auto* sfx = M.rt.find("ToggleSfx")->getComponent<eng::Toggle>();
    GameManager& services = GameManager::getInstance();

    music->setIsOn(true);
    EXPECT_EQ(M.sounds("click"), 1);
    // Silence may mean that there is no source or that it has stopped; both are accepted.
    EXPECT_FALSE(services.bgMusic && services.bgMusic->isPlaying());
    // The default of -1 tells a stored 0 from a value that was never written, which matters for
    // the checks on 0 below.
    EXPECT_EQ(M.prefs().getInt("sound", -1), 1);
    music->setIsOn(false);
    // Counts starts, so 2 means that unmuting began the music again.
    EXPECT_EQ(M.sounds("bgmusic"), 2);
    EXPECT_EQ(M.prefs().getInt("sound", -1), 0);

    const int clicks = M.sounds("click");
    sfx->setIsOn(true);
    EXPECT_EQ(M.sounds("click"), clicks);  // muting effects is silent
    EXPECT_EQ(M.prefs().getInt("sfx", -1), 1);
    sfx->setIsOn(false);
    // The new setting counts before the click is played: switching effects off silences its own
    // click, and switching them on lets it be heard.
    EXPECT_EQ(M.sounds("click"), clicks + 1);
    EXPECT_EQ(M.prefs().getInt("sfx", -1), 0);
}

TEST(MainMenu, StoredSwitchesComeBackOnAndMutedMusicStaysSilent) {
    Menus M;
    M.prefs().setInt("sound", 1);
    M.prefs().setInt("sfx", 1);
    ASSERT_TRUE(M.open("MainMenu"));
    EXPECT_TRUE(M.rt.find("ToggleMusic")->getComponent<eng::Toggle>()->isOn);
    EXPECT_TRUE(M.rt.find("ToggleSfx")->getComponent<eng::Toggle>()->isOn);
    EXPECT_EQ(M.sounds("bgmusic"), 0);
    M.click("Canvas/btnReview");
    // The stored mute holds for other buttons too, not just for the switch.
    EXPECT_EQ(M.sounds("click"), 0);
}

TEST(MainMenu, ContinueOpensTheHighestOpenLevelAndStartOpensLevelSelect) {
    struct Row {
        int levelPassed;
        const char* button;
        std::string opens;
    };
    const int last = levels::count();
    // The last two continue rows show the limit: a stored value 12 beyond the last level still
    // opens the last one.
    const Row rows[] = {{0, "btnContinue", "level1"}, {last, "btnContinue", levels::sceneName(last)},
                        {last + 12, "btnContinue", levels::sceneName(last)}, {4, "btnStart", "LevelMenu"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.button) + " with levelPassed " + std::to_string(r.levelPassed));
        Menus M;
        M.addLevels({last});
        M.prefs().setInt("levelPassed", r.levelPassed);
        ASSERT_TRUE(M.open("MainMenu"));
        M.run(1.1);
        const int adverts = M.adverts();
        M.click(std::string("Canvas/") + r.button);
        M.click("Canvas/btnStart");  // a second press while the screen darkens counts for nothing
        // Both presses ask for an advert, although only the first one chooses the scene.
        EXPECT_EQ(M.adverts(), adverts + 2);
        M.run(1.1);
        EXPECT_EQ(M.rt.activeSceneName(), r.opens);
    }
}

TEST(MainMenu, TheFadesWaitWhileTheShopHoldsPlay) {
    Menus M;
    ASSERT_TRUE(M.open("MainMenu"));
    M.run(1.1);
    M.click("Canvas/btnShop");
    EXPECT_TRUE(M.shown("Canvas/PanelBuyCoin"));
    // With the time scale at 0 the game's time stands still, and the fade with it. The shop's own
    // buttons still have to work.
    EXPECT_EQ(M.rt.timeScale(), 0);
    M.click("Canvas/PanelBuyCoin/panel/row1/btnBuyCoin");
    EXPECT_EQ(M.label("Canvas/coinBar/txtCoin"), "300");
    M.click("Canvas/btnStart");
    // Longer than a whole fade, so the menu would be gone by now if the fade ran in real time.
    M.run(1.5);
    EXPECT_EQ(M.rt.activeSceneName(), "MainMenu");  // frozen with the shop open
    M.click("Canvas/PanelBuyCoin/panel/btnClose");
    // Closing the shop lets time go on, and the start press made before is carried out, not
    // forgotten. The run leaves room for the panel to close and the fade to finish.
    M.run(2.2);
    EXPECT_EQ(M.rt.activeSceneName(), "LevelMenu");
}

TEST(MainMenu, ShowsTheChineseTitleAndTextsOnAChineseDevice) {
    Menus M;
    // The language must be set before the menu opens, as that is when the title and texts are
    // chosen.
    dynamic_cast<eng::TestPlatform&>(M.rt.platform()).language = eng::SystemLanguage::ChineseSimplified;
    ASSERT_TRUE(M.open("MainMenu"));
    EXPECT_TRUE(M.shown("Canvas/titleCN"));
    EXPECT_FALSE(M.shown("Canvas/titleEN"));
    EXPECT_EQ(M.label("Canvas/btnStart/label"), "开始游戏");
}

TEST(MainMenu, MoreGamesOpensTheStoreListOfTheMaker) {
    Menus M;
    ASSERT_TRUE(M.open("MainMenu"));
    M.click("Canvas/btnMore");
    // The test platform notes the address instead of opening a browser.
    auto& urls = dynamic_cast<eng::TestPlatform&>(M.rt.platform()).openedURLs;
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find("play.google.com/store/search"), std::string::npos);
}

// ---------------- the scene flow ----------------

TEST(SceneFlow, TheSplashFindsTheMainMenuWhateverTheCaseOfItsName) {
    const std::vector<eng::SceneEntry> build = {{"splash", ""}, {"MainMenu", ""}, {"mainmenu2", ""}};
    // The whole name has to match apart from its case: "mainMenu" finds entry 1 and not the longer
    // "mainmenu2". A name that isn't there gives -1.
    EXPECT_EQ(buildIndexIgnoringCase(build, "mainMenu"), 1);
    EXPECT_EQ(buildIndexIgnoringCase(build, "MAINMENU2"), 2);
    EXPECT_EQ(buildIndexIgnoringCase(build, "level1"), -1);

    Menus M;
    // The publisher's home comes first and loads the splash, build index 1.
    ASSERT_EQ(M.rt.buildList().at(1).name, "splash");
    ASSERT_TRUE(M.open("splash"));
    // One frame is enough: the splash has already moved on when open returns.
    EXPECT_EQ(M.rt.activeSceneName(), "MainMenu");
    EXPECT_NE(M.rt.find("music"), nullptr);
}

TEST(SceneFlow, TheBackKeyStepsFromLevelSelectToTheMainMenuAndNoFurther) {
    Menus M;
    ASSERT_TRUE(M.open("splash"));
    M.run(1.1);
    M.click("Canvas/btnStart");
    M.run(1.1);
    ASSERT_EQ(M.rt.activeSceneName(), "LevelMenu");
    M.rt.input().queueKey("escape");
    // Far shorter than a fade, so the back key must change the scene without one.
    M.run(0.1);
    EXPECT_EQ(M.rt.activeSceneName(), "MainMenu");
    M.rt.input().queueKey("escape");
    M.run(0.1);
    // On the main menu the key does nothing; it neither reloads the splash nor leaves.
    EXPECT_EQ(M.rt.activeSceneName(), "MainMenu");
}

// Every button of every menu and of the level overlay, pressed on its own: none leads to
// a scene the build does not have.
TEST(SceneFlow, NoButtonLeadsOutOfTheBuild) {
    // The pointers belong to the scene loaded in M and are useless once it changes, so the list is
    // made again for each new Menus.
    auto buttonsOf = [](Menus& M) {
        std::vector<eng::Button*> out;
        M.rt.forEachObject([&](eng::GameObject& g) {
            if (auto* b = g.getComponent<eng::Button>()) out.push_back(b);
        }, true);
        return out;
    };
    for (const char* scene : {"MainMenu", "LevelMenu", "level1"}) {
        std::size_t count = 0;
        {
            Menus M;
            ASSERT_TRUE(M.open(scene));
            // The first Menus only counts. Each button is then pressed in a fresh one, so that no
            // press can be affected by an earlier one.
            count = buttonsOf(M).size();
        }
        ASSERT_GT(count, 3u);
        for (std::size_t i = 0; i < count; ++i) {
            Menus M;
            M.prefs().setInt("levelPassed", 1);
            M.prefs().setInt("coin", 100);
            ASSERT_TRUE(M.open(scene));
            M.run(1.1);
            // The index finds the same button again only because each load walks the objects in
            // the same order; at() throws if there are fewer than were counted.
            eng::Button* b = buttonsOf(M).at(i);
            // The path is read before the click, because the button may be gone with its scene
            // afterwards.
            SCOPED_TRACE(std::string(scene) + ": " + b->gameObject()->path());
            b->click();
            // Enough time for a fade and the load behind it, so that a refused scene has reached
            // the log.
            M.run(2.5);
            EXPECT_FALSE(M.log.containsError("not in the build list"));
        }
    }
}

}  // namespace

// ---------------- the ending ----------------

namespace {

// Plays level 18 with its shipped replay until the win panel shows.
bool winLastLevelByItsReplay(rig::Level& L) {
    // The path is relative, so the tests must be run from the directory that holds assets.
    std::ifstream in("assets/replays/level18.txt");
    std::stringstream text;
    text << in.rdbuf();
    eng::ReplayParse parse = eng::parseReplay(text.str());
    if (!parse.ok() || !L.rt.loadSceneNow("level18")) return false;
    eng::ReplayPlayer player(std::move(parse.events));
    // At most 3600 frames, a minute of play. A replay that no longer wins ends the loop there, and
    // the function returns false.
    for (int i = 0; i < 60 * 60 && !L.shown("GameUI/panelWin/panel/btnTitle"); ++i) {
        // Events that are due are queued before the frame runs, so that this frame acts on them
        // and not the next.
        player.apply(L.rt, L.rt.realTime());
        L.rt.frame(rig::kFrameSec);
    }
    L.run(1.2);  // the panel slides in
    return L.gd().isWin;
}

TEST(Ending, WinningTheLastLevelAndPressingItsMenuButtonShowsTheEndingOnce) {
    rig::Level L;
    // Progress already stands at the last level, but the game hasn't been marked as finished; the
    // win itself has to lead to the ending.
    L.prefs().setInt("levelPassed", 18);
    L.prefs().setInt(keys::levelStar(1), 3);
    L.prefs().setInt(keys::levelStar(2), 2);
    ASSERT_TRUE(winLastLevelByItsReplay(L));
    L.click("GameUI/panelWin/panel/btnTitle");
    L.run(1.3);
    ASSERT_EQ(L.rt.activeSceneName(), "MainMenu");
    L.run(2.2);  // the menu clears from black, then the ending slides in
    ASSERT_TRUE(L.shown("Canvas/PanelEnding"));
    // The panel's resting height, so the slide is over and not just begun.
    EXPECT_FLOAT_EQ(L.localY("Canvas/PanelEnding/panel"), 40);
    const int stars = PanelEnding::starsWon();
    // The two stored levels give 3 + 2 = 5. Only a lower bound is checked, since the stars won by
    // the replay aren't fixed here.
    EXPECT_GE(stars, 5) << "the stars of levels 1, 2 and the one just won";
    // Eighteen levels with three stars each make 54.
    EXPECT_EQ(L.label("Canvas/PanelEnding/panel/starRow/endStars"), std::to_string(stars) + " / 54");
    EXPECT_EQ(L.label("Canvas/PanelEnding/panel/endText"), Localization::Get("endingComeBack"));
    // Stored as soon as the ending shows, before it is closed, so quitting with the panel open
    // doesn't bring it up again.
    EXPECT_EQ(L.prefs().getInt(keys::kEndingShown, 0), 1);

    L.click("Canvas/PanelEnding/panel/btnEndingClose");
    L.run(0.8);
    EXPECT_FALSE(L.shown("Canvas/PanelEnding"));
    EXPECT_FALSE(L.gd().isLock()) << "the menu is the player's again";

    // Shown once: the menu opened again says nothing more.
    ASSERT_TRUE(L.rt.loadSceneNow("MainMenu"));
    // Longer than the 2.2 s after which the ending was up the first time, so its absence isn't
    // merely a delay.
    L.run(2.5);
    EXPECT_FALSE(L.shown("Canvas/PanelEnding"));
}

TEST(Ending, NoEndingBeforeTheLastLevelIsWonAndAllStarsSayThankYou) {
    {
        rig::Level L;
        // Fresh prefs: no level has been won, so the menu has nothing to announce.
        ASSERT_TRUE(L.rt.loadSceneNow("MainMenu"));
        L.run(2.5);
        EXPECT_FALSE(L.shown("Canvas/PanelEnding"));
    }
    rig::Level L;
    // Stands in for winning the last level, so this case needs no replay. It must be stored before
    // the menu loads.
    L.prefs().setInt(keys::kGameFinished, 1);
    for (int n = 1; n <= 18; ++n) L.prefs().setInt(keys::levelStar(n), 3);
    ASSERT_TRUE(L.rt.loadSceneNow("MainMenu"));
    L.run(2.5);
    ASSERT_TRUE(L.shown("Canvas/PanelEnding"));
    EXPECT_EQ(L.label("Canvas/PanelEnding/panel/starRow/endStars"), "54 / 54");
    // Full stars choose a different text from the one shown above, where some stars were still
    // missing.
    EXPECT_EQ(L.label("Canvas/PanelEnding/panel/endText"), Localization::Get("endingAllStars"));
}

}  // namespace
