#include "engine/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

struct Damage {
    const char* name;
    // Leaves a damaged file at `path`.
    std::function<void(const fs::path& path)> make;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SettingsDamagedFileTest : public ::testing::TestWithParam<Damage> {};

TEST_P(SettingsDamagedFileTest, IsSetAsideAndAFreshStoreStarts) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    GetParam().make(path);
    const std::string original = readFile(path);
    ASSERT_FALSE(original.empty());

    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string());

    auto aside = asideFiles(dir.path(), "settings.db");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readFile(aside[0]) == original) << "the aside file is not the original bytes";
    EXPECT_TRUE(log.containsError(path.string()));
    EXPECT_TRUE(log.containsError(aside[0].string()));

    EXPECT_TRUE(s->all().empty());
    s->setInt("fresh", 1);
    s.reset();
    log.clear();
    s = eng::openSqliteSettings(path.string());
    EXPECT_EQ(s->getInt("fresh"), 1);
    EXPECT_FALSE(hasErrors(log));
    EXPECT_EQ(asideFiles(dir.path(), "settings.db").size(), 1u);
}

// A real settings file with enough rows to span many pages, checkpointed into the main file.
void makeFullSettingsFile(const fs::path& path) {
    auto s = eng::openSqliteSettings(path.string());
    for (int i = 0; i < 300; ++i) s->setString("key." + std::to_string(i), std::string(200, 'x'));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDamagedFileTest,
    ::testing::Values(
        Damage{"Garbage",
               [](const fs::path& p) {
                   std::string junk;
                   for (int i = 0; i < 4096; ++i) junk += static_cast<char>('a' + (i * 7919) % 26);
                   writeFile(p, junk);
               }},
        Damage{"TruncatedDatabase",
               [](const fs::path& p) {
                   makeFullSettingsFile(p);
                   fs::resize_file(p, fs::file_size(p) / 2);
               }},
        Damage{"OverwrittenPage",
               [](const fs::path& p) {
                   makeFullSettingsFile(p);
                   std::string bytes = readFile(p);
                   for (size_t i = 4096 * 2; i < 4096 * 3 && i < bytes.size(); ++i) bytes[i] = '\x5a';
                   writeFile(p, bytes);
               }},
        // Pages freed by deletes sit on the free list, which no read of the table visits.
        Damage{"BrokenFreeList",
               [](const fs::path& p) {
                   makeFullSettingsFile(p);
                   {
                       auto s = eng::openSqliteSettings(p.string());
                       for (int i = 0; i < 250; ++i) s->deleteKey("key." + std::to_string(i));
                   }
                   std::string bytes = readFile(p);
                   auto be = [&](size_t at, int n) {
                       uint32_t v = 0;
                       for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
                       return v;
                   };
                   uint32_t pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
                   uint32_t trunk = be(32, 4);
                   ASSERT_GT(trunk, 0u) << "no free pages";
                   for (size_t i = 0; i < pageSize; ++i) bytes[(trunk - 1) * pageSize + i] = '\xff';
                   writeFile(p, bytes);
               }},
        Damage{"WrongSettingsTable",
               [](const fs::path& p) { rawExec(p, "CREATE TABLE settings(name TEXT, data BLOB)"); }},
        Damage{"KeyNotUnique",
               [](const fs::path& p) { rawExec(p, "CREATE TABLE settings(key TEXT, value)"); }},
        Damage{"OtherProgramsDatabase",
               [](const fs::path& p) { rawExec(p, "CREATE TABLE scores(player TEXT, points INT)"); }}),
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

TEST(SettingsSqlite, FailedWritesAreLoggedWithTheKeyAndLeaveTheOldValue) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    auto s = eng::openSqliteSettings(path.string());
    s->setInt("volume", 3);

    // Another program makes every change fail, as a full disk would.
    rawExec(path,
            "CREATE TRIGGER no_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER no_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER no_delete BEFORE DELETE ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    {
        eng::LogCapture log;
        s->setInt("volume", 9);
        s->setString("player.name", "Ada");
        s->deleteKey("volume");
        EXPECT_TRUE(log.containsError("'volume'"));
        EXPECT_TRUE(log.containsError("'player.name'"));
        EXPECT_TRUE(log.containsError("disk full"));
    }
    EXPECT_EQ(s->getInt("volume"), 3);
    EXPECT_FALSE(s->hasKey("player.name"));

    rawExec(path, "DROP TRIGGER no_insert; DROP TRIGGER no_update; DROP TRIGGER no_delete;");
    s->setInt("volume", 9);
    s.reset();
    EXPECT_EQ(eng::openSqliteSettings(path.string())->getInt("volume"), 9);
}

TEST(SettingsSqlite, WaitsForAnotherWriterInsteadOfFailing) {
    TempDir dir;
    const fs::path path = dir.path() / "settings.db";
    auto s = eng::openSqliteSettings(path.string());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO settings VALUES('theirs', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread releaser([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    eng::LogCapture log;
    s->setInt("mine", 7);  // blocks on the other writer's lock until it commits
    releaser.join();
    sqlite3_close(other);

    EXPECT_FALSE(hasErrors(log));
    s.reset();
    s = eng::openSqliteSettings(path.string());
    EXPECT_EQ(s->getInt("mine"), 7);
    EXPECT_EQ(s->getInt("theirs"), 1);
}

TEST(SettingsSqlite, KillMidBurstLosesNoCommittedWrite) {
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
        for (int i = 1;; ++i) {
            s->setInt("counter", i);
            s->setString("key." + std::to_string(i), "value " + std::to_string(i));
            // Reported only once both writes have returned.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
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
    // The kill may land after a commit and before its report.
    int counter = s->getInt("counter");
    EXPECT_TRUE(counter == reported || counter == reported + 1) << counter << " vs reported " << reported;
    for (int i = 1; i <= reported; ++i)
        ASSERT_EQ(s->getString("key." + std::to_string(i)), "value " + std::to_string(i)) << "lost write " << i;
    EXPECT_TRUE(asideFiles(dir.path(), "settings.db").empty());
}

}  // namespace
