// Cost of a frame of a busy physics scene (200 crates and stones tumbling into a pit), of
// unloading such a scene and of loading the demo scene.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace {

// The pit's walls reach above the highest row, so that no body of a big pile spills out.
float wallHeight(int count) { return std::max(17.0f, 1.3f * static_cast<float>(count / 20) + 12.0f); }

std::string pileOfBodies(int count) {
    const std::string wall = std::to_string(wallHeight(count)), wallY = std::to_string(wallHeight(count) / 2 - 8.5f);
    std::string objects = R"(
        {"name": "floor", "position": [0, -8], "components": [{"type": "BoxCollider", "size": [30, 1]},
            {"type": "SpriteRenderer", "sprite": "platform", "size": [30, 1]}]},
        {"name": "wallLeft", "position": [-15, )" + wallY + R"(], "components": [{"type": "BoxCollider", "size": [1, )" + wall + R"(]}]},
        {"name": "wallRight", "position": [15, )" + wallY + R"(], "components": [{"type": "BoxCollider", "size": [1, )" + wall + R"(]}]})";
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

// A fixed number of frames (twenty piles), so that counts under callgrind compare.
constexpr int kPileFrames = 2400;

// One 1/60 s frame while the pile falls and settles: the scene is rebuilt every two
// seconds of play (not timed), so the figure covers the busy part.
void frameOfBodies(benchmark::State& state, int count) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    const std::string scene = pileOfBodies(count);
    rt.loadSceneFromText(scene, "pile");
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 120 == 0 && frame < kPileFrames) {
            state.PauseTiming();
            rt.loadSceneFromText(scene, "pile");
            state.ResumeTiming();
        }
        rt.frame(1.0 / 60);
    }
    state.counters["bodies"] = eng::physics().bodyCount();
}

void BM_FrameOf200Bodies(benchmark::State& state) { frameOfBodies(state, 200); }
BENCHMARK(BM_FrameOf200Bodies)->Unit(benchmark::kMicrosecond)->Iterations(kPileFrames);

void BM_FrameOf1600Bodies(benchmark::State& state) { frameOfBodies(state, 1600); }
BENCHMARK(BM_FrameOf1600Bodies)->Unit(benchmark::kMicrosecond)->Iterations(kPileFrames);

// The same pile in a bare Box2D world, stepped as the runtime steps it (0.02 s fixed steps
// caught up on 1/60 s frames, 8 velocity and 3 position iterations): what the physics
// itself costs, against which BM_FrameOf200Bodies shows what the runtime adds.
struct BarePile {
    b2World world{b2Vec2(0, -9.81f)};
    double behind = 0;

    explicit BarePile(int count) {
        const float wall = wallHeight(count);
        addStatic({0, -8}, {30, 1});
        addStatic({-15, wall / 2 - 8.5f}, {1, wall});
        addStatic({15, wall / 2 - 8.5f}, {1, wall});
        for (int i = 0; i < count; ++i) {
            float x = -12.0f + static_cast<float>(i % 20) * 1.25f + static_cast<float>(i / 20 % 2) * 0.4f;
            float y = -4.0f + static_cast<float>(i / 20) * 1.3f;
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(x, y);
            def.angle = static_cast<float>(i * 7 % 40) * b2_pi / 180;
            def.angularDamping = 0.05f;  // a Rigidbody's own
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fd;
            b2PolygonShape box;
            b2CircleShape circle;
            if (i % 2) {
                circle.m_radius = 0.5f;
                fd.shape = &circle;
                fd.density = 1 / (b2_pi * 0.25f);  // a Rigidbody weighs 1 whatever its shape
                fd.friction = 0.4f;
                fd.restitution = 0.3f;
            } else {
                box.SetAsBox(0.45f, 0.45f);
                fd.shape = &box;
                fd.density = 1 / 0.81f;
                fd.friction = 0.6f;
            }
            body->CreateFixture(&fd);
        }
    }
    void addStatic(b2Vec2 at, b2Vec2 size) {
        b2BodyDef def;
        def.position = at;
        b2PolygonShape box;
        box.SetAsBox(size.x / 2, size.y / 2);
        world.CreateBody(&def)->CreateFixture(&box, 0);
    }
    [[gnu::noinline]] void frame(double sec) {
        for (behind += sec; behind >= 0.02 - 1e-9; behind -= 0.02) world.Step(0.02f, 8, 3);
    }
};

void box2dAloneOfBodies(benchmark::State& state, int count) {
    auto pile = std::make_unique<BarePile>(count);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 120 == 0 && frame < kPileFrames) {
            state.PauseTiming();
            pile = std::make_unique<BarePile>(count);
            state.ResumeTiming();
        }
        pile->frame(1.0 / 60);
    }
    state.counters["bodies"] = pile->world.GetBodyCount();
}

void BM_Box2DAloneOf200Bodies(benchmark::State& state) { box2dAloneOfBodies(state, 200); }
BENCHMARK(BM_Box2DAloneOf200Bodies)->Unit(benchmark::kMicrosecond)->Iterations(kPileFrames);

void BM_Box2DAloneOf1600Bodies(benchmark::State& state) { box2dAloneOfBodies(state, 1600); }
BENCHMARK(BM_Box2DAloneOf1600Bodies)->Unit(benchmark::kMicrosecond)->Iterations(kPileFrames);

// Unloading a scene of many bodies: the pile settles for a second (not timed), then a scene
// with nothing in it takes its place. Every body, collider and sprite leaves at once, so a
// removal that searches the lists it leaves shows here as a time that grows with the square.
void unloadOfBodies(benchmark::State& state, int count) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    const std::string scene = pileOfBodies(count);
    for (auto _ : state) {
        state.PauseTiming();
        rt.loadSceneFromText(scene, "pile");
        for (int i = 0; i < 60; ++i) rt.frame(1.0 / 60);
        state.ResumeTiming();
        rt.loadSceneFromText(R"({"objects": []})", "empty");
    }
}

void BM_UnloadOf200Bodies(benchmark::State& state) { unloadOfBodies(state, 200); }
BENCHMARK(BM_UnloadOf200Bodies)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_UnloadOf1600Bodies(benchmark::State& state) { unloadOfBodies(state, 1600); }
BENCHMARK(BM_UnloadOf1600Bodies)->Unit(benchmark::kMicrosecond)->Iterations(20);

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
