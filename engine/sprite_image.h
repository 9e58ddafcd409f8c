#pragma once
// Sprite image files (SVG or PNG): the size a file declares, read from its text or header
// without drawing it, and its pixels drawn once at the scale they will be shown at.
// Sizes past kMaxSpriteSide pixels a side are refused with a log line, and no image is
// drawn larger than kMaxRasterSide a side, so a file that declares a huge size can cost
// neither the memory nor the time of drawing it.
#include <mutex>
#include <optional>
#include <string>

#include "engine/math.h"

struct SDL_Surface;

namespace eng {

constexpr int kMaxSpriteSide = 8192;
constexpr int kMaxRasterSide = 4096;

// The pixel size the file declares (an SVG's width and height, or its viewBox; a PNG's
// header). Nothing, with an error line naming the sprite and the file, when it is
// unreadable, not an image, declares no size or a size out of bounds. A truncated SVG
// gets a warning and keeps the size it declares.
std::optional<Vec2> readSpriteImageSize(const std::string& name, const std::string& file);

struct SpriteImage {
    SDL_Surface* surface = nullptr;  // owned by the caller (SDL_FreeSurface); null when unreadable
    Vec2 size;                       // the image's declared size in pixels, whatever the scale
};

// The image drawn at `scale` times its declared size (an SVG is drawn at that size, a PNG
// keeps its own pixels), at most kMaxRasterSide a side. Failures are logged.
SpriteImage loadSpriteImage(const std::string& name, const std::string& file, float scale);
// The same from the file's bytes, already read.
SpriteImage loadSpriteImageBytes(const std::string& name, const std::string& file, const std::string& bytes,
                                 float scale);

// Held while SDL_image reads or writes an image: it keeps state of its own that threads
// must not share unguarded (sprites are drawn on a worker at start-up).
std::mutex& imageCodecMutex();

// The pixel size loadSpriteImage draws the file at: an SVG's declared `size` at `scale` (at
// most kMaxRasterSide a side), a PNG's own.
struct RasterSize {
    int w = 0, h = 0;
    bool operator==(const RasterSize&) const = default;
};
RasterSize spriteRasterSize(const std::string& file, Vec2 size, float scale);
// The declared size from the file's bytes (as readSpriteImageSize, without a warning for a
// truncated SVG).
std::optional<Vec2> spriteImageSizeOf(const std::string& name, const std::string& file, const std::string& bytes);

}  // namespace eng
