// A power cut while the game stores wins and coin rewards: a SQLite file layer over the
// system's keeps, for every file, what its last sync made durable; at a random step of
// the writing the power goes (that step and every later one fails), and the files are put
// back as the disk would hold them: what was synced, nothing after. Then the file must
// open, pass the integrity check and hold every win the store acknowledged.
//   ZEPHLUME_POWER_CUTS=2000 build/engine_tests --gtest_filter='SettingsPowerCut*'
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// The file layer

struct Disk {
    std::mutex m;
    std::map<std::string, std::string> durable;  // path -> bytes as of its last sync
    std::atomic<long> steps{0};
    long cutAt = -1;  // the step at which the power goes (-1: never)
    std::atomic<bool> cut{false};
    sqlite3_vfs* real = nullptr;

    // Counts a write, truncate or sync; false once the power is gone.
    bool step() {
        if (cut) return false;
        if (cutAt >= 0 && ++steps >= cutAt) {
            cut = true;
            return false;
        }
        return true;
    }
};
Disk gDisk;

struct CutFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* path;  // tracked files only: the main file, its log and journal
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<CutFile*>(f)->real; }

int cutClose(sqlite3_file* f) {
    CutFile* c = reinterpret_cast<CutFile*>(f);
    int rc = c->real->pMethods ? c->real->pMethods->xClose(c->real) : SQLITE_OK;
    delete c->path;
    return rc;
}
int cutRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    if (gDisk.cut) return SQLITE_IOERR_READ;
    return realOf(f)->pMethods->xRead(realOf(f), p, n, at);
}
int cutWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (!gDisk.step()) return SQLITE_IOERR_WRITE;
    return realOf(f)->pMethods->xWrite(realOf(f), p, n, at);
}
int cutTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (!gDisk.step()) return SQLITE_IOERR_TRUNCATE;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
// What a sync makes durable is the whole file as it is now. The real sync is left out:
// the durable copy is what counts, and the test runs many times.
int cutSync(sqlite3_file* f, int) {
    if (!gDisk.step()) return SQLITE_IOERR_FSYNC;
    CutFile* c = reinterpret_cast<CutFile*>(f);
    if (!c->path) return SQLITE_OK;
    sqlite3_int64 size = 0;
    int rc = c->real->pMethods->xFileSize(c->real, &size);
    if (rc != SQLITE_OK) return rc;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && (rc = c->real->pMethods->xRead(c->real, bytes.data(), static_cast<int>(size), 0)) != SQLITE_OK) return rc;
    std::lock_guard<std::mutex> lock(gDisk.m);
    gDisk.durable[*c->path] = std::move(bytes);
    return SQLITE_OK;
}
int cutFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int cutLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int cutUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int cutCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int cutFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int cutSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int cutDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int cutShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p) {
    if (gDisk.cut) return SQLITE_IOERR_SHMMAP;
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, p);
}
int cutShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void cutShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int cutShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }

const sqlite3_io_methods kCutMethods = {
    2,           cutClose,      cutRead,      cutWrite,       cutTruncate,      cutSync,    cutFileSize,
    cutLock,     cutUnlock,     cutCheckReserved, cutFileControl, cutSectorSize, cutDevice, cutShmMap,
    cutShmLock,  cutShmBarrier, cutShmUnmap,  nullptr,        nullptr,
};

int cutOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    CutFile* c = reinterpret_cast<CutFile*>(f);
    c->real = reinterpret_cast<sqlite3_file*>(c + 1);
    c->path = nullptr;
    c->base.pMethods = nullptr;
    if (gDisk.cut) return SQLITE_CANTOPEN;
    int rc = gDisk.real->xOpen(gDisk.real, name, c->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)))
        c->path = new std::string(name);
    c->base.pMethods = &kCutMethods;
    return SQLITE_OK;
}
int cutDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (!gDisk.step()) return SQLITE_IOERR_DELETE;
    {
        std::lock_guard<std::mutex> lock(gDisk.m);
        gDisk.durable.erase(name);
    }
    return gDisk.real->xDelete(gDisk.real, name, syncDir);
}
int cutAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gDisk.real->xAccess(gDisk.real, name, flags, out); }
int cutFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gDisk.real->xFullPathname(gDisk.real, name, n, out);
}
int cutRandomness(sqlite3_vfs*, int n, char* out) { return gDisk.real->xRandomness(gDisk.real, n, out); }
int cutSleep(sqlite3_vfs*, int us) { return gDisk.real->xSleep(gDisk.real, us); }
int cutCurrentTime(sqlite3_vfs*, double* t) { return gDisk.real->xCurrentTime(gDisk.real, t); }
int cutLastError(sqlite3_vfs*, int n, char* out) { return gDisk.real->xGetLastError(gDisk.real, n, out); }
int cutCurrentTime64(sqlite3_vfs*, sqlite3_int64* t) { return gDisk.real->xCurrentTimeInt64(gDisk.real, t); }

sqlite3_vfs gCutVfs;

// While it lives, every new SQLite connection writes through the power-cut layer.
class PowerCutLayer {
public:
    // Files already in `dir` are on the disk as they are.
    PowerCutLayer(const fs::path& dir, long cutAt) {
        gDisk.durable.clear();
        for (const auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            gDisk.durable[e.path().string()].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        gDisk.real = sqlite3_vfs_find(nullptr);
        gDisk.steps = 0;
        gDisk.cutAt = cutAt;
        gDisk.cut = false;
        gCutVfs = {};
        gCutVfs.iVersion = 2;
        gCutVfs.szOsFile = static_cast<int>(sizeof(CutFile)) + gDisk.real->szOsFile;
        gCutVfs.mxPathname = gDisk.real->mxPathname;
        gCutVfs.zName = "power-cut";
        gCutVfs.xOpen = cutOpen;
        gCutVfs.xDelete = cutDelete;
        gCutVfs.xAccess = cutAccess;
        gCutVfs.xFullPathname = cutFullPathname;
        gCutVfs.xRandomness = cutRandomness;
        gCutVfs.xSleep = cutSleep;
        gCutVfs.xCurrentTime = cutCurrentTime;
        gCutVfs.xGetLastError = cutLastError;
        gCutVfs.xCurrentTimeInt64 = cutCurrentTime64;
        real_ = gDisk.real;
        sqlite3_vfs_register(&gCutVfs, 1);
    }
    ~PowerCutLayer() {
        sqlite3_vfs_unregister(&gCutVfs);
        sqlite3_vfs_register(real_, 1);
    }
    PowerCutLayer(const PowerCutLayer&) = delete;
    PowerCutLayer& operator=(const PowerCutLayer&) = delete;

    // The files as the disk holds them after the cut: their synced bytes; a file never
    // synced is gone, and so is SQLite's shared memory, which lives in memory.
    static void restoreTheDisk(const fs::path& dir) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string p = e.path().string();
            if (p.size() > 4 && p.compare(p.size() - 4, 4, "-shm") == 0) fs::remove(p, ec);
        }
        std::lock_guard<std::mutex> lock(gDisk.m);
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string p = e.path().string();
            if (p.size() > 5 && p.compare(p.size() - 5, 5, ".lock") == 0) continue;
            auto it = gDisk.durable.find(p);
            if (it == gDisk.durable.end()) {
                fs::remove(p, ec);
                continue;
            }
            std::ofstream(p, std::ios::binary | std::ios::trunc) << it->second;
        }
        gDisk.durable.clear();
    }

private:
    sqlite3_vfs* real_;
};

// ---------------------------------------------------------------------------------------
// The game's writes: frame i wins level i % 17 + 1 and gets a coin video's 1000 coins.

void winAndReward(eng::Settings& s, int frame) {
    eng::SettingsBatch win(s);
    s.setInt("frame", frame);
    s.setInt("levelPassed", frame);
    s.setInt("levelScore_" + std::to_string(frame % 17 + 1), frame);
    s.setInt("coin", frame * 1000);
    s.flush();
}

struct Stored {
    bool opens = false;
    std::string integrity;
    std::map<std::string, long long> ints;
};

Stored readBack(const fs::path& path) {
    Stored out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    out.opens = true;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out.integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out.ints[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

int powerCuts() {
    const char* v = std::getenv("ZEPHLUME_POWER_CUTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 60;
}

}  // namespace

// The same file goes through every cut, as a player's would: each run opens what the last
// cut left, goes on from the frame it holds, and is cut at a random step.
TEST(SettingsPowerCut, NothingAcknowledgedIsLostAndTheFileOpens) {
    std::string pattern = (fs::temp_directory_path() / "zephlume-power-cut-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path path = dir / "settings.db";
    std::mt19937 random(2718);
    const int runs = powerCuts();
    long long lastAcked = 0;
    int cutsBeforeAnAck = 0;
    for (int run = 1; run <= runs; ++run) {
        eng::log::setEcho(false);
        {
            // The steps of a whole run are about 4 a frame: cut anywhere in it, the
            // opening included.
            PowerCutLayer layer(dir, std::uniform_int_distribution<long>(1, 160)(random));
            auto s = eng::openSqliteSettings(path.string());
            s->setMergeRule("levelPassed", eng::MergeRule::KeepHighest);
            std::deque<std::pair<std::uint64_t, int>> waiting;
            long long ackedThisRun = 0;
            for (int frame = static_cast<int>(s->getInt("frame")) + 1, n = 0; n < 60 && !gDisk.cut; ++frame, ++n) {
                winAndReward(*s, frame);
                if (frame % 3 == 0) s->flushAndWait(std::chrono::seconds(2));
                else s->endFrame();
                waiting.push_back({s->writesMade(), frame});
                while (!waiting.empty() && waiting.front().first <= s->writesAcknowledged()) {
                    ackedThisRun = waiting.front().second;
                    waiting.pop_front();
                }
            }
            s->flushAndWait(std::chrono::seconds(2));
            while (!waiting.empty() && waiting.front().first <= s->writesAcknowledged()) {
                ackedThisRun = waiting.front().second;
                waiting.pop_front();
            }
            s.reset();
            if (ackedThisRun > lastAcked) lastAcked = ackedThisRun;
            else ++cutsBeforeAnAck;
            PowerCutLayer::restoreTheDisk(dir);
        }
        eng::log::setEcho(true);
        if (!fs::exists(path)) {
            ASSERT_EQ(lastAcked, 0) << "run " << run << ": the file is gone";
            continue;
        }
        Stored stored = readBack(path);
        ASSERT_TRUE(stored.opens) << "run " << run;
        ASSERT_EQ(stored.integrity, "ok") << "run " << run;
        const long long frame = stored.ints["frame"];
        ASSERT_GE(frame, lastAcked) << "run " << run << ": an acknowledged win is lost";
        if (frame == 0) continue;
        // The last win is there whole, with its reward.
        EXPECT_EQ(stored.ints["levelPassed"], frame) << "run " << run;
        EXPECT_EQ(stored.ints["coin"], frame * 1000) << "run " << run;
        EXPECT_EQ(stored.ints["levelScore_" + std::to_string(frame % 17 + 1)], frame) << "run " << run;
        lastAcked = frame;  // what the next run goes on from
    }
    // The game's store opens the file as it is, without setting it aside.
    eng::LogCapture log;
    auto s = eng::openSqliteSettings(path.string());
    for (const auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
    EXPECT_GT(lastAcked, 0) << "no run got a win stored";
    s.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("%d power cuts, %d before the first acknowledgement of their run; frame %lld stored\n", runs,
                cutsBeforeAnAck, lastAcked);
}
