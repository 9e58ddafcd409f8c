// The kept picture: compared, restored and extended frame by frame.
#include "engine/layer_cache.h"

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
}

void LayerCache::invalidate() {
    keptCalls_ = 0;
    last_.clear();
}

void LayerCache::keep() {
    if (!picture_) picture_ = SDL_CreateRGBSurfaceWithFormat(0, screen_->w, screen_->h, 32, screen_->format->format);
    if (picture_) copyPixels(screen_, picture_);
}

void LayerCache::restore() { copyPixels(picture_, screen_); }

void LayerCache::draw(SDL_Renderer* renderer, DrawList& frame, const TexturePixels* kept) {
    const std::size_t same = frame.commonPrefix(last_);
    if (keptCalls_ > same || !picture_) keptCalls_ = 0;  // something under the picture changed
    SDL_RenderFlush(renderer);
    if (keptCalls_ > 0) restore();
    callsKept_ = keptCalls_;
    if (same > keptCalls_) {
        frame.draw(renderer, keptCalls_, same, screen_, kept);
        SDL_RenderFlush(renderer);
        keep();
        keptCalls_ = picture_ ? same : 0;
    }
    frame.draw(renderer, same, frame.size(), screen_, kept);
    SDL_RenderFlush(renderer);
    std::swap(last_, frame);
}

}  // namespace eng
