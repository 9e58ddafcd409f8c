// Stored settings: what a write costs the frame thread (the commit runs on the writer
// thread), how long until the disk has it, and a read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;

// A settings file in a fresh temporary directory, removed afterwards.
class TempSettingsFile {
public:
    TempSettingsFile() {
        std::string pattern = (fs::temp_directory_path() / "zephlume-settings-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~TempSettingsFile() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    bool ok() const { return !dir_.empty(); }
    std::string path() const { return (dir_ / "settings.db").string(); }

private:
    fs::path dir_;
};

// Percentiles of per-frame times as counters, in milliseconds.
void reportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
}

// The frame thread's part of a frame that writes `writes` keys (1: a switch; 5: a win, in
// one batch): the writes and the end of the frame. Frames are `pauseUs` apart, so the
// writer's commits run beside them as in the game; 0 runs them back to back.
void BM_SettingsFrameThreadCost(benchmark::State& state) {
    const int writes = static_cast<int>(state.range(0));
    const auto pause = std::chrono::microseconds(state.range(1));
    TempSettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    auto settings = eng::openSqliteSettings(file.path());
    std::vector<double> ms;
    ms.reserve(200000);
    int value = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            eng::SettingsBatch batch(*settings);
            ++value;
            for (int k = 0; k < writes; ++k) settings->setInt("levelScore_" + std::to_string(k + 1), value);
        }
        settings->endFrame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    reportPercentiles(state, ms);
    state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(BM_SettingsFrameThreadCost)
    ->ArgNames({"writes", "pause_us"})
    ->Args({1, 2000})
    ->Args({5, 2000})
    ->Args({5, 0})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// From the write to its acknowledgement: the commit with full sync on this disk.
void BM_SettingsWriteUntilOnDisk(benchmark::State& state) {
    TempSettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    auto settings = eng::openSqliteSettings(file.path());
    std::vector<double> ms;
    int value = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        settings->setInt("audio.volume", ++value);
        if (!settings->flushAndWait(std::chrono::seconds(5))) state.SkipWithError("the write was not stored");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_SettingsWriteUntilOnDisk)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SettingsGetIntFromFile(benchmark::State& state) {
    TempSettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    auto settings = eng::openSqliteSettings(file.path());
    for (int i = 0; i < 100; ++i) settings->setInt("key." + std::to_string(i), i);
    settings->setInt("audio.volume", 7);
    const std::string key = "audio.volume";
    for (auto _ : state) benchmark::DoNotOptimize(settings->getInt(key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsGetIntFromFile);

}  // namespace
