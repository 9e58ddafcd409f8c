#pragma once
// The part of the frame that stayed as it was, kept as a picture. For a software renderer
// over a surface of our own (the off-screen frame), where blending a large sprite costs
// many times a plain copy of the screen: the calls a frame begins with that are the same
// as the last frame's are not drawn again but copied from the picture, and only the calls
// after the first change are drawn. The picture before the last one is kept too, for a
// layer that changes every few frames. What the screen shows is exactly what drawing every
// call would show.
//
//   eng::LayerCache cache(surface);
//   cache.draw(renderer, frame);   // each frame, with the frame's recorded calls
//   cache.invalidate();            // after freeing textures a kept call may name
#include <SDL.h>

#include <cstddef>

#include "engine/draw_list.h"

namespace eng {

class LayerCache {
public:
    explicit LayerCache(SDL_Surface* screen) : screen_(screen) {}
    ~LayerCache();
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    // Draws `frame` into the screen (copies of the textures whose pixels `kept` holds
    // written straight into it). `frame` is kept to compare the next frame with: the list
    // handed back in it is the one before, to be cleared and recorded into again.
    void draw(SDL_Renderer* renderer, DrawList& frame, const TexturePixels* kept = nullptr);
    // The picture is no longer trusted (textures were freed, the screen drawn over).
    void invalidate();
    // How many of the last frame's calls came from the picture.
    std::size_t callsKept() const { return callsKept_; }

private:
    void keep();
    void restore();

    SDL_Surface* screen_;
    SDL_Surface* picture_ = nullptr;
    std::size_t keptCalls_ = 0;  // the picture shows the first this many calls of last_
    // The picture before the last one grew: taken up again when the calls the last one
    // added change.
    SDL_Surface* shallow_ = nullptr;
    std::size_t shallowCalls_ = 0;
    std::size_t callsKept_ = 0;
    std::size_t lastSame_ = 0;   // how many calls the last frame had in common with the one before
    DrawList last_;
};

}  // namespace eng
