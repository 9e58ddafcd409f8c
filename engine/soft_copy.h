#pragma once
// Copies of textures into the off-screen frame done here rather than by SDL's software
// renderer, pixel for pixel as it would do them, but skipping what is transparent and
// writing what is opaque without blending. The renderer's textures hide their pixels, so
// the textures drawn this way have theirs kept here too, read back once when made, with
// where each row is transparent, opaque or neither.
//
//   eng::TexturePixels kept;
//   kept.keep(renderer, texture);            // after making it (it must be ARGB8888)
//   if (const eng::KeptImage* image = kept.find(texture))
//       eng::softCopy(screen, *image, srcRect, dstRect, mod, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear);
//   kept.forget(texture);                    // before destroying it
//
// Only for an ARGB8888 screen drawn by a software renderer at scale 1, with no clip
// rectangle set; what the frame shows is exactly what the renderer's copy would show.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace eng {

class KeptImage {
public:
    // `pixels`: `w` x `h` ARGB8888, `pitch` bytes a row.
    KeptImage(const void* pixels, int w, int h, int pitch);
    int width() const { return w_; }
    int height() const { return h_; }
    const std::uint32_t* row(int y) const { return &pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_)]; }

    // A stretch of a row that is not transparent throughout; `opaque`: every pixel of it is.
    struct Run {
        int from, to;
        bool opaque;
    };
    // The row's runs in order (what lies between them is transparent).
    const Run* runsBegin(int y) const { return runs_.data() + rowStart_[static_cast<std::size_t>(y)]; }
    const Run* runsEnd(int y) const { return runs_.data() + rowStart_[static_cast<std::size_t>(y) + 1]; }
    // Whether columns [a, b] of row `y` are all opaque (within one opaque run).
    bool opaqueOver(int y, int a, int b) const;

private:
    void findRuns();
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> rowStart_;  // h + 1 offsets into runs_
};

// The kept pixels of textures, by texture.
class TexturePixels {
public:
    // Reads the texture's pixels back through `renderer` (a software renderer); textures of
    // another format than ARGB8888, or that cannot be read, are not kept (SDL draws them).
    void keep(SDL_Renderer* renderer, SDL_Texture* texture);
    void forget(SDL_Texture* texture) { images_.erase(texture); }
    const KeptImage* find(SDL_Texture* texture) const;
    void clear() { images_.clear(); }
    std::size_t size() const { return images_.size(); }

private:
    std::unordered_map<SDL_Texture*, KeptImage> images_;
};

// The whole of `source` drawn by `renderer` into a new target texture of its format,
// `w` x `h` (stretched by the renderer when that is not its size), unblended and
// untinted: exactly the pixels the renderer's stretch gives. Null when it cannot be made.
SDL_Texture* plainCopyOf(SDL_Renderer* renderer, SDL_Texture* source, int w, int h);

// What SDL_RenderCopyF(renderer, texture, &src, &dst) draws, with the texture's colour
// and alpha modulation `mod`, `blend` and `scaling`, written straight into `screen`. `src`
// lies within the image. False (nothing drawn) for what it does not do: other blend modes
// than none and blending, and stretching by any other than the bilinear filter.
bool softCopy(SDL_Surface* screen, const KeptImage& image, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
              SDL_BlendMode blend, SDL_ScaleMode scaling);

// What the software renderer draws for one textured triangle of `image` whose corners
// all have one colour (the modulation), with `blend`, written straight into `screen`.
// False (nothing drawn) for what it does not do: corners of different colours, other
// blend modes, corners far off the screen.
bool softTriangle(SDL_Surface* screen, const KeptImage& image, const SDL_Vertex& a, const SDL_Vertex& b,
                  const SDL_Vertex& c, SDL_BlendMode blend);

}  // namespace eng
