#include "engine/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zephlume-settings-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on the file through a connection of its own, as another program would.
void rawExec(const fs::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);  // a store's writer may be trying again just now
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::vector<fs::path> asideFiles(const fs::path& dir, const std::string& base) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind(base + ".corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            found.push_back(e.path());
    }
    return found;
}

bool hasErrors(const eng::LogCapture& log) {
    for (const auto& l : log.lines())
        if (l.level == eng::LogLevel::Error) return true;
    return false;
}

// --- Behaviour shared by every store -----------------------------------------------------

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<eng::Settings>(const fs::path& dir)> open;
};

void PrintTo(const StoreKind& k, std::ostream* os) { *os << k.name; }

class SettingsStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    TempDir dir_;
    std::unique_ptr<eng::Settings> store_ = GetParam().open(dir_.path());
};

TEST_P(SettingsStoreTest, RoundTripsValuesAndFallsBackToDefaults) {
    eng::Settings& s = *store_;
    EXPECT_EQ(s.getInt("missing", 17), 17);
    EXPECT_EQ(s.getString("missing", "dflt"), "dflt");
    EXPECT_EQ(s.getString("missing"), "");
    EXPECT_FALSE(s.hasKey("missing"));

    const std::string nul("a\0b", 3);
    using eng::SettingValue;
    const std::vector<std::pair<std::string, SettingValue>> cases = {
        {"volume", 7},
        {"zero", 0},
        {"lowest", INT_MIN},
        {"highest", INT_MAX},
        {"name", std::string("Ada")},
        {"empty", std::string()},
        {"digits", std::string("42")},
        {"with nul", nul},
        {"unicode", std::string("\xc3\xa9t\xc3\xa9 \xe2\x9c\x93")},
        {"'; DROP TABLE settings; --", std::string("still here")},
        {"", 5},
        {nul, std::string("nul key")},
    };
    for (const auto& [key, value] : cases) {
        if (auto* i = std::get_if<int>(&value))
            s.setInt(key, *i);
        else
            s.setString(key, std::get<std::string>(value));
    }
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(s.hasKey(key));
        if (auto* i = std::get_if<int>(&value)) {
            EXPECT_EQ(s.getInt(key, -99), *i);
            EXPECT_EQ(s.getString(key, "dflt"), "dflt");  // an int key read as a string
        } else {
            EXPECT_EQ(s.getString(key, "dflt"), std::get<std::string>(value));
            EXPECT_EQ(s.getInt(key, -99), -99);  // a string key read as an int, even "42"
        }
    }
    std::map<std::string, SettingValue> expected(cases.begin(), cases.end());
    EXPECT_EQ(s.all(), expected);
}

TEST_P(SettingsStoreTest, OverwriteChangesTypeAndDeleteForgets) {
    eng::Settings& s = *store_;
    s.setInt("k", 1);
    s.setInt("k", 2);
    EXPECT_EQ(s.getInt("k"), 2);
    s.setString("k", "two");
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_EQ(s.getString("k"), "two");
    s.setInt("other", 3);

    s.deleteKey("k");
    s.deleteKey("never set");
    EXPECT_FALSE(s.hasKey("k"));
    EXPECT_EQ(s.getString("k", "gone"), "gone");
    EXPECT_EQ(s.all(), (std::map<std::string, eng::SettingValue>{{"other", 3}}));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsStoreTest,
    ::testing::Values(
        StoreKind{"Memory", [](const fs::path&) { return std::make_unique<eng::MemorySettings>(); }},
        StoreKind{"SqliteFile", [](const fs::path& d) { return eng::openSqliteSettings((d / "s.db").string()); }},
        StoreKind{"SqliteInMemory", [](const fs::path&) { return eng::openSqliteSettings(":memory:"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The SQLite file ---------------------------------------------------------------------

TEST(SettingsSqlite, ValuesSurviveReopeningWithTheirTypes) {
    TempDir dir;
    const std::string path = (dir.path() / "profile" / "nested" / "settings.db").string();
    eng::LogCapture log;
    {
        auto s = eng::openSqliteSettings(path);
        s->setInt("volume", 7);
        s->setInt("lowest", INT_MIN);
        s->setString("digits", "42");
        s->setString("name", "Ada");
        s->setInt("doomed", 1);
        s->deleteKey("doomed");
        s->setInt("volume", 8);
    }
    ASSERT_TRUE(fs::exists(path));
    auto s = eng::openSqliteSettings(path);
    EXPECT_EQ(s->all(), (std::map<std::string, eng::SettingValue>{
                            {"volume", 8}, {"lowest", INT_MIN}, {"digits", std::string("42")}, {"name", std::string("Ada")}}));
    EXPECT_EQ(s->getInt("digits", -1), -1);
    EXPECT_FALSE(hasErrors(log));
}

TEST(SettingsSqlite, MemoryDatabaseKeepsNothing) {
    { eng::openSqliteSettings(":memory:")->setInt("k", 1); }
    EXPECT_FALSE(eng::openSqliteSettings(":memory:")->hasKey("k"));
    EXPECT_FALSE(fs::exists(":memory:"));
}

// A real settings file with enough rows to span many pages, checkpointed into the main file.
std::map<std::string, eng::SettingValue> makeFullSettingsFile(const fs::path& path) {
    auto s = eng::openSqliteSettings(path.string());
    for (int i = 0; i < 300; ++i) s->setString("key." + std::to_string(i), std::string(200, 'x'));
    return s->all();
}

// The settings file's header as big-endian numbers.
uint32_t headerNumber(const std::string& bytes, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Leaves 50 of the 300 rows, the pages of the rest on the free list.
std::map<std::string, eng::SettingValue> makeFileWithFreePages(const fs::path& p) {
    makeFullSettingsFile(p);
    auto s = eng::openSqliteSettings(p.string());
    for (int i = 0; i < 250; ++i) s->deleteKey("key." + std::to_string(i));
    return s->all();
}

struct Damage {
    const char* name;
    // Leaves a damaged file at `path`; returns the rows it held before the damage.
    std::function<std::map<std::string, eng::SettingValue>(const fs::path& path)> make;
    // Every row can still be read (the damage is in the bookkeeping, not in the table).
    bool everyRowReadable = false;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SettingsDamagedFileTest : public ::testing::TestWithParam<Damage> {};

TEST_P(SettingsDamagedFileTest, IsSetAsideAndEveryReadableRowGoesIntoAFreshFile) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    const auto before = GetParam().make(path);
    const std::string original = readFile(path);
    ASSERT_FALSE(original.empty());

    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string());

    auto aside = asideFiles(dir.path(), "settings.db");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readFile(aside[0]) == original) << "the aside file is not the original bytes";
    EXPECT_TRUE(log.containsError(path.string()));
    EXPECT_TRUE(log.containsError(aside[0].string()));

    const auto salvaged = s->all();
    for (const auto& [key, value] : salvaged) {
        auto it = before.find(key);
        EXPECT_TRUE(it != before.end() && it->second == value) << "'" << key << "' was not in the damaged file";
    }
    if (GetParam().everyRowReadable) {
        EXPECT_EQ(salvaged, before);
    }
    EXPECT_TRUE(s->canSave());

    s->setInt("fresh", 1);
    s.reset();
    log.clear();
    s = eng::openSqliteSettings(path.string());
    auto expected = salvaged;
    expected["fresh"] = 1;
    EXPECT_EQ(s->all(), expected);
    EXPECT_FALSE(hasErrors(log));
    EXPECT_EQ(asideFiles(dir.path(), "settings.db").size(), 1u);
}

using NoRows = std::map<std::string, eng::SettingValue>;

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDamagedFileTest,
    ::testing::Values(
        Damage{"Garbage",
               [](const fs::path& p) {
                   std::string junk;
                   for (int i = 0; i < 4096; ++i) junk += static_cast<char>('a' + (i * 7919) % 26);
                   writeFile(p, junk);
                   return NoRows{};
               }},
        Damage{"TruncatedDatabase",
               [](const fs::path& p) {
                   auto rows = makeFullSettingsFile(p);
                   fs::resize_file(p, fs::file_size(p) / 2);
                   return rows;
               }},
        Damage{"OverwrittenPage",
               [](const fs::path& p) {
                   auto rows = makeFullSettingsFile(p);
                   std::string bytes = readFile(p);
                   for (size_t i = 4096 * 2; i < 4096 * 3 && i < bytes.size(); ++i) bytes[i] = '\x5a';
                   writeFile(p, bytes);
                   return rows;
               }},
        // Pages freed by deletes sit on the free list, which no read of the table visits.
        Damage{"BrokenFreeList",
               [](const fs::path& p) {
                   auto rows = makeFileWithFreePages(p);
                   std::string bytes = readFile(p);
                   uint32_t pageSize = headerNumber(bytes, 16, 2) == 1 ? 65536 : headerNumber(bytes, 16, 2);
                   uint32_t trunk = headerNumber(bytes, 32, 4);
                   EXPECT_GT(trunk, 0u) << "no free pages";
                   for (size_t i = 0; i < pageSize; ++i) bytes[(trunk - 1) * pageSize + i] = '\xff';
                   writeFile(p, bytes);
                   return rows;
               },
               true},
        // One byte of bookkeeping: the count of free pages in the header.
        Damage{"FreePageCountOffByOne",
               [](const fs::path& p) {
                   auto rows = makeFileWithFreePages(p);
                   std::string bytes = readFile(p);
                   EXPECT_GT(headerNumber(bytes, 36, 4), 0u) << "no free pages";
                   bytes[39] = static_cast<char>(bytes[39] ^ 1);
                   writeFile(p, bytes);
                   return rows;
               },
               true},
        Damage{"WrongSettingsTable",
               [](const fs::path& p) {
                   rawExec(p, "CREATE TABLE settings(name TEXT, data BLOB)");
                   return NoRows{};
               }},
        // Keys are read back as they come: the last of two rows with one key wins.
        Damage{"KeyNotUnique",
               [](const fs::path& p) {
                   rawExec(p, "CREATE TABLE settings(key TEXT, value); INSERT INTO settings VALUES('coin', 5)");
                   return NoRows{{"coin", 5}};
               },
               true},
        Damage{"OtherProgramsDatabase",
               [](const fs::path& p) {
                   rawExec(p, "CREATE TABLE scores(player TEXT, points INT)");
                   return NoRows{};
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSqlite, RepeatedDamageKeepsEveryAsideFile) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    eng::LogCapture log;
    // Within the same second both would get the same stamp; neither may be overwritten.
    for (const char* junk : {"first garbage, not a database at all....................................................",
                             "second garbage, also not a database....................................................."}) {
        writeFile(path, junk);
        eng::openSqliteSettings(path.string());
    }
    std::vector<std::string> contents;
    for (const auto& p : asideFiles(dir.path(), "settings.db")) contents.push_back(readFile(p));
    std::sort(contents.begin(), contents.end());
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0].rfind("first", 0), 0u);
    EXPECT_EQ(contents[1].rfind("second", 0), 0u);
}

// --- A device that will not take the writes -----------------------------------------------

// Every committed row of the file as another program reads it, without writing anything
// (immutable only where even reading needs a file that cannot be made).
std::map<std::string, eng::SettingValue> rowsOnDisk(const fs::path& p) {
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        std::map<std::string, eng::SettingValue> rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        std::string uri = "file:" + p.string() + query;
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (sqlite3_column_type(s, 1) == SQLITE_INTEGER)
                rows[key] = sqlite3_column_int(s, 1);
            else
                rows[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        if (rc == SQLITE_DONE) return rows;
    }
    ADD_FAILURE() << p << " cannot be read";
    return {};
}

// Runs as an unprivileged user while it lives, so that file permissions hold even for
// root (who may write to any file).
class AsUnprivilegedUser {
public:
    static constexpr uid_t kNobody = 65534;
    AsUnprivilegedUser() {
        if (geteuid() != 0) return;
        dropped_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        failed_ = !dropped_;
    }
    ~AsUnprivilegedUser() {
        if (geteuid() == kNobody && seteuid(0) == 0) setegid(0);
    }
    bool failed() const { return failed_; }

private:
    bool dropped_ = false;
    bool failed_ = false;
};

// The kind of trouble a player's device has with the settings file.
struct DeviceTrouble {
    const char* name;
    // Makes the trouble; the returned action ends it. Called before the store opens
    // (`atStart`) or between the level start and the win.
    std::function<std::function<void()>(const fs::path& dir, const fs::path& file)> make;
    bool atStart = true;
    bool unprivileged = false;  // the store runs as a user the permissions apply to
    bool winSavedAfterwards;    // once the trouble ends, the store saves the win itself
};

void PrintTo(const DeviceTrouble& t, std::ostream* os) { *os << t.name; }

const std::map<std::string, eng::SettingValue> kProgress = {
    {"coin", 77}, {"levelPassed", 2}, {"levelScore_1", 480}, {"levelStar_1", 3}, {"tickStartTime", std::string("63870000000")}};

// A win of level 2 as the game stores it: one batch, with a flush inside.
void winLevelTwo(eng::Settings& s) {
    {
        eng::SettingsBatch win(s);
        s.setInt("levelPassed", 3);
        s.setInt("tipRemain", 1);
        s.flush();
        s.setInt("levelScore_2", 510);
        s.setInt("levelStar_2", 2);
    }
    s.endFrame();
}

std::map<std::string, eng::SettingValue> progressAfterTheWin() {
    auto p = kProgress;
    p["levelPassed"] = 3;
    p["tipRemain"] = 1;
    p["levelScore_2"] = 510;
    p["levelStar_2"] = 2;
    return p;
}

class SettingsDeviceTroubleTest : public ::testing::TestWithParam<DeviceTrouble> {};

TEST_P(SettingsDeviceTroubleTest, ProgressStaysReadableAndAWinIsStoredWholeOrNotAtAll) {
    const DeviceTrouble& trouble = GetParam();
    signal(SIGXFSZ, SIG_IGN);
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    {
        auto s = eng::openSqliteSettings(path.string());
        for (const auto& [key, value] : kProgress) {
            if (auto* i = std::get_if<int>(&value))
                s->setInt(key, *i);
            else
                s->setString(key, std::get<std::string>(value));
        }
    }
    ASSERT_EQ(rowsOnDisk(path), kProgress);

    eng::LogCapture log;
    std::function<void()> endTrouble = [] {};
    std::unique_ptr<eng::Settings> s;
    {
        if (trouble.atStart) endTrouble = trouble.make(dir.path(), path);
        std::optional<AsUnprivilegedUser> user;
        if (trouble.unprivileged) user.emplace();
        if (user && user->failed()) GTEST_SKIP() << "cannot run as an unprivileged user to test file permissions";
        s = eng::openSqliteSettings(path.string());
        EXPECT_EQ(s->all(), kProgress) << "the stored progress was not read";
        if (!trouble.atStart) endTrouble = trouble.make(dir.path(), path);

        winLevelTwo(*s);
        // The session has the win whatever the disk does.
        EXPECT_EQ(s->all(), progressAfterTheWin());
        EXPECT_FALSE(s->flushAndWait(std::chrono::seconds(5)));
        EXPECT_FALSE(s->canSave());
        EXPECT_EQ(s->all(), progressAfterTheWin());
        EXPECT_LT(s->writesAcknowledged(), s->writesMade());
        EXPECT_TRUE(log.containsError(path.string()));
        // Nothing of the win reached the file: not the levelPassed without its score.
        EXPECT_EQ(rowsOnDisk(path), kProgress);
    }
    endTrouble();

    if (trouble.winSavedAfterwards) {
        EXPECT_TRUE(s->flushAndWait(std::chrono::seconds(10)));
        EXPECT_TRUE(s->canSave());
    }
    s.reset();
    EXPECT_EQ(rowsOnDisk(path), trouble.winSavedAfterwards ? progressAfterTheWin() : kProgress);
    EXPECT_TRUE(asideFiles(dir.path(), "settings.db").empty());
}

// Limits the size any file of this process may grow to, as a full disk would; SIGXFSZ is
// ignored, so the write fails with an error instead of ending the process.
std::function<void()> limitFileSize(rlim_t bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    return [old] { setrlimit(RLIMIT_FSIZE, &old); };
}

// Another program holds the write lock on `file` (a transaction with a write in it) until
// the returned action.
std::function<void()> holdWriteLock(const fs::path& file) {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO settings VALUES('theirs', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    return [other] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    };
}

void chmodOrFail(const fs::path& p, fs::perms perms) {
    std::error_code ec;
    fs::permissions(p, perms, ec);
    EXPECT_FALSE(ec) << p << ": " << ec.message();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDeviceTroubleTest,
    ::testing::Values(
        DeviceTrouble{"ReadOnlyFile",
                      [](const fs::path& dir, const fs::path& file) {
                          chmodOrFail(dir, fs::perms::all);
                          chmodOrFail(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                          return std::function<void()>([] {});
                      },
                      true, true, false},
        DeviceTrouble{"ReadOnlyFolder",
                      [](const fs::path& dir, const fs::path& file) {
                          chmodOrFail(file, fs::perms::all);
                          chmodOrFail(dir, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                              fs::perms::others_write));
                          return std::function<void()>([dir] { chmodOrFail(dir, fs::perms::all); });
                      },
                      true, true, false},
        DeviceTrouble{"FullDiskAtStart", [](const fs::path&, const fs::path&) { return limitFileSize(0); }, true,
                      false, false},
        DeviceTrouble{"DiskFillsDuringTheLevel", [](const fs::path&, const fs::path&) { return limitFileSize(0); },
                      false, false, true},
        // Another program holds the write lock until the trouble ends.
        DeviceTrouble{"LockedByAnotherConnection",
                      [](const fs::path&, const fs::path& file) { return holdWriteLock(file); }, false, false, true},
        // A file kept with a rollback journal, which another program holds locked for
        // writing from before the game starts to after the win.
        DeviceTrouble{"LockedAtStart",
                      [](const fs::path&, const fs::path& file) {
                          rawExec(file, "PRAGMA journal_mode=DELETE");
                          return holdWriteLock(file);
                      },
                      true, false, true},
        // The third write of the win fails, after two have gone into the transaction.
        DeviceTrouble{"WriteFailsMidWin",
                      [](const fs::path&, const fs::path& file) {
                          rawExec(file,
                                  "CREATE TRIGGER fail_star BEFORE INSERT ON settings WHEN NEW.key LIKE 'levelStar_%'"
                                  " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
                          return std::function<void()>([file] { rawExec(file, "DROP TRIGGER fail_star"); });
                      },
                      false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving while the disk still refuses: one last try, then a line naming what was not saved.
TEST(SettingsSqlite, ChangesThatCannotBeSavedByTheExitAreNamedInTheLog) {
    signal(SIGXFSZ, SIG_IGN);
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    { eng::openSqliteSettings(path.string())->setInt("coin", 77); }
    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string());
    {
        auto endLimit = limitFileSize(0);
        s->setInt("coin", 57);
        s->setString("tickStartTime", "1");
        s->endFrame();
        s.reset();
        endLimit();
    }
    EXPECT_TRUE(log.containsError("2 changes could not be saved to " + path.string() + " ('coin', 'tickStartTime')"));
    EXPECT_EQ(rowsOnDisk(path), (std::map<std::string, eng::SettingValue>{{"coin", 77}}));
}

// --- Committing on the frame thread (the browser, which has no threads) ------------------

// The keys in the file as another program reads them.
std::set<std::string> keysInFile(const fs::path& p) {
    std::set<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM settings", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return keys;
}

TEST(SettingsFrameThreadCommit, AFramesWritesReachTheFileAtItsEndTogetherAndALockedFileIsTriedAgain) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string(), eng::SettingsCommit::FrameThread);
    s->setInt("levelPassed", 3);
    {
        eng::SettingsBatch win(*s);
        s->setInt("coin", 10);
        s->setInt("levelScore_2", 540);
    }
    EXPECT_EQ(s->writesAcknowledged(), 0u);
    EXPECT_TRUE(keysInFile(path).empty()) << "stored before the frame ended";
    s->endFrame();
    EXPECT_EQ(s->writesAcknowledged(), s->writesMade());
    EXPECT_EQ(keysInFile(path), (std::set<std::string>{"coin", "levelPassed", "levelScore_2"}));

    // Another program holds the file: the commit fails, is named, and is kept for the next try.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->setInt("coin", 20);
    s->endFrame();
    EXPECT_LT(s->writesAcknowledged(), s->writesMade());
    EXPECT_FALSE(s->canSave());
    EXPECT_TRUE(log.containsError(path.string()));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(s->flushAndWait(std::chrono::seconds(3)));
    EXPECT_TRUE(s->canSave());

    s.reset();
    s = eng::openSqliteSettings(path.string());
    EXPECT_EQ(s->all(), (std::map<std::string, eng::SettingValue>{{"coin", 20}, {"levelPassed", 3}, {"levelScore_2", 540}}));
}

TEST(SettingsFrameThreadCommit, ADamagedFileIsSetAsideAndItsReadableRowsAreStored) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    const auto before = makeFullSettingsFile(path);
    std::string bytes = readFile(path);
    for (size_t i = 4096 * 2; i < 4096 * 3 && i < bytes.size(); ++i) bytes[i] = '\x5a';
    writeFile(path, bytes);

    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string(), eng::SettingsCommit::FrameThread);
    auto aside = asideFiles(dir.path(), "settings.db");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.containsError(path.string()));
    const auto salvaged = s->all();
    EXPECT_FALSE(salvaged.empty());
    for (const auto& [key, value] : salvaged) {
        auto it = before.find(key);
        EXPECT_TRUE(it != before.end() && it->second == value) << "'" << key << "' was not in the damaged file";
    }
    EXPECT_EQ(s->writesAcknowledged(), s->writesMade()) << "the salvaged rows wait for a frame";
    s.reset();
    EXPECT_EQ(eng::openSqliteSettings(path.string())->all(), salvaged);
}

TEST(SettingsSqlite, AFramesWritesAreAcknowledgedOnceCommittedAndSurviveAKill) {
    TempDir dir;
    const std::string path = (dir.path() / "settings.db").string();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        eng::log::setEcho(false);
        auto s = eng::openSqliteSettings(path);
        std::vector<std::pair<std::uint64_t, int>> frames;  // writes made by the end of frame i
        std::size_t told = 0;
        for (int i = 1;; ++i) {
            s->setInt("counter", i);
            s->setString("key." + std::to_string(i), "value " + std::to_string(i));
            s->endFrame();
            frames.push_back({s->writesMade(), i});
            // Told only once the frame's commit has returned.
            std::uint64_t acknowledged = s->writesAcknowledged();
            while (told < frames.size() && frames[told].first <= acknowledged) {
                if (write(fds[1], &frames[told].second, sizeof(int)) != sizeof(int)) _exit(1);
                ++told;
            }
            usleep(100);
        }
    }
    close(fds[1]);

    int reported = 0;
    int n = 0;
    while (reported < 200 && read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    kill(pid, SIGKILL);
    while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped before it was killed";
    ASSERT_GE(reported, 200);

    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path);
    EXPECT_FALSE(hasErrors(log));
    // Commits run ahead of what was told; a frame's two writes are there together.
    int counter = s->getInt("counter");
    EXPECT_GE(counter, reported);
    EXPECT_EQ(s->getString("key." + std::to_string(counter)), "value " + std::to_string(counter));
    for (int i = 1; i <= reported; ++i)
        ASSERT_EQ(s->getString("key." + std::to_string(i)), "value " + std::to_string(i)) << "lost write " << i;
    EXPECT_TRUE(asideFiles(dir.path(), "settings.db").empty());
}

// --- A salvage cut short, two copies of the game, a read-only folder after a crash ---------

std::map<std::string, eng::SettingValue> storeRows(eng::Settings& s, const std::map<std::string, eng::SettingValue>& rows) {
    for (const auto& [key, value] : rows) {
        if (auto* i = std::get_if<int>(&value))
            s.setInt(key, *i);
        else
            s.setString(key, std::get<std::string>(value));
    }
    return s.all();
}

// A salvage stores the rows it read as path + ".salvaged" before it moves the damaged file;
// a start after a kill between its steps finishes it.
TEST(SettingsSqlite, ASalvageCutShortIsFinishedAtTheNextStart) {
    struct Cut {
        const char* name;
        bool damagedStillInPlace;
    };
    for (const Cut cut : {Cut{"before the damaged file moved", true}, Cut{"after the damaged file moved", false}}) {
        SCOPED_TRACE(cut.name);
        TempDir dir;
        const fs::path path = dir.path() / "settings.db";
        const fs::path salvaged = dir.path() / "settings.db.salvaged";
        {
            auto s = eng::openSqliteSettings(salvaged.string());
            storeRows(*s, kProgress);
        }
        fs::remove(dir.path() / "settings.db.salvaged.lock");
        if (cut.damagedStillInPlace) writeFile(path, std::string(4096, 'z'));

        eng::LogCapture log;
        auto s = eng::openSqliteSettings(path.string());
        EXPECT_EQ(s->all(), kProgress);
        EXPECT_TRUE(log.contains("the salvage of a damaged " + path.string() + " was cut short; finished it now"));
        EXPECT_FALSE(fs::exists(salvaged));
        EXPECT_EQ(asideFiles(dir.path(), "settings.db").size(), cut.damagedStillInPlace ? 1u : 0u);
        s.reset();
        EXPECT_EQ(rowsOnDisk(path), kProgress);
    }
}

// Another copy of the game, or an older session, stored values after this one read them:
// progress keys keep the higher value, the coin balance adds what each session changed,
// other keys take the last write.
TEST(SettingsSqlite, AStaleWriteLowersNoProgressAndAddsItsCoinChange) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    { storeRows(*eng::openSqliteSettings(path.string()), {{"coin", 20}, {"levelPassed", 1}, {"levelStar_3", 2}}); }
    auto rules = [](eng::Settings& s) {
        s.setMergeRule("levelPassed", eng::MergeRule::KeepHighest);
        s.setMergeRule("levelStar_*", eng::MergeRule::KeepHighest);
        s.setMergeRule("coin", eng::MergeRule::AddDifference);
    };
    eng::LogCapture log;
    auto first = eng::openSqliteSettings(path.string());
    auto stale = eng::openSqliteSettings(path.string());  // read the same values
    EXPECT_TRUE(log.contains("is already open in this process"));
    rules(*first);
    rules(*stale);

    // Level 5 won and a coin video watched in the first; level 1 won, a video watched and
    // a hint bought in the second.
    storeRows(*first, {{"levelPassed", 6}, {"coin", 1020}, {"levelStar_3", 3}});
    ASSERT_TRUE(first->flushAndWait(std::chrono::seconds(5)));
    storeRows(*stale, {{"levelPassed", 2}, {"coin", 1020}, {"levelStar_3", 1}, {"tipRemain", 0}});
    ASSERT_TRUE(stale->flushAndWait(std::chrono::seconds(5)));
    stale->setInt("coin", 1000);
    ASSERT_TRUE(stale->flushAndWait(std::chrono::seconds(5)));
    first.reset();
    stale.reset();
    EXPECT_EQ(rowsOnDisk(path), (std::map<std::string, eng::SettingValue>{
                                    {"coin", 2000}, {"levelPassed", 6}, {"levelStar_3", 3}, {"tipRemain", 0}}));
}

// One game per file: a copy started while another has the file says so and waits for it.
TEST(SettingsSqlite, ASecondCopyOfTheGameWaitsUntilTheFirstHasEnded) {
    TempDir dir;
    const std::string path = (dir.path() / "settings.db").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        eng::log::setEcho(false);
        auto s = eng::openSqliteSettings(path);
        s->setInt("levelPassed", 6);
        s->flushAndWait(std::chrono::seconds(5));
        if (write(ready[1], "r", 1) != 1) _exit(1);
        usleep(300 * 1000);  // plays on a while
        s->setInt("coin", 60);
        s.reset();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);

    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path);
    EXPECT_TRUE(log.contains("another copy of the game is using " + path + "; this one waits until it has ended"));
    // Everything the first stored, up to its end, is read.
    EXPECT_EQ(s->getInt("levelPassed"), 6);
    EXPECT_EQ(s->getInt("coin"), 60);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A session that ended without putting its last commits into the file (a kill, a power
// cut) leaves them in the write-ahead log; a read-only folder still shows them.
TEST(SettingsSqlite, AReadOnlyFolderShowsWhatTheWriteAheadLogHolds) {
    for (bool sharedMemoryFileLeft : {true, false}) {
        SCOPED_TRACE(sharedMemoryFileLeft ? "with the shared-memory file" : "without it");
        TempDir dir;
        const fs::path path = dir.path() / "settings.db";
        { storeRows(*eng::openSqliteSettings(path.string()), {{"levelPassed", 4}}); }
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            eng::log::setEcho(false);
            auto s = eng::openSqliteSettings(path.string());
            storeRows(*s, kProgress);
            s->setInt("levelPassed", 5);
            s->flushAndWait(std::chrono::seconds(5));
            _exit(0);  // no close, no checkpoint
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_GT(fs::file_size(path.string() + "-wal"), 0u);
        if (!sharedMemoryFileLeft) fs::remove(path.string() + "-shm");

        auto expected = kProgress;
        expected["levelPassed"] = 5;
        eng::LogCapture log;
        std::unique_ptr<eng::Settings> s;
        chmodOrFail(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        {
            AsUnprivilegedUser user;
            if (user.failed()) {
                chmodOrFail(dir.path(), fs::perms::all);
                GTEST_SKIP() << "cannot run as an unprivileged user to test file permissions";
            }
            s = eng::openSqliteSettings(path.string());
        }
        chmodOrFail(dir.path(), fs::perms::all);
        EXPECT_EQ(s->all(), expected);
        EXPECT_FALSE(s->canSave());
        EXPECT_TRUE(log.containsError("cannot write " + path.string()));
    }
}

}  // namespace

// A store opened on a worker: the opening runs there while the caller goes on, and every
// call, batches included, reaches the store once it is open.
TEST(SettingsOnWorker, OpensOnAWorkerAndEveryCallReachesTheStore) {
    std::atomic<bool> release{false};
    std::thread::id openedOn;
    eng::MemorySettings* inner = nullptr;
    auto settings = eng::openSettingsOnWorker([&] {
        openedOn = std::this_thread::get_id();
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto store = std::make_unique<eng::MemorySettings>();
        store->setInt("levelPassed", 4);
        inner = store.get();
        return std::unique_ptr<eng::Settings>(std::move(store));
    });
    release = true;  // the caller went on while the store was opening
    EXPECT_EQ(settings->getInt("levelPassed"), 4);
    EXPECT_NE(openedOn, std::this_thread::get_id());
    {
        eng::SettingsBatch batch(*settings);
        EXPECT_EQ(inner->openBatches(), 1);
        settings->setString("name", "pip");
        settings->setMergeRule("coin", eng::MergeRule::AddDifference);
    }
    EXPECT_EQ(inner->openBatches(), 0);
    EXPECT_EQ(inner->getString("name"), "pip");
    settings->flush();
    EXPECT_EQ(inner->flushCount(), 1);
    EXPECT_EQ(settings->writesMade(), inner->writesMade());
    settings->deleteKey("name");
    EXPECT_FALSE(settings->hasKey("name"));
    EXPECT_EQ(settings->all().size(), 1u);
}
