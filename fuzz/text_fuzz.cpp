// The game's line-based files from the fuzzer. The first byte picks the reader:
//   0: a replay, parsed and, when accepted, played for two seconds over the demo scene
//      (4: for six seconds over level 1 and its overlay, whose buttons it may click);
//   1: a language file;
//   2: stored settings ("key=value" lines; a number is stored as an int), then level 1
//      is started on them as the game would after a restart;
//   3: the bytes of a settings file, opened, read and written to;
//   5: the bytes of a sound file, measured as a WAV file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/replay.h"
#include "engine/settings.h"
#include "fuzz/fuzz_common.h"
#include "state/localization.h"

namespace {

void playReplay(const std::string& text, const std::string& scene) {
    eng::ReplayParse parse = eng::parseReplay(text);
    if (!parse.ok()) return;
    fuzzing::FreshGame game;
    eng::Runtime rt;
    rt.addModule<eng::UIInput>();
    if (!rt.loadSceneNow(scene)) return;
    eng::ReplayPlayer player(std::move(parse.events));
    const int frames = scene == "level1" ? 360 : 120;  // the level fades in for a second
    for (int i = 0; i < frames && !player.finished(); ++i) {
        player.apply(rt, rt.realTime());
        rt.frame(fuzzing::kFrameSec);
    }
}

std::unique_ptr<eng::Settings> settingsFrom(const std::string& text) {
    auto settings = std::make_unique<eng::MemorySettings>();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        char* end = nullptr;
        long long n = std::strtoll(value.c_str(), &end, 10);
        bool isInt = !value.empty() && end && *end == '\0' && n >= INT32_MIN && n <= INT32_MAX;
        if (isInt) settings->setInt(key, static_cast<int>(n));
        else settings->setString(key, value);
    }
    return settings;
}

void startOnSettings(const std::string& text) {
    fuzzing::FreshGame game;
    eng::RuntimeOptions options;
    options.settings = settingsFrom(text);
    eng::Runtime rt(std::move(options));
    if (!rt.loadSceneNow("level1")) return;
    fuzzing::playSomeFrames(rt);
}

void openSettingsFile(const std::string& bytes) {
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("zephlume_fuzz_settings_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const std::string path = (dir / "settings.db").string();
    std::ofstream(path, std::ios::binary) << bytes;
    auto settings = eng::openSqliteSettings(path);
    for (auto& [key, value] : settings->all()) settings->hasKey(key);
    settings->getInt("levelPassed");
    settings->setInt("coin", 5);
    settings->setString("tickStartTime", "0");
    settings->deleteKey("sound");
    settings->flush();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    eng::setAudioBackend(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: playReplay(text, "demo"); break;
        case 4: playReplay(text, "level1"); break;
        case 1: parseLanguageFile(text, "fuzz.txt"); break;
        case 2: startOnSettings(text); break;
        case 3: openSettingsFile(text); break;
        case 5: eng::wavDurationSec(text); break;
    }
    return 0;
}
