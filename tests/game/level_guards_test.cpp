// What keeps a level honest around its panels: the back key never unfreezes a level it
// cannot leave, the end panels cannot be covered, a bought hint opens again for free, a
// confirm acts once, coin balances stay between zero and the largest int, and Retry fades.
#include <gtest/gtest.h>

#include <climits>

#include "engine/ui.h"
#include "level/main_script.h"
#include "level_rig.h"
#include "state/coins.h"
#include "state/game_manager.h"

namespace {

// Tests here load a numbered level into a rig::Level, advance simulated time with run and then
// read back what the player would see and own: panels, time scale, active scene, label and coins.
// Coins and the build list are set before load, because the level starts from them. A Level puts
// the game's process-wide state back when it is destroyed, so the tables of cases build one inside
// the loop and no row inherits a lock or a balance from the row before.
const char* kMusic = R"({"name": "music", "components": [{"type": "musicScript"}]})";

// The key is merely queued, so a frame has to run before its effect can be checked.
void pressBack(rig::Level& L) {
    L.rt.input().queueKey("escape");
    L.rt.frame(rig::kFrameSec);
}

// How a panel is opened over level 1 (whose hint is free).
struct Opener {
    const char* what;
    const char* button;
    const char* shows;
};
// The hint row depends on level 1, where btnTip goes straight to PanelDisplayTip; on level 2 the
// same button first asks through PanelAskTip.
const Opener kOpeners[] = {
    {"pause", "GameUI/topBar/btnPause", "GameUI/pauseCover"},
    {"hint", "GameUI/topBar/btnTip", "GameUI/PanelDisplayTip"},
    {"shop", "GameUI/topBar/btnBuyCoin", "GameUI/PanelBuyCoin"},
};

TEST(BackKey, UnderAnOpenPanelARefusedLoadChangesNothingAndALoadLeavesTheLevel) {
    for (bool levelMenuExists : {false, true}) {
        for (const Opener& o : kOpeners) {
            SCOPED_TRACE(std::string(o.what) + (levelMenuExists ? ", LevelMenu in the build" : ", no LevelMenu"));
            rig::Level L;
            if (levelMenuExists) L.rt.setBuildList({{"LevelMenu", "widgets.json"}});
            else L.rt.setBuildList({{"level1", "level1.json"}});
            ASSERT_TRUE(L.load(1, kMusic));
            L.run(1.1);
            L.click(o.button);
            ASSERT_TRUE(L.shown(o.shows));
            ASSERT_EQ(L.rt.timeScale(), 0);

            pressBack(L);
            // The time scale belongs to the runtime and the lock to GameData, and both outlive a
            // scene. A load that forgot either would leave the menu frozen.
            if (levelMenuExists) {
                EXPECT_EQ(L.rt.activeSceneName(), "LevelMenu");
                EXPECT_EQ(L.rt.timeScale(), 1);
                EXPECT_FALSE(L.gd().isLock());
                continue;
            }
            EXPECT_EQ(L.rt.activeSceneName(), "level1");
            EXPECT_EQ(L.rt.timeScale(), 0);
            EXPECT_TRUE(L.shown(o.shows));
            // Three seconds are enough to move a running clock that counts whole seconds, so an
            // equal count shows that the refused load did not lift the freeze halfway.
            const int seconds = L.main().timeCount;
            L.run(3);
            EXPECT_EQ(L.main().timeCount, seconds);  // play stays frozen behind the panel
        }
    }
}

TEST(EndPanels, WhileOneShowsTheTopBarIsDimmedAndRefusesEveryPress) {
    const char* kTopBar[] = {"btnPause", "btnBuyCoin", "btnTip", "btnSkip", "btnRestart", "btnLevel"};
    for (bool won : {true, false}) {
        for (const char* button : kTopBar) {
            SCOPED_TRACE(std::string(won ? "win" : "fail") + " panel, " + button);
            rig::Level L;
            // With both other scenes in the build and 100 coins, enough for a hint at 20 or a skip
            // at 60, a press that got through would take effect instead of failing for another
            // reason.
            L.rt.setBuildList({{"level2", "level1.json"}, {"level3", "level1.json"}, {"LevelMenu", "widgets.json"}});
            L.prefs().setInt("coin", 100);
            ASSERT_TRUE(L.load(2));
            L.run(1.1);
            // The reference turns false when its MainScript is destroyed. That also catches a
            // restart, which ends in a scene of the same name.
            eng::Ref<MainScript> main(&L.main());
            if (won) L.main().gameWin(false);
            else L.main().gameFailed();
            L.run(1.1);
            ASSERT_TRUE(L.shown(won ? "GameUI/panelWin" : "GameUI/panelFail"));
            const std::string path = std::string("GameUI/topBar/") + button;
            auto* b = L.at(path)->getComponent<eng::Button>();
            EXPECT_FALSE(b->interactable);

            // The rig's click does nothing on a button that is not interactable. If the check
            // above fails, the press goes through and the checks below show what it led to.
            L.click(path);
            L.run(1.2);
            EXPECT_TRUE(main) << "the level was left";
            EXPECT_EQ(L.rt.timeScale(), 1);
            EXPECT_FALSE(L.shown("GameUI/pauseCover"));
            for (const char* p : {"GameUI/PanelBuyCoin", "GameUI/PanelAskTip", "GameUI/PanelDisplayTip",
                                  "GameUI/PanelAskSkip", "GameUI/PanelNotEnough"})
                EXPECT_FALSE(L.shown(p)) << p;
        }
    }
}

// Paying 20 of 20 leaves nothing, so a second charge could not succeed and would bring up
// PanelNotEnough instead of the hint.
TEST(HintPanels, WithExactlyTheHintsPriceABoughtHintOpensAgainForFree) {
    rig::Level L;
    L.prefs().setInt("coin", 20);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnTip");
    L.run(0.8);
    L.click("GameUI/PanelAskTip/panel/btnYes");
    L.run(1.2);
    L.click("GameUI/PanelDisplayTip/panel/btnClose");
    L.run(1.2);
    ASSERT_TRUE(L.playing());
    ASSERT_EQ(L.gd().coin, 0);

    L.click("GameUI/topBar/btnTip");
    EXPECT_TRUE(L.shown("GameUI/PanelDisplayTip"));
    EXPECT_FALSE(L.shown("GameUI/PanelNotEnough"));
    EXPECT_FALSE(L.shown("GameUI/PanelAskTip"));
    EXPECT_EQ(L.gd().coin, 0);
}

TEST(ConfirmPanels, ARepeatedYesDuringTheSlideOutChargesOnce) {
    struct Row {
        const char* opener;
        const char* question;
        int coins;
        int presses;
        int left;
    };
    // Balances of 20 and 60 cover one charge. Those of 45 and 130 would cover two, and a double
    // charge would leave 5 instead of 25, or 10 instead of 70.
    const Row rows[] = {
        {"btnTip", "GameUI/PanelAskTip", 20, 2, 0},
        {"btnTip", "GameUI/PanelAskTip", 45, 3, 25},
        {"btnSkip", "GameUI/PanelAskSkip", 60, 3, 0},
        {"btnSkip", "GameUI/PanelAskSkip", 130, 2, 70},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.opener) + " with " + std::to_string(r.coins) + " coins, Yes pressed " +
                     std::to_string(r.presses) + " times");
        rig::Level L;
        L.rt.setBuildList({{"level2", "level1.json"}, {"level3", "level1.json"}});
        L.prefs().setInt("coin", r.coins);
        ASSERT_TRUE(L.load(2));
        L.run(1.1);
        L.click(std::string("GameUI/topBar/") + r.opener);
        L.run(1.0);
        const std::string yes = std::string(r.question) + "/panel/btnYes";
        for (int i = 0; i < r.presses; ++i) {
            L.click(yes);
            L.run(0.2);
        }
        EXPECT_EQ(L.gd().coin, r.left);
        // The default of -1 keeps a balance that was not saved from passing as the 0 expected in
        // two rows.
        EXPECT_EQ(L.prefs().getInt("coin", -1), r.left);
    }
}

TEST(Coins, SpendingNeverGoesBelowZeroAndCreditsHoldAtTheLargestBalance) {
    struct Row {
        const char* what;
        int start;
        int spend;         // -1: none
        const char* pack;  // bought through the shop's services, or null
        bool reward;
        int end;
    };
    // In the first row 2147483600 + 500 is 453 above INT_MAX, so a plain int sum would overflow;
    // the balance has to stop at INT_MAX instead.
    const Row rows[] = {
        {"the 500 pack near the top", 2147483600, -1, "pack2", false, INT_MAX},
        {"the 120 pack", 5, -1, "pack0", false, 125},
        {"a video reward at the top", INT_MAX, -1, nullptr, true, INT_MAX},
        {"an unknown pack", 7, -1, "pack9", false, 7},
        {"a hint with 19", 19, 20, nullptr, false, 19},
        {"a hint with 20", 20, 20, nullptr, false, 0},
        {"a skip with the largest balance", INT_MAX, 60, nullptr, false, INT_MAX - 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        L.prefs().setInt("coin", r.start);
        ASSERT_TRUE(L.load(2));
        if (r.spend >= 0) {
            EXPECT_EQ(coins::spend(r.spend), r.start >= r.spend);
        }
        if (r.pack) GameManager::getInstance().purchansedCallback(r.pack);
        if (r.reward) GameManager::getInstance().makeReward();
        EXPECT_EQ(L.gd().coin, r.end);
        EXPECT_EQ(L.prefs().getInt("coin", -1), r.end);
        EXPECT_EQ(L.label("GameUI/topBar/txtCoin"), std::to_string(r.end));
    }
}

TEST(FailPanel, RetryFadesOutBeforeTheLevelStartsAgain) {
    rig::Level L;
    L.rt.setBuildList({{"level2", "level1.json"}});
    ASSERT_TRUE(L.load(2));
    L.run(1.1);
    L.main().gameFailed();
    L.run(2.2);
    eng::Ref<MainScript> main(&L.main());
    // Earlier steps may already have played the click sound, so the test compares against a count
    // taken just before the press.
    const int clicks = L.sounds("click");
    L.click("GameUI/panelFail/panel/btnRetry");
    EXPECT_EQ(L.sounds("click"), clicks + 1);
    // The reload has to fall between 0.5 and 1.2 seconds after the press: at the first check the
    // old MainScript still lives under the mask, at the second it is gone.
    L.run(0.5);
    EXPECT_TRUE(main) << "the level was reloaded at once";
    EXPECT_TRUE(L.shown("GameUI/mask"));
    L.run(0.7);
    EXPECT_FALSE(main);
    EXPECT_EQ(L.rt.activeSceneName(), "level2");
}

}  // namespace
