// Cost of a frame of a busy physics scene (200 crates and stones tumbling into a pit) and
// of loading the demo scene.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace {

std::string pileOfBodies(int count) {
    std::string objects = R"(
        {"name": "floor", "position": [0, -8], "components": [{"type": "BoxCollider", "size": [30, 1]},
            {"type": "SpriteRenderer", "sprite": "platform", "size": [30, 1]}]},
        {"name": "wallLeft", "position": [-15, 0], "components": [{"type": "BoxCollider", "size": [1, 17]}]},
        {"name": "wallRight", "position": [15, 0], "components": [{"type": "BoxCollider", "size": [1, 17]}]})";
    for (int i = 0; i < count; ++i) {
        float x = -12.0f + static_cast<float>(i % 20) * 1.25f + static_cast<float>(i / 20 % 2) * 0.4f;
        float y = -4.0f + static_cast<float>(i / 20) * 1.3f;
        std::string at = "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
        std::string shape = i % 2 ? R"({"type": "CircleCollider", "radius": 0.5, "bounciness": 0.3})"
                                  : R"({"type": "BoxCollider", "size": [0.9, 0.9], "friction": 0.6})";
        objects += R"(,{"name": "body", "position": )" + at + R"(, "rotation": )" + std::to_string(i * 7 % 40) +
                   R"(, "components": [{"type": "Rigidbody"}, )" + shape +
                   R"(, {"type": "SpriteRenderer", "sprite": ")" + (i % 2 ? "stone" : "crate") + R"(", "size": [1, 1]}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

// One 1/60 s frame while the pile falls and settles: the scene is rebuilt every two
// seconds of play (not timed), so the figure covers the busy part.
void BM_FrameOf200Bodies(benchmark::State& state) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    const std::string scene = pileOfBodies(200);
    rt.loadSceneFromText(scene, "pile");
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 120 == 0) {
            state.PauseTiming();
            rt.loadSceneFromText(scene, "pile");
            state.ResumeTiming();
        }
        rt.frame(1.0 / 60);
    }
    state.counters["bodies"] = eng::physics().bodyCount();
}
BENCHMARK(BM_FrameOf200Bodies)->Unit(benchmark::kMicrosecond);

void BM_LoadDemoScene(benchmark::State& state) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    for (auto _ : state) {
        bool ok = rt.loadSceneNow("demo");
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the demo scene did not load");
    }
}
BENCHMARK(BM_LoadDemoScene)->Unit(benchmark::kMicrosecond);

}  // namespace
