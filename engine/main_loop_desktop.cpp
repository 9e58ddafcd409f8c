#include "engine/main_loop.h"

namespace eng {

// The desktop store waits for its writes inside `leave`.
void runMainLoop(MainLoop loop) {
    while (loop.frame()) {
    }
    loop.leave();
    loop.finish();
}

bool mainLoopPacesFrames() { return false; }

}  // namespace eng
