// The recorded frame: calls kept in order with their vertices, compared and carried out.
#include "engine/draw_list.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/soft_copy.h"

#include "engine/simd.h"

namespace eng {

namespace {
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Compares bits, not values: 0 and -0 count as different, which at worst makes a call look
// changed.
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The three vectors are emptied together because calls hold offsets into the other two.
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

// The blend stays at the default, which is the mode draw sets for each outline.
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

// Copies both arrays, so the caller may reuse its buffers at once. Indices are stored as given,
// counted from the call's own first vertex: a second quad of four vertices gets firstVertex 4
// while its indices still run from 0 to 3.
void DrawList::geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices, int vertexCount,
                        const int* indices, int indexCount) {
    // Recording no empty call lets same and the batch functions take the address of a call's first
    // vertex and index without checking.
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

namespace {
// A pair of triangles the software renderer draws as a copy of a rectangle of the texture
// (its own test, followed step by step): the rectangle of the texture and of the screen.
struct QuadCopy {
    SDL_Rect src;
    SDL_FRect dst;
    SDL_Color color;
};

// Works on indices and positions alone: the triangles must share an edge, and their corners must
// form an upright rectangle split from top left to bottom right. A quad split along the other
// diagonal fails the corner test and is drawn as triangles.
bool asQuadCopy(const SDL_Vertex* v, const int* first, const int* second, int texW, int texH, QuadCopy& out) {
    int shared = 0;
    // {0, 1, 2} and {0, 2, 3} share 0 and 2, the ends of the diagonal, so the count is 2.
    for (int j = 0; j < 3; ++j)
        if (first[j] == second[0] || first[j] == second[1] || first[j] == second[2]) ++shared;
    if (shared != 2) return false;
    const int k0 = second[0], k1 = second[1], k2 = second[2];
    auto x = [&](int k) { return v[k].position.x; };
    auto y = [&](int k) { return v[k].position.y; };
    int a, b;  // top left and bottom right
    // Both extremes are sought in the second triangle. With corners 0 (0, 0), 2 (10, 10) and 3 (0,
    // 10), a becomes 0 and b becomes 2; the corners left over are c = 3 here and c2 = 1 from the
    // first triangle. If no corner is really top left, some corner is still picked and the
    // rectangle test below rejects it.
    if (x(k0) <= x(k1) && y(k0) <= y(k1)) a = x(k0) <= x(k2) && y(k0) <= y(k2) ? k0 : k2;
    else a = x(k1) <= x(k2) && y(k1) <= y(k2) ? k1 : k2;
    if (x(k0) >= x(k1) && y(k0) >= y(k1)) b = x(k0) >= x(k2) && y(k0) >= y(k2) ? k0 : k2;
    else b = x(k1) >= x(k2) && y(k1) >= y(k2) ? k1 : k2;
    const int c = k0 != a && k0 != b ? k0 : k1 != a && k1 != b ? k1 : k2;
    const int c2 = first[0] != a && first[0] != b ? first[0] : first[1] != a && first[1] != b ? first[1] : first[2];
    auto rectangle = [&](int corner) {
        return (x(a) == x(corner) && y(b) == y(corner)) || (y(a) == y(corner) && x(b) == x(corner));
    };
    if (!rectangle(c) || !rectangle(c2)) return false;
    // A copy has one modulation colour for the whole rectangle, so all four corners must agree.
    auto same = [&](int p, int q) { return std::memcmp(&v[p].color, &v[q].color, sizeof(SDL_Color)) == 0; };
    if (!same(a, b) || !same(a, c) || !same(a, c2)) return false;
    const float w = static_cast<float>(texW), h = static_cast<float>(texH);
    out.src.x = static_cast<int>(v[a].tex_coord.x * w);
    out.src.y = static_cast<int>(v[a].tex_coord.y * h);
    // The width is measured from the already cut left edge, so the fraction cut there goes into
    // it: on a texture 64 wide, u from 0.1 to 0.5 gives x = 6 and w = 32 - 6 = 26. A flipped
    // rectangle comes out with a negative size, which the callers test for.
    out.src.w = static_cast<int>(v[b].tex_coord.x * w - static_cast<float>(out.src.x));
    out.src.h = static_cast<int>(v[b].tex_coord.y * h - static_cast<float>(out.src.y));
    out.dst = {x(a), y(a), x(b) - x(a), y(b) - y(a)};
    out.color = v[k0].color;
    return true;
}
}  // namespace

namespace {
// A rectangle as the software renderer takes a copy's: each number cut towards zero.
bool sameCut(const SDL_FRect& a, const SDL_FRect& b) {
    // 10.2 and 10.9 both cut to 10 and match, while 11.0 does not; -0.4 and 0.4 both cut to 0.
    return static_cast<int>(a.x) == static_cast<int>(b.x) && static_cast<int>(a.y) == static_cast<int>(b.y) &&
           static_cast<int>(a.w) == static_cast<int>(b.w) && static_cast<int>(a.h) == static_cast<int>(b.h);
}
}  // namespace

// Goes from cheap tests to dear ones. The counts are compared first because the memory comparisons
// below take their lengths from `a` alone and would otherwise run past the vertices or indices of
// `b`.
bool DrawList::same(const Call& a, const DrawList& other, const Call& b) const {
    if (a.kind != b.kind || a.blend != b.blend || a.texture != b.texture || !sameColor(a.color, b.color) ||
        a.angle != b.angle || a.vertexCount != b.vertexCount || a.indexCount != b.indexCount)
        return false;
    // An upright copy lands on whole pixels: moved by less than one, it draws the same.
    if (a.kind == Call::Kind::Copy && a.angle == 0) return sameRect(a.rect, b.rect) || sameCut(a.rect, b.rect);
    // Fills, outlines and turned copies need identical rectangles. Geometry leaves its rectangle
    // at zero, so it passes on to the comparison of vertices.
    if (!sameRect(a.rect, b.rect)) return false;
    if (a.kind != Call::Kind::Geometry) return true;
    // Each side is read at its own offset, so equal geometry matches even when earlier calls
    // recorded different amounts of vertices.
    const bool identical = std::memcmp(&vertices_[static_cast<std::size_t>(a.firstVertex)],
                                       &other.vertices_[static_cast<std::size_t>(b.firstVertex)],
                                       sizeof(SDL_Vertex) * static_cast<std::size_t>(a.vertexCount)) == 0 &&
                           std::memcmp(&indices_[static_cast<std::size_t>(a.firstIndex)],
                                       &other.indices_[static_cast<std::size_t>(b.firstIndex)],
                                       sizeof(int) * static_cast<std::size_t>(a.indexCount)) == 0;
    if (identical) return true;
    // Both forms go into buffers of this list, so they stay apart even when `other` is this same
    // list. They are overwritten by each comparison, const or not, so two threads must not compare
    // through one list at once.
    std::vector<int>&mine = formA_, &theirs = formB_;
    return drawnForm(a, mine) && other.drawnForm(b, theirs) && mine == theirs;
}

// The whole numbers the software renderer turns the call's triangles into, pair by pair:
// for a pair it copies as a rectangle, the texture's rectangle and the screen's; for
// triangles, their corners on the screen and in the texture. False when some of it the
// renderer draws from the fractions themselves (a flipped or a thinner than a texel
// rectangle) or not at all (texture coordinates outside [0, 1]).
bool DrawList::drawnForm(const Call& c, std::vector<int>& out) const {
    out.clear();
    int texW = 0, texH = 0;
    // The form is built from pairs of triangles, six indices each. A call that fails here, such as
    // one without a texture, only matches when its bytes are identical.
    if (c.indexCount % 6 != 0 || SDL_QueryTexture(c.texture, nullptr, nullptr, &texW, &texH) != 0) return false;
    const SDL_Vertex* v = &vertices_[static_cast<std::size_t>(c.firstVertex)];
    const int* idx = &indices_[static_cast<std::size_t>(c.firstIndex)];
    // Written as a negated range test so that a NaN coordinate fails too.
    for (int i = 0; i < c.vertexCount; ++i)
        if (!(v[i].tex_coord.x >= 0 && v[i].tex_coord.y >= 0 && v[i].tex_coord.x <= 1 && v[i].tex_coord.y <= 1)) return false;
    // Alpha is shifted as unsigned because 255 << 24 does not fit in a signed int.
    auto colour = [](SDL_Color k) { return static_cast<int>(k.r | k.g << 8 | k.b << 16 | static_cast<unsigned>(k.a) << 24); };
    for (int k = 0; k < c.indexCount; k += 6) {
        QuadCopy q;
        if (asQuadCopy(v, idx + k, idx + k + 3, texW, texH, q)) {
            if (q.src.w <= 0 || q.src.h <= 0) return false;
            // A leading 1 marks a rectangle of ten numbers, a leading 0 a triangle corner of
            // seven, so the two kinds cannot be mistaken for each other. A quad from x = 10.25 to
            // 42.25 and one from 10.75 to 42.75 both give x 10 and width 32, hence the same form.
            out.insert(out.end(), {1, q.src.x, q.src.y, q.src.w, q.src.h, static_cast<int>(q.dst.x), static_cast<int>(q.dst.y),
                                   static_cast<int>(q.dst.w), static_cast<int>(q.dst.h), colour(q.color)});
            continue;
        }
        for (int j = k; j < k + 6; ++j) {
            const SDL_Vertex& p = v[idx[j]];
            out.insert(out.end(), {0, idx[j], static_cast<int>(p.position.x), static_cast<int>(p.position.y),
                                   static_cast<int>(p.tex_coord.x * static_cast<float>(texW)),
                                   static_cast<int>(p.tex_coord.y * static_cast<float>(texH)), colour(p.color)});
        }
    }
    return true;
}

// Counting stops at the first difference even if later calls match, since those are drawn over
// pixels that may have changed.
std::size_t DrawList::commonPrefix(const DrawList& other) const {
    std::size_t n = 0;
    while (n < calls_.size() && n < other.calls_.size() && same(calls_[n], other, other.calls_[n])) ++n;
    return n;
}

// Needs first < to and a geometry call at `first`. Merges the neighbours that share its texture
// and blend into a single renderer call and returns the index of the first call not drawn.
std::size_t DrawList::drawBatch(SDL_Renderer* renderer, std::size_t first, std::size_t to) const {
    const Call& head = calls_[first];
    std::size_t end = first + 1;
    while (end < to && calls_[end].kind == Call::Kind::Geometry && calls_[end].texture == head.texture &&
           calls_[end].blend == head.blend)
        ++end;
    // The batch's vertices lie one after another; its indices are counted from the first.
    batchIndices_.clear();
    // Other kinds of call add no vertices, and neighbouring geometry calls store theirs back to
    // back, so only the indices need moving. With the head at vertex 0 and the next quad at vertex
    // 4, that quad's index 2 becomes 6.
    for (std::size_t i = first; i < end; ++i) {
        const Call& c = calls_[i];
        const int shift = c.firstVertex - head.firstVertex;
        for (int k = 0; k < c.indexCount; ++k) batchIndices_.push_back(indices_[static_cast<std::size_t>(c.firstIndex + k)] + shift);
    }
    const Call& last = calls_[end - 1];
    const int vertexCount = last.firstVertex + last.vertexCount - head.firstVertex;
    SDL_SetTextureBlendMode(head.texture, head.blend);
    // A texture keeps its modulation between draws, so a tinted copy of it earlier in the list
    // would otherwise colour these triangles.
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
#if defined(ZEPHLUME_AVX2)
// Eight pixels at a time where the processor has AVX2; returns how many were done.
__attribute__((target("avx2"))) inline __m256i blendHalfAvx2(__m256i v, __m256i keep, __m256i plus) {
    // The 16-bit lanes suffice: the largest product is 255 * 255 = 65025, and adding 1 and 254
    // gives 65280, still below 65536. The shifts must be the unsigned ones, as such values have
    // the top bit set.
    __m256i t = _mm256_mullo_epi16(v, keep);
    t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
    return _mm256_add_epi16(t, plus);
}

// Leaves up to seven pixels at the end of the row undone; the returned count tells blendRow where
// to go on.
__attribute__((target("avx2"))) int blendRowAvx2(Uint8* bytes, int pixels, unsigned keep, const Uint8 add[4]) {
    const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(static_cast<short>(keep));
    const __m256i plus = _mm256_setr_epi16(add[0], add[1], add[2], add[3], add[0], add[1], add[2], add[3], add[0], add[1],
                                           add[2], add[3], add[0], add[1], add[2], add[3]);
    int x = 0;
    for (; x + 8 <= pixels; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 4 * x));
        // Unpacking works within each 128-bit half, so `lo` holds pixels 0, 1, 4, 5 and `hi` holds
        // 2, 3, 6, 7. Packing works by halves as well, which puts them back in order.
        __m256i lo = blendHalfAvx2(_mm256_unpacklo_epi8(v, zero), k, plus), hi = blendHalfAvx2(_mm256_unpackhi_epi8(v, zero), k, plus);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}
#endif

// Each stage goes on from the `x` the one before reached: with AVX2 and SSE2, a row of 23 pixels
// is done as 16, then 4, then 3 singly. The stages must keep identical arithmetic, or the joins
// between them would show. No sum passes 255 as long as each `add` is at most 255 - keep, which
// blendFill ensures.
void blendRow(Uint8* bytes, int pixels, unsigned keep, const Uint8 add[4]) {
    int x = 0;
#if defined(ZEPHLUME_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = blendRowAvx2(bytes, pixels, keep, add);
#endif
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
            // For a channel of 200 under alpha 128, keep is 127: 200 * 127 = 25400 gives 99, and
            // an `add` of 64 makes 163.
            b = static_cast<Uint8>(div255(b * keep) + add[c]);
        }
}
}  // namespace

// Returns true when the fill is finished, also when there was nothing to paint, and false with the
// surface untouched so that draw hands the fill to the renderer. The pixel loop assumes four bytes
// a pixel and directly reachable memory, hence the tests on format and locking.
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
    // Premultiplied once here, so a pixel costs one multiplication per channel. Alpha itself is
    // added unscaled, and at alpha 255 keep is 0, which replaces the pixel outright.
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

// Lists textures in order of first use, with `at` mapping each one to its place in `out`. One
// stretched, turned or fractional copy, or one use in geometry, turns a texture's flag false for
// good: two copies at full size and one at half size give false.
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

// Returns false for a turned copy, a texture whose pixels are not kept, or one softCopy declines;
// draw then sends the copy to the renderer.
bool DrawList::copyHere(SDL_Renderer* renderer, SDL_Surface* screen, const TexturePixels& kept, const Call& copy) {
    const KeptImage* image = copy.angle == 0 ? kept.find(copy.texture) : nullptr;
    SDL_ScaleMode scaling = SDL_ScaleModeNearest;
    if (!image || SDL_GetTextureScaleMode(copy.texture, &scaling) != 0) return false;
    // Draws still queued in the renderer must reach the surface before it is written directly, or
    // they would later land on top of this copy.
    SDL_RenderFlush(renderer);
    return softCopy(screen, *image, {0, 0, image->width(), image->height()}, copy.rect, copy.color, copy.blend, scaling);
}


// A pair of the call's triangles (the six indices from `k` on), as the renderer would
// draw it: a rectangle of the texture copied upright, or two triangles; what is not done
// here (a flipped rectangle, one thinner than a texel, corners of different colours) the
// renderer draws.
void DrawList::drawPairHere(SDL_Renderer* renderer, SDL_Surface* screen, const KeptImage& image, const Call& c, int k,
                            SDL_ScaleMode scaling) const {
    const SDL_Vertex* v = &vertices_[static_cast<std::size_t>(c.firstVertex)];
    const int* idx = &indices_[static_cast<std::size_t>(c.firstIndex + k)];
    // Relies on drawBatchHere having already set the texture's blend and white modulation. The
    // indices need no shift because the call's own vertices are passed.
    auto byRenderer = [&](int offset, int count) {
        SDL_RenderGeometry(renderer, c.texture, v, c.vertexCount, idx + offset, count);
    };
    QuadCopy q;
    if (asQuadCopy(v, idx, idx + 3, image.width(), image.height(), q)) {
        const SDL_Rect all{0, 0, image.width(), image.height()};
        SDL_Rect src;
        if (q.src.w <= 0 || q.src.h <= 0) return byRenderer(0, 6);
        if (!SDL_IntersectRect(&q.src, &all, &src)) return;
        SDL_RenderFlush(renderer);
        if (!softCopy(screen, image, src, q.dst, q.color, c.blend, scaling)) byRenderer(0, 6);
        return;
    }
    for (int t = 0; t < 6; t += 3) {
        // Flushed for each triangle, since the first of the pair may just have been queued in the
        // renderer by the fallback.
        SDL_RenderFlush(renderer);
        if (!softTriangle(screen, image, v[idx[t]], v[idx[t + 1]], v[idx[t + 2]], c.blend)) byRenderer(t, 3);
    }
}

// Groups calls exactly as drawBatch does. The grouping matters for the result: one coordinate out
// of range drops the whole batch, so different grouping would drop different calls.
std::size_t DrawList::drawBatchHere(SDL_Renderer* renderer, SDL_Surface* screen, const KeptImage& image,
                                    std::size_t first, std::size_t to) const {
    const Call& head = calls_[first];
    std::size_t end = first + 1;
    while (end < to && calls_[end].kind == Call::Kind::Geometry && calls_[end].texture == head.texture &&
           calls_[end].blend == head.blend)
        ++end;
    // The renderer draws nothing of a batch with a texture coordinate outside [0, 1].
    const Call& last = calls_[end - 1];
    for (int i = head.firstVertex; i < last.firstVertex + last.vertexCount; ++i) {
        const SDL_FPoint uv = vertices_[static_cast<std::size_t>(i)].tex_coord;
        if (uv.x < 0 || uv.y < 0 || uv.x > 1 || uv.y > 1) return end;
    }
    SDL_ScaleMode scaling = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(head.texture, &scaling);
    // Set for the pairs and triangles that fall back to the renderer; the direct paths take blend
    // and colour as arguments.
    SDL_SetTextureBlendMode(head.texture, head.blend);
    SDL_SetTextureColorMod(head.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(head.texture, 255);
    for (std::size_t i = first; i < end; ++i) {
        const Call& c = calls_[i];
        // Indices that do not divide into pairs of triangles go to the renderer as a batch of this
        // one call. Any direct drawing after it flushes first, so the order holds.
        if (c.indexCount % 6 != 0) {
            drawBatch(renderer, i, i + 1);
            continue;
        }
        for (int k = 0; k < c.indexCount; k += 6) drawPairHere(renderer, screen, image, c, k, scaling);
    }
    return end;
}

// Walks the calls in order, trying the direct path into `screen` first and the renderer second.
// Without `screen` everything goes through the renderer. `to` is cut to the list's size, and an
// empty range draws nothing. Some draws may still be queued in the renderer on return.
void DrawList::draw(SDL_Renderer* renderer, std::size_t from, std::size_t to, SDL_Surface* screen,
                    const TexturePixels* kept) const {
    if (to > calls_.size()) to = calls_.size();
    for (std::size_t i = from; i < to;) {
        const Call& c = calls_[i];
        switch (c.kind) {
            case Call::Kind::Fill:
                if (screen) SDL_RenderFlush(renderer);  // what the renderer holds goes first
                // Without a screen blendFill returns false at once, so this also covers plain
                // renderer drawing.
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
                if (screen && kept && copyHere(renderer, screen, *kept, c)) break;
                // Set anew for every copy, because the texture still carries whatever its previous
                // draw left on it.
                SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                if (c.angle != 0) SDL_RenderCopyExF(renderer, c.texture, nullptr, &c.rect, c.angle, nullptr, SDL_FLIP_NONE);
                else SDL_RenderCopyF(renderer, c.texture, nullptr, &c.rect);
                break;
            case Call::Kind::Geometry:
                if (const KeptImage* image = screen && kept ? kept->find(c.texture) : nullptr)
                    i = drawBatchHere(renderer, screen, *image, i, to);
                else
                    i = drawBatch(renderer, i, to);
                // The batch has already moved `i` past its last call, so this skips the increment
                // below; breaking out instead would lose the next call.
                continue;
        }
        ++i;
    }
    // A fill may have left another blend mode on the renderer; blending is what it is left with,
    // while the draw colour stays as last set.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

}  // namespace eng
