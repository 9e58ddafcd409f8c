#include <emscripten.h>

#include <memory>

#include "engine/main_loop.h"
#include "engine/storage_sync.h"

namespace eng {

namespace {

// After the last frame the page keeps ticking until the browser's storage holds every write,
// at most this long.
constexpr double kSettleMs = 5000;

struct WebLoop {
    MainLoop hooks;
    bool running = true;
    double leftAtMs = 0;
};

void tick(void* arg) {
    auto* loop = static_cast<WebLoop*>(arg);
    if (loop->running) {
        if (loop->hooks.frame()) return;
        loop->running = false;
        loop->hooks.leave();
        loop->leftAtMs = emscripten_get_now();
        return;
    }
    if (!storage::syncIdle() && emscripten_get_now() - loop->leftAtMs < kSettleMs) return;
    emscripten_cancel_main_loop();
    loop->hooks.finish();
    delete loop;
}

}  // namespace

void runMainLoop(MainLoop hooks) {
    auto* loop = new WebLoop{std::move(hooks)};
    // 0 frames a second: the browser's animation frame paces the loop. The call does not
    // return to its caller; the caller's stack stays as it is.
    emscripten_set_main_loop_arg(tick, loop, 0, 1);
}

bool mainLoopPacesFrames() { return true; }

}  // namespace eng
