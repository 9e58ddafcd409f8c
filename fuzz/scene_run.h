#pragma once
// One scene text through the game: loaded as a level, played for a few frames (drawn
// off-screen once when asked), then unloaded.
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

// In the process's one runtime (see sharedRuntime); `draw` uses a runtime of its own,
// with the presentation installed.
inline void runScene(const std::string& text, bool draw) {
    FreshGame game;
    if (draw) {
        eng::Runtime rt;
        eng::Presentation* presentation = eng::installPresentation(rt, true);
        if (presentation) presentation->setDrawEveryFrame(false);
        if (!rt.loadSceneFromText(text, "level1")) return;
        playSomeFrames(rt);
        if (presentation) presentation->drawFrame();
        return;
    }
    eng::Runtime& rt = sharedRuntime();
    // Named as a level, so that the level scripts in it play as they would in the game.
    if (rt.loadSceneFromText(text, "level1")) playSomeFrames(rt);
    // Unloading runs every onDestroy.
    clearScene(rt);
}

}  // namespace fuzzing
