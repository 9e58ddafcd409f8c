// The recorded frame: calls kept in order with their vertices, compared and carried out.
#include "engine/draw_list.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

namespace {
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void DrawList::clear() {
    calls_.clear();
    vertices_.clear();
    indices_.clear();
}

void DrawList::fill(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend) {
    Call c;
    c.kind = Call::Kind::Fill;
    c.blend = blend;
    c.color = color;
    c.rect = rect;
    calls_.push_back(c);
}

void DrawList::outline(const SDL_FRect& rect, SDL_Color color) {
    Call c;
    c.kind = Call::Kind::Outline;
    c.color = color;
    c.rect = rect;
    calls_.push_back(c);
}

void DrawList::copy(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color mod, SDL_BlendMode blend,
                    double clockwiseDegrees) {
    Call c;
    c.kind = Call::Kind::Copy;
    c.blend = blend;
    c.texture = texture;
    c.color = mod;
    c.rect = dst;
    c.angle = clockwiseDegrees;
    calls_.push_back(c);
}

void DrawList::geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices, int vertexCount,
                        const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    Call c;
    c.kind = Call::Kind::Geometry;
    c.blend = blend;
    c.texture = texture;
    c.firstVertex = static_cast<int>(vertices_.size());
    c.vertexCount = vertexCount;
    c.firstIndex = static_cast<int>(indices_.size());
    c.indexCount = indexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    calls_.push_back(c);
}

bool DrawList::same(const Call& a, const DrawList& other, const Call& b) const {
    if (a.kind != b.kind || a.blend != b.blend || a.texture != b.texture || !sameColor(a.color, b.color) ||
        !sameRect(a.rect, b.rect) || a.angle != b.angle || a.vertexCount != b.vertexCount || a.indexCount != b.indexCount)
        return false;
    if (a.kind != Call::Kind::Geometry) return true;
    return std::memcmp(&vertices_[static_cast<std::size_t>(a.firstVertex)],
                       &other.vertices_[static_cast<std::size_t>(b.firstVertex)],
                       sizeof(SDL_Vertex) * static_cast<std::size_t>(a.vertexCount)) == 0 &&
           std::memcmp(&indices_[static_cast<std::size_t>(a.firstIndex)],
                       &other.indices_[static_cast<std::size_t>(b.firstIndex)],
                       sizeof(int) * static_cast<std::size_t>(a.indexCount)) == 0;
}

std::size_t DrawList::commonPrefix(const DrawList& other) const {
    std::size_t n = 0;
    while (n < calls_.size() && n < other.calls_.size() && same(calls_[n], other, other.calls_[n])) ++n;
    return n;
}

std::size_t DrawList::drawBatch(SDL_Renderer* renderer, std::size_t first, std::size_t to) const {
    const Call& head = calls_[first];
    std::size_t end = first + 1;
    while (end < to && calls_[end].kind == Call::Kind::Geometry && calls_[end].texture == head.texture &&
           calls_[end].blend == head.blend)
        ++end;
    // The batch's vertices lie one after another; its indices are counted from the first.
    batchIndices_.clear();
    for (std::size_t i = first; i < end; ++i) {
        const Call& c = calls_[i];
        const int shift = c.firstVertex - head.firstVertex;
        for (int k = 0; k < c.indexCount; ++k) batchIndices_.push_back(indices_[static_cast<std::size_t>(c.firstIndex + k)] + shift);
    }
    const Call& last = calls_[end - 1];
    const int vertexCount = last.firstVertex + last.vertexCount - head.firstVertex;
    SDL_SetTextureBlendMode(head.texture, head.blend);
    SDL_SetTextureColorMod(head.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(head.texture, 255);
    SDL_RenderGeometry(renderer, head.texture, &vertices_[static_cast<std::size_t>(head.firstVertex)], vertexCount,
                       batchIndices_.data(), static_cast<int>(batchIndices_.size()));
    return end;
}

namespace {
// t / 255, rounded down, for t up to 255 * 255: the software renderer's blending arithmetic.
inline unsigned div255(unsigned t) { return (t + 1 + (t >> 8)) >> 8; }

// One row of pixels under a translucent colour: each channel c becomes c * keep / 255 plus
// the colour's premultiplied channel. `add` holds them in the pixels' byte order.
void blendRow(Uint8* bytes, int pixels, unsigned keep, const Uint8 add[4]) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i plus = _mm_setr_epi16(add[0], add[1], add[2], add[3], add[0], add[1], add[2], add[3]);
    auto half = [&](__m128i v) {  // eight channels widened to 16 bits
        __m128i t = _mm_mullo_epi16(v, k);
        t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
        return _mm_add_epi16(t, plus);
    };
    for (; x + 4 <= pixels; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * x));
        __m128i lo = half(_mm_unpacklo_epi8(v, zero)), hi = half(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 4 * x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < pixels; ++x)
        for (int c = 0; c < 4; ++c) {
            Uint8& b = bytes[4 * x + c];
            b = static_cast<Uint8>(div255(b * keep) + add[c]);
        }
}
}  // namespace

bool DrawList::blendFill(SDL_Surface* screen, const Call& fill) {
    if (!screen || fill.blend != SDL_BLENDMODE_BLEND || screen->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        SDL_MUSTLOCK(screen))
        return false;
    // The rectangle as the software renderer takes it: each number cut towards zero, at
    // least one pixel wide and high, then clipped to the surface.
    const SDL_Rect asked{static_cast<int>(fill.rect.x), static_cast<int>(fill.rect.y),
                         std::max(static_cast<int>(fill.rect.w), 1), std::max(static_cast<int>(fill.rect.h), 1)};
    SDL_Rect r;
    if (!SDL_IntersectRect(&asked, &screen->clip_rect, &r)) return true;
    const unsigned a = fill.color.a;
    const Uint32 premultiplied = SDL_MapRGBA(screen->format, static_cast<Uint8>(div255(fill.color.r * a)),
                                             static_cast<Uint8>(div255(fill.color.g * a)),
                                             static_cast<Uint8>(div255(fill.color.b * a)), static_cast<Uint8>(a));
    Uint8 add[4];
    std::memcpy(add, &premultiplied, sizeof add);  // in the order the pixels' bytes lie in memory
    for (int y = r.y; y < r.y + r.h; ++y)
        blendRow(static_cast<Uint8*>(screen->pixels) + y * screen->pitch + 4 * r.x, r.w, 255 - a, add);
    return true;
}

namespace {
bool wholePixels(float v) { return v == static_cast<float>(static_cast<long long>(v)); }
bool copiesTexelForTexel(SDL_Texture* texture, const SDL_FRect& dst, double angle) {
    int w = 0, h = 0;
    if (angle != 0 || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return false;
    return dst.w == static_cast<float>(w) && dst.h == static_cast<float>(h) && wholePixels(dst.x) && wholePixels(dst.y);
}
}  // namespace

std::vector<std::pair<SDL_Texture*, bool>> DrawList::texturesCopiedTexelForTexel() const {
    std::vector<std::pair<SDL_Texture*, bool>> out;
    std::unordered_map<SDL_Texture*, std::size_t> at;
    for (const Call& c : calls_) {
        if (!c.texture) continue;
        const bool exact = c.kind == Call::Kind::Copy && copiesTexelForTexel(c.texture, c.rect, c.angle);
        auto [seen, added] = at.emplace(c.texture, out.size());
        if (added) out.emplace_back(c.texture, exact);
        else out[seen->second].second = out[seen->second].second && exact;
    }
    return out;
}

void DrawList::draw(SDL_Renderer* renderer, std::size_t from, std::size_t to, SDL_Surface* screen) const {
    if (to > calls_.size()) to = calls_.size();
    for (std::size_t i = from; i < to;) {
        const Call& c = calls_[i];
        switch (c.kind) {
            case Call::Kind::Fill:
                if (screen) SDL_RenderFlush(renderer);  // what the renderer holds goes first
                if (blendFill(screen, c)) break;
                SDL_SetRenderDrawBlendMode(renderer, c.blend);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer, &c.rect);
                break;
            case Call::Kind::Outline:
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderDrawRectF(renderer, &c.rect);
                break;
            case Call::Kind::Copy:
                SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                if (c.angle != 0) SDL_RenderCopyExF(renderer, c.texture, nullptr, &c.rect, c.angle, nullptr, SDL_FLIP_NONE);
                else SDL_RenderCopyF(renderer, c.texture, nullptr, &c.rect);
                break;
            case Call::Kind::Geometry:
                i = drawBatch(renderer, i, to);
                continue;
        }
        ++i;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

}  // namespace eng
