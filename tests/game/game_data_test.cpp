// The game-state record: the free-tip stamp, the per-level reset, par times, the input
// lock and the Chinese-language test.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "level_rig.h"
#include "state/game_data.h"

using namespace eng;

namespace {

// The fixture builds a headless game around one shared record. Members are initialised in
// declaration order, so rt exists before freshRecord resets the state and binds gd to the
// singleton. TearDown resets again while rt is still alive, which keeps clocks and flags from
// leaking into the next test.
struct GameDataTest : ::testing::Test {
    static GameData& freshRecord() {
        rig::resetGameState();
        return GameData::getInstance();
    }
    void TearDown() override { rig::resetGameState(); }
    Runtime rt;
    GameData& gd = freshRecord();
};

}  // namespace

TEST(SecondsSinceYearOne, MatchesKnownDates) {
    // Midnight on 1 January of year 1 is zero, so the first case gives 1. The second gives 59
    // days, 31 + 28, because year 1 is not a leap year.
    struct Case {
        CivilTime t;
        long long seconds;
    };
    // Reference values: the tick counts of these dates divided by 10,000,000.
    const Case cases[] = {
        {{1, 1, 1, 0, 0, 1}, 1},
        {{1, 3, 1, 0, 0, 0}, 59LL * 86400},
        {{1970, 1, 1, 0, 0, 0}, 62135596800LL},
        {{2000, 1, 1, 0, 0, 0}, 63082281600LL},
        {{2024, 2, 29, 23, 59, 59}, 63844847999LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsSinceYearOne(c.t), c.seconds) << c.t.year << "-" << c.t.month << "-" << c.t.day;
}

TEST_F(GameDataTest, FirstResetStampsTheTipClockOnceAndLaterResetsKeepIt) {
    GameData::setLocalClock([] { return CivilTime{2024, 3, 10, 12, 34, 56}; });
    gd.resetData();
    // 2024-03-10 12:34:56 minus 50 days = 2024-01-20 12:34:56.
    EXPECT_EQ(gd.tickStartTime, "63841350896");
    EXPECT_EQ(rt.settings().getString("tickStartTime"), "63841350896");
    EXPECT_EQ(gd.tipRemain, 1);
    // The single tip comes from the default used for a missing key, and reading it must not write
    // that key.
    EXPECT_FALSE(rt.settings().hasKey("tipRemain"));

    // A clock almost ten months later would give another stamp if the reset recomputed it.
    GameData::setLocalClock([] { return CivilTime{2025, 1, 1, 0, 0, 0}; });
    gd.resetData();
    EXPECT_EQ(gd.tickStartTime, "63841350896");
    EXPECT_EQ(rt.settings().getString("tickStartTime"), "63841350896");
}

TEST_F(GameDataTest, AStoredZeroStampCountsAsUnsetAndStoredTipsAreRead) {
    GameData::setLocalClock([] { return CivilTime{1, 3, 1, 0, 0, 10}; });
    rt.settings().setString("tickStartTime", "0");
    // A stored 0 must be told apart from a missing key, which would give 1.
    rt.settings().setInt("tipRemain", 0);
    gd.resetData();
    EXPECT_EQ(gd.tickStartTime, "777610");  // 0001-03-01 00:00:10 minus 50 days: 9 days and 10 s
    EXPECT_EQ(gd.tipRemain, 0);
}

TEST_F(GameDataTest, ResetClearsTheLevelFlags) {
    gd.lockGame(true, false);
    gd.isWin = gd.isFail = gd.cLvShowedTip = gd.startgame = gd.isDead = true;
    gd.canMove = false;
    gd.resetData();
    EXPECT_FALSE(gd.isLock());
    EXPECT_FALSE(gd.isWin || gd.isFail || gd.cLvShowedTip || gd.startgame || gd.isDead);
    EXPECT_TRUE(gd.canMove);
}

TEST_F(GameDataTest, ANewRecordHoldsItsDefaults) {
    EXPECT_EQ(gd.coin, 20);
    EXPECT_EQ(gd.tipRemain, 0);
    EXPECT_EQ(gd.tickStartTime, "0");
    EXPECT_EQ(gd.levelPassed, 0);
    EXPECT_TRUE(gd.lvStar.empty());
    EXPECT_GE(gd.lvStar.capacity(), 260u);
    EXPECT_EQ(&GameData::getInstance(), &gd);
}

TEST_F(GameDataTest, OnlyTheSceneNamedExactlyLevel1HasAParOf15) {
    // "level10" and "level18" begin with "level1", so they catch a comparison that matches only
    // the prefix.
    const std::pair<const char*, int> cases[] = {
        {"level1", 15}, {"level10", 10}, {"level18", 10}, {"level2", 10}, {"LevelMenu", 10}};
    for (auto [scene, par] : cases) {
        ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": []})", scene));
        EXPECT_EQ(gd.getLevelBestScore(), par) << scene;
    }
}

TEST_F(GameDataTest, LockGameTouchesTimeOnlyWhenAsked) {
    rt.setTimeScale(0.5);
    gd.lockGame(true, false);
    EXPECT_TRUE(gd.isLock());
    EXPECT_EQ(rt.timeScale(), 0.5);

    gd.lockGame(true, true);
    EXPECT_EQ(rt.timeScale(), 0);

    // Unlocking with the time flag sets the scale to 1; it does not bring back the 0.5 in force
    // earlier.
    rt.setTimeScale(0);
    gd.lockGame(false, true);
    EXPECT_FALSE(gd.isLock());
    EXPECT_EQ(rt.timeScale(), 1);
}

TEST_F(GameDataTest, ChineseIsSystemLanguages6_40And41) {
    // 10 lies between 6 and 40, and 42 follows 41, so a plain range check would fail here.
    const std::pair<int, bool> cases[] = {{6, true}, {40, true}, {41, true}, {10, false}, {42, false}, {0, false}};
    for (auto [number, chinese] : cases) {
        rt.platform().setSystemLanguage(static_cast<SystemLanguage>(number));
        EXPECT_EQ(GameData::GetSystemLaguage(), chinese) << number;
    }
}
