#pragma once
// Stored settings: a flat table of int and string keys that survives the process.
// The desktop store is one SQLite file; every write is committed before it returns.
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace eng {

using SettingValue = std::variant<int, std::string>;

class Settings {
public:
    virtual ~Settings() = default;
    virtual int getInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual std::string getString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    // Makes everything written so far permanent (already true for the SQLite store).
    virtual void flush() = 0;
    // Every stored key with its value, for the run report.
    virtual std::map<std::string, SettingValue> all() const = 0;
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
    int flushCount() const { return flushCount_; }

private:
    std::map<std::string, SettingValue> values_;
    int flushCount_ = 0;
};

// Opens (or creates) the SQLite settings file at `path`. ":memory:" keeps nothing.
// An unreadable or corrupt file is renamed aside (path + ".corrupt-<stamp>") with a log
// line, and a fresh file is started. If no file can be used at all (unwritable directory,
// locked past the busy timeout) the error is logged and the store lives in memory for
// this run. Never returns null. A store is used from one thread.
std::unique_ptr<Settings> openSqliteSettings(const std::string& path);

}  // namespace eng
