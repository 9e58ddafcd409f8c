// A settings store opened on a worker: every call waits for the store, then goes to it.
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "engine/workers.h"

namespace eng {

namespace {

// Overrides the base's optional calls too, such as endFrame and canSave; left out, they would give
// the base's defaults without reaching the real store.
class SettingsOpening final : public Settings {
public:
    // The job writes store_ through this, with no lock; the wait in store() keeps readers off it
    // until then.
    explicit SettingsOpening(std::function<std::unique_ptr<Settings>()> open)
        : job_([this, open = std::move(open)] { store_ = open(); }) {}
    ~SettingsOpening() override {
        // The job still uses this object, so it must end before any member goes.
        job_.wait();
        // Each batch calls endBatch on the store as it dies, so they go while store_ is alive.
        batches_.clear();
    }

    int getInt(const std::string& key, int defaultValue) const override { return store().getInt(key, defaultValue); }
    std::string getString(const std::string& key, const std::string& defaultValue) const override {
        return store().getString(key, defaultValue);
    }
    void setInt(const std::string& key, int value) override { store().setInt(key, value); }
    void setString(const std::string& key, const std::string& value) override { store().setString(key, value); }
    bool hasKey(const std::string& key) const override { return store().hasKey(key); }
    void deleteKey(const std::string& key) override { store().deleteKey(key); }
    void flush() override { store().flush(); }
    std::map<std::string, SettingValue> all() const override { return store().all(); }
    void endFrame() override { store().endFrame(); }
    bool flushAndWait(std::chrono::milliseconds maxWait) override { return store().flushAndWait(maxWait); }
    std::uint64_t writesMade() const override { return store().writesMade(); }
    std::uint64_t writesAcknowledged() const override { return store().writesAcknowledged(); }
    bool canSave() const override { return store().canSave(); }
    void setMergeRule(const std::string& key, MergeRule rule) override { store().setMergeRule(key, rule); }
    // Only the wait inside store() matters here; the reference is dropped.
    void awaitOpen() override { store(); }

protected:
    // The store's own batches, opened and closed in turn.
    void beginBatch() override { batches_.push_back(std::make_unique<SettingsBatch>(store())); }
    // The store's endBatch is protected, so destroying the newest SettingsBatch calls it: with two
    // open, one pop leaves one. With none open, nothing happens.
    void endBatch() override {
        if (!batches_.empty()) batches_.pop_back();
    }

private:
    Settings& store() const {
        job_.wait();
        // An opener that gave null leaves an in-memory store, so the reference is valid but values
        // last only for the run.
        if (!store_) store_ = std::make_unique<MemorySettings>();
        return *store_;
    }

    // Mutable because const getters may put the fallback here.
    mutable std::unique_ptr<Settings> store_;
    std::vector<std::unique_ptr<SettingsBatch>> batches_;
    mutable BackgroundJob job_;  // last: starts once everything above exists
};

}  // namespace

std::unique_ptr<Settings> openSettingsOnWorker(std::function<std::unique_ptr<Settings>()> open) {
    return std::make_unique<SettingsOpening>(std::move(open));
}

}  // namespace eng
