// The stretched copies: made by the renderer's own stretch into a texture of the drawn
// size, kept most recently drawn first, freed oldest first past the byte cap.
#include "engine/scaled_copies.h"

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
    Uint32 format = 0;
    SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr);
    SDL_Texture* target = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    const SDL_Rect all{0, 0, w, h};
    bool drawn = SDL_SetRenderTarget(renderer_, target) == 0 && SDL_RenderCopy(renderer_, source, nullptr, &all) == 0;
    SDL_RenderFlush(renderer_);
    if (SDL_SetRenderTarget(renderer_, before) != 0) drawn = false;
    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, a);
    if (!drawn) {
        SDL_DestroyTexture(target);
        return nullptr;
    }
    return target;
}

// Copies drawn in this frame stay: the frame's recorded calls still name them.
bool ScaledCopies::makeRoom(std::size_t bytes) {
    if (bytes > byteCap_) return false;
    while (bytes_ + bytes > byteCap_ && !copies_.empty() && copies_.back().frame != frame_) {
        const Copy& oldest = copies_.back();
        SDL_DestroyTexture(oldest.texture);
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
    for (const Copy& c : copies_) SDL_DestroyTexture(c.texture);
    copies_.clear();
    byKey_.clear();
    askedBefore_.clear();
    askedNow_.clear();
    bytes_ = 0;
}

bool ScaledCopies::takeFreed() {
    bool was = freed_;
    freed_ = false;
    return was;
}

}  // namespace eng
