// The modal panels of a level: hint, skip, not-enough, coin shop, no-ads, instruction and
// the free-tip timer; their coin thresholds and the freeze held through a chain of panels.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "level/hint_panels.h"
#include "level/skip_panels.h"
#include "level_rig.h"
#include "panels/modal_panel.h"
#include "state/levels.h"
#include "state/localization.h"

namespace {

const char* kAskTip = "GameUI/PanelAskTip";
const char* kDisplayTip = "GameUI/PanelDisplayTip";
const char* kAskSkip = "GameUI/PanelAskSkip";
const char* kNotEnough = "GameUI/PanelNotEnough";
const char* kShop = "GameUI/PanelBuyCoin";

// The panel's root object is what shown() looks at, while its child "panel" is the body that
// slides and holds the controls. With an empty rest no slash is added, so inner(kShop) gives
// "GameUI/PanelBuyCoin/panel".
std::string inner(const char* panelPath, const std::string& rest = "") {
    return std::string(panelPath) + "/panel" + (rest.empty() ? "" : "/" + rest);
}

// The rows sit on both sides of the two prices: 19 and 20 coins for a hint, 59 and 60 for a skip.
// A fresh level per row keeps coins, panels and the freeze of one row out of the next.
TEST(AskingPanels, OpenTheQuestionFromTheirPriceUpAndTheNoticeBelowIt) {
    struct Row {
        const char* button;
        int coins;
        const char* opens;
        const char* stays;
        // The moment the slide must have ended, counted from the click. The hint question takes
        // 0.7 s, the other panels here a full second.
        double slideSec;
    };
    const Row rows[] = {
        {"btnTip", 19, kNotEnough, kAskTip, 1.0},
        {"btnTip", 20, kAskTip, kNotEnough, 0.7},
        {"btnSkip", 59, kNotEnough, kAskSkip, 1.0},
        {"btnSkip", 60, kAskSkip, kNotEnough, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.button) + " with " + std::to_string(r.coins) + " coins");
        rig::Level L;
        // The balance has to be in the preferences before load, since the loaded level's data is
        // expected to hold the same amount.
        L.prefs().setInt("coin", r.coins);
        ASSERT_TRUE(L.load(2));
        L.click(std::string("GameUI/topBar/") + r.button);
        EXPECT_TRUE(L.shown(r.opens));
        EXPECT_FALSE(L.shown(r.stays));
        EXPECT_TRUE(L.frozen());
        // The two samples straddle the end of the slide. For 0.7 s they fall at 0.6 s, where the
        // body is still above its resting height of 40, and at 0.75 s, where it must rest there
        // exactly.
        L.run(r.slideSec - 0.1);
        EXPECT_GT(L.localY(inner(r.opens)), 40.01f);
        L.run(0.15);
        EXPECT_FLOAT_EQ(L.localY(inner(r.opens)), 40);
        // Opening a panel costs nothing, and the level's own count stands still although the slide
        // has run for over a second.
        EXPECT_EQ(L.gd().coin, r.coins);
        EXPECT_EQ(L.main().timeCount, 0);
    }
}

TEST(HintPanels, ABoughtHintStaysFrozenUntilClosedAndIsFreeTheSecondTime) {
    rig::Level L;
    L.prefs().setInt("coin", 20);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnTip");
    // The 0.7 s slide of the question is over before the answer is pressed.
    L.run(0.8);
    L.click(inner(kAskTip, "btnYes"));
    // The price is 20, so 20 - 20 leaves 0. Data, preferences and the top bar are compared
    // straight after the press, with no run in between, so a charge that waited for the slide
    // would fail here.
    EXPECT_EQ(L.gd().coin, 0);
    EXPECT_EQ(L.prefs().getInt("coin", -1), 0);
    EXPECT_EQ(L.label("GameUI/topBar/txtCoin"), "0");
    EXPECT_TRUE(L.shown(kDisplayTip));
    EXPECT_EQ(L.label(inner(kDisplayTip, "txtDisplayTipContent")), Localization::Get("level2tip"));
    EXPECT_EQ(L.label(inner(kDisplayTip, "txtDisplayTipTitle")), Localization::Get("tipTitle"));

    // Both slides end a second later in one frame: the question's hide and the hint's show.
    L.run(1.5);
    // Hiding the question must not release play, because the hint has taken over the freeze by
    // then. A release tied to the end of the first panel's slide would show up in the checks
    // below.
    EXPECT_FALSE(L.shown(kAskTip));
    EXPECT_FLOAT_EQ(L.localY(inner(kDisplayTip)), 40);
    EXPECT_TRUE(L.frozen());
    EXPECT_EQ(L.main().timeCount, 0);

    L.click(inner(kDisplayTip, "btnClose"));
    // Play comes back when the closing slide ends, about a second after the press, and not at the
    // press itself: it is still held at 0.9 s and free by 1.1 s.
    L.run(0.9);
    EXPECT_TRUE(L.frozen());
    L.run(0.2);
    EXPECT_TRUE(L.playing());
    EXPECT_FALSE(L.shown(kDisplayTip));

    // Asking again in the same level shows the hint at once and takes nothing.
    L.gd().coin = 25;
    // With 25 coins the price of 20 could be paid, so an unchanged balance shows that the hint was
    // free and not that the coins were lacking.
    L.click("GameUI/topBar/btnTip");
    EXPECT_FALSE(L.shown(kAskTip));
    EXPECT_TRUE(L.shown(kDisplayTip));
    L.run(1.5);
    EXPECT_EQ(L.gd().coin, 25);
    EXPECT_TRUE(L.frozen());
}

TEST(HintPanels, CancellingTheQuestionReleasesPlayWhenItHasSlidOut) {
    rig::Level L;
    L.prefs().setInt("coin", 50);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnTip");
    // The cancel comes with no run after the opening press, so the question has to accept it
    // before its slide in has finished, and the slide out must still end in a release.
    L.click(inner(kAskTip, "btnCancel"));
    L.run(0.9);
    EXPECT_TRUE(L.frozen());
    L.run(0.2);
    EXPECT_TRUE(L.playing());
    EXPECT_FALSE(L.shown(kAskTip));
    EXPECT_EQ(L.gd().coin, 50);
}

TEST(SkipPanels, ASkipTakes60CoinsAndMovesOnButNeverChargesWithoutANextLevel) {
    {
        rig::Level L;
        // Both names use the same scene file, so a move from one to the other shows in the scene's
        // name. The entry after level2 is what gives the skip somewhere to go.
        L.rt.setBuildList({{"level2", "level1.json"}, {"level3", "level1.json"}});
        L.prefs().setInt("coin", 60);
        L.prefs().setInt("levelPassed", 2);
        ASSERT_TRUE(L.load(2));
        L.run(1.1);  // the level's own fade-in from black is over
        L.click("GameUI/topBar/btnSkip");
        L.click(inner(kAskSkip, "btnYes"));
        EXPECT_EQ(L.gd().coin, 0);
        EXPECT_EQ(L.prefs().getInt("coin", -1), 0);
        EXPECT_EQ(L.label("GameUI/topBar/txtCoin"), "0");
        // The level skipped to is open for good: level select and Continue lead back to it.
        EXPECT_EQ(L.prefs().getInt("levelPassed", -1), 3);
        EXPECT_EQ(L.gd().levelPassed, 3);
        // The second argument is the value for a key that is not stored, so -1 means no score was
        // written for level 2.
        EXPECT_EQ(L.prefs().getInt("levelScore_2", -1), -1);  // a skip earns no score
        // The scene changes after the fade out, about a second later. The charge and the unlocking
        // above are already stored before that.
        L.run(1.1);
        EXPECT_EQ(L.rt.activeSceneName(), "level3");
    }
    {
        rig::Level L;  // the last level: the skip panel is reached through another button
        // After the last level the list holds the menu and no further level, so the same yes must
        // lead to MainMenu and leave the 60 coins alone.
        L.rt.setBuildList({{levels::sceneName(levels::count()), "level1.json"}, {"MainMenu", "level1.json"}});
        L.prefs().setInt("coin", 60);
        ASSERT_TRUE(L.load(levels::count()));
        L.run(1.1);
        // The handler is called directly with a bare object, so the name is what it has to tell
        // the button by.
        L.main().buttonHandler(L.rt.createObject("btnSkipMenu"));
        ASSERT_TRUE(L.shown(kAskSkip));
        L.click(inner(kAskSkip, "btnYes"));
        EXPECT_EQ(L.gd().coin, 60);
        EXPECT_EQ(L.prefs().getInt("coin", -1), 60);
        // Nothing was stored before the load, so -1 shows that leaving through the menu did not
        // write any progress.
        EXPECT_EQ(L.prefs().getInt("levelPassed", -1), -1);
        L.run(1.1);
        EXPECT_EQ(L.rt.activeSceneName(), "MainMenu");
    }
}

TEST(PanelChain, NotEnoughToShopStaysFrozenUntilTheShopCloses) {
    rig::Level L;
    L.prefs().setInt("coin", 0);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnSkip");
    ASSERT_TRUE(L.shown(kNotEnough));
    L.run(1.1);
    L.click(inner(kNotEnough, "btnBuyCoin"));
    EXPECT_TRUE(L.shown(kShop));
    // Samples at 0.5 s steps up to 2.5 s cover the end of the notice's slide out as well as the
    // shop's slide in. If the notice released play when it was gone, a sample after the first
    // second would catch it.
    for (int i = 0; i < 5; ++i) {
        L.run(0.5);
        EXPECT_TRUE(L.frozen()) << "after " << (i + 1) * 0.5 << " s";
    }
    EXPECT_FALSE(L.shown(kNotEnough));
    EXPECT_FLOAT_EQ(L.localY(inner(kShop)), 40);

    // The shop is the last panel of the chain, so the release belongs to the end of its slide.
    L.click(inner(kShop, "btnClose"));
    L.run(0.9);
    EXPECT_TRUE(L.frozen());
    L.run(0.2);
    EXPECT_TRUE(L.playing());
    EXPECT_FALSE(L.shown(kShop));
    EXPECT_EQ(L.main().timeCount, 0);
}

TEST(PanelChain, NotEnoughCancelledResumesPlayAfterItsSlide) {
    rig::Level L;
    // One coin below the hint's price of 20, so the hint button leads to the notice.
    L.prefs().setInt("coin", 19);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnTip");
    L.click(inner(kNotEnough, "btnCancel"));
    L.run(0.9);
    EXPECT_TRUE(L.frozen());
    L.run(0.2);
    EXPECT_TRUE(L.playing());
    EXPECT_FALSE(L.shown(kNotEnough));
}

TEST(CoinShop, RowsZeroToTwoCreditTheirPacksAndNothingElseDoes) {
    rig::Level L;
    L.prefs().setInt("coin", 0);
    ASSERT_TRUE(L.load(2));
    L.click("GameUI/topBar/btnBuyCoin");
    ASSERT_TRUE(L.shown(kShop));
    EXPECT_EQ(L.label(inner(kShop, "row0/lbDetail")), Localization::Get("price1tip"));
    EXPECT_EQ(L.label(inner(kShop, "row2/btnBuyCoin/lbPrice")), Localization::Get("price3"));
    EXPECT_EQ(L.label(inner(kShop, "row3/lbDetail")), Localization::Get("freeCoin"));

    // The loop fixes no pack sizes. It asks that each of the three rows raises the balance above
    // the one before, and that data, preferences and top bar agree after each purchase.
    int last = 0;
    for (int row = 0; row < 3; ++row) {
        L.click(inner(kShop, "row" + std::to_string(row) + "/btnBuyCoin"));
        EXPECT_GT(L.gd().coin, last) << "row " << row;
        EXPECT_EQ(L.prefs().getInt("coin"), L.gd().coin);
        EXPECT_EQ(L.label("GameUI/topBar/txtCoin"), std::to_string(L.gd().coin));
        last = L.gd().coin;
    }
    auto* shop = L.anyAt(kShop)->getComponent<PanelBuyCoin>();
    // The row is known by the button's parent: a new btnBuyCoin placed under row3 goes straight to
    // the handler and must credit nothing.
    shop->OnClick2(L.rt.createObject("btnBuyCoin", &L.anyAt(inner(kShop, "row3"))->transform()));
    EXPECT_EQ(L.gd().coin, last);

    // The end of a hide is reported by name. A name the shop does not know must neither close it
    // nor give play back.
    shop->OnHideCompleted("somethingElse");
    EXPECT_TRUE(L.shown(kShop));
    EXPECT_TRUE(L.frozen());
}

TEST(Notices, NoAdsKeepsTheFreezeOfThePanelBelowAndInstructionFreezesAtTheFramesEnd) {
    {
        rig::Level L;
        ASSERT_TRUE(L.load(2));
        ModalPanel::freeze();  // as the coin panel below it has
        L.main().showNoAds();
        EXPECT_TRUE(L.frozen());
        EXPECT_EQ(L.label("GameUI/PanelNoAds/panel/txtNoAds"), Localization::Get("adsNotReady"));
        // Play was frozen before the notice opened, so closing the notice has to leave it frozen.
        // Releasing here would let the level run under the panel below.
        L.click("GameUI/PanelNoAds/panel/btnOK");
        EXPECT_FALSE(L.shown("GameUI/PanelNoAds"));
        EXPECT_TRUE(L.frozen());
        EXPECT_EQ(L.sounds("click"), 1);
    }
    {
        rig::Level L;  // opened over running play, the notice gives play back itself
        ASSERT_TRUE(L.load(2));
        L.main().showNoAds();
        EXPECT_TRUE(L.frozen());
        L.click("GameUI/PanelNoAds/panel/btnOK");
        EXPECT_TRUE(L.playing());
    }
    {
        rig::Level L;
        ASSERT_TRUE(L.load(2));
        L.anyAt("GameUI/PanelInstruction")->setActive(true);
        EXPECT_TRUE(L.playing());  // the level runs for the rest of this frame
        // The freeze takes hold during this frame, and the text is read after it.
        L.rt.frame(rig::kFrameSec);
        EXPECT_TRUE(L.frozen());
        EXPECT_EQ(L.label("GameUI/PanelInstruction/panel/txtInstruction"), Localization::Get("instruction"));
        L.click("GameUI/PanelInstruction/panel/btnOK");
        EXPECT_TRUE(L.playing());
        EXPECT_FALSE(L.shown("GameUI/PanelInstruction"));
    }
}

TEST(FreeTipTimer, GivesATipBack180SecondsAfterTheStampWithin21Frames) {
    struct Row {
        int tipRemain;
        // Seconds between the stamp and the fixed clock. It has no effect when storedStamp is set.
        long long ageSec;
        int expected;
        const char* storedStamp = nullptr;  // a stamp stored as it stands, in place of the age
    };
    // 179 s is one short and 180 s is enough. An age of 100000 s holds 555 spans of 180 s yet
    // gives one tip, and a player who still has a tip gets no second one. The largest stamp lies
    // in the future and gives nothing; for the smallest, a plain subtraction from a clock at or
    // above zero would overflow 64 bits, and a tip is still expected.
    const Row rows[] = {
        {0, 179, 0}, {0, 180, 1}, {0, 100000, 1}, {1, 100000, 1},
        {0, 0, 0, "9223372036854775807"}, {0, 0, 1, "-9223372036854775808"},  // the integer limits
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("tipRemain " + std::to_string(r.tipRemain) + ", stamp " +
                     (r.storedStamp ? r.storedStamp : std::to_string(r.ageSec) + " s old"));
        rig::Level L;
        // The clock is pinned before the stamp is worked out from it, so the age in the row is
        // exact and does not depend on the machine's time.
        GameData::setLocalClock([] { return CivilTime{2024, 5, 1, 12, 0, 0}; });
        L.prefs().setInt("tipRemain", r.tipRemain);
        L.prefs().setString("tickStartTime",
                            r.storedStamp ? r.storedStamp : std::to_string(GameData::tipClockSeconds() - r.ageSec));
        ASSERT_TRUE(L.load(2, R"({"name": "freeTips", "components": [{"type": "PanelNoTip"}]})"));
        L.rt.frames(19);  // with the first frame, 20 frames: not checked yet
        EXPECT_EQ(L.gd().tipRemain, r.tipRemain);
        // This is the 21st frame, the one in which the check must have been made; the new count
        // has to reach the preferences as well as the data.
        L.rt.frames(1);
        EXPECT_EQ(L.gd().tipRemain, r.expected);
        EXPECT_EQ(L.prefs().getInt("tipRemain"), r.expected);
    }
}

}  // namespace
