#pragma once
// Shared set-up of the fuzz targets: a quiet log, one runtime for the whole process (made
// once: its start-up reads the build list from disk), fresh game state per input, and a
// short run of frames with a press, a drag and a release so that what was loaded gets used.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "state/game_data.h"
#include "state/game_manager.h"

namespace fuzzing {

constexpr double kFrameSec = 1.0 / 60.0;

// ZEPHLUME_FUZZ_LOG=1 echoes the game's log, to see why an input was refused.
inline void quietLog() {
    const char* echo = std::getenv("ZEPHLUME_FUZZ_LOG");
    eng::log::setEcho(echo && *echo == '1');
}

// The set-up of a target that plays the game: a quiet log and no sound device.
inline void quietGame() {
    quietLog();
    eng::setAudioBackend(nullptr);
}

// Process-wide game state survives a runtime; each input starts from none.
struct FreshGame {
    FreshGame() {
        GameData::resetForTests();
        GameManager::resetForTests();
    }
    ~FreshGame() {
        GameManager::resetForTests();
        GameData::resetForTests();
    }
};

// The runtime every input of this process runs in. The scene of one input is unloaded
// before the next starts (see clearScene), so each input meets the same runtime.
inline eng::Runtime& sharedRuntime() {
    static eng::Runtime* rt = [] {
        auto* r = new eng::Runtime();  // never destroyed: the process ends with it
        r->addModule<eng::UIInput>();
        return r;
    }();
    return *rt;
}

// Removes what the last input built, while the game state it used still exists. The
// objects kept across scenes (the music, the publisher's layer) and the tweens go too, so
// that the next input meets the runtime as the first did, and the memory of a run is
// given back within it: libFuzzer takes a run that keeps more than it frees for a leak and
// checks the whole heap after it, which costs more than the run.
inline void clearScene(eng::Runtime& rt) {
    rt.loadSceneFromText("{\"objects\": []}", "fuzz_empty");
    for (auto& root : rt.roots()) rt.destroy(root.get());
    rt.frame(kFrameSec);
    rt.tweens().clear();
}

// A press, a drag and a release over eight frames.
inline void playSomeFrames(eng::Runtime& rt) {
    rt.frames(2, kFrameSec);
    rt.input().queuePointerDown({640, 360});
    rt.frames(2, kFrameSec);
    rt.input().queuePointerMove({700, 300});
    rt.frames(1, kFrameSec);
    rt.input().queuePointerUp();
    rt.input().queueKey("escape");
    rt.frames(3, kFrameSec);
}

// A folder of this process for files the targets write, in memory where the system has
// such a folder; emptied before each input.
inline std::filesystem::path scratchFolder() {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("zephlume_fuzz_" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

}  // namespace fuzzing
