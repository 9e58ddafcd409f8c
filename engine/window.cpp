// The desktop window: letterbox arithmetic, opening the window, the event pump and pacing.
// Sections: letterbox; window; events; pacing.
#include "engine/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/accelerometer.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/lost_display.h"
#include "engine/main_loop.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/sprite_image.h"

namespace eng {

// ---------------- letterbox ----------------

Letterbox letterbox(float outputW, float outputH) {
    if (outputW <= 0 || outputH <= 0) return {};
    float s = std::min(outputW / kReferenceWidth, outputH / kReferenceHeight);
    return {s, {(outputW - kReferenceWidth * s) / 2, (outputH - kReferenceHeight * s) / 2}};
}

Vec2 windowToReference(Vec2 windowPoint, float windowW, float windowH) {
    Letterbox lb = letterbox(windowW, windowH);
    return (windowPoint - lb.offset) / lb.scale;
}

// ---------------- window ----------------

Window::Window(Runtime& runtime, WindowOptions options) : runtime_(runtime) {
    // Fingers arrive as touches (the first also works the pointer): no mouse copies of them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("cannot start SDL video: ") + SDL_GetError();
        return;
    }
    videoStarted_ = true;
    if (!onRealDisplay()) return;
    if (options.onVideoStarted) options.onVideoStarted();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    icon_ = options.icon;
    vsync_ = options.vsync;
    if (!createRenderer()) return;
    SDL_AddEventWatch(&Window::eventWatch, this);
    watchForLostDisplay([this] { rendererLost_ = true; });
}

void Window::finishStart() {
    if (!window_ || started_) return;
    started_ = true;
    setIcon(icon_);
    accelerometer_ = std::make_unique<Accelerometer>();
}

bool Window::createRenderer() {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // The renderer letterboxes the reference screen into the window at any size and
    // density, and SDL moves every pointer and finger event into the same reference pixels
    // as it queues it: the picture and the input share this one mapping.
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth), static_cast<int>(kReferenceHeight));
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        paced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        log::info(std::string("window: ") + info.name + " renderer" + (paced_ ? ", paced by the display" : ""));
    }
    return true;
}

void Window::onRendererReset(std::function<void()> before, std::function<void()> after) {
    beforeRendererReset_ = std::move(before);
    afterRendererReset_ = std::move(after);
}

// The display lost its drawing context and has it back (the browser's WebGL): the renderer
// and everything made with it are gone, and a new one draws.
void Window::resetRenderer() {
    if (!renderer_) return;
    log::warn("window: the display lost its drawing context; drawing anew");
    if (beforeRendererReset_) beforeRendererReset_();
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (!createRenderer()) {
        log::error("window: " + error_);
        return;
    }
    if (afterRendererReset_) afterRendererReset_();
}

// The icon is an asset (SVG or PNG), drawn at the size desktops show window icons at.
void Window::setIcon(const std::string& asset) {
    if (asset.empty()) return;
    auto path = resources::find(asset, {""});
    if (!path) {
        log::warn("window: no icon " + asset + " in the assets");
        return;
    }
    constexpr float kIconPixels = 64;
    const float scale = kIconPixels / std::max(1.0f, readSpriteImageSize("icon", *path).value_or(Vec2{1, 1}).x);
    SpriteImage image = loadSpriteImage("icon", *path, scale);
    if (!image.surface) return;
    SDL_SetWindowIcon(window_, image.surface);
    SDL_FreeSurface(image.surface);
    hasIcon_ = true;
}

Window::~Window() {
    if (renderer_) watchForLostDisplay(nullptr);
    if (renderer_) SDL_DelEventWatch(&Window::eventWatch, this);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Without a display SDL may still start a driver that shows nothing ("offscreen"); the game
// then has no window unless that driver was asked for (SDL_VIDEODRIVER=dummy in tests).
bool Window::onRealDisplay() {
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && !(asked && SDL_strcasecmp(asked, driver.c_str()) == 0)) {
        error_ = "no display (only SDL's \"" + driver + "\" video driver, which shows nothing)";
        return false;
    }
    return true;
}

void Window::toggleFullscreen() {
    if (!window_) return;
    if (!isFullscreen()) {
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager (a bare X server) SDL keeps the fullscreen size after leaving,
    // and the letterbox would be worked out for a window that is not there: the window is
    // given its own size and place back.
    if (windowedW_ > 0 && windowedH_ > 0) {
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
}

bool Window::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// ---------------- events ----------------

// Runs inside SDL as the event is raised, so the settings are safe before the system may
// suspend or end the process. Losing the focus starts the write; going to the background
// or being ended waits for it (a little), as the process may not run again.
int Window::eventWatch(void* self, SDL_Event* e) {
    Settings& settings = static_cast<Window*>(self)->runtime_.settings();
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) settings.flush();
    if (e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_TERMINATING)
        settings.flushAndWait(std::chrono::seconds(2));
    return 0;
}

// The name the game knows a key by: "escape" for escape and the Android back key, else
// SDL's key name in lower case ("a", "space").
static std::string gameKeyName(const SDL_Keysym& keysym) {
    if (keysym.sym == SDLK_ESCAPE || keysym.sym == SDLK_AC_BACK || keysym.scancode == SDL_SCANCODE_AC_BACK)
        return "escape";
    std::string name = SDL_GetKeyName(keysym.sym);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

int Window::fingerIndex(long long fingerId, bool create) {
    if (auto it = fingers_.find(fingerId); it != fingers_.end()) return it->second;
    if (!create) return -1;
    int index = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == index; })) ++index;
    fingers_[fingerId] = index;
    return index;
}

bool Window::pumpEvents() {
    if (rendererLost_) {
        rendererLost_ = false;
        resetRenderer();
    }
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) open = false;
    if (accelerometer_)
        if (auto a = accelerometer_->read()) runtime_.input().setAcceleration(*a);
    return open;
}

// Pointer events arrive in reference pixels already (the renderer's logical size).
Vec2 Window::pointAt(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

bool Window::handleEvent(const SDL_Event& e) {
    using Q = InputState::Queued::Type;
    InputState& in = runtime_.input();
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.queuePointerDown(pointAt(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // Released where the button went up (queuePointerUp would use the last applied position).
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.queueTouch(Q::PointerUp, pointAt(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.queuePointerMove(pointAt(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int index = fingerIndex(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
            if (index < 0) break;
            // SDL gives the finger as a fraction of the letterboxed picture.
            Vec2 at{e.tfinger.x * kReferenceWidth, e.tfinger.y * kReferenceHeight};
            Q type = e.type == SDL_FINGERDOWN ? Q::TouchBegin : e.type == SDL_FINGERUP ? Q::TouchEnd : Q::TouchMove;
            in.queueTouch(type, at, index);
            if (e.type == SDL_FINGERUP) fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) {
                toggleFullscreen();
                break;
            }
            std::string name = gameKeyName(e.key.keysym);
            if (!name.empty()) in.queueKey(name);
            break;
        }
        case SDL_KEYUP: {
            std::string name = gameKeyName(e.key.keysym);
            if (!name.empty() && e.key.keysym.sym != SDLK_F11) in.queueKeyUp(name);
            break;
        }
        // Textures are lost with the render device (an Android app sent to the background,
        // a driver reset): every picture is made again from its file before the next frame.
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            log::info("window: the drawn textures were lost; they are made again from their files");
            texturesToDrop_ = true;
            break;
        // Low on memory: the drawn sprites and labels go; each is made again when next shown.
        case SDL_APP_LOWMEMORY:
            log::info("window: low on memory; the drawn sprites and labels are dropped");
            texturesToDrop_ = true;
            break;
        default: break;
    }
    return true;
}

bool Window::takeTexturesToDrop() {
    bool drop = texturesToDrop_;
    texturesToDrop_ = false;
    return drop;
}

// ---------------- pacing ----------------

double Window::frameSeconds() {
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto elapsedSince = [&](Uint64 from) { return static_cast<double>(SDL_GetPerformanceCounter() - from) / freq; };
    // A present that should wait for the display but returns early (software renderers,
    // virtual displays) would spin the loop: the frame then waits out the display's period.
    double period = displayPeriodSec();
    if (lastCounter_ == 0) {  // the first frame goes at once
        lastCounter_ = SDL_GetPerformanceCounter();
        return period;
    }
    double elapsed = elapsedSince(lastCounter_);
    if (!mainLoopPacesFrames() && elapsed < period * (paced_ ? 0.8 : 1.0)) {
        // Sleep to a millisecond short of the turn (sleeps overshoot), then wait it out.
        double sleepSec = period - elapsed - 0.001;
        if (sleepSec > 0) SDL_Delay(static_cast<Uint32>(sleepSec * 1000.0));
        while (elapsedSince(lastCounter_) < period) {
        }
        elapsed = elapsedSince(lastCounter_);
    }
    lastCounter_ = SDL_GetPerformanceCounter();
    return std::min(elapsed, 0.25);
}

double Window::displayPeriodSec() const {
    SDL_DisplayMode mode{};
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

}  // namespace eng
