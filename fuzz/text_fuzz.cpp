// The game's line-based files from the fuzzer. The first byte picks the reader:
//   0: a language file;
//   1: stored settings ("key=value" lines; a number is stored as an int), which the
//      game reads as it would after a restart, over level 1;
//   2: the bytes of a sound file, measured as a WAV file.
// Replays, settings files and sprite files have targets of their own.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/audio.h"
#include "engine/settings.h"
#include "fuzz/fuzz_common.h"
#include "state/localization.h"

namespace {

void storeSettings(const std::string& text, eng::Settings& settings) {
    for (auto& [key, value] : settings.all()) settings.deleteKey(key);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        char* end = nullptr;
        long long n = std::strtoll(value.c_str(), &end, 10);
        bool isInt = !value.empty() && end && *end == '\0' && n >= INT_MIN && n <= INT_MAX;
        if (isInt)
            settings.setInt(key, static_cast<int>(n));
        else
            settings.setString(key, value);
    }
}

// Level 1 is loaded on the stored values of every so many inputs and stays loaded; the
// inputs in between start the game's state afresh on their values (as a restart does, the
// stored values read again) and play over the loaded level, which is far quicker than a
// load and reaches the same readers of the stored values.
constexpr int kInputsPerLoad = 64;

void startOnSettings(const std::string& text) {
    static int runsOnLevel = kInputsPerLoad;
    static bool loaded = false;
    eng::Runtime& rt = fuzzing::sharedRuntime();
    GameManager::resetForTests();
    GameData::resetForTests();
    storeSettings(text, rt.settings());
    if (++runsOnLevel >= kInputsPerLoad || !loaded) {
        fuzzing::clearScene(rt);
        loaded = rt.loadSceneNow("level1");
        runsOnLevel = 0;
    } else {
        GameManager::getInstance();
    }
    if (loaded) fuzzing::playSomeFrames(rt);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: parseLanguageFile(text, "fuzz.txt"); break;
        case 1: startOnSettings(text); break;
        case 2: eng::wavDurationSec(text); break;
    }
    return 0;
}
