// The desktop window under the dummy video driver: settings made safe when the game is
// left, and keys as the game reads them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/input.h"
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
