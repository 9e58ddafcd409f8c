// The game's line-based files from the fuzzer. The first byte picks the reader:
//   0: a language file;
//   1: stored settings ("key=value" lines; a number is stored as an int), then level 1
//      is started on them as the game would after a restart;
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

void startOnSettings(const std::string& text) {
    fuzzing::FreshGame game;
    eng::Runtime& rt = fuzzing::sharedRuntime();
    storeSettings(text, rt.settings());
    if (rt.loadSceneNow("level1")) fuzzing::playSomeFrames(rt);
    fuzzing::clearScene(rt);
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
