#pragma once
// The desktop window: SDL video, the window and its renderer, the event pump that feeds
// the runtime's input, and frame pacing. Pointer positions reach the game in reference
// pixels of the 1280 x 720 screen, letterboxed at any window size and pixel density.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace eng {

class Runtime;
class Accelerometer;

// Where the 1280 x 720 reference screen sits in an output of w x h (pixels or points):
// output = reference * scale + offset, with black bars on the two spare sides.
struct Letterbox {
    float scale = 1;
    Vec2 offset;
    bool operator==(const Letterbox&) const = default;
};
Letterbox letterbox(float outputW, float outputH);
// A point of a window of w x h (y down) in reference pixels; points in the bars fall
// outside 0..1280 x 0..720.
Vec2 windowToReference(Vec2 windowPoint, float windowW, float windowH);

struct WindowOptions {
    std::string title = "Zephlume";
    std::string icon = "icons/zephlume.svg";  // an asset, SVG or PNG; empty: none
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // Called once SDL video has started, before the window and its renderer open (the
    // slowest part of the start): work that needs SDL started can go on meanwhile.
    std::function<void()> onVideoStarted;
};

class Window {
public:
    // Starts SDL video and opens the window with an accelerated renderer (a software one
    // when there is none, as under SDL_VIDEODRIVER=dummy). Check ok().
    explicit Window(Runtime& runtime, WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Takes every waiting event: pointer, touches and keys go to the runtime's input (the
    // Android back key as "escape", F11 switches fullscreen). False once the window is closed.
    bool pumpEvents();
    // Handles one event as pumpEvents does; false for a quit request.
    bool handleEvent(const SDL_Event& e);
    // Waits for the next frame's turn (one display refresh since the last call) when the
    // present did not already wait, and returns the real seconds since the previous call
    // (at most a quarter second).
    double frameSeconds();
    void toggleFullscreen();
    bool isFullscreen() const;
    // Sets the icon and starts the accelerometer, once: the presentation calls it after the
    // first frame is shown, which needs neither.
    void finishStart();
    bool hasIcon() const { return hasIcon_; }
    // True once after the render device lost its textures or the system ran low on memory:
    // the presentation then drops every texture it made, to make each again when needed.
    bool takeTexturesToDrop();
    // Told before the renderer is replaced (what was made with it must go) and after: when a
    // display that lost its drawing context (the browser's WebGL) has it back.
    void onRendererReset(std::function<void()> before, std::function<void()> after);

private:
    static int eventWatch(void* self, SDL_Event* e);
    double displayPeriodSec() const;
    bool onRealDisplay();
    int fingerIndex(long long fingerId, bool create);
    static Vec2 pointAt(int x, int y);
    void setIcon(const std::string& asset);
    bool createRenderer();
    void resetRenderer();

    Runtime& runtime_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string error_;
    bool vsync_ = true;
    bool paced_ = false;  // presents wait for the display
    std::function<void()> beforeRendererReset_, afterRendererReset_;
    bool videoStarted_ = false;
    bool hasIcon_ = false;
    bool started_ = false;  // finishStart ran
    std::string icon_;
    bool texturesToDrop_ = false;
    bool rendererLost_ = false;  // set between frames by the display's watch
    unsigned long long lastCounter_ = 0;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;  // before fullscreen
    std::map<long long, int> fingers_;  // SDL finger id -> touch index (0 works the pointer)
    std::unique_ptr<Accelerometer> accelerometer_;  // read into the input once a frame
};

}  // namespace eng
