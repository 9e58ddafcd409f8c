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

#include "fuzz/scene_run.h"

#ifdef ZEPHLUME_FUZZ_STRUCTURED
#include "fuzz/json_mutator.h"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::runScene(std::string(reinterpret_cast<const char*>(data), size), fuzzing::drawingAsked());
    return 0;
}

#ifdef ZEPHLUME_FUZZ_STRUCTURED
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return fuzzing::mutateJson(data, size, maxSize, seed);
}
#endif
