#pragma once
// Stored settings: a flat table of int and string keys that survives the process.
//
// Reads and writes work on the copy held in memory, so a value written is read back at
// once, whatever the disk does. The desktop store is one SQLite file: the writes of a
// frame are handed at the end of the frame (endFrame) to a writer thread that commits
// them in one transaction; no frame waits on the disk. Writes grouped by a
// SettingsBatch (the keys of a win, of a purchase) always reach the file together or
// not at all.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace eng {

using SettingValue = std::variant<int, std::string>;

// How a write of an int meets the value stored in the file when it is committed. Another
// copy of the game (or an older session of this one) may have stored a value meanwhile.
enum class MergeRule {
    Replace,        // the written value is stored
    KeepHighest,    // the higher of the stored and the written value stays (progress)
    AddDifference,  // what this session changed is added to the stored value (a balance)
};

class Settings {
public:
    virtual ~Settings() = default;
    virtual int getInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual std::string getString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    // Starts storing everything written so far now; returns at once. Inside a batch the
    // hand-over waits for the batch to close.
    virtual void flush() = 0;
    // Every stored key with its value, for the run report.
    virtual std::map<std::string, SettingValue> all() const = 0;

    // The end of a frame: the frame's writes go to storage, together.
    virtual void endFrame() {}
    // Flushes and waits until everything written so far is stored, at most `maxWait`.
    // True when it is. For leaving: the exit, the move to the background.
    virtual bool flushAndWait(std::chrono::milliseconds /*maxWait*/) {
        flush();
        return true;
    }
    // Writes are counted from 1 in the order they are made; a write is acknowledged once
    // the commit holding it has returned.
    virtual std::uint64_t writesMade() const = 0;
    virtual std::uint64_t writesAcknowledged() const = 0;
    // False once this run's progress is known not to reach the device: the file could not
    // be opened for writing, or the last commit failed.
    virtual bool canSave() const { return true; }
    // The rule for `key`, or for every key that starts with `key` when it ends in '*'
    // ("levelScore_*"). Set before the first write; keys without a rule are replaced.
    virtual void setMergeRule(const std::string& /*key*/, MergeRule /*rule*/) {}
    // Returns once the store is open: one opened on a worker (openSettingsOnWorker) is
    // waited for; any other is open when made.
    virtual void awaitOpen() {}

protected:
    friend class SettingsBatch;
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// Groups the writes made while it lives: they are stored together or not at all.
// Batches nest; the outermost one decides.
//   { eng::SettingsBatch win(prefs); prefs.setInt("levelPassed", 3); prefs.setInt("levelScore_2", 540); }
class SettingsBatch {
public:
    explicit SettingsBatch(Settings& settings) : settings_(settings) { settings_.beginBatch(); }
    ~SettingsBatch() { settings_.endBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
    Settings& settings_;
};

// In-memory store for tests and ":memory:" runs; counts flushes.
class MemorySettings : public Settings {
public:
    int getInt(const std::string& key, int defaultValue = 0) const override;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void flush() override { ++flushCount_; }
    std::map<std::string, SettingValue> all() const override { return values_; }
    std::uint64_t writesMade() const override { return writes_; }
    std::uint64_t writesAcknowledged() const override { return writes_; }
    int flushCount() const { return flushCount_; }
    // Deepest batch nesting open now; for tests of the callers.
    int openBatches() const { return batchDepth_; }

protected:
    void beginBatch() override { ++batchDepth_; }
    void endBatch() override { --batchDepth_; }

private:
    std::map<std::string, SettingValue> values_;
    int flushCount_ = 0;
    int batchDepth_ = 0;
    std::uint64_t writes_ = 0;
};

// Opens (or creates) the SQLite settings file at `path`. ":memory:" keeps nothing.
// - One game per file: while a store holds the file, a store of another process opening it
//   says so in the log and waits until the first has closed (a lock on path + ".lock").
// - A file that fails its integrity check or is not a settings file is renamed aside
//   (path + ".corrupt-<stamp>") with a log line; every row that can still be read from it
//   goes into the fresh file. The rows are stored (path + ".salvaged") before the damaged
//   file leaves its place, and a salvage cut short is finished at the next opening.
// - A file another program holds locked at the opening is read, and written once the lock
//   goes.
// - A file that can be read but not written (read-only file or folder, full disk) is read
//   and its values kept for the run; changes are not kept, and canSave() says so.
// - A commit that fails (full disk, locked by another program) keeps its writes in memory
//   and is tried again, whole, a second later and at exit.
// Never returns null. A store is used from one thread; the writer thread is its own.
// Commits run on a writer thread, or where the platform has no threads (the browser) on the
// frame thread at the end of the frame, each followed by the platform's storage sync.
enum class SettingsCommit { WriterThread, FrameThread };
std::unique_ptr<Settings> openSqliteSettings(const std::string& path);  // as the platform commits
std::unique_ptr<Settings> openSqliteSettings(const std::string& path, SettingsCommit commit);

// The store `open` makes, made on a worker while the caller goes on (at once in builds
// without threads): every call waits until it is there. What `open` logs (a second copy
// waiting for the file) is logged from the worker.
std::unique_ptr<Settings> openSettingsOnWorker(std::function<std::unique_ptr<Settings>()> open);

// The line a player sees when progress cannot be saved, in English; the game gives it in
// the player's language through setCannotSaveNotice.
inline constexpr const char* kCannotSaveNotice = "progress cannot be saved on this device";
void setCannotSaveNotice(std::function<std::string()> text);
// The text set by the game, or kCannotSaveNotice when none is set or it gives nothing.
std::string cannotSaveNotice();

}  // namespace eng
