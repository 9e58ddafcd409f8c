// Scene text from the fuzzer: loaded into a fresh runtime, then played for a few frames so
// that the components built from it wake, start, update and simulate.
//
// Built twice: scene_fuzz mutates bytes; scene_struct_fuzz (ZEPHLUME_FUZZ_STRUCTURED)
// parses the input as JSON and changes one value, key or subtree at a time, so that the
// mutations reach the components instead of dying in the JSON parser.
//
// ZEPHLUME_FUZZ_DRAW=1 also draws the last frame off-screen (slower).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render.h"
#include "fuzz/fuzz_common.h"

#ifdef ZEPHLUME_FUZZ_STRUCTURED
#include "fuzz/json_mutator.h"
#endif

namespace {
bool drawing() {
    static const bool on = [] {
        const char* v = std::getenv("ZEPHLUME_FUZZ_DRAW");
        return v && *v == '1';
    }();
    return on;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    eng::setAudioBackend(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzzing::FreshGame game;
    eng::Runtime rt;
    eng::Presentation* presentation = nullptr;
    if (drawing()) {
        presentation = eng::installPresentation(rt, true);
        if (presentation) presentation->setDrawEveryFrame(false);
    }
    // Named as a level, so that the level scripts in it play as they would in the game.
    if (!rt.loadSceneFromText(text, "level1")) return 0;
    fuzzing::playSomeFrames(rt);
    if (presentation) presentation->drawFrame();
    // Loading it again runs every onDestroy and builds the scene a second time.
    rt.loadSceneFromText(text, "level1");
    rt.frames(2, fuzzing::kFrameSec);
    return 0;
}

#ifdef ZEPHLUME_FUZZ_STRUCTURED
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return fuzzing::mutateJson(data, size, maxSize, seed);
}
#endif
