// The desktop window under the dummy video driver: settings made safe when the game is
// left, and keys as the game reads them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/input.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/window.h"

using namespace eng;

namespace {

struct WindowTest : ::testing::Test {
    static RuntimeOptions withMemorySettings(MemorySettings*& out) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto s = std::make_unique<MemorySettings>();
        out = s.get();
        RuntimeOptions o;
        o.settings = std::move(s);
        return o;
    }
    MemorySettings* settings = nullptr;
    Runtime rt{withMemorySettings(settings)};
};

// The flush happens inside the push, before any event loop runs.
TEST_F(WindowTest, SettingsAreFlushedAtOnceWhenTheGameIsLeft) {
    Window window(rt);
    ASSERT_TRUE(window.ok()) << window.error();
    struct Case {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
        bool flushes;
    };
    const Case cases[] = {
        {"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, true},
        {"going to the background", SDL_APP_WILLENTERBACKGROUND, 0, true},
        {"terminating", SDL_APP_TERMINATING, 0, true},
        {"focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
    };
    for (const Case& c : cases) {
        int before = settings->flushCount();
        SDL_Event e{};
        e.type = c.type;
        e.window.event = c.windowEvent;
        SDL_PushEvent(&e);
        EXPECT_EQ(settings->flushCount() - before, c.flushes ? 1 : 0) << c.what;
    }
    window.pumpEvents();
}

TEST_F(WindowTest, EscapeAndTheAndroidBackKeyBothReachTheGameAsEscape) {
    Window window(rt);
    ASSERT_TRUE(window.ok()) << window.error();
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    const Case cases[] = {{SDLK_ESCAPE, "escape"}, {SDLK_AC_BACK, "escape"}, {SDLK_SPACE, "space"}, {SDLK_a, "a"}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = c.key;
        window.handleEvent(e);
        rt.frame(1.0 / 60);
        EXPECT_TRUE(Input::getKeyDown(c.name)) << c.name;
        rt.frame(1.0 / 60);
        EXPECT_FALSE(Input::getKeyDown(c.name)) << c.name;  // only the frame it went down
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(window.handleEvent(quit));
}

}  // namespace

namespace {

// A pointer event goes through SDL's queue (where the renderer moves it into the picture's
// pixels) and reaches the game where the picture shows that point, at any window size.
TEST_F(WindowTest, APointerLandsWhereThePictureShowsItAtAnyWindowSize) {
    Presentation* presentation = installPresentation(rt, false);
    ASSERT_TRUE(presentation && presentation->window());
    Window& window = *presentation->window();
    struct Case {
        int w, h;
    };
    const Case sizes[] = {{1280, 720}, {960, 540}, {800, 600}, {1920, 1080}, {1000, 1000}};
    const Vec2 targets[] = {{640, 590}, {948, 36}, {10, 700}};
    for (const Case& c : sizes) {
        SDL_SetWindowSize(window.sdlWindow(), c.w, c.h);
        window.pumpEvents();
        Letterbox lb = letterbox(static_cast<float>(c.w), static_cast<float>(c.h));
        for (Vec2 target : targets) {
            Vec2 at = target * lb.scale + lb.offset;
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.windowID = SDL_GetWindowID(window.sdlWindow());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(at.x + 0.5f);
            e.button.y = static_cast<int>(at.y + 0.5f);
            SDL_PushEvent(&e);
            window.pumpEvents();
            rt.frame(1.0 / 60);
            Vec2 got = Input::mousePosition();
            EXPECT_NEAR(got.x, target.x, 2.5f) << c.w << " x " << c.h;
            EXPECT_NEAR(got.y, target.y, 2.5f) << c.w << " x " << c.h;
        }
    }
}

}  // namespace

namespace {

// A lost render device (an Android app back from the background) takes every texture with
// it, and a low-memory warning asks to free what can be made again: after either, the next
// frame makes each sprite and label again from its file, while an ordinary frame makes none.
TEST_F(WindowTest, LostTexturesAndLowMemoryMakeEverySpriteAndLabelAgain) {
    Presentation presentation(std::make_unique<Window>(rt));
    ASSERT_TRUE(presentation.ok());
    presentation.window()->finishStart();
    ASSERT_TRUE(presentation.window()->hasIcon()) << "the window has the game's icon";
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera"}]},
      {"name": "crate", "components": [{"type": "SpriteRenderer", "sprite": "white", "size": [2, 2]}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "zh", "components": [{"type": "RectTransform", "sizeDelta": [600, 60]},
          {"type": "Text", "text": "过关了", "fontSize": 40}]}]}]})"));
    presentation.drawFrame();
    const std::size_t made = presentation.lastFrame().texturesMade;
    ASSERT_EQ(made, 2u) << "one sprite and one label";
    for (Uint32 type : {SDL_RENDER_DEVICE_RESET, SDL_RENDER_TARGETS_RESET, SDL_APP_LOWMEMORY}) {
        presentation.drawFrame();
        EXPECT_EQ(presentation.lastFrame().texturesMade, 0u) << type;
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
        presentation.window()->pumpEvents();
        presentation.drawFrame();
        EXPECT_EQ(presentation.lastFrame().texturesMade, made) << type;
    }
}

}  // namespace
