#pragma once
// Textures kept ready at the size they are drawn at, for the software renderer: a copy
// that stretches a texture re-stretches all of it on every draw, so a sprite drawn frame
// after frame at one size other than its own is stretched once into a copy of that size,
// and each later draw is a plain copy of it. The copy is what the renderer's own
// stretching writes, pixel for pixel, so the picture is the same either way.
//
//   eng::ScaledCopies copies(renderer, 48u << 20);    // at most this many bytes of copies
//   copies.beginFrame();                                // before each frame's drawing
//   if (SDL_Texture* t = copies.get(texture, 300, 200)) // drawn at 300 x 200 the frame before too
//       ...copy t unscaled...;
//   copies.clear();                                     // before the textures are freed
//
// Only for a software renderer drawing at scale 1 and for rectangles whose size the
// renderer takes as it is (whole pixels after cutting towards zero, as it does).
#include <SDL.h>

#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <tuple>

namespace eng {

class TexturePixels;

class ScaledCopies {
public:
    // With `kept`, the pixels of every copy are kept there while it lives.
    ScaledCopies(SDL_Renderer* renderer, std::size_t byteCap, TexturePixels* kept = nullptr)
        : renderer_(renderer), byteCap_(byteCap), kept_(kept) {}
    ~ScaledCopies() { clear(); }
    ScaledCopies(const ScaledCopies&) = delete;
    ScaledCopies& operator=(const ScaledCopies&) = delete;

    // The copy of the whole of `source` stretched to `w` x `h`; null (draw it stretched)
    // when that is its own size, the size was not asked for the frame before as well (a
    // size that changes every frame is not worth a copy), or the copy does not fit.
    SDL_Texture* get(SDL_Texture* source, int w, int h);
    // From here on the copies the frame before drew may be freed to make room.
    void beginFrame();
    // Every copy is freed: before the textures they were made from go.
    void clear();
    // True once after a copy was freed to make room: a picture kept of an earlier frame
    // may show it, and its address may come back as another copy's.
    bool takeFreed();
    std::size_t bytes() const { return bytes_; }

private:
    using Key = std::tuple<SDL_Texture*, int, int>;
    struct Copy {
        Key key;
        SDL_Texture* texture;
        std::size_t bytes;
        unsigned long frame;  // last drawn in
    };
    SDL_Texture* make(SDL_Texture* source, int w, int h) const;
    bool makeRoom(std::size_t bytes);

    void destroy(SDL_Texture* copy) const;

    SDL_Renderer* renderer_;
    std::size_t byteCap_;
    TexturePixels* kept_;
    std::size_t bytes_ = 0;
    unsigned long frame_ = 0;
    bool freed_ = false;
    std::list<Copy> copies_;  // most recently drawn first
    std::map<Key, std::list<Copy>::iterator> byKey_;
    std::set<Key> askedBefore_, askedNow_;  // sizes without a copy, the frame before and this one
};

}  // namespace eng
