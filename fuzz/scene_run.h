#pragma once
// One scene text through the game: loaded into a fresh runtime as a level, played for a
// few frames (drawn off-screen once when asked), then loaded again.
#include <cstdlib>
#include <string>

#include "engine/render.h"
#include "fuzz/fuzz_common.h"

namespace fuzzing {

// ZEPHLUME_FUZZ_DRAW=1 asks for the drawing (slower).
inline bool drawingAsked() {
    static const bool on = [] {
        const char* v = std::getenv("ZEPHLUME_FUZZ_DRAW");
        return v && *v == '1';
    }();
    return on;
}

inline void runScene(const std::string& text, bool draw) {
    FreshGame game;
    eng::Runtime rt;
    eng::Presentation* presentation = nullptr;
    if (draw) {
        presentation = eng::installPresentation(rt, true);
        if (presentation) presentation->setDrawEveryFrame(false);
    }
    // Named as a level, so that the level scripts in it play as they would in the game.
    if (!rt.loadSceneFromText(text, "level1")) return;
    playSomeFrames(rt);
    if (presentation) presentation->drawFrame();
    // Loading it again runs every onDestroy and builds the scene a second time.
    rt.loadSceneFromText(text, "level1");
    rt.frames(2, kFrameSec);
}

}  // namespace fuzzing
