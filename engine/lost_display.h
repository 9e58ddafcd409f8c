#pragma once
// A display that can lose its drawing context: the browser takes a page's WebGL context away
// when it runs short, and may give it back. The renderer made over the lost context draws
// nothing any more, so the window makes a new one when the context is back.
#include <functional>

namespace eng {

// Calls `restored` (between frames) each time a lost drawing context is back. Nothing on the
// desktop, where SDL itself reports a reset device (SDL_RENDER_DEVICE_RESET).
void watchForLostDisplay(std::function<void()> restored);

}  // namespace eng
