// The kept picture: compared, restored and extended frame by frame.
#include "engine/layer_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace eng {

namespace {
void copyPixels(const SDL_Surface* from, SDL_Surface* to) {
    const std::size_t row = static_cast<std::size_t>(from->w) * from->format->BytesPerPixel;
    if (from->pitch == to->pitch) {
        std::memcpy(to->pixels, from->pixels, static_cast<std::size_t>(from->pitch) * static_cast<std::size_t>(from->h));
        return;
    }
    for (int y = 0; y < from->h; ++y)
        std::memcpy(static_cast<Uint8*>(to->pixels) + y * to->pitch, static_cast<const Uint8*>(from->pixels) + y * from->pitch, row);
}
}  // namespace

LayerCache::~LayerCache() {
    if (picture_) SDL_FreeSurface(picture_);
    if (shallow_) SDL_FreeSurface(shallow_);
}

void LayerCache::invalidate() {
    keptCalls_ = 0;
    shallowCalls_ = 0;
    lastSame_ = 0;
    last_.clear();
}

void LayerCache::keep() {
    if (!picture_) picture_ = SDL_CreateRGBSurfaceWithFormat(0, screen_->w, screen_->h, 32, screen_->format->format);
    if (picture_) copyPixels(screen_, picture_);
}

void LayerCache::restore() { copyPixels(picture_, screen_); }

void LayerCache::draw(SDL_Renderer* renderer, DrawList& frame, const TexturePixels* kept) {
    const std::size_t same = frame.commonPrefix(last_);
    if (keptCalls_ > same) {  // something the picture shows changed: the one before may still hold
        const bool shallowHolds = shallowCalls_ > 0 && shallowCalls_ <= same && shallow_;
        if (shallowHolds) std::swap(picture_, shallow_);
        keptCalls_ = shallowHolds ? shallowCalls_ : 0;
        shallowCalls_ = 0;
    }
    if (!picture_) keptCalls_ = 0;
    SDL_RenderFlush(renderer);
    if (keptCalls_ > 0) restore();
    callsKept_ = keptCalls_;
    // The picture grows over the whole frame when nothing changed, else only over calls that
    // stayed the same two frames running: what changes every other frame (a layer moving by
    // fractions of a pixel) would otherwise be kept one frame and lost the next.
    const bool grows = keptCalls_ == 0 || same <= lastSame_ || same == frame.size();
    const std::size_t keepTo = grows ? same : std::max(keptCalls_, lastSame_);
    lastSame_ = same;
    if (keepTo > keptCalls_) {
        frame.draw(renderer, keptCalls_, keepTo, screen_, kept);
        SDL_RenderFlush(renderer);
        if (keptCalls_ > 0) {
            std::swap(picture_, shallow_);
            shallowCalls_ = keptCalls_;
        }
        keep();
        keptCalls_ = picture_ ? keepTo : 0;
    }
    frame.draw(renderer, std::max(keptCalls_, keepTo), frame.size(), screen_, kept);
    SDL_RenderFlush(renderer);
    std::swap(last_, frame);
}

}  // namespace eng
