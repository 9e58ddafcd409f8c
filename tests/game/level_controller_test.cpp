// The level controller: start-up, the play-time counter, the fades and the overlay buttons.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "level/main_script.h"
#include "level_rig.h"
#include "state/levels.h"
#include "state/localization.h"

namespace {

// Level scenes and the menus, all played by the level 1 file: only the names matter here.
void useStandInScenes(rig::Level& L, std::initializer_list<const char*> names) {
    // The active scene's name is the one in this list, not the file's, so tests can tell the
    // destinations apart although they all load the same level. A name left out stands for a scene
    // that does not exist.
    std::vector<eng::SceneEntry> list;
    for (const char* n : names) list.push_back({n, "level1.json"});
    L.rt.setBuildList(list);
}

TEST(LevelStart, ShowsTitleAndCoinsThenFadesInOnRealTime) {
    rig::Level L;
    L.prefs().setInt("coin", 45);
    ASSERT_TRUE(L.load(3));
    EXPECT_EQ(L.label("GameUI/topBar/txtLevel"), Localization::Get("levelname3"));
    // A label holding the bare key would mean that the text is missing from the language table,
    // and the comparison above could pass even then.
    EXPECT_NE(L.label("GameUI/topBar/txtLevel"), "levelname3");
    EXPECT_EQ(L.label("GameUI/topBar/txtCoin"), "45");
    EXPECT_EQ(L.gd().cLevel, 3);
    EXPECT_EQ(GameData::lastWindow, "game");
    EXPECT_TRUE(GameData::isInGame);
    // Checked before any time is run: the black mask has to cover the level from the start.
    EXPECT_TRUE(L.shown("GameUI/mask"));
    EXPECT_TRUE(L.shown("GameUI/topBar/btnSkip"));

    L.rt.setTimeScale(0);  // a panel froze play: the fade goes on
    L.run(1.1);
    EXPECT_FALSE(L.shown("GameUI/mask"));
}

TEST(LevelStart, TheLastLevelCannotBeSkipped) {
    rig::Level L;
    ASSERT_TRUE(L.load(levels::count()));
    EXPECT_FALSE(L.shown("GameUI/topBar/btnSkip"));
}

TEST(PlayTime, CountsSecondsOfGameTimeOnly) {
    rig::Level L;
    ASSERT_TRUE(L.load(2));
    L.run(3.5);
    EXPECT_EQ(L.main().timeCount, 3);
    L.rt.setTimeScale(0);
    L.run(2.0);
    EXPECT_EQ(L.main().timeCount, 3);
    L.rt.setTimeScale(1);
    // The half second counted before the freeze is not lost: 3.5 + 0.6 gives 4.1 s of game time,
    // so the counter reads 4. A counter that started its second afresh would still read 3. The
    // last run ends at 6.1 s, hence 6.
    L.run(0.6);
    EXPECT_EQ(L.main().timeCount, 4);
    L.main().gameFailed();  // it keeps counting after the level ended
    L.run(2.0);
    EXPECT_EQ(L.main().timeCount, 6);
}

TEST(TipButton, LevelOneShowsItsHintAtOnceAndSilentlyLaterLevelsAsk) {
    {
        rig::Level L;
        ASSERT_TRUE(L.load(1));
        L.click("GameUI/topBar/btnTip");
        EXPECT_TRUE(L.shown("GameUI/PanelDisplayTip"));
        EXPECT_FALSE(L.shown("GameUI/PanelAskTip"));
        // Level 1 goes straight to the hint without a click sound, whereas the level 2 case below
        // asks first and clicks once.
        EXPECT_EQ(L.sounds("click"), 0);
        EXPECT_TRUE(L.frozen());
        EXPECT_EQ(L.label("GameUI/PanelDisplayTip/panel/txtDisplayTipContent"), Localization::Get("level1tip"));
        EXPECT_NE(Localization::Get("level1tip"), "level1tip");
    }
    {
        rig::Level L;
        L.prefs().setInt("coin", 100);
        ASSERT_TRUE(L.load(2));
        L.click("GameUI/topBar/btnTip");
        EXPECT_TRUE(L.shown("GameUI/PanelAskTip"));
        EXPECT_FALSE(L.shown("GameUI/PanelDisplayTip"));
        EXPECT_EQ(L.sounds("click"), 1);
    }
}

TEST(TipAndSkipButtons, DoNothingOnceTheLevelEndedAndTipWaitsForAnOpenPanel) {
    {
        rig::Level L;
        // The same level and coins as in the case where the ask panel does open, so only the ended
        // level can be what keeps it shut.
        L.prefs().setInt("coin", 100);
        ASSERT_TRUE(L.load(2));
        L.main().gameFailed();
        L.click("GameUI/topBar/btnTip");
        L.click("GameUI/topBar/btnSkip");
        EXPECT_FALSE(L.shown("GameUI/PanelAskTip"));
        EXPECT_FALSE(L.shown("GameUI/PanelAskSkip"));
        EXPECT_EQ(L.sounds("click"), 0);
    }
    {
        rig::Level L;
        L.prefs().setInt("coin", 100);
        ASSERT_TRUE(L.load(2));
        L.gd().lockGame(true, true);  // some panel is open
        // The tip button is tried first because the sound count adds up: 0 after it shows that it
        // stayed silent, and the 1 that follows belongs to the skip button alone.
        L.click("GameUI/topBar/btnTip");
        EXPECT_EQ(L.sounds("click"), 0);
        L.click("GameUI/topBar/btnSkip");
        EXPECT_EQ(L.sounds("click"), 1);  // the skip button still clicks
        EXPECT_FALSE(L.shown("GameUI/PanelAskTip"));
        EXPECT_FALSE(L.shown("GameUI/PanelAskSkip"));
    }
}

TEST(PauseButtons, FreezeAndReleaseTimeAndSwapTheCover) {
    rig::Level L;
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnPause");
    EXPECT_EQ(L.rt.timeScale(), 0);
    EXPECT_TRUE(L.shown("GameUI/pauseCover"));
    L.click("GameUI/pauseCover/btnPauseClose");
    EXPECT_EQ(L.rt.timeScale(), 1);
    EXPECT_FALSE(L.shown("GameUI/pauseCover"));
}

TEST(Fades, TheFirstDestinationWinsAndTheFadeIgnoresTheTimeScale) {
    rig::Level L;
    useStandInScenes(L, {"level2", "level3", "LevelMenu", "MainMenu"});
    ASSERT_TRUE(L.load(2));
    L.run(1.1);  // the fade-in from black is over
    L.click("GameUI/topBar/btnLevel");
    // The flag drops with the click itself, while the old scene is still up and fading.
    EXPECT_FALSE(GameData::isInGame);
    // Handed to the handler directly, since the win panel is not open. Had this second choice won,
    // the scene at the end would be MainMenu instead of LevelMenu.
    L.main().OnClick(L.anyAt("GameUI/panelWin/panel/btnTitle"));  // ignored: a fade runs
    L.rt.setTimeScale(0);
    // Halfway through the fade the old scene must still be active; the next run brings the total
    // to 1.1 s, past its end. Time is stopped throughout, so a fade on game time would never
    // arrive.
    L.run(0.5);
    EXPECT_EQ(L.rt.activeSceneName(), "level2");
    L.run(0.6);
    EXPECT_EQ(L.rt.activeSceneName(), "LevelMenu");
}

TEST(LeavingButtons, OpenTheScenesAPlayerExpects) {
    struct Row {
        const char* what;
        int level;
        const char* button;  // an object of this name is handed to both handlers
        double waitSec;
        const char* scene;
        int adverts;
    };
    const Row rows[] = {
        {"restart reloads at once", 3, "btnRestart", 0.05, "level3", 1},
        {"next fades to the next level", 3, "btnNext", 1.1, "level4", 1},
        {"next without the next level's scene goes to the menu", 4, "btnNext", 1.1, "MainMenu", 1},
        {"next after the last level goes to the menu", levels::count(), "btnNext", 1.1, "MainMenu", 1},
        {"continue opens the next level at once", 3, "btnContinue", 0.05, "level4", 1},
        {"continue after the last level opens the menu", levels::count(), "btnContinue", 0.05, "MainMenu", 1},
        {"title fades to the main menu", 3, "btnTitle", 1.1, "MainMenu", 0},
        {"retry from the fail panel restarts", 3, "btnRetry", 0.05, "level3", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        useStandInScenes(L, {"level3", "level4", "level18", "LevelMenu", "MainMenu"});
        ASSERT_TRUE(L.load(r.level));
        L.run(1.1);
        // The reference turns empty when the old scene's controller is destroyed. The restart rows
        // need it, because they end in a scene of the same name and the name alone would not show
        // that anything was loaded.
        eng::Ref<MainScript> before(&L.main());
        eng::GameObject* b = L.rt.createObject(r.button);
        // The handlers go by the object's name, so a bare object stands in for the button. Both
        // get it, and the advert count then shows that the pair together acted no more than once.
        L.main().buttonHandler(b);
        L.main().OnClick(b);
        L.run(r.waitSec);
        EXPECT_FALSE(before) << "no scene was loaded";
        EXPECT_EQ(L.rt.activeSceneName(), r.scene);
        EXPECT_EQ(L.adverts(), r.adverts);
        int players = 0;  // the level made the audio player once; it survives the load
        // Each comparison adds 0 or 1, so a second player made by the newly loaded level would
        // show up as 2.
        for (auto& root : L.rt.roots()) players += root->name() == "music";
        EXPECT_EQ(players, 1);
    }
}

}  // namespace

namespace {

// The overlay's own buttons, pressed through their scene wiring: each is wired to one
// handler, clicks once and leaves once.
TEST(LeavingButtons, TheOverlaysButtonsActOnceThroughTheirWiring) {
    struct Row {
        const char* button;
        int level;
        const char* end;  // "win", "fail" or "" (playing)
        const char* scene;
    };
    // Retry fades here, while the test above sees it restart within 0.05 s when both handlers are
    // given the object: through its wiring the button reaches only one of them.
    const Row rows[] = {
        {"GameUI/topBar/btnLevel", 3, "", "LevelMenu"},
        {"GameUI/panelWin/panel/btnNext", 3, "win", "level4"},
        {"GameUI/panelWin/panel/btnTitle", levels::count(), "win", "MainMenu"},
        {"GameUI/panelFail/panel/btnTitle", 3, "fail", "MainMenu"},
        {"GameUI/panelFail/panel/btnRetry", 3, "fail", "level3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        rig::Level L;
        useStandInScenes(L, {"level3", "level4", "level18", "LevelMenu", "MainMenu"});
        ASSERT_TRUE(L.load(r.level));
        EXPECT_FALSE(L.log.contains("handlers on")) << "a button of the overlay is wired to two handlers";
        L.run(1.1);
        if (std::string(r.end) == "win") L.main().gameWin(false);
        if (std::string(r.end) == "fail") L.main().gameFailed();
        // Gives the win or fail panel time to come up before its button is pressed; the rows still
        // in play simply run on.
        L.run(2.2);
        eng::Ref<MainScript> before(&L.main());
        // Only the difference counts, so sounds made before the press cannot upset the check.
        const int clicks = L.sounds("click");
        L.click(r.button);
        EXPECT_EQ(L.sounds("click"), clicks + 1);
        // After 0.5 s the old controller must still be alive, and after 1.2 s it must be gone.
        // This pins a fade even for retry, whose scene name stays the same.
        L.run(0.5);
        EXPECT_TRUE(before) << "left at once instead of fading";
        L.run(0.7);
        EXPECT_FALSE(before);
        EXPECT_EQ(L.rt.activeSceneName(), r.scene);
    }
}

}  // namespace
