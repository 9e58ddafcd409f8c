#include "engine/settings.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/log.h"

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

void MemorySettings::setInt(const std::string& key, int value) { values_[key] = value; }

void MemorySettings::setString(const std::string& key, const std::string& value) { values_[key] = value; }

bool MemorySettings::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void MemorySettings::deleteKey(const std::string& key) { values_.erase(key); }

// ---------------------------------------------------------------------------------------
// SQLite store

namespace {

namespace fs = std::filesystem;

constexpr const char* kMemoryPath = ":memory:";
// How long a statement waits for another process's lock before giving up.
constexpr int kBusyTimeoutMs = 2000;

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
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Why a file could not be used.
enum class OpenFailure {
    None,
    Corrupt,  // not a database, damaged, or not our schema: set it aside
    Other,    // I/O, permissions, locked for too long: leave the file alone
};

struct OpenResult {
    DbPtr db;
    StmtPtr upsert;
    StmtPtr remove;
    std::map<std::string, SettingValue> values;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
};

bool isCorruptionCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

// Drops the connection and records why the file was turned down.
OpenResult reject(OpenResult&& r, OpenFailure failure, std::string reason) {
    r.failure = failure;
    r.reason = std::move(reason);
    r.upsert.reset();
    r.remove.reset();
    r.db.reset();
    return std::move(r);
}

OpenResult fail(OpenResult&& r, int rc, const std::string& what) {
    OpenFailure failure = isCorruptionCode(rc) ? OpenFailure::Corrupt : OpenFailure::Other;
    std::string reason = what + ": " + describe(r.db.get(), rc);
    return reject(std::move(r), failure, std::move(reason));
}

OpenResult corrupt(OpenResult&& r, const std::string& what) { return reject(std::move(r), OpenFailure::Corrupt, what); }

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a statement expected to produce single-column text rows; collects them.
int queryText(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens `path`, checks it and readies the statements. Never touches the file on failure.
OpenResult tryOpen(const std::string& path) {
    OpenResult r;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    r.db.reset(raw);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot open");
    sqlite3* db = r.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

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
    rc = queryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", rows);
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot read the schema");
    bool haveTable = false;
    for (const auto& name : rows) haveTable = haveTable || name == "settings";
    if (!haveTable && !rows.empty()) return corrupt(std::move(r), "not a settings database (no settings table)");

    // Preparing against the actual table is the schema check: wrong columns or a key
    // that isn't unique make these fail.
    auto prepare = [&](const char* sql, StmtPtr& out) {
        sqlite3_stmt* s = nullptr;
        int prc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        out.reset(s);
        return prc;
    };
    StmtPtr selectAll;
    auto prepareAll = [&] {
        int prc;
        if ((prc = prepare(kUpsert, r.upsert)) != SQLITE_OK || (prc = prepare(kDelete, r.remove)) != SQLITE_OK ||
            (prc = prepare(kSelectAll, selectAll)) != SQLITE_OK)
            return prc;
        return SQLITE_OK;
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
        log::warn("settings: " + path + " is not in WAL mode (" + (rows.empty() ? "?" : rows[0]) + ")");
    rc = exec(db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot set synchronous mode");

    if (!haveTable) {
        rc = exec(db, kCreateTable);
        if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot create the settings table");
        rc = prepareAll();
        if (rc != SQLITE_OK) return fail(std::move(r), rc, "cannot prepare statements");
    }

    while ((rc = sqlite3_step(selectAll.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = selectAll.get();
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(s, 1);
                // Out of range for an int: written by something else; readers get defaults.
                if (v >= INT_MIN && v <= INT_MAX) r.values[key] = static_cast<int>(v);
                break;
            }
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                r.values[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                break;
            }
            default: break;  // reals and blobs are not settings we wrote
        }
    }
    if (rc != SQLITE_DONE) return fail(std::move(r), rc, "cannot read settings");
    if (sqlite3_db_readonly(db, "main") == 1)
        log::warn("settings: " + path + " is read-only; changes will not be kept");
    return r;
}

// True unless the path is known not to exist: a name we cannot check is not free.
bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Moves a damaged file (and its write-ahead log, which belongs with it) to an unused
// name. Returns the new path, or empty if nothing could be moved.
std::string setAside(const std::string& path) {
    std::string stamp = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = attempt == 0 ? stamp : stamp + "-" + std::to_string(attempt);
        // rename() replaces an existing target; an older aside file must survive.
        if (exists(aside) || exists(aside + "-wal") || exists(aside + "-shm")) continue;
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) continue;
        for (const char* side : {"-wal", "-shm"}) {
            if (!exists(path + side)) continue;
            fs::rename(path + side, aside + side, ec);
            if (ec) log::error("settings: could not move " + path + side + " aside: " + ec.message());
        }
        return aside;
    }
    return {};
}

class SqliteSettings : public Settings {
public:
    SqliteSettings(OpenResult&& opened, std::string path)
        : db_(std::move(opened.db)),
          upsert_(std::move(opened.upsert)),
          remove_(std::move(opened.remove)),
          values_(std::move(opened.values)),
          path_(std::move(path)) {}

    ~SqliteSettings() override {
        upsert_.reset();
        remove_.reset();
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
        sqlite3_stmt* s = upsert_.get();
        bindKey(s, key);
        sqlite3_bind_int(s, 2, value);
        if (run(s, key)) values_[key] = value;
    }

    void setString(const std::string& key, const std::string& value) override {
        sqlite3_stmt* s = upsert_.get();
        bindKey(s, key);
        sqlite3_bind_text64(s, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (run(s, key)) values_[key] = value;
    }

    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }

    void deleteKey(const std::string& key) override {
        sqlite3_stmt* s = remove_.get();
        bindKey(s, key);
        if (run(s, key)) values_.erase(key);
    }

    // Every set is already its own committed transaction.
    void flush() override {}

    std::map<std::string, SettingValue> all() const override { return values_; }

private:
    static void bindKey(sqlite3_stmt* s, const std::string& key) {
        sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    }

    // Steps a write in autocommit mode: when it returns true the change is on disk.
    // The cache only follows writes that made it into the file.
    bool run(sqlite3_stmt* s, const std::string& key) {
        int rc = sqlite3_step(s);
        bool ok = rc == SQLITE_DONE;
        if (!ok)
            log::error("settings: could not write key '" + key + "' to " + path_ + ": " + describe(db_.get(), rc));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return ok;
    }

    DbPtr db_;
    StmtPtr upsert_;
    StmtPtr remove_;
    std::map<std::string, SettingValue> values_;
    std::string path_;
};

std::unique_ptr<Settings> openMemoryFallback() {
    OpenResult r = tryOpen(kMemoryPath);
    if (r.failure != OpenFailure::None) {
        log::error("settings: cannot open an in-memory database: " + r.reason);
        return std::make_unique<MemorySettings>();
    }
    return std::make_unique<SqliteSettings>(std::move(r), kMemoryPath);
}

}  // namespace

std::unique_ptr<Settings> openSqliteSettings(const std::string& path) {
    if (path.empty() || path == kMemoryPath) return openMemoryFallback();

    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) log::error("settings: cannot create directory " + parent.string() + ": " + ec.message());
    }

    OpenResult r = tryOpen(path);
    if (r.failure == OpenFailure::Corrupt) {
        std::string aside = setAside(path);
        if (aside.empty()) {
            log::error("settings: " + path + " is unusable (" + r.reason +
                       ") and could not be moved aside; settings will not be kept this run");
            return openMemoryFallback();
        }
        log::error("settings: " + path + " is unusable (" + r.reason + "); moved it to " + aside +
                   " and started a fresh file");
        r = tryOpen(path);
    }
    if (r.failure != OpenFailure::None) {
        log::error("settings: cannot use " + path + " (" + r.reason + "); settings will not be kept this run");
        return openMemoryFallback();
    }
    return std::make_unique<SqliteSettings>(std::move(r), path);
}

}  // namespace eng
