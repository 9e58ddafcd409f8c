#pragma once
// The frame loop as the platform runs it. On the desktop it is an ordinary loop; a browser
// page may not block, so there each frame is one call from the browser's animation frame.
#include <functional>

namespace eng {

struct MainLoop {
    std::function<bool()> frame;   // one frame; false once the game is done
    std::function<void()> leave;   // once, after the last frame: hand the last writes to storage
    std::function<void()> finish;  // once, when they are stored (or a few seconds have passed)
};

// Runs `loop` to its end. On the desktop it returns after `finish`. In the browser it never
// returns: the frames run from the page's animation frames, so everything the hooks use
// must live on the heap.
void runMainLoop(MainLoop loop);

// True where the loop itself waits for the display between frames (the browser's animation
// frame): a frame then need not pace itself.
bool mainLoopPacesFrames();

}  // namespace eng
