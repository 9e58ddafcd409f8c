// The stretched copies: made by the renderer's own stretch into a texture of the drawn
// size, kept most recently drawn first, freed oldest first past the byte cap.
#include "engine/scaled_copies.h"

#include "engine/soft_copy.h"

namespace eng {

SDL_Texture* ScaledCopies::get(SDL_Texture* source, int w, int h) {
    Uint32 format = 0;
    int ownW = 0, ownH = 0;
    if (!source || w <= 0 || h <= 0 || SDL_QueryTexture(source, &format, nullptr, &ownW, &ownH) != 0 ||
        (w == ownW && h == ownH))
        return nullptr;
    const Key key{source, w, h};
    if (auto found = byKey_.find(key); found != byKey_.end()) {
        copies_.splice(copies_.begin(), copies_, found->second);
        found->second->frame = frame_;
        return found->second->texture;
    }
    askedNow_.insert(key);
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * SDL_BYTESPERPIXEL(format);
    if (!askedBefore_.count(key) || !makeRoom(bytes)) return nullptr;
    SDL_Texture* texture = make(source, w, h);
    if (!texture) return nullptr;
    copies_.push_front({key, texture, bytes, frame_});
    byKey_[key] = copies_.begin();
    bytes_ += bytes;
    return texture;
}

// The renderer stretches a blended or tinted texture into a plain one of the drawn size
// first and blends that; with blending and tint off it writes the same stretch straight
// into the target, so a target of the source's own format receives exactly those pixels.
SDL_Texture* ScaledCopies::make(SDL_Texture* source, int w, int h) const {
    SDL_Texture* target = plainCopyOf(renderer_, source, w, h);
    if (target && kept_) kept_->keep(renderer_, target);
    return target;
}

// Copies drawn in this frame stay: the frame's recorded calls still name them.
bool ScaledCopies::makeRoom(std::size_t bytes) {
    if (bytes > byteCap_) return false;
    while (bytes_ + bytes > byteCap_ && !copies_.empty() && copies_.back().frame != frame_) {
        const Copy& oldest = copies_.back();
        destroy(oldest.texture);
        bytes_ -= oldest.bytes;
        byKey_.erase(oldest.key);
        copies_.pop_back();
        freed_ = true;
    }
    return bytes_ + bytes <= byteCap_;
}

void ScaledCopies::beginFrame() {
    ++frame_;
    askedBefore_.swap(askedNow_);
    askedNow_.clear();
}

void ScaledCopies::clear() {
    for (const Copy& c : copies_) destroy(c.texture);
    copies_.clear();
    byKey_.clear();
    askedBefore_.clear();
    askedNow_.clear();
    bytes_ = 0;
}

void ScaledCopies::destroy(SDL_Texture* copy) const {
    if (kept_) kept_->forget(copy);
    SDL_DestroyTexture(copy);
}

bool ScaledCopies::takeFreed() {
    bool was = freed_;
    freed_ = false;
    return was;
}

}  // namespace eng
