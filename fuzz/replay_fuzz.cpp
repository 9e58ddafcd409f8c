// Replay files from the fuzzer: parsed, and when accepted played for at most a second over
// a scene that stays loaded between inputs (loaded again every few hundred inputs, so that
// what earlier inputs did to it does not pile up). The second goes in frames of a twentieth:
// every event of it is still applied and the physics steps at its own rate, while the
// scripts' updates, most of a run's cost, come a third as often as at sixty frames. The first byte picks the scene: even,
// the demo; odd, level 1 with its overlay, whose buttons a replay may click.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio.h"
#include "engine/replay.h"
#include "fuzz/fuzz_common.h"

namespace {

constexpr int kInputsPerLoad = 300;
constexpr int kMostFrames = 20;
constexpr double kReplayFrameSec = 1.0 / kMostFrames;

void playOver(eng::ReplayParse& parse, const std::string& scene) {
    static fuzzing::FreshGame* game = nullptr;
    static std::string loaded;
    static int runsOnIt = 0;
    eng::Runtime& rt = fuzzing::sharedRuntime();
    if (loaded != scene || ++runsOnIt >= kInputsPerLoad) {
        fuzzing::clearScene(rt);
        delete game;
        game = new fuzzing::FreshGame();
        loaded = rt.loadSceneNow(scene) ? scene : "";
        runsOnIt = 0;
        if (loaded.empty()) return;
    }
    eng::ReplayPlayer player(std::move(parse.events));
    const double start = rt.realTime();
    for (int i = 0; i < kMostFrames && !player.finished(); ++i) {
        player.apply(rt, rt.realTime() - start);
        rt.frame(kReplayFrameSec);
    }
    rt.input().queuePointerUp();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    eng::ReplayParse parse = eng::parseReplay(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (parse.ok()) playOver(parse, data[0] % 2 ? "level1" : "demo");
    return 0;
}
