// Stored settings. Sections: the memory store; SQLite helpers; one game per file; opening
// a file (strict read-write, read-only, setting a damaged file aside); salvage; the SQLite
// store with its writer thread; openSqliteSettings.
#include "engine/settings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/storage_sync.h"

namespace eng {

// ---------------------------------------------------------------------------------------
// MemorySettings

int MemorySettings::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

std::string MemorySettings::getString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

void MemorySettings::setInt(const std::string& key, int value) {
    values_[key] = value;
    ++writes_;
}

void MemorySettings::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    ++writes_;
}

bool MemorySettings::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void MemorySettings::deleteKey(const std::string& key) {
    values_.erase(key);
    ++writes_;
}

namespace {

std::mutex gNoticeMutex;
std::function<std::string()> gNoticeText;

}  // namespace

void setCannotSaveNotice(std::function<std::string()> text) {
    std::lock_guard<std::mutex> lock(gNoticeMutex);
    gNoticeText = std::move(text);
}

std::string cannotSaveNotice() {
    std::function<std::string()> text;
    {
        std::lock_guard<std::mutex> lock(gNoticeMutex);
        text = gNoticeText;
    }
    std::string line = text ? text() : std::string();
    return line.empty() ? kCannotSaveNotice : line;
}

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, SettingValue>;

constexpr const char* kMemoryPath = ":memory:";
// How long a statement waits for another program's lock before it gives up. Commits run
// on the writer thread and are tried again later.
constexpr int kBusyTimeoutMs = 1000;
// A failed commit is tried again after this long (sooner on a flush).
constexpr std::chrono::milliseconds kRetryAfter{1000};
// How many key names a log line lists.
constexpr std::size_t kKeysNamed = 8;

// The value column has no declared type, so it has no affinity: an int stays an INTEGER
// and a string stays TEXT, even "42". The storage class is the key's type.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2)"
    " ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Progress: the higher of the stored and the written int stays.
constexpr const char* kUpsertHighest =
    "INSERT INTO settings(key, value) VALUES(?1, ?2)"
    " ON CONFLICT(key) DO UPDATE SET value = CASE"
    " WHEN typeof(value) = 'integer' AND typeof(excluded.value) = 'integer' AND value > excluded.value"
    " THEN value ELSE excluded.value END";
// A balance: ?2 is this session's change since its last commit, added to what is stored
// (nothing stored reads as 0), kept inside the range of an int.
constexpr const char* kUpsertAdd =
    "INSERT INTO settings(key, value) VALUES(?1, max(-2147483648, min(2147483647, ?2)))"
    " ON CONFLICT(key) DO UPDATE SET value = CASE"
    " WHEN typeof(value) = 'integer' THEN max(-2147483648, min(2147483647, value + excluded.value))"
    " ELSE excluded.value END";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";
// Read the other way round, a damaged table still gives the rows behind the damage.
constexpr const char* kSelectAllBackwards = "SELECT key, value FROM settings ORDER BY key DESC";

// ---------------------------------------------------------------------------------------
// SQLite helpers

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

bool isCorruptionCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isLockCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

StmtPtr prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return StmtPtr(s);
}

// Runs a statement expected to produce single-column text rows; collects them.
int queryText(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    int rc = SQLITE_OK;
    StmtPtr stmt = prepare(db, sql, rc);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Steps a (key, value) select and keeps every row of a type we write; stops at the first
// error, keeping what was read before it.
int readRows(sqlite3_stmt* s, Values& into) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(s, 1);
                // Out of range for an int: written by something else; readers get defaults.
                if (v >= INT_MIN && v <= INT_MAX) into[key] = static_cast<int>(v);
                break;
            }
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                into[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                break;
            }
            default: break;  // reals and blobs are not settings we wrote
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Reads what can be read of the settings table, both ways round past any damage.
// Returns the number of errors met (0: the whole table was read).
int readEveryReadableRow(sqlite3* db, Values& into) {
    int errors = 0;
    for (const char* sql : {kSelectAll, kSelectAllBackwards}) {
        int rc = SQLITE_OK;
        StmtPtr stmt = prepare(db, sql, rc);
        if (rc == SQLITE_OK) rc = readRows(stmt.get(), into);
        if (rc == SQLITE_OK) return errors;  // a full pass has everything
        ++errors;
    }
    return errors;
}

std::string keyList(const std::vector<std::string>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size() && i < kKeysNamed; ++i) text += (i ? ", '" : "'") + keys[i] + "'";
    if (keys.size() > kKeysNamed) text += " and " + std::to_string(keys.size() - kKeysNamed) + " more";
    return text;
}

// True unless the path is known not to exist: a name we cannot check is not free.
bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Makes the renames in `folder` survive a power cut.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ---------------------------------------------------------------------------------------
// One game per file

// The settings files this process holds a lock on: a second store of the same process
// would wait for itself.
std::mutex gHeldMutex;
std::set<std::string> gHeld;

// An exclusive advisory lock on path + ".lock" while it lives. The system drops it when
// the process ends, however it ends.
class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)), key_(std::move(o.key_)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock() {
        if (fd_ < 0) return;
        ::close(fd_);
        std::lock_guard<std::mutex> lock(gHeldMutex);
        gHeld.erase(key_);
    }

    // Waits, with a line, while another process holds the file.
    static FileLock acquire(const std::string& path) {
        FileLock held;
        const std::string lockPath = path + ".lock";
        std::error_code ec;
        const std::string key = fs::weakly_canonical(fs::path(lockPath), ec).string();
        {
            std::lock_guard<std::mutex> lock(gHeldMutex);
            if (gHeld.count(key)) {
                log::warn("settings: " + path + " is already open in this process; its two stores may write over each other");
                return held;
            }
        }
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return held;  // a read-only folder: nothing can be written to guard anyway
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                ::close(fd);
                return held;
            }
            log::warn("settings: another copy of the game is using " + path + "; this one waits until it has ended");
            int rc;
            while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (rc != 0) {
                ::close(fd);
                return held;
            }
            log::info("settings: the other copy of the game has ended; " + path + " is this one's now");
        }
        held.fd_ = fd;
        held.key_ = key;
        std::lock_guard<std::mutex> lock(gHeldMutex);
        gHeld.insert(key);
        return held;
    }

private:
    int fd_ = -1;
    std::string key_;
};

// ---------------------------------------------------------------------------------------
// Opening a file

// Why a file could not be used.
enum class OpenFailure {
    None,
    Corrupt,  // not a database, damaged, or not our schema: set it aside
    Locked,   // another program holds it: read it, and write once the lock goes
    Other,    // I/O, permissions, full: leave the file alone
};

// The prepared statements of a writable connection.
struct Statements {
    StmtPtr upsert;
    StmtPtr upsertHighest;
    StmtPtr upsertAdd;
    StmtPtr remove;
};

struct OpenResult {
    DbPtr db;
    Statements statements;
    Values values;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
    std::string warning;  // for the log, by whoever owns it on this thread
};

// Drops the connection and records why the file was turned down.
OpenResult reject(OpenResult&& r, OpenFailure failure, std::string reason) {
    r.failure = failure;
    r.reason = std::move(reason);
    r.statements = {};
    r.db.reset();
    return std::move(r);
}

OpenResult fail(OpenResult&& r, int rc, const std::string& what) {
    OpenFailure failure = isCorruptionCode(rc) ? OpenFailure::Corrupt
                          : isLockCode(rc)     ? OpenFailure::Locked
                                               : OpenFailure::Other;
    std::string reason = what + ": " + describe(r.db.get(), rc);
    return reject(std::move(r), failure, std::move(reason));
}

OpenResult corrupt(OpenResult&& r, const std::string& what) { return reject(std::move(r), OpenFailure::Corrupt, what); }

// Names of the tables in the file, or an error code.
int tableNames(sqlite3* db, std::vector<std::string>& names) {
    return queryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", names);
}

bool contains(const std::vector<std::string>& names, const char* name) {
    for (const auto& n : names)
        if (n == name) return true;
    return false;
}

// Opens `path` for reading and writing, checks it and readies the statements. Never
// changes the file on failure.
OpenResult tryOpenForWriting(const std::string& path) {
    OpenResult r;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    r.db.reset(raw);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot open");
    sqlite3* db = r.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite quietly opens a write-protected file read-only.
    if (sqlite3_db_readonly(db, "main") == 1) return reject(std::move(r), OpenFailure::Other, "the file is read-only");

    // The first read of the file: a garbage file fails here with "not a database".
    std::vector<std::string> rows;
    rc = queryText(db, "PRAGMA quick_check", rows);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot read it as a database");
    if (rows.size() != 1 || rows[0] != "ok") {
        std::string first = rows.empty() ? "no result" : rows[0];
        return corrupt(std::move(r), "integrity check failed: " + first);
    }

    // Everything up to the verdict only reads, so a file that is set aside keeps its bytes.
    // A database that holds other tables but not ours belongs to something else.
    rows.clear();
    rc = tableNames(db, rows);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot read the schema");
    bool haveTable = contains(rows, "settings");
    if (!haveTable && !rows.empty()) return corrupt(std::move(r), "not a settings database (no settings table)");

    // Preparing against the actual table is the schema check: wrong columns or a key
    // that isn't unique make these fail.
    StmtPtr selectAll;
    auto prepareAll = [&] {
        int prc;
        r.statements.upsert = prepare(db, kUpsert, prc);
        if (prc != SQLITE_OK) return prc;
        r.statements.upsertHighest = prepare(db, kUpsertHighest, prc);
        if (prc != SQLITE_OK) return prc;
        r.statements.upsertAdd = prepare(db, kUpsertAdd, prc);
        if (prc != SQLITE_OK) return prc;
        r.statements.remove = prepare(db, kDelete, prc);
        if (prc != SQLITE_OK) return prc;
        selectAll = prepare(db, kSelectAll, prc);
        return prc;
    };
    if (haveTable && (rc = prepareAll()) != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_ERROR)
            return corrupt(std::move(r), std::string("unusable settings table: ") + sqlite3_errmsg(db));
        return fail(std::move(r), rc, "cannot prepare statements");
    }

    rows.clear();
    rc = queryText(db, "PRAGMA journal_mode=WAL", rows);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot set journal mode");
    if (path != kMemoryPath && (rows.empty() || rows[0] != "wal"))
        r.warning = "settings: " + path + " is not in WAL mode (" + (rows.empty() ? "?" : rows[0]) + ")";
    rc = exec(db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot set synchronous mode");

    if (!haveTable) {
        rc = exec(db, kCreateTable);
        if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot create the settings table");
        rc = prepareAll();
        if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot prepare statements");
    }

    rc = readRows(selectAll.get(), r.values);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot read settings");
    return r;
}

// "file:" URI of a path, every byte that could mean something in a URI escaped.
std::string fileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

// Opens `uri` read-only and reads what rows of the settings table can be read, damage
// read around. False (with the reason) when the file cannot be read at all.
bool readRowsOf(const std::string& uri, Values& into, std::string& reason) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    DbPtr db(raw);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db.get(), 1);
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        std::vector<std::string> tables;
        rc = tableNames(db.get(), tables);
        if (rc == SQLITE_OK) {
            if (contains(tables, "settings")) readEveryReadableRow(db.get(), into);
            return true;
        }
    }
    reason = describe(db.get(), rc);
    return false;
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path(ec_) / "zephlume-settings-read-XXXXXX").string();
        if (!ec_ && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        if (!path_.empty()) fs::remove_all(path_, ec_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    std::error_code ec_;
    fs::path path_;
};

// Where not even SQLite's shared-memory file can be made (a read-only folder), the file
// and its write-ahead log are read from copies elsewhere: the log may hold the last
// commits of a session that ended without putting them into the file.
bool readCopies(const std::string& path, Values& into, std::string& reason) {
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        reason = "no temporary folder to read a copy in";
        return false;
    }
    const fs::path copy = scratch.path() / "settings.db";
    std::error_code ec;
    fs::copy_file(path, copy, ec);
    if (!ec) fs::copy_file(path + "-wal", copy.string() + "-wal", ec);
    if (ec) {
        reason = "cannot copy it to read: " + ec.message();
        return false;
    }
    // Opened for writing, SQLite takes the log's commits into the copy.
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        DbPtr db(raw);
        std::vector<std::string> tables;
        if (db) tableNames(db.get(), tables);
    }
    return readRowsOf(fileUri(copy.string(), "mode=ro"), into, reason);
}

// Reads whatever rows of the settings table can be read, without writing anything: first
// read-only; then, for a folder where not even the shared-memory file can be made, from
// copies when there is a write-ahead log, else as an immutable file.
OpenResult tryRead(const std::string& path) {
    OpenResult r;
    std::string reason;
    if (readRowsOf(fileUri(path, "mode=ro"), r.values, reason)) return r;
    r.values.clear();
    std::error_code ec;
    const bool haveLog = fs::file_size(path + "-wal", ec) > 0 && !ec;
    if (haveLog && readCopies(path, r.values, reason)) return r;
    // Without the log (or when no copy can be made: a full disk), the file alone.
    r.values.clear();
    if (readRowsOf(fileUri(path, "immutable=1"), r.values, reason)) return r;
    r.failure = OpenFailure::Other;
    r.reason = "cannot read it: " + reason;
    return r;
}

// Moves a damaged file (and its write-ahead log, which belongs with it) to an unused
// name. Returns the new path, or empty if nothing could be moved. The log goes first: a
// log left behind would be read into whatever file next takes the name.
std::string setAside(const std::string& path) {
    std::string stamp = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = attempt == 0 ? stamp : stamp + "-" + std::to_string(attempt);
        // rename() replaces an existing target; an older aside file must survive.
        if (exists(aside) || exists(aside + "-wal") || exists(aside + "-shm")) continue;
        std::error_code ec;
        bool moved = false;
        for (const char* side : {"-wal", "-shm"}) {
            if (!exists(path + side)) continue;
            fs::rename(path + side, aside + side, ec);
            if (ec) {
                log::error("settings: could not move " + path + side + " aside: " + ec.message());
                return {};
            }
            moved = true;
        }
        if (exists(path)) {
            fs::rename(path, aside, ec);
            if (ec) continue;
            moved = true;
        }
        syncFolder(fs::path(path).parent_path());
        return moved ? aside : std::string();
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Salvage
//
// The rows read from a damaged file are written whole into a draft file, which is renamed
// path + ".salvaged" once it is stored; only then does the damaged file leave its place,
// and the salvaged file takes its name. A start that finds a ".salvaged" file finishes
// the moves, so a kill at any moment loses nothing that could be read.

std::string salvagedPath(const std::string& path) { return path + ".salvaged"; }
std::string draftPath(const std::string& path) { return path + ".salvage-draft"; }

void removeDraft(const std::string& path) {
    std::error_code ec;
    for (const char* side : {"", "-journal"}) fs::remove(draftPath(path) + side, ec);
}

// Stores `rows` in a new file and names it path + ".salvaged". False with the reason when
// it cannot.
bool storeSalvage(const std::string& path, const Values& rows, std::string& reason) {
    removeDraft(path);
    const std::string draft = draftPath(path);
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(draft.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        DbPtr db(raw);
        if (rc == SQLITE_OK) rc = exec(db.get(), "PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK) rc = exec(db.get(), kCreateTable);
        if (rc == SQLITE_OK) rc = exec(db.get(), "BEGIN IMMEDIATE");
        int err = SQLITE_OK;
        StmtPtr insert = rc == SQLITE_OK ? prepare(db.get(), kUpsert, err) : nullptr;
        if (rc == SQLITE_OK) rc = err;
        for (auto it = rows.begin(); rc == SQLITE_OK && it != rows.end(); ++it) {
            sqlite3_stmt* s = insert.get();
            sqlite3_bind_text64(s, 1, it->first.data(), it->first.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (auto* i = std::get_if<int>(&it->second))
                sqlite3_bind_int(s, 2, *i);
            else {
                const std::string& text = std::get<std::string>(it->second);
                sqlite3_bind_text64(s, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
            rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db.get());
            sqlite3_reset(s);
        }
        if (rc == SQLITE_OK) rc = exec(db.get(), "COMMIT");
        if (rc != SQLITE_OK) {
            reason = "cannot store the salvaged rows in " + draft + ": " + describe(db.get(), rc);
            insert.reset();
            db.reset();
            removeDraft(path);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(draft, salvagedPath(path), ec);
    if (ec) {
        reason = "cannot name the salvaged file " + salvagedPath(path) + ": " + ec.message();
        removeDraft(path);
        return false;
    }
    syncFolder(fs::path(path).parent_path());
    return true;
}

// The salvaged file takes the damaged file's place, which is set aside (returned).
// Empty when the damaged file cannot be moved; the salvaged file then stays for the next
// start to finish.
std::string replaceWithSalvage(const std::string& path) {
    const bool damagedInPlace = exists(path) || exists(path + "-wal");
    std::string aside = damagedInPlace ? setAside(path) : std::string("already set aside");
    if (aside.empty()) return {};
    std::error_code ec;
    fs::rename(salvagedPath(path), path, ec);
    if (ec) {
        log::error("settings: cannot put the salvaged file " + salvagedPath(path) + " in the place of " + path + ": " +
                   ec.message());
        return {};
    }
    syncFolder(fs::path(path).parent_path());
    return aside;
}

// A salvage cut short by the end of the process: its rows are stored; the moves finish.
void finishInterruptedSalvage(const std::string& path) {
    removeDraft(path);
    if (!exists(salvagedPath(path))) return;
    std::string aside = replaceWithSalvage(path);
    if (!aside.empty())
        log::warn("settings: the salvage of a damaged " + path + " was cut short; finished it now (the damaged file: " +
                  aside + ")");
}

// ---------------------------------------------------------------------------------------
// The SQLite store

// One write: a value, or no value for a delete.
struct Change {
    std::string key;
    std::optional<SettingValue> value;
};

// The frame thread owns `values_` and `staged_`; at the end of a frame it moves the staged
// writes to `queue_`, which the writer thread takes whole into one transaction. The writer
// owns the connection and `unsaved_`, the writes not yet committed; a failed commit keeps
// them and is tried again with whatever came in meanwhile, so a batch is never split.
// Log lines of the writer wait in `mail_` for the frame thread, which owns the log.
// Each commit meets what the file holds by the keys' merge rules, so a write made from
// values read long ago lowers no progress and loses no coins stored meanwhile.
// Where there are no threads (the browser) the frame thread commits at the end of the frame
// itself, and a commit counts as stored once the platform has synced it (storage_sync.h).
class SqliteSettings : public Settings {
public:
    // What a store does with the file.
    enum class Mode {
        Write,       // `opened` is a writable connection
        WriteLater,  // the file is locked: the writer opens it once it can
        KeepNothing  // nothing is written; canSave() is false
    };

    SqliteSettings(OpenResult&& opened, std::string path, Mode mode, SettingsCommit commit, FileLock lock = {})
        : db_(std::move(opened.db)),
          statements_(std::move(opened.statements)),
          values_(std::move(opened.values)),
          path_(std::move(path)),
          keepsNothing_(mode == Mode::KeepNothing),
          onFrameThread_(commit == SettingsCommit::FrameThread),
          lock_(std::move(lock)) {
        for (auto& [key, value] : values_)
            if (auto* i = std::get_if<int>(&value)) committedView_[key] = *i;
        if (!keepsNothing_ && !onFrameThread_) writer_ = std::thread([this] { writerLoop(); });
    }

    ~SqliteSettings() override {
        handOff();
        if (writer_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_);
                stop_ = true;
            }
            wake_.notify_all();
            writer_.join();
        }
        if (onFrameThread_ && !keepsNothing_) commitOnFrameThread();  // the exit's last attempt
        deliverMail();
        if (!unsaved_.empty()) {
            std::vector<std::string> keys;
            for (auto& [key, change] : unsaved_) keys.push_back(key);
            log::error("settings: " + std::to_string(keys.size()) + " changes could not be saved to " + path_ + " (" +
                       keyList(keys) + ")");
        }
        statements_ = {};
        db_.reset();
    }

    int getInt(const std::string& key, int defaultValue) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        const int* v = std::get_if<int>(&it->second);
        return v ? *v : defaultValue;
    }

    std::string getString(const std::string& key, const std::string& defaultValue) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        const std::string* v = std::get_if<std::string>(&it->second);
        return v ? *v : defaultValue;
    }

    void setInt(const std::string& key, int value) override {
        values_[key] = value;
        stage(key, value);
    }

    void setString(const std::string& key, const std::string& value) override {
        values_[key] = value;
        stage(key, value);
    }

    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }

    void deleteKey(const std::string& key) override {
        values_.erase(key);
        stage(key, std::nullopt);
    }

    std::map<std::string, SettingValue> all() const override { return values_; }

    void endFrame() override {
        if (batchDepth_ == 0) handOff();
        if (onFrameThread_) retryOnFrameThread();
        if (hasMail_.load(std::memory_order_acquire)) deliverMail();
    }

    void flush() override {
        if (batchDepth_ > 0) {
            flushWanted_ = true;
            return;
        }
        handOff();
        if (writer_.joinable()) {
            std::lock_guard<std::mutex> lock(m_);
            urgent_ = true;
        }
        wake_.notify_all();
        if (onFrameThread_ && !keepsNothing_) commitOnFrameThread();
    }

    bool flushAndWait(std::chrono::milliseconds maxWait) override {
        std::uint64_t attemptsBefore = 0;
        if (writer_.joinable()) {
            std::lock_guard<std::mutex> lock(m_);
            attemptsBefore = attempts_;
        }
        flush();
        const std::uint64_t target = handedOff_;
        if (writer_.joinable()) {
            // Done when stored, or when an attempt made since the call (flush skips the
            // retry pause) has failed.
            std::unique_lock<std::mutex> lock(m_);
            done_.wait_for(lock, maxWait, [&] {
                return acknowledged_.load() >= target ||
                       (attempts_ > attemptsBefore && !lastAttemptOk_ && lastAttemptTicket_ >= target);
            });
        }
        deliverMail();
        return writesAcknowledged() >= writesMade_;
    }

    std::uint64_t writesMade() const override { return writesMade_; }
    std::uint64_t writesAcknowledged() const override {
        if (onFrameThread_) takeSyncedCommits();
        return acknowledged_.load();
    }
    bool canSave() const override { return !keepsNothing_ && !failing_.load(); }

    void setMergeRule(const std::string& key, MergeRule rule) override {
        std::lock_guard<std::mutex> lock(m_);
        rules_[key] = rule;
    }

protected:
    void beginBatch() override { ++batchDepth_; }
    void endBatch() override {
        if (batchDepth_ > 0 && --batchDepth_ == 0 && flushWanted_) {
            flushWanted_ = false;
            flush();
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    void stage(const std::string& key, std::optional<SettingValue> value) {
        ++writesMade_;
        if (keepsNothing_) return;
        staged_.push_back({key, std::move(value)});
    }

    // Gives the staged writes to the writer.
    void handOff() {
        if (staged_.empty()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (queue_.empty()) {
                queue_.swap(staged_);
            } else {
                for (auto& c : staged_) queue_.push_back(std::move(c));
                staged_.clear();
            }
            queuedTicket_ = writesMade_;
        }
        handedOff_ = writesMade_;
        wake_.notify_one();
        if (onFrameThread_) commitOnFrameThread();
    }

    void post(LogLevel level, std::string text) {
        mail_.push_back({level, std::move(text)});
        hasMail_.store(true, std::memory_order_release);
    }

    void deliverMail() {
        std::vector<LogLine> lines;
        {
            std::lock_guard<std::mutex> lock(m_);
            lines.swap(mail_);
            hasMail_.store(false, std::memory_order_release);
        }
        for (auto& l : lines) log::write(l.level, l.text);
    }

    // --- the writer thread ---

    void writerLoop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            while (!stop_) {
                bool failing = !unsaved_.empty();
                if (!failing && !queue_.empty()) break;
                if (failing && (urgent_ || Clock::now() >= retryAt_)) break;
                if (failing)
                    wake_.wait_until(lock, retryAt_);
                else
                    wake_.wait(lock);
            }
            const bool stopping = stop_;
            attemptCommit(lock);
            if (stopping) return;  // the exit gets one last attempt, not a wait
        }
    }

    // Takes the queue into the unsaved writes and commits them all. Called and returns with
    // `m_` held.
    void attemptCommit(std::unique_lock<std::mutex>& lock) {
        for (auto& c : queue_) unsaved_[std::move(c.key)] = std::move(c.value);
        queue_.clear();
        const std::map<std::string, MergeRule> rules = rules_;
        const std::uint64_t ticket = queuedTicket_;
        urgent_ = false;
        if (unsaved_.empty()) return;

        lock.unlock();
        std::string error;
        const bool ok = (db_ || openNow(error)) && commitUnsaved(rules, error);
        lock.lock();

        ++attempts_;
        lastAttemptTicket_ = ticket;
        lastAttemptOk_ = ok;
        if (ok) {
            if (failing_.load()) post(LogLevel::Info, "settings: saving to " + path_ + " works again");
            unsaved_.clear();
            acknowledge(ticket);
            failing_.store(false);
        } else {
            if (!failing_.load())
                post(LogLevel::Error, "settings: could not save " + std::to_string(unsaved_.size()) + " changes to " +
                                          path_ + ": " + error + "; they are kept for this run and tried again");
            failing_.store(true);
            retryAt_ = Clock::now() + kRetryAfter;
        }
        done_.notify_all();
    }

    // A commit on the writer thread is on the disk; one on the frame thread is stored once
    // the platform's sync that follows it is done.
    void acknowledge(std::uint64_t ticket) {
        if (!onFrameThread_) {
            acknowledged_.store(ticket);
            return;
        }
        syncing_.push_back({storage::requestSync(), ticket});
    }

    // --- without a writer thread ---

    void commitOnFrameThread() {
        std::unique_lock<std::mutex> lock(m_);
        attemptCommit(lock);
        lock.unlock();
        deliverMail();
    }

    void retryOnFrameThread() {
        bool due = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            due = !unsaved_.empty() && Clock::now() >= retryAt_;
        }
        if (due) commitOnFrameThread();
        takeSyncedCommits();
    }

    void takeSyncedCommits() const {
        if (syncing_.empty()) return;
        const std::uint64_t synced = storage::syncedTicket();
        while (!syncing_.empty() && syncing_.front().sync <= synced) {
            acknowledged_.store(syncing_.front().writes);
            syncing_.pop_front();
        }
    }

    // The file was locked when the store opened: opens it for writing now, if it can.
    bool openNow(std::string& error) {
        OpenResult r = tryOpenForWriting(path_);
        if (r.failure != OpenFailure::None) {
            error = r.reason;
            return false;
        }
        db_ = std::move(r.db);
        statements_ = std::move(r.statements);
        return true;
    }

    static MergeRule ruleFor(const std::map<std::string, MergeRule>& rules, const std::string& key) {
        auto it = rules.find(key);
        if (it != rules.end()) return it->second;
        for (auto& [pattern, rule] : rules)
            if (!pattern.empty() && pattern.back() == '*' && key.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0)
                return rule;
        return MergeRule::Replace;
    }

    // One transaction with every unsaved write: all of them are stored, or none.
    bool commitUnsaved(const std::map<std::string, MergeRule>& rules, std::string& error) {
        sqlite3* db = db_.get();
        int rc = exec(db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
            error = describe(db, rc);
            return false;
        }
        for (const auto& [key, value] : unsaved_) {
            const int* number = value ? std::get_if<int>(&*value) : nullptr;
            const MergeRule rule = number ? ruleFor(rules, key) : MergeRule::Replace;
            sqlite3_stmt* s = !value                            ? statements_.remove.get()
                              : rule == MergeRule::KeepHighest   ? statements_.upsertHighest.get()
                              : rule == MergeRule::AddDifference ? statements_.upsertAdd.get()
                                                                 : statements_.upsert.get();
            sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (value) {
                if (number && rule == MergeRule::AddDifference) {
                    auto seen = committedView_.find(key);
                    const sqlite3_int64 before = seen == committedView_.end() ? 0 : seen->second;
                    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(*number) - before);
                } else if (number)
                    sqlite3_bind_int(s, 2, *number);
                else {
                    const std::string& text = std::get<std::string>(*value);
                    sqlite3_bind_text64(s, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
                }
            }
            rc = sqlite3_step(s);
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            if (rc != SQLITE_DONE) {
                error = "key '" + key + "': " + describe(db, rc);
                rollback();
                return false;
            }
        }
        rc = exec(db, "COMMIT");
        if (rc != SQLITE_OK) {
            error = describe(db, rc);
            rollback();
            return false;
        }
        for (const auto& [key, value] : unsaved_) {
            const int* number = value ? std::get_if<int>(&*value) : nullptr;
            if (number)
                committedView_[key] = *number;
            else
                committedView_.erase(key);
        }
        return true;
    }

    void rollback() {
        if (!sqlite3_get_autocommit(db_.get())) exec(db_.get(), "ROLLBACK");
    }

    // The connection and the unsaved writes: the writer thread's once it runs.
    DbPtr db_;
    Statements statements_;
    std::map<std::string, std::optional<SettingValue>> unsaved_;
    // The int each key held in this session when it was last read or committed: the
    // change of a balance since then is what its next commit adds.
    std::map<std::string, int> committedView_;
    Clock::time_point retryAt_{};

    // The frame thread's.
    Values values_;
    std::vector<Change> staged_;
    std::uint64_t writesMade_ = 0;
    std::uint64_t handedOff_ = 0;
    int batchDepth_ = 0;
    bool flushWanted_ = false;
    const std::string path_;
    const bool keepsNothing_;
    const bool onFrameThread_;
    // Commits on the frame thread waiting for their sync: the sync's ticket, the writes' ticket.
    struct PendingSync {
        std::uint64_t sync;
        std::uint64_t writes;
    };
    mutable std::deque<PendingSync> syncing_;
    FileLock lock_;

    // Shared, under m_.
    std::mutex m_;
    std::condition_variable wake_;  // the writer waits here for work
    std::condition_variable done_;  // flushAndWait waits here for a commit
    std::vector<Change> queue_;
    std::uint64_t queuedTicket_ = 0;
    std::uint64_t attempts_ = 0;
    std::uint64_t lastAttemptTicket_ = 0;
    bool lastAttemptOk_ = true;
    bool stop_ = false;
    bool urgent_ = false;
    std::vector<LogLine> mail_;
    std::atomic<bool> hasMail_{false};
    mutable std::atomic<std::uint64_t> acknowledged_{0};  // moved on by a const read where commits wait for a sync
    std::atomic<bool> failing_{false};
    std::map<std::string, MergeRule> rules_;

    std::thread writer_;  // last: starts once everything above exists
};

std::unique_ptr<Settings> openMemory(SettingsCommit commit) {
    OpenResult r = tryOpenForWriting(kMemoryPath);
    if (r.failure != OpenFailure::None) {
        log::error("settings: cannot open an in-memory database: " + r.reason);
        return std::make_unique<MemorySettings>();
    }
    return std::make_unique<SqliteSettings>(std::move(r), kMemoryPath, SqliteSettings::Mode::Write, commit);
}

// A store that holds `values` for the run and writes nothing.
std::unique_ptr<Settings> keepForTheRun(Values values, const std::string& path, FileLock lock) {
    OpenResult r;
    r.values = std::move(values);
    return std::make_unique<SqliteSettings>(std::move(r), path, SqliteSettings::Mode::KeepNothing,
                                            SettingsCommit::WriterThread, std::move(lock));
}

std::string settingsCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " setting" : " settings"); }

// A damaged file: what can be read of it goes into a fresh file in its place. False when
// that cannot be done (`rows` then holds what was read).
bool salvage(const std::string& path, const std::string& why, Values& rows) {
    rows = tryRead(path).values;
    std::string reason;
    if (!storeSalvage(path, rows, reason)) {
        log::error("settings: " + path + " is unusable (" + why + ") and " + reason + "; " + settingsCount(rows.size()) +
                   " read from it are kept for this run, changes will not be kept");
        return false;
    }
    std::string aside = replaceWithSalvage(path);
    if (aside.empty()) {
        log::error("settings: " + path + " is unusable (" + why + ") and could not be moved aside; " +
                   settingsCount(rows.size()) + " read from it are kept for this run, changes will not be kept");
        return false;
    }
    log::error("settings: " + path + " is unusable (" + why + "); moved it to " + aside +
               " and started a fresh file with the " + settingsCount(rows.size()) + " that could still be read");
    return true;
}

}  // namespace

std::unique_ptr<Settings> openSqliteSettings(const std::string& path) {
    return openSqliteSettings(path,
                              storage::commitsOnFrameThread() ? SettingsCommit::FrameThread : SettingsCommit::WriterThread);
}

std::unique_ptr<Settings> openSqliteSettings(const std::string& path, SettingsCommit commit) {
    if (path.empty() || path == kMemoryPath) return openMemory(commit);

    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) log::error("settings: cannot create directory " + parent.string() + ": " + ec.message());
    }

    FileLock lock = FileLock::acquire(path);
    finishInterruptedSalvage(path);
    OpenResult r = tryOpenForWriting(path);
    if (r.failure == OpenFailure::Corrupt) {
        Values rows;
        if (!salvage(path, r.reason, rows)) return keepForTheRun(std::move(rows), path, std::move(lock));
        r = tryOpenForWriting(path);
    }
    if (r.failure == OpenFailure::Locked) {
        OpenResult read = tryRead(path);
        if (read.failure != OpenFailure::None) {
            log::error("settings: " + path + " is locked by another program (" + r.reason + ") and " + read.reason +
                       "; settings will not be kept this run");
            return keepForTheRun({}, path, std::move(lock));
        }
        log::warn("settings: " + path + " is locked by another program (" + r.reason + "); " +
                  settingsCount(read.values.size()) + " read from it, and changes are saved once the lock goes");
        return std::make_unique<SqliteSettings>(std::move(read), path, SqliteSettings::Mode::WriteLater, commit,
                                                std::move(lock));
    }
    if (r.failure != OpenFailure::None) {
        // Readable but not writable (a read-only file or folder, a full disk): what it
        // holds is still this player's progress.
        Values kept;
        if (exists(path)) {
            OpenResult read = tryRead(path);
            if (read.failure != OpenFailure::None) {
                log::error("settings: cannot use " + path + " (" + r.reason + "; " + read.reason +
                           "); settings will not be kept this run");
                return keepForTheRun({}, path, std::move(lock));
            }
            kept = std::move(read.values);
        }
        log::error("settings: cannot write " + path + " (" + r.reason + "); " + settingsCount(kept.size()) +
                   " read from it are kept for this run, changes will not be kept");
        return keepForTheRun(std::move(kept), path, std::move(lock));
    }
    if (!r.warning.empty()) log::warn(r.warning);
    return std::make_unique<SqliteSettings>(std::move(r), path, SqliteSettings::Mode::Write, commit, std::move(lock));
}

}  // namespace eng
