#pragma once
// The presentation: draws every frame at the end of the frame — the camera's background,
// the world's sprites, then the user-interface canvases — into a window or, headless, into
// an off-screen 1280 x 720 surface, and writes screenshots.
//
// The runner:
//   eng::Runtime rt(options);
//   eng::Presentation* p = eng::installPresentation(rt, headless);  // null: no window opened (logged)
//   rt.loadSceneNow("widgets");
//   while (running) {
//       double dt = 1.0 / 60;                  // headless: a fixed virtual clock
//       if (eng::Window* w = p->window()) {    // windowed: events, then the display's pace
//           if (!w->pumpEvents()) break;
//           dt = w->frameSeconds();
//       }
//       rt.frame(dt);                          // draws (and shows the frame in the window)
//   }
//   p->screenshot("shot.png");                 // the current frame as a 1280 x 720 PNG
// installPresentation also installs the user-interface input routing (UIInput) and, with a
// window, opens the sound device (SDL_mixer); headless, sound is the silent back end.
// Headless runs may skip drawing (setDrawEveryFrame(false)): a screenshot draws the
// current state itself. In a window the screenshot is drawn again at 1280 x 720 whatever
// the window's size. F11 switches the window to fullscreen and back.
// In a window the player is told once, for a few seconds, when the stored settings cannot
// be saved on this device (a read-only or full disk).
#include <memory>
#include <string>

#include "engine/labels_ahead.h"
#include "engine/runtime.h"
#include "engine/sprite_rasters.h"
#include "engine/window.h"

namespace eng {

struct PresentationStart {
    std::string firstScene;
    std::string spriteCacheFolder;
};

class Presentation : public Module {
public:
    // Draws into `window`, or into an off-screen surface when it is null.
    // In a window, sprites come through `rasters` (the first scene's drawn ahead, the disk
    // cache); off-screen they are drawn as they are first shown.
    // Labels come first from `labels` (drawn ahead on a worker); the ones the first frame
    // draws are recorded in `labelRecord` ("": nowhere) for the next start.
    explicit Presentation(std::unique_ptr<Window> window = nullptr, std::unique_ptr<SpriteRasters> rasters = nullptr,
                          std::unique_ptr<LabelsAhead> labels = nullptr, std::string labelRecord = "");
    ~Presentation() override;

    void onFrameEnd() override;  // draws the frame and shows it in the window
    // Draws the current state into the back buffer (the frame is not shown).
    void drawFrame();
    // Draws the current state and writes it as a 1280 x 720 PNG; false (logged) when it cannot.
    bool screenshot(const std::string& path);
    // Skipping frames saves time in long headless runs; a screenshot still draws.
    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    // Headless, the calls a frame begins with that are as they were the frame before are
    // copied from a kept picture of them instead of drawn again (on by default; the
    // picture is the same either way).
    void setLayerCaching(bool on);
    // Headless, a sprite drawn upright at a steady size other than its own is copied from
    // a copy of it kept at that size instead of stretched on every draw (on by default;
    // the picture is the same either way).
    void setStretchedCopies(bool on);
    // Headless, upright copies of sprites are written into the frame by the game itself,
    // with the software renderer's own arithmetic, skipping what is transparent (on by
    // default; the picture is the same either way).
    void setCopiesHere(bool on);

    Window* window() const { return window_.get(); }
    bool headless() const { return !window_; }
    bool ok() const;

    struct FrameStats {
        int sprites = 0;   // sprites drawn (on screen)
        int graphics = 0;  // images and labels drawn
        std::size_t textTextures = 0;
        std::size_t texturesMade = 0;  // sprites loaded and labels rendered for this frame
        std::size_t labelsDrawnAhead = 0;  // of those labels, drawn ahead on a worker
        bool notice = false;  // the notice that progress cannot be saved is on screen
        std::size_t calls = 0;      // renderer calls the frame was made of
        std::size_t callsKept = 0;  // of them, copied from the kept picture
        std::size_t stretchedCopies = 0;  // sprites copied from a copy kept at their drawn size
    };
    const FrameStats& lastFrame() const { return stats_; }

private:
    friend Presentation* installPresentation(Runtime& runtime, bool headless, const PresentationStart& start);
    float windowScale() const;
    void afterFirstFrame();  // how much the window enlarges the reference screen (1 to 2)
    struct Impl;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Impl> impl_;
    bool drawEveryFrame_ = true;
    FrameStats stats_;
    // Once a run, in a window: the notice that progress cannot be saved, until this real time.
    bool noticeGiven_ = false;
    bool firstFrameShown_ = false;  // logged once, for start-up timing
    double noticeUntil_ = -1;
};

// Adds the presentation (and the UI input routing) to the runtime, once; with
// `headless` false it opens a window and the sound device. Null when no window could open.
// In a window, the sprites of `start.firstScene` and the labels its first frame drew at the
// last start are drawn on workers while the window opens, and drawn sprites and the first
// frame's labels are kept in `start.spriteCacheFolder` ("": nowhere) for the next start.
Presentation* installPresentation(Runtime& runtime, bool headless, const PresentationStart& start = {});

}  // namespace eng
