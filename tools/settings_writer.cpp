// The settings writer that tests/cli/settings_kill.sh kills at random points.
//
//   zephlume_settings_writer write FILE         writes frames until it is killed; prints
//                                               "ack N" once frame N is acknowledged
//   zephlume_settings_writer check FILE ACKED   checks the file after a kill (exit 1: a fault)
//   zephlume_settings_writer damaged FILE SEED EXPECT
//                                               makes a settings file of 600 rows with
//                                               "levelPassed" 9 and "coin" 500, damages one
//                                               page picked by SEED, and lists in EXPECT the
//                                               rows that can still be read
//   zephlume_settings_writer open FILE          opens the file as the game does (a damaged
//                                               file is salvaged) and ends
//   zephlume_settings_writer salvaged FILE EXPECT
//                                               checks that the game's store reads every row
//                                               of EXPECT (exit 1: a fault)
//
// Frame i (counted on from the frame the file holds) stores, in one batch, what a win
// stores plus a rotating log: "frame", "levelPassed", "coin" = i, "levelScore_<i%18+1>" = i,
// "log.<i%500>" = "frame i ..."; and "del.<i%13>" = i, or deletes it when i % 7 == 0. The
// checker knows from "frame" what every key must hold.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/log.h"
#include "engine/settings.h"

namespace {

constexpr int kLogKeys = 500;
constexpr int kDeleteKeys = 13;

std::string logValue(long long frame) { return "frame " + std::to_string(frame) + std::string(120, '.'); }
std::string levelOf(long long frame) { return std::to_string(frame % 18 + 1); }
bool deletesAt(long long frame) { return frame % 7 == 0; }

void writeFrame(eng::Settings& s, int frame) {
    eng::SettingsBatch batch(s);
    s.setInt("frame", frame);
    s.setInt("levelPassed", frame);
    s.setInt("coin", frame);
    s.setInt("levelScore_" + levelOf(frame), frame);
    s.setString("log." + std::to_string(frame % kLogKeys), logValue(frame));
    std::string del = "del." + std::to_string(frame % kDeleteKeys);
    if (deletesAt(frame))
        s.deleteKey(del);
    else
        s.setInt(del, frame);
}

void say(const std::string& line) {
    std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(3);
}

int writeUntilKilled(const std::string& path) {
    auto s = eng::openSqliteSettings(path);
    std::deque<std::pair<std::uint64_t, int>> waiting;  // writes made by the end of a frame
    for (int frame = s->getInt("frame") + 1;; ++frame) {
        writeFrame(*s, frame);
        if (frame % 97 == 0)
            s->flushAndWait(std::chrono::seconds(1));
        else
            s->endFrame();
        waiting.push_back({s->writesMade(), frame});
        const std::uint64_t acknowledged = s->writesAcknowledged();
        int last = 0;
        while (!waiting.empty() && waiting.front().first <= acknowledged) {
            last = waiting.front().second;
            waiting.pop_front();
        }
        if (last) say("ack " + std::to_string(last));
        usleep(300);
    }
}

// --- checking ----------------------------------------------------------------------------

using Row = std::pair<int, std::string>;  // sqlite type, text

int fail(const std::string& what) {
    std::fprintf(stderr, "settings kill test: %s\n", what.c_str());
    return 1;
}

int check(const std::string& path, long long acked) {
    // Killed before it made the file.
    if (!std::filesystem::exists(path)) return acked == 0 ? 0 : fail("the file is gone");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return fail("the file does not open");
    }
    std::string verdict;
    std::map<std::string, Row> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) verdict += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = {
                sqlite3_column_type(st, 1), reinterpret_cast<const char*>(sqlite3_column_text(st, 1))};
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (verdict != "ok") return fail("integrity check: " + verdict);

    auto intOf = [&](const std::string& key) -> long long {
        auto it = rows.find(key);
        return it != rows.end() && it->second.first == SQLITE_INTEGER ? std::stoll(it->second.second) : -1;
    };
    const long long frame = rows.count("frame") ? intOf("frame") : 0;
    if (frame < acked)
        return fail("frame " + std::to_string(frame) + " stored, but frame " + std::to_string(acked) +
                    " was acknowledged");
    if (frame == 0) return 0;
    // The last frame's batch is there whole.
    for (const std::string& key : {std::string("levelPassed"), std::string("coin"), "levelScore_" + levelOf(frame)})
        if (intOf(key) != frame) return fail(key + " is " + std::to_string(intOf(key)) + " in frame " + std::to_string(frame));
    // Every key holds the value of the last frame that wrote it.
    for (int j = 0; j < kLogKeys; ++j) {
        long long last = frame - ((frame - j) % kLogKeys + kLogKeys) % kLogKeys;
        std::string key = "log." + std::to_string(j);
        auto it = rows.find(key);
        if (last <= 0) {
            if (it != rows.end()) return fail(key + " holds a value no frame wrote");
            continue;
        }
        if (it == rows.end() || it->second.second != logValue(last))
            return fail(key + " lost frame " + std::to_string(last) + "'s write (frame " + std::to_string(frame) + ")");
    }
    for (int k = 0; k < kDeleteKeys; ++k) {
        long long last = frame - ((frame - k) % kDeleteKeys + kDeleteKeys) % kDeleteKeys;
        if (last <= 0) continue;
        std::string key = "del." + std::to_string(k);
        long long value = intOf(key);
        if (deletesAt(last) ? rows.count(key) != 0 : value != last)
            return fail(key + " does not show frame " + std::to_string(last) + "'s write");
    }

    // The game's own store opens it without setting it aside.
    {
        eng::LogCapture log;
        auto s = eng::openSqliteSettings(path);
        if (s->getInt("frame") != frame) return fail("the store reads another frame");
        for (const auto& line : log.lines())
            if (line.level == eng::LogLevel::Error) return fail("the store says: " + line.text);
    }
    std::printf("frame %lld stored, %lld acknowledged\n", frame, acked);
    return 0;
}

// --- salvage ----------------------------------------------------------------------------

using Rows = std::map<std::string, std::string>;  // key -> "i:<n>" or "s:<text>"

std::string encoded(const eng::SettingValue& v) {
    if (auto* i = std::get_if<int>(&v)) return "i:" + std::to_string(*i);
    return "s:" + std::get<std::string>(v);
}

// Every row a reader gets from the file, forwards and backwards past any damage.
Rows readableRows(const std::string& path) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + path + "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    for (const char* sql : {"SELECT key, value FROM settings", "SELECT key, value FROM settings ORDER BY key DESC"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (!k || !t) continue;
            int type = sqlite3_column_type(st, 1);
            if (type == SQLITE_INTEGER) rows[k] = "i:" + std::string(t);
            else if (type == SQLITE_TEXT) rows[k] = "s:" + std::string(t);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

int makeDamaged(const std::string& path, unsigned seed, const std::string& expectPath) {
    {
        auto s = eng::openSqliteSettings(path);
        eng::SettingsBatch all(*s);
        s->setInt("levelPassed", 9);
        s->setInt("coin", 500);
        for (int i = 0; i < 598; ++i) s->setString("log." + std::to_string(i), logValue(i));
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t pageSize = 4096, pages = bytes.size() / pageSize;
    if (pages < 3) return fail("the file is too small to damage");
    const std::size_t page = 1 + seed % (pages - 1);  // any page but the first
    for (std::size_t i = page * pageSize; i < (page + 1) * pageSize; ++i) bytes[i] = '\x5a';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream out(expectPath, std::ios::trunc);
    for (auto& [key, value] : readableRows(path)) out << key << '\t' << value << '\n';
    return 0;
}

int checkSalvaged(const std::string& path, const std::string& expectPath) {
    Rows expected;
    std::ifstream in(expectPath);
    for (std::string line; std::getline(in, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) expected[line.substr(0, tab)] = line.substr(tab + 1);
    }
    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path);
    const auto stored = s->all();
    std::size_t lost = 0;
    std::string firstLost;
    for (auto& [key, value] : expected) {
        auto it = stored.find(key);
        if (it != stored.end() && encoded(it->second) == value) continue;
        if (!lost++) firstLost = key;
    }
    if (lost)
        return fail(std::to_string(lost) + " of the " + std::to_string(expected.size()) +
                    " readable rows are lost, '" + firstLost + "' first");
    std::printf("%zu readable rows kept\n", expected.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) {
        eng::log::setEcho(false);
        return writeUntilKilled(argv[2]);
    }
    if (mode == "check" && argc == 4) return check(argv[2], std::atoll(argv[3]));
    if (mode == "damaged" && argc == 5)
        return makeDamaged(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), argv[4]);
    if (mode == "open" && argc == 3) {
        eng::log::setEcho(false);
        eng::openSqliteSettings(argv[2]);
        return 0;
    }
    if (mode == "salvaged" && argc == 4) return checkSalvaged(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write FILE | check FILE ACKED | damaged FILE SEED EXPECT | open FILE | salvaged FILE EXPECT\n",
                 argv[0]);
    return 2;
}
