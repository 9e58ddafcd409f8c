// The end of a level: score and stars, the win and fail panels, stored progress and the
// advert hooks.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "engine/ui.h"
#include "level/main_script.h"
#include "level_rig.h"
#include "state/levels.h"
#include "state/localization.h"

namespace {

// The rows fix the score at 600 minus the seconds, never below 0, so 8 s gives 592 and 601 s still
// gives 0. Par itself still earns three stars, and one star lasts until five seconds past par:
// with par 15, 20 s gives one star and 21 s none.
TEST(LevelResult, ScoreAndStarsFromSecondsAndPar) {
    struct Row {
        int seconds, par, score, stars;
    };
    const Row rows[] = {
        {8, 10, 592, 3},  {10, 10, 590, 3}, {11, 10, 589, 2}, {12, 10, 588, 2}, {13, 10, 587, 2},
        {14, 10, 586, 1}, {15, 10, 585, 1}, {16, 10, 584, 0}, {15, 15, 585, 3}, {20, 15, 580, 1}, {21, 15, 579, 0},
        {599, 10, 1, 0},  {600, 10, 0, 0},  {601, 10, 0, 0},  {0, 10, 600, 3},
    };
    for (const Row& r : rows) {
        LevelResult got = levelResult(r.seconds, r.par);
        EXPECT_EQ(got.score, r.score) << r.seconds << " s, par " << r.par;
        EXPECT_EQ(got.stars, r.stars) << r.seconds << " s, par " << r.par;
    }
}

// Plays `level` to a win reported with `secondsBeforeWin` on the play-time counter; the
// win panel then reads one second more.
void winAt(rig::Level& L, int level, int secondsBeforeWin) {
    // An ASSERT in a helper returns only from the helper, so a test goes on after a failed load.
    // Callers that depend on the win check isWin for themselves.
    ASSERT_TRUE(L.load(level));
    L.run(0.5);  // off the counter's whole seconds
    // The counter is set before gameWin because it goes on counting during the win's one-second
    // wait. Half a second off the whole seconds, exactly one tick falls in that wait: 7 set here
    // is read as 8, which scores 592.
    L.main().timeCount = secondsBeforeWin;
    L.main().gameWin(false);
    // Long enough to pass the one-second wait, short enough that the panel is still sliding in
    // when the helper returns.
    L.run(1.2);
}

TEST(WinSequence, WaitsASecondThenShowsScoreStarsAndTheNextButton) {
    rig::Level L;
    // Level 5 is the furthest level reached, so winning it must move levelPassed to 6.
    L.prefs().setInt("levelPassed", 5);
    ASSERT_TRUE(L.load(5));
    L.run(0.5);
    L.main().timeCount = 7;
    L.main().gameWin(false);
    EXPECT_TRUE(L.gd().isLock());
    EXPECT_EQ(L.rt.timeScale(), 1);  // a win locks input but lets the level run on
    // At 0.9 s the wait is not over, and the next run takes it to 1.1 s. The two checks together
    // bracket the moment the win is taken.
    L.run(0.9);
    EXPECT_FALSE(L.gd().isWin);
    EXPECT_FALSE(L.shown("GameUI/panelWin"));

    L.run(0.2);
    EXPECT_TRUE(L.gd().isWin);
    EXPECT_TRUE(L.shown("GameUI/panelWin"));
    EXPECT_TRUE(L.shown("GameUI/panelWin/panel/btnNext"));
    EXPECT_FALSE(L.shown("GameUI/panelWin/panel/btnTitle"));
    EXPECT_EQ(L.label("GameUI/panelWin/panel/levelscore"), Localization::Get("levelscore") + " 592");
    EXPECT_EQ(L.label("GameUI/panelWin/panel/wintitle"), Localization::Get("wintitle"));
    EXPECT_EQ(L.label("GameUI/panelWin/panel/btnNext/label"), Localization::Get("btnNext"));
    for (int k = 1; k <= 3; ++k) {
        auto* star = L.rt.find("star" + std::to_string(k), true)->getComponent<eng::Image>();
        EXPECT_TRUE(star->enabled()) << k;
    }
    EXPECT_EQ(L.prefs().getInt("levelPassed"), 6);
    EXPECT_EQ(L.gd().levelPassed, 6);
    EXPECT_EQ(L.prefs().getInt("levelScore_5"), 592);
    EXPECT_EQ(L.prefs().getInt("levelStar_5"), 3);
    EXPECT_EQ(L.gd().lvStar[5], 3);
    EXPECT_TRUE(L.log.contains("saving.."));
    EXPECT_TRUE(L.log.contains("592tallscore 5"));

    // The panel slides in on real time and stays.
    L.rt.setTimeScale(0);
    L.run(1.1);
    EXPECT_FLOAT_EQ(L.localY("GameUI/panelWin/panel"), 40);
}

// Beside the score: the seconds taken (counted from the level's load) and what the next star
// needs.
TEST(WinSequence, TheWinPanelTellsTheSecondsTakenAndWhatTheNextStarNeeds) {
    struct Row {
        int level, secondsBeforeWin;
        const char* line;
    };
    // Three of the level 3 rows sit on or near the edges for a par of 10: 13 s is the last second
    // for two stars and 15 s the last for one. Level 1 has a par of 15, so 17 s still earns two
    // stars there.
    const Row rows[] = {
        {3, 7, "8 s: three stars!"},
        {3, 12, "13 s: two stars. Three stars within 10 s"},
        {3, 14, "15 s: one star. Two stars within 13 s"},
        {3, 40, "41 s: no star yet. One star within 15 s"},
        {1, 16, "17 s: two stars. Three stars within 15 s"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        rig::Level L;
        winAt(L, r.level, r.secondsBeforeWin);
        EXPECT_EQ(L.label("GameUI/panelWin/panel/leveltime"), r.line);
    }
}

TEST(WinSequence, TheEarnedStarsPopInOneByOneEachWithAChimeOnceThePanelIsIn) {
    struct Row {
        int secondsBeforeWin, stars;
    };
    // With the extra second these wins read 8, 15 and 31 s, which earn three stars, one and none.
    for (const Row& r : {Row{7, 3}, Row{14, 1}, Row{30, 0}}) {
        SCOPED_TRACE(r.stars);
        rig::Level L;
        winAt(L, 5, r.secondsBeforeWin);
        auto scaleOf = [&](int k) { return L.rt.find("star" + std::to_string(k), true)->transform().localScale().x; };
        for (int k = 1; k <= r.stars; ++k) EXPECT_EQ(scaleOf(k), 0) << k;  // hidden while the panel slides
        EXPECT_EQ(L.sounds("star"), 0);
        L.rt.setTimeScale(0);  // the reveal runs on real time, as the slide does
        // The slide was already 0.2 s along when winAt returned. After this second only the first
        // star has chimed, however many were earned; the next second brings the rest.
        L.run(1.0);
        EXPECT_EQ(L.sounds("star"), r.stars > 0 ? 1 : 0);
        L.run(1.0);
        EXPECT_EQ(L.sounds("star"), r.stars);
        // All three stars must end at full scale, the unearned ones too, so hiding them for the
        // reveal may not leave any of them at scale 0.
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(scaleOf(k), 1) << k;
    }
}

TEST(WinSequence, StoresOnlyABetterScoreAndStarsOnlyWithIt) {
    struct Row {
        const char* what;
        int level, passedBefore;
        // An empty optional means the key is absent, which is not the same as a stored 0.
        std::optional<int> scoreBefore, starsBefore;
        int secondsBeforeWin;
        int passedAfter;
        std::optional<int> scoreAfter, starsAfter;
        // The stars of this win, which can differ from the stored ones: a replay may show one star
        // while three stay stored.
        int starsShown;
    };
    const int last = levels::count();
    // Each win is read one second later than its row says. The slower replay takes 12 s and scores
    // 588, below 595, so nothing is replaced. In the next row 15 s scores 585 and beats 580, but
    // its one star does not replace the stored three. A 600 s win scores 0 and stores no score or
    // stars, yet still moves levelPassed from 4 to 5.
    const Row rows[] = {
        {"a first win opens the next level", 5, 5, {}, {}, 7, 6, 592, 3, 3},
        {"a slower replay keeps the best", 2, 10, 595, 3, 11, 10, 595, 3, 2},
        {"a better score with fewer stars keeps the stars", 3, 4, 580, 3, 14, 4, 585, 3, 1},
        {"a better score with more stars stores both", 3, 4, 580, 1, 8, 4, 591, 3, 3},
        {"600 s scores nothing and stores no score", 4, 4, {}, {}, 599, 5, {}, {}, 0},
        {"the last level never moves levelPassed", last, last, {}, {}, 7, last, 592, 3, 3},
        {"the last level with fewer passed", last, last - 1, {}, {}, 7, last - 1, 592, 3, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        const std::string n = std::to_string(r.level);
        // Earlier progress has to be in the settings before winAt loads and wins the level, since
        // the win is judged against it.
        L.prefs().setInt("levelPassed", r.passedBefore);
        if (r.scoreBefore) L.prefs().setInt("levelScore_" + n, *r.scoreBefore);
        if (r.starsBefore) L.prefs().setInt("levelStar_" + n, *r.starsBefore);
        winAt(L, r.level, r.secondsBeforeWin);
        ASSERT_TRUE(L.gd().isWin);
        EXPECT_EQ(L.prefs().getInt("levelPassed"), r.passedAfter);
        // getInt gives a number whether or not the key exists, so the key is looked up first.
        // Otherwise the 600 s row could not tell "nothing stored" from a stored 0.
        auto stored = [&](const std::string& key) -> std::optional<int> {
            if (!L.prefs().hasKey(key)) return std::nullopt;
            return L.prefs().getInt(key);
        };
        EXPECT_EQ(stored("levelScore_" + n), r.scoreAfter);
        EXPECT_EQ(stored("levelStar_" + n), r.starsAfter);
        int shown = 0;
        for (int k = 1; k <= 3; ++k)
            if (L.rt.find("star" + std::to_string(k), true)->getComponent<eng::Image>()->enabled()) ++shown;
        EXPECT_EQ(shown, r.starsShown);
    }
}

// Notes which batch each write was made in (0: none).
class BatchWatchingSettings : public eng::MemorySettings {
public:
    void setInt(const std::string& key, int value) override {
        // A later write of the same key replaces its entry, so the map holds the batch of the last
        // write. Only integer writes are noted.
        batchOf[key] = openBatches() > 0 ? batches : 0;
        MemorySettings::setInt(key, value);
    }
    std::map<std::string, int> batchOf;

protected:
    void beginBatch() override {
        // The count rises only for an outermost batch, so nested batches share its number.
        // openBatches has to be read before the base class is told of the new batch.
        if (openBatches() == 0) ++batches;
        MemorySettings::beginBatch();
    }

private:
    // The first batch gets number 1, which leaves 0 free to mean a write outside a batch.
    int batches = 0;
};

// Every key a win stores goes in one batch, so the disk gets all of them or none.
TEST(WinSequence, StoresAWinsKeysInOneBatch) {
    struct Row {
        const char* what;
        int passedBefore;
        std::optional<int> scoreBefore;
        std::vector<std::string> written;
    };
    // Level 3 is won in 8 s for 592 points. With levelPassed at 3 the win opens a level, so
    // levelPassed and tipRemain are written too. With 9 passed only the score and stars change,
    // because 592 beats 500.
    const Row rows[] = {
        {"a first win", 3, {}, {"levelPassed", "tipRemain", "levelScore_3", "levelStar_3"}},
        {"a better score on a passed level", 9, 500, {"levelScore_3", "levelStar_3"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto owned = std::make_unique<BatchWatchingSettings>();
        // The reference is taken before ownership moves into the rig. It stays good because the
        // settings object itself does not move, but it must not be used after the rig is gone.
        BatchWatchingSettings& watch = *owned;
        rig::Level L(std::move(owned));
        L.prefs().setInt("levelPassed", r.passedBefore);
        if (r.scoreBefore) L.prefs().setInt("levelScore_3", *r.scoreBefore);
        ASSERT_TRUE(L.load(3));
        L.run(0.5);
        L.main().timeCount = 7;
        // Forgets the writes made by the setup and the load, some of them outside a batch, so that
        // only the win's own writes are judged.
        watch.batchOf.clear();
        L.main().gameWin(false);
        L.run(1.2);
        ASSERT_TRUE(L.gd().isWin);
        std::set<int> batches;
        for (const std::string& key : r.written) {
            // The key is checked first because operator[] would add a missing one with batch 0,
            // and the loop below would then report it as written outside a batch.
            ASSERT_TRUE(watch.batchOf.count(key)) << key << " was not stored";
            batches.insert(watch.batchOf[key]);
        }
        // This covers every integer key written since the clear, not just the expected ones, so a
        // new key stored by the win must join the batch as well.
        for (const auto& [key, batch] : watch.batchOf) EXPECT_NE(batch, 0) << key << " was stored outside the batch";
        EXPECT_EQ(batches.size(), 1u) << "the win was stored in more than one batch";
        EXPECT_EQ(watch.openBatches(), 0);
    }
}

// Runs SQL on a settings file through a connection of its own, as another program would.
void sqlOn(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);  // the store's writer may be trying again just now
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The integer rows of a settings file as another program reads them.
std::map<std::string, int> intsOnDisk(const std::string& path) {
    std::map<std::string, int> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    // Opening read-only keeps this helper from creating a missing file. If the open or the prepare
    // fails, the result is an empty map.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT key, value FROM settings WHERE typeof(value) = 'integer'", -1, &s, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int(s, 1);
    // Both calls accept null, so they run on every path. The statement has to be finalized before
    // the connection will close.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// A disk that fails partway through the win (its star row) stores none of the win, and the
// player still sees the win for the rest of the run; the win is stored whole once the
// disk takes writes again.
TEST(WinSequence, AWinIsStoredWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer,
    // and dir holds the real directory afterwards.
    std::string dir = (fs::temp_directory_path() / "zephlume-win-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/settings.db";
    { eng::openSqliteSettings(path)->setInt("levelPassed", 3); }
    // ABORT undoes just the failing insert and leaves the transaction open. Rows written earlier
    // in the win therefore stay off the disk only if the store rolls the whole batch back.
    sqlOn(path,
          "CREATE TRIGGER full BEFORE INSERT ON settings WHEN NEW.key LIKE 'levelStar_%'"
          " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const std::map<std::string, int> before = intsOnDisk(path);
    ASSERT_EQ(before.at("levelPassed"), 3);
    {
        rig::Level L(eng::openSqliteSettings(path));
        winAt(L, 3, 7);
        ASSERT_TRUE(L.gd().isWin);
        // The flush has to report failure while the trigger stands. The reads that follow still
        // give the new values, as they do not depend on what reached the disk.
        EXPECT_FALSE(L.prefs().flushAndWait(std::chrono::seconds(5)));
        EXPECT_EQ(L.prefs().getInt("levelPassed"), 4);
        EXPECT_EQ(L.prefs().getInt("levelScore_3"), 592);
        EXPECT_EQ(L.prefs().getInt("levelStar_3"), 3);
        EXPECT_EQ(intsOnDisk(path), before) << "part of the win reached the disk";

        // Nothing is won or set again after the trigger goes, so the next flush can succeed only
        // by writing the values kept from the failed attempt.
        sqlOn(path, "DROP TRIGGER full");
        EXPECT_TRUE(L.prefs().flushAndWait(std::chrono::seconds(5)));
    }
    // Read after the rig and its store are destroyed, so these values come from the file alone.
    auto after = intsOnDisk(path);
    EXPECT_EQ(after["levelPassed"], 4);
    EXPECT_EQ(after["levelScore_3"], 592);
    EXPECT_EQ(after["levelStar_3"], 3);
    fs::remove_all(dir);
}

TEST(WinSequence, ANewBestSumsTheStoredScoresAsTheNextMenuStartWill) {
    const int kDamaged = std::numeric_limits<int>::max();
    for (int other : {590, kDamaged}) {
        SCOPED_TRACE("the other levels stored " + std::to_string(other));
        rig::Level L;
        L.prefs().setInt("levelScore_1", other);
        L.prefs().setInt("levelScore_2", other);
        winAt(L, 5, 7);
        ASSERT_EQ(L.prefs().getInt("levelScore_5"), 592);
        // With 590 twice the sum is 1180 + 592 = 1772. Two scores at the int maximum cannot be
        // summed in an int, so for them no exact total is asked for, only that the win and init()
        // agree.
        if (other != kDamaged) {
            EXPECT_EQ(L.gd().bestScore, 2 * other + 592);
        }
        const int total = L.gd().bestScore;
        GameManager::getInstance().init();
        EXPECT_EQ(L.gd().bestScore, total);
    }
}

TEST(WinSequence, TheLastLevelOffersTheTitleInsteadOfTheNextLevel) {
    rig::Level L;
    winAt(L, levels::count(), 7);
    EXPECT_FALSE(L.shown("GameUI/panelWin/panel/btnNext"));
    EXPECT_TRUE(L.shown("GameUI/panelWin/panel/btnTitle"));
    EXPECT_FALSE(L.shown("GameUI/topBar/btnSkip"));  // hidden since the level started
}

TEST(WinSequence, AFailDuringTheWinsSecondIsTakenAndAWinAfterAFailIsNot) {
    {
        rig::Level L;
        ASSERT_TRUE(L.load(3));
        L.main().gameWin(false);
        L.run(0.5);
        // Half a second into the win's wait isWin is still false, so the fail is accepted. It does
        // not cancel the pending win, and both panels end up shown.
        L.main().gameFailed();
        EXPECT_TRUE(L.gd().isFail);
        L.run(1.0);
        EXPECT_TRUE(L.gd().isWin);
        EXPECT_TRUE(L.gd().isFail);
        EXPECT_TRUE(L.shown("GameUI/panelWin"));
        EXPECT_TRUE(L.shown("GameUI/panelFail"));
    }
    {
        rig::Level L;
        ASSERT_TRUE(L.load(3));
        L.main().gameFailed();
        L.main().gameWin(false);
        // Outlasts both the second a win would have waited and the fail panel's slide, so a win
        // that was merely late would show here.
        L.run(2.5);
        EXPECT_FALSE(L.gd().isWin);
        EXPECT_FALSE(L.shown("GameUI/panelWin"));
        EXPECT_TRUE(L.shown("GameUI/panelFail"));
        EXPECT_EQ(L.label("GameUI/panelFail/panel/failTitle"), Localization::Get("failtitle"));
        EXPECT_FLOAT_EQ(L.localY("GameUI/panelFail/panel"), 40);
        EXPECT_FALSE(L.prefs().hasKey("levelScore_3"));
        EXPECT_FALSE(L.prefs().hasKey("levelPassed"));
    }
    {
        rig::Level L;  // a second fail is refused
        ASSERT_TRUE(L.load(3));
        // The count outlives a rig, so the test compares it with its value beforehand. It wraps at
        // 7: starting from 6, one accepted fail brings it to 0.
        const int before = MainScript::failsTowardsAdvert();
        L.main().gameFailed();
        L.main().gameFailed();
        EXPECT_EQ(MainScript::failsTowardsAdvert(), (before + 1) % 7);
    }
    {
        rig::Level L;  // so is a fail once the win panel is up
        winAt(L, 3, 2);
        L.main().gameFailed();
        L.run(1.5);
        EXPECT_FALSE(L.gd().isFail);
        EXPECT_FALSE(L.shown("GameUI/panelFail"));
    }
}

TEST(EndSequenceAdverts, LevelsDivisibleByFourAndEverySeventhFail) {
    for (int level : {3, 4, 8, 12, 16, 17, levels::count()}) {
        rig::Level L;
        winAt(L, level, 5);
        EXPECT_EQ(L.adverts(), level % 4 == 0 ? 1 : 0) << "level " << level;
    }
    // Fails count across levels from the program's start; every seventh asks for an advert.
    rig::Level L;
    EXPECT_EQ(MainScript::failsTowardsAdvert(), 0);
    for (int fail = 1; fail <= 14; ++fail) {
        // The level alternates between 3 and 2, which shows that loading another level does not
        // reset the count.
        ASSERT_TRUE(L.load(2 + fail % 2));
        // Adverts are counted per fail. Without the clear, the one from fail 7 would still be seen
        // at fail 8.
        L.log.clear();
        L.main().gameFailed();
        EXPECT_EQ(L.adverts(), fail % 7 == 0 ? 1 : 0) << "fail " << fail;
    }
    EXPECT_EQ(MainScript::failsTowardsAdvert(), 0);
}

}  // namespace
