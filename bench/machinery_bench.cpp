// Cost of a frame of the machinery sandboxes with their machines running: the fan sandbox
// with both fans held on (twenty ray casts a frame, a hundred air particles a second), the
// vent sandbox (ten rays, fifty particles a second), and the rays of one fan on their own.
// Headless, without drawing: the figures are the game's logic and physics.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "objects/fan_switch.h"
#include "state/game_data.h"
#include "state/game_manager.h"

namespace {

constexpr double kFrameSec = 1.0 / 60;

eng::PointerInfo at(eng::Vec2 world) {
    eng::PointerInfo p;
    p.worldPosition = world;
    return p;
}

// Holds the switch of the fan at `path` to the right, as a finger would.
void holdRight(eng::Runtime& rt, const std::string& path) {
    auto* fan = rt.findPath(path + "/switch")->getComponent<Brellora::FanSwitch>();
    eng::Vec2 s = fan->transform().position();
    fan->onPointerDown(at(s));
    fan->onPointerDrag(at(s + eng::Vec2{1, 0}));
}

int particlesAlive(eng::Runtime& rt, const char* name) {
    int n = 0;
    rt.forEachObject([&](eng::GameObject& g) { n += g.name() == name; });
    return n;
}

struct Scene {
    explicit Scene(const char* name) {
        eng::log::setEcho(false);
        GameData::resetForTests();
        GameManager::resetForTests();
        rt.loadSceneNow(name);
        rt.runFor(1.0, kFrameSec);
    }
    ~Scene() {
        GameManager::resetForTests();
        GameData::resetForTests();
    }
    eng::Runtime rt;
};

// The scene is loaded again every 3 s of play (not timed), before the pair drifts away.
void BM_FanSandboxBothFansBlowing(benchmark::State& state) {
    Scene s("sandbox_fan");
    auto hold = [&] {
        holdRight(s.rt, "blower");
        holdRight(s.rt, "sucker");
        s.rt.runFor(0.5, kFrameSec);  // the particle streams fill up
    };
    hold();
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 180 == 0) {
            state.PauseTiming();
            s.rt.loadSceneNow("sandbox_fan");
            s.rt.runFor(1.0, kFrameSec);
            hold();
            state.ResumeTiming();
        }
        s.rt.frame(kFrameSec);
    }
    state.counters["particles"] = particlesAlive(s.rt, "stoneCrisp");
    state.counters["bodies"] = eng::physics().bodyCount();
}
BENCHMARK(BM_FanSandboxBothFansBlowing)->Unit(benchmark::kMicrosecond);

void BM_VentSandboxRunning(benchmark::State& state) {
    Scene s("sandbox_vent");
    for (auto _ : state) s.rt.frame(kFrameSec);
    state.counters["particles"] = particlesAlive(s.rt, "stonecrisp");
    state.counters["bodies"] = eng::physics().bodyCount();
}
BENCHMARK(BM_VentSandboxRunning)->Unit(benchmark::kMicrosecond);

// One fan's update alone: its ten ray casts and pushes.
void BM_TenRaysOfOneFan(benchmark::State& state) {
    Scene s("sandbox_fan");
    holdRight(s.rt, "blower");
    auto* fan = s.rt.findPath("blower/switch")->getComponent<Brellora::FanSwitch>();
    for (auto _ : state) fan->update();
}
BENCHMARK(BM_TenRaysOfOneFan)->Unit(benchmark::kMicrosecond);

}  // namespace
