// Cost of a stored-settings write (committed to disk before it returns) and of a read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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

void BM_SettingsSetIntToFile(benchmark::State& state) {
    TempSettingsFile file;
    if (!file.ok()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    auto settings = eng::openSqliteSettings(file.path());
    int value = 0;
    for (auto _ : state) settings->setInt("audio.volume", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsSetIntToFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
