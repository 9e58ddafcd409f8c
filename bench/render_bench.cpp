// Cost of drawing one frame off-screen (the software renderer that headless runs and
// screenshots use): 500 world sprites and 50 labels on a canvas. Turned sprites cost the
// software renderer far more than upright ones, so both are measured.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/replay.h"
#include "engine/runtime.h"
#include "engine/render.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace {

const char* const kSprites[] = {"balloon", "balloon_blue", "crate", "coin", "fan_blade", "bee", "cloud", "stone"};
const char* const kTexts[] = {"Level 7", "关卡 7", "Coins: 120", "提示", "Skip this level?", "跳过本关？"};

struct Scene {
    eng::Runtime rt;
    eng::Presentation* presentation = nullptr;
    std::vector<eng::Text*> labels;

    explicit Scene(bool turned) {
        eng::log::setEcho(false);
        presentation = eng::installPresentation(rt, true);
        for (int i = 0; i < 500; ++i) {
            eng::GameObject* g = rt.createObject("sprite" + std::to_string(i));
            g->transform().setLocalPosition({static_cast<float>(i % 25) * 1.3f - 16, static_cast<float>(i / 25) * 0.9f - 9});
            if (turned) g->transform().setLocalRotation(static_cast<float>(i * 17 % 360));
            auto* sr = g->addComponent<eng::SpriteRenderer>();
            sr->sprite = kSprites[i % 8];
            sr->sortingOrder = i % 5;
        }
        eng::GameObject* canvas = rt.createObject("Canvas");
        canvas->addComponent<eng::Canvas>();
        for (int i = 0; i < 50; ++i) {
            eng::GameObject* g = rt.createObject("label" + std::to_string(i), &canvas->transform());
            auto* rect = g->addComponent<eng::RectTransform>();
            rect->anchorMin = rect->anchorMax = {0, 1};
            rect->sizeDelta = {240, 40};
            g->transform().setLocalPosition({130 + static_cast<float>(i % 5) * 250, -30 - static_cast<float>(i / 5) * 70});
            auto* text = g->addComponent<eng::Text>();
            text->text = kTexts[i % 6];
            text->fontSize = 26;
            text->outlineWidth = i % 2 ? 2 : 0;
            labels.push_back(text);
        }
        rt.frame(1.0 / 60);
    }
};

// Labels that stay the same (their textures are cached); argument 1: every sprite turned.
void BM_DrawFrame500Sprites50Labels(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    for (auto _ : state) scene.presentation->drawFrame();
    state.counters["sprites"] = scene.presentation->lastFrame().sprites;
    state.counters["graphics"] = scene.presentation->lastFrame().graphics;
}
BENCHMARK(BM_DrawFrame500Sprites50Labels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Five of the labels change every frame (counters), so they are rasterised again.
void BM_DrawFrameWithChangingCounters(benchmark::State& state) {
    Scene scene(false);
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < 5; ++i) scene.labels[static_cast<std::size_t>(i)]->text = std::to_string(tick * 5 + i);
        scene.presentation->drawFrame();
    }
}
BENCHMARK(BM_DrawFrameWithChangingCounters)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Drawing one frame of level 1 off-screen (as a headless screenshot does), a second into
// the level: its sky, hills, the hero and his balloons, the level's user interface.
void BM_DrawLevel1Frame(benchmark::State& state) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    eng::Presentation* presentation = eng::installPresentation(rt, true);
    presentation->setDrawEveryFrame(false);
    if (!rt.loadSceneNow("level1")) {
        state.SkipWithError("level 1 did not load");
        return;
    }
    rt.runFor(1.0, 1.0 / 60);
    for (auto _ : state) presentation->drawFrame();
    state.counters["sprites"] = presentation->lastFrame().sprites;
    state.counters["graphics"] = presentation->lastFrame().graphics;
}
BENCHMARK(BM_DrawLevel1Frame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The floor of drawing a frame: one opaque 1280 x 720 image copied to the whole screen.
void BM_DrawFullScreenCopy(benchmark::State& state) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = screen && image ? SDL_CreateSoftwareRenderer(screen) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 90, 140, 200, 255));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(image);
    SDL_FreeSurface(screen);
}
BENCHMARK(BM_DrawFullScreenCopy)->Unit(benchmark::kMillisecond);

// A scene's replay: replays/NAME.txt, or replays/sandbox/KIND.txt for "sandbox_KIND".
eng::ReplayParse sceneReplay(const eng::Runtime& rt, const std::string& name) {
    const std::string root = rt.assetRoots().front();
    const std::string sandbox = "sandbox_";
    std::string file = name.rfind(sandbox, 0) == 0 ? "replays/sandbox/" + name.substr(sandbox.size()) + ".txt"
                                                   : "replays/" + name + ".txt";
    return eng::loadReplayFile(eng::files::join(root, file));
}

// Brings a scene to its busiest state: a level plays its winning replay until the win
// panel is up, then waits for the panel's slide and the stars' pops; any other scene plays
// its replay, if it has one, and waits for its opening fade and panels.
void playToBusiestState(eng::Runtime& rt, const std::string& name) {
    constexpr double kSettleSec = 3.0;   // the panel slides in for a second, the stars pop after it
    constexpr double kLongestWinSec = 90;
    eng::ReplayParse replay = sceneReplay(rt, name);
    std::vector<eng::ReplayEvent> events = replay.ok() ? replay.events : std::vector<eng::ReplayEvent>{};
    eng::ReplayPlayer player(events);
    const bool level = rt.findPath("GameUI/panelWin", true) != nullptr && !events.empty();
    const double start = rt.realTime();
    double end = start + player.lastEventTime() + kSettleSec;
    if (level) end = start + kLongestWinSec;
    while (rt.realTime() < end) {
        player.apply(rt, rt.realTime() - start);
        rt.frame(1.0 / 60);
        if (level && end - rt.realTime() > kSettleSec && rt.findPath("GameUI/panelWin"))
            end = rt.realTime() + kSettleSec;
    }
}

// One frame of a scene of the build list off-screen in its busiest state. Still: the same
// state drawn again and again (what did not change comes from the kept picture). Moving:
// the scene plays a frame (not timed) before each drawing, so whatever moves is drawn anew.
void drawScene(benchmark::State& state, const std::string& name, bool moving) {
    eng::log::setEcho(false);
    eng::Runtime rt;
    eng::Presentation* presentation = eng::installPresentation(rt, true);
    presentation->setDrawEveryFrame(false);
    if (!rt.loadSceneNow(name)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    playToBusiestState(rt, name);
    presentation->drawFrame();  // the sprites are rasterised and the texts shaped before the timing
    for (auto _ : state) {
        if (moving) {
            state.PauseTiming();
            rt.frame(1.0 / 60);
            state.ResumeTiming();
        }
        presentation->drawFrame();
    }
    state.counters["sprites"] = presentation->lastFrame().sprites;
    state.counters["graphics"] = presentation->lastFrame().graphics;
    state.counters["won"] = rt.findPath("GameUI/panelWin") ? 1 : 0;
    state.counters["kept"] = static_cast<double>(presentation->lastFrame().callsKept) /
                             static_cast<double>(std::max<std::size_t>(1, presentation->lastFrame().calls));
}

const bool kSceneBenchmarks = [] {
    eng::log::setEcho(false);
    eng::Runtime rt;
    for (bool moving : {false, true})
        for (const auto& scene : rt.buildList())
            benchmark::RegisterBenchmark(((moving ? "BM_DrawSceneMoving/" : "BM_DrawScene/") + scene.name).c_str(),
                                         [name = scene.name, moving](benchmark::State& s) { drawScene(s, name, moving); })
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
