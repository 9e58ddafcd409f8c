#pragma once
// Shared set-up of the fuzz targets: a quiet log, fresh game state per input, and a short
// run of frames with a press, a drag and a release so that what was loaded gets used.
#include <cstdlib>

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

inline void playSomeFrames(eng::Runtime& rt) {
    if (!rt.module<eng::UIInput>()) rt.addModule<eng::UIInput>();
    rt.frames(3, kFrameSec);
    rt.input().queuePointerDown({640, 360});
    rt.frames(2, kFrameSec);
    rt.input().queuePointerMove({700, 300});
    rt.frames(2, kFrameSec);
    rt.input().queuePointerUp();
    rt.input().queueKey("escape");
    rt.frames(5, kFrameSec);
}

}  // namespace fuzzing
