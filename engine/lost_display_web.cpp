#include <emscripten/html5.h>

#include "engine/log.h"
#include "engine/lost_display.h"

namespace eng {

namespace {

std::function<void()> whenRestored;

// Returning true tells the browser that the page will draw again once the context is back.
EM_BOOL contextLost(int, const void*, void*) {
    log::warn("window: the browser took the WebGL context away; waiting for it to come back");
    return EM_TRUE;
}

EM_BOOL contextRestored(int, const void*, void*) {
    if (whenRestored) whenRestored();
    return EM_TRUE;
}

}  // namespace

void watchForLostDisplay(std::function<void()> restored) {
    whenRestored = std::move(restored);
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, contextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, contextRestored);
}

}  // namespace eng
