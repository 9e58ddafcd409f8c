// Copies into the off-screen frame with the software renderer's own arithmetic: its
// bilinear stretch (the SSE2 one SDL picks on x86-64: both directions' sums kept at full
// precision, cut once at the end), its blend of a plain blit (each term cut by a shift of
// 8, fully transparent pixels left alone, opaque ones copied) and its blend of a tinted
// one (every product divided by 255, rounded down).
// Sections: kept images; the arithmetic of one row; plain copies; stretched copies.
#include "engine/soft_copy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/simd.h"

namespace eng {

// ---------------- kept images ----------------

namespace {
// Runs shorter than these are not worth telling apart: a short transparent gap is blended
// with what is around it, a short opaque stretch too.
constexpr int kShortestGap = 8;
constexpr int kShortestOpaque = 16;

inline unsigned alphaOf(std::uint32_t p) { return p >> 24; }
}  // namespace

KeptImage::KeptImage(const void* pixels, int w, int h, int pitch) : w_(w), h_(h) {
    pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                    static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                    static_cast<std::size_t>(w) * 4);
    findRuns();
}

void KeptImage::findRuns() {
    rowStart_.assign(1, 0);
    for (int y = 0; y < h_; ++y) {
        const std::uint32_t* p = row(y);
        const std::size_t rowFirst = runs_.size();
        // A long opaque stretch is a run of its own; anything else joins the run before it
        // across a short transparent gap.
        auto add = [&](int from, int to, bool opaque) {
            if (!opaque && runs_.size() > rowFirst && !runs_.back().opaque && from - runs_.back().to < kShortestGap) {
                runs_.back().to = to;
                return;
            }
            runs_.push_back({from, to, opaque});
        };
        int x = 0;
        while (x < w_) {
            const unsigned a = alphaOf(p[x]);
            int end = x + 1;
            if (a == 0) {
                while (end < w_ && alphaOf(p[end]) == 0) ++end;
            } else if (a == 255) {
                while (end < w_ && alphaOf(p[end]) == 255) ++end;
                add(x, end, end - x >= kShortestOpaque);
            } else {
                while (end < w_ && alphaOf(p[end]) != 0 && alphaOf(p[end]) != 255) ++end;
                add(x, end, false);
            }
            x = end;
        }
        rowStart_.push_back(static_cast<std::uint32_t>(runs_.size()));
    }
}

SDL_Texture* plainCopyOf(SDL_Renderer* renderer, SDL_Texture* source, int w, int h) {
    Uint32 format = 0;
    if (SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_Texture* target = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_Texture* before = SDL_GetRenderTarget(renderer);
    const SDL_Rect all{0, 0, w, h};
    bool drawn = SDL_SetRenderTarget(renderer, target) == 0 && SDL_RenderCopy(renderer, source, nullptr, &all) == 0;
    SDL_RenderFlush(renderer);
    if (SDL_SetRenderTarget(renderer, before) != 0) drawn = false;
    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, a);
    if (!drawn) {
        SDL_DestroyTexture(target);
        return nullptr;
    }
    return target;
}

void TexturePixels::keep(SDL_Renderer* renderer, SDL_Texture* texture) {
    Uint32 format = 0;
    int w = 0, h = 0;
    if (!renderer || !texture || SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || w <= 0 || h <= 0)
        return;
    // Copied unchanged into a target of its own format and read from there.
    SDL_Texture* copy = plainCopyOf(renderer, texture, w, h);
    if (!copy) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_Texture* before = SDL_GetRenderTarget(renderer);
    const SDL_Rect all{0, 0, w, h};
    bool read = SDL_SetRenderTarget(renderer, copy) == 0 &&
                SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
    if (SDL_SetRenderTarget(renderer, before) != 0) read = false;
    SDL_DestroyTexture(copy);
    if (read) images_.insert_or_assign(texture, KeptImage(pixels.data(), w, h, w * 4));
}

bool KeptImage::opaqueOver(int y, int a, int b) const {
    const Run* end = runsEnd(y);
    const Run* r = std::upper_bound(runsBegin(y), end, a, [](int x, const Run& run) { return x < run.to; });
    return r != end && r->opaque && r->from <= a && b < r->to;
}

const KeptImage* TexturePixels::find(SDL_Texture* texture) const {
    auto it = images_.find(texture);
    return it == images_.end() ? nullptr : &it->second;
}

// ---------------- the arithmetic of one row ----------------

namespace {

// How a row of source pixels goes onto the screen's: the surface flags SDL blits with.
struct RowOp {
    enum class Kind { Copy, Blend, Modulate, ModulateBlend } kind;
    // The modulation in the pixels' byte order (blue, green, red, alpha); 255 where the
    // renderer does not modulate, which divides out exactly.
    Uint8 mod[4];
};

RowOp rowOpFor(SDL_Color mod, SDL_BlendMode blend) {
    const bool colour = (mod.r & mod.g & mod.b) != 0xFF, alpha = mod.a != 0xFF;
    RowOp op{};
    if (blend == SDL_BLENDMODE_NONE) op.kind = colour || alpha ? RowOp::Kind::Modulate : RowOp::Kind::Copy;
    else op.kind = colour || alpha ? RowOp::Kind::ModulateBlend : RowOp::Kind::Blend;
    op.mod[0] = colour ? mod.b : 255;
    op.mod[1] = colour ? mod.g : 255;
    op.mod[2] = colour ? mod.r : 255;
    op.mod[3] = alpha ? mod.a : 255;
    return op;
}

inline unsigned div255(unsigned t) { return t / 255; }

// A plain blit's blend (SDL's MMX one): transparent left alone, opaque copied, else
// each channel s * a >> 8 plus d * (255 - a) >> 8, and alpha a * 255 >> 8 plus the same.
inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const unsigned a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        const unsigned sm = shift == 24 ? 255 : a;
        out |= static_cast<std::uint32_t>(((sc * sm) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
    }
    return out;
}

inline std::uint32_t modulatePixel(std::uint32_t s, const Uint8 mod[4]) {
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= static_cast<std::uint32_t>(div255(((s >> (8 * c)) & 0xFF) * mod[c])) << (8 * c);
    return out;
}

// A tinted blit's blend: the modulated source premultiplied by its alpha, plus the
// screen's channel times 255 minus that alpha, each product divided by 255.
inline std::uint32_t modulateBlendPixel(std::uint32_t s, std::uint32_t d, const Uint8 mod[4]) {
    const std::uint32_t m = modulatePixel(s, mod);
    const unsigned a = m >> 24;
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const unsigned sc = (m >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
        const unsigned premultiplied = c == 3 ? sc : div255(sc * a);
        out |= static_cast<std::uint32_t>(premultiplied + div255((255 - a) * dc)) << (8 * c);
    }
    return out;
}

#if defined(__SSE2__)
// x / 255 rounded down, exactly, for every 16-bit x.
inline __m128i div255x8(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }
// Each pixel's alpha in all four of its 16-bit channels.
inline __m128i alphasOf(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

void blendRowSse(const std::uint32_t* s, std::uint32_t* d, int n) {
    const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(0xFF);
    const __m128i alphaLane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i alpha = _mm_and_si128(src, opaque);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero), solid = _mm_cmpeq_epi32(alpha, opaque);
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i a = alphasOf(s16);
            const __m128i sm = _mm_or_si128(a, alphaLane), dm = _mm_xor_si128(a, ff);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, sm), 8), _mm_srli_epi16(_mm_mullo_epi16(d16, dm), 8));
        };
        __m128i mixed = _mm_packus_epi16(half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero)),
                                         half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero)));
        mixed = _mm_or_si128(_mm_and_si128(solid, src), _mm_andnot_si128(solid, mixed));
        mixed = _mm_or_si128(_mm_and_si128(clear, dst), _mm_andnot_si128(clear, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), mixed);
    }
    for (; x < n; ++x) d[x] = blendPixel(s[x], d[x]);
}

void modulateRowSse(const std::uint32_t* s, std::uint32_t* d, int n, const Uint8 m[4], bool blend) {
    const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(0xFF);
    const __m128i mod = _mm_set_epi16(m[3], m[2], m[1], m[0], m[3], m[2], m[1], m[0]);
    const __m128i alphaLane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i tinted = div255x8(_mm_mullo_epi16(s16, mod));
            if (!blend) return tinted;
            const __m128i a = alphasOf(tinted);
            // Alpha itself is not premultiplied: times 255 over 255.
            const __m128i premultiplied = div255x8(_mm_mullo_epi16(tinted, _mm_or_si128(a, alphaLane)));
            return _mm_add_epi16(premultiplied, div255x8(_mm_mullo_epi16(_mm_xor_si128(a, ff), d16)));
        };
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero)),
                                             half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
    }
    for (; x < n; ++x) d[x] = blend ? modulateBlendPixel(s[x], d[x], m) : modulatePixel(s[x], m);
}
#endif

#if defined(ZEPHLUME_AVX2)
// The same eight pixels at a time, where the processor has AVX2.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

__attribute__((target("avx2"))) inline __m256i alphasOf8(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels' channels widened to 16 bits, in each half of the register: as blendRowSse.
__attribute__((target("avx2"))) inline __m256i blendHalfAvx2(__m256i s16, __m256i d16) {
    const __m256i alphaLane = _mm256_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    const __m256i a = alphasOf8(s16);
    const __m256i sm = _mm256_or_si256(a, alphaLane), dm = _mm256_xor_si256(a, _mm256_set1_epi16(0xFF));
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s16, sm), 8), _mm256_srli_epi16(_mm256_mullo_epi16(d16, dm), 8));
}

// As modulateRowSse.
__attribute__((target("avx2"))) inline __m256i modulateHalfAvx2(__m256i s16, __m256i d16, __m256i mod, bool blend) {
    const __m256i alphaLane = _mm256_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    const __m256i tinted = div255x16(_mm256_mullo_epi16(s16, mod));
    if (!blend) return tinted;
    const __m256i a = alphasOf8(tinted);
    const __m256i premultiplied = div255x16(_mm256_mullo_epi16(tinted, _mm256_or_si256(a, alphaLane)));
    return _mm256_add_epi16(premultiplied, div255x16(_mm256_mullo_epi16(_mm256_xor_si256(a, _mm256_set1_epi16(0xFF)), d16)));
}

__attribute__((target("avx2"))) int blendRowAvx2(const std::uint32_t* s, std::uint32_t* d, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i alpha = _mm256_and_si256(src, opaque);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero), solid = _mm256_cmpeq_epi32(alpha, opaque);
        if (_mm256_movemask_epi8(clear) == -1) continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        __m256i mixed = _mm256_packus_epi16(blendHalfAvx2(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero)),
                                            blendHalfAvx2(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero)));
        mixed = _mm256_blendv_epi8(mixed, src, solid);
        mixed = _mm256_blendv_epi8(mixed, dst, clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), mixed);
    }
    return x;
}

__attribute__((target("avx2"))) int modulateRowAvx2(const std::uint32_t* s, std::uint32_t* d, int n, const Uint8 m[4],
                                                     bool blend) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod = _mm256_set_epi16(m[3], m[2], m[1], m[0], m[3], m[2], m[1], m[0], m[3], m[2], m[1], m[0], m[3], m[2],
                                         m[1], m[0]);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i out =
            _mm256_packus_epi16(modulateHalfAvx2(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero), mod, blend),
                                modulateHalfAvx2(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero), mod, blend));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
    }
    return x;
}
#endif

// `n` source pixels onto `n` of the screen's. `opaque`: every source pixel is (and the
// op leaves opaque pixels as they are).
void applyRow(const RowOp& op, const std::uint32_t* s, std::uint32_t* d, int n, bool opaque = false) {
    if (n <= 0) return;
    if (op.kind == RowOp::Kind::Copy || (opaque && op.kind == RowOp::Kind::Blend)) {
        std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
        return;
    }
#if defined(ZEPHLUME_AVX2)
    if (hasAvx2()) {
        const int done = op.kind == RowOp::Kind::Blend ? blendRowAvx2(s, d, n)
                                                       : modulateRowAvx2(s, d, n, op.mod, op.kind == RowOp::Kind::ModulateBlend);
        s += done, d += done, n -= done;
    }
#endif
#if defined(__SSE2__)
    if (op.kind == RowOp::Kind::Blend) blendRowSse(s, d, n);
    else modulateRowSse(s, d, n, op.mod, op.kind == RowOp::Kind::ModulateBlend);
#else
    for (int x = 0; x < n; ++x) {
        switch (op.kind) {
            case RowOp::Kind::Blend: d[x] = blendPixel(s[x], d[x]); break;
            case RowOp::Kind::Modulate: d[x] = modulatePixel(s[x], op.mod); break;
            case RowOp::Kind::ModulateBlend: d[x] = modulateBlendPixel(s[x], d[x], op.mod); break;
            case RowOp::Kind::Copy: d[x] = s[x]; break;
        }
    }
#endif
}

// Transparent source pixels change nothing under a blend: only the runs need drawing.
bool skipsTransparent(const RowOp& op) { return op.kind == RowOp::Kind::Blend || op.kind == RowOp::Kind::ModulateBlend; }

std::uint32_t* screenRow(SDL_Surface* screen, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(screen->pixels) + static_cast<std::ptrdiff_t>(y) * screen->pitch);
}

// ---------------- plain copies ----------------

// SDL_BlitSurface of `src` (within the image) to `at`, clipped to the screen.
void plainCopy(SDL_Surface* screen, const KeptImage& image, const SDL_Rect& src, SDL_Point at, const RowOp& op) {
    const SDL_Rect& clip = screen->clip_rect;
    int sx = src.x, sy = src.y, w = src.w, h = src.h;
    if (int dx = clip.x - at.x; dx > 0) w -= dx, at.x += dx, sx += dx;
    if (int dx = at.x + w - clip.x - clip.w; dx > 0) w -= dx;
    if (int dy = clip.y - at.y; dy > 0) h -= dy, at.y += dy, sy += dy;
    if (int dy = at.y + h - clip.y - clip.h; dy > 0) h -= dy;
    if (w <= 0 || h <= 0) return;
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* s = image.row(sy + row);
        std::uint32_t* d = screenRow(screen, at.y + row) + at.x;
        if (!skipsTransparent(op)) {
            applyRow(op, s + sx, d, w);
            continue;
        }
        for (const KeptImage::Run* r = image.runsBegin(sy + row); r != image.runsEnd(sy + row); ++r) {
            const int from = std::max(r->from, sx), to = std::min(r->to, sx + w);
            if (from < to) applyRow(op, s + from, d + (from - sx), to - from, r->opaque);
        }
    }
}

// ---------------- stretched copies ----------------

constexpr int kPrecision = 7;  // the stretch's fractions are in 128ths
constexpr int kFracOne = 1 << kPrecision;

// Where each of `dstCount` pixels samples a line of `srcCount`: the two source pixels and
// the second one's weight, as SDL's bilinear stretch works them out (its fixed point, its
// start half a step in, the pixels before the first centre and past the last one padded).
struct Samples {
    std::vector<int> first, second, weight;
    std::vector<std::uint32_t> weights;  // 128 - weight in the low half, weight in the high
};

Samples samplesFor(int srcCount, int dstCount) {
    Samples out;
    const std::size_t n = static_cast<std::size_t>(dstCount);
    out.first.resize(n);
    out.second.resize(n);
    out.weight.resize(n);
    out.weights.resize(n);
    const int step = static_cast<int>((static_cast<std::uint32_t>(srcCount) << 16) / static_cast<std::uint32_t>(dstCount));
    const long long half = (static_cast<long long>(step) * 0x8000 + 0x8000) >> 16;
    int fp = static_cast<int>(half) - 0x8000;
    for (std::size_t i = 0; i < n; ++i, fp += step) {
        int a, b, f;
        if (fp < 0) {
            a = b = 0, f = 0;
        } else if (static_cast<int>(static_cast<std::uint32_t>(fp) >> 16) > srcCount - 2) {
            a = b = srcCount - 1, f = kFracOne;
        } else {
            a = static_cast<int>(static_cast<std::uint32_t>(fp) >> 16);
            b = a + 1;
            f = static_cast<int>(static_cast<std::uint32_t>(fp >> (16 - kPrecision)) & (kFracOne - 1));
        }
        out.first[i] = a, out.second[i] = b, out.weight[i] = f;
        out.weights[i] = static_cast<std::uint32_t>(kFracOne - f) | static_cast<std::uint32_t>(f) << 16;
    }
    return out;
}

// Stretched pixels [from, to) of one row, sampled between rows `top` and `bottom` (the
// bottom weighing `down` 128ths) of the source.
void stretchRow(const std::uint32_t* top, const std::uint32_t* bottom, int down, const Samples& cols, int from, int to,
                std::uint32_t* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i up16 = _mm_set1_epi16(static_cast<short>(kFracOne - down)), down16 = _mm_set1_epi16(static_cast<short>(down));
    // Two neighbouring source pixels (or one twice, at the padded ends).
    auto pair = [](const std::uint32_t* row, std::size_t a, std::size_t b) {
        if (b == a + 1) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a));
        return _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(row[a])), _MM_SHUFFLE(0, 0, 0, 0));
    };
    auto sample = [&](int i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const std::size_t a = static_cast<std::size_t>(cols.first[at]), b = static_cast<std::size_t>(cols.second[at]);
        // Down first: eight channels of the two columns, in 128ths.
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pair(top, a, b), zero), up16),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pair(bottom, a, b), zero), down16));
        // Across: each channel of the first column against the same of the second.
        const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
        const __m128i weights = _mm_set1_epi32(static_cast<int>(cols.weights[at]));
        return _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 2 * kPrecision);
    };
    int i = from;
    for (; i + 2 <= to; i += 2) {
        const __m128i two = _mm_packs_epi32(sample(i), sample(i + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (i - from)), _mm_packus_epi16(two, two));
    }
    if (i < to) {
        const __m128i one = _mm_packs_epi32(sample(i), sample(i));
        out[i - from] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(one, one)));
    }
#else
    for (int i = from; i < to; ++i) {
        const std::size_t a = static_cast<std::size_t>(cols.first[static_cast<std::size_t>(i)]);
        const std::size_t b = static_cast<std::size_t>(cols.second[static_cast<std::size_t>(i)]);
        const unsigned f = static_cast<unsigned>(cols.weight[static_cast<std::size_t>(i)]);
        std::uint32_t p = 0;
        for (int c = 0; c < 32; c += 8) {
            auto ch = [c](std::uint32_t v) { return (v >> c) & 0xFFu; };
            const unsigned left = ch(top[a]) * static_cast<unsigned>(kFracOne - down) + ch(bottom[a]) * static_cast<unsigned>(down);
            const unsigned right = ch(top[b]) * static_cast<unsigned>(kFracOne - down) + ch(bottom[b]) * static_cast<unsigned>(down);
            p |= ((left * (kFracOne - f) + right * f) >> (2 * kPrecision)) << c;
        }
        out[i - from] = p;
    }
#endif
}

// For each source column from the first of `cols` to one past the last, the first
// stretched column whose samples reach it (or lie past it): with these, the stretched
// columns [from, to) whose samples touch source columns [a, b) are
// from = reaching[a - first], to = past[b - first].
struct ColumnIndex {
    int first = 0;
    std::vector<int> reaching, past;
    ColumnIndex(const Samples& cols, int firstColumn, int count) : first(firstColumn) {
        reaching.resize(static_cast<std::size_t>(count) + 1);
        past.resize(reaching.size());
        const int n = static_cast<int>(cols.first.size());
        int i = 0, j = 0;
        for (int c = 0; c <= count; ++c) {
            while (i < n && cols.second[static_cast<std::size_t>(i)] < firstColumn + c) ++i;
            while (j < n && cols.first[static_cast<std::size_t>(j)] < firstColumn + c) ++j;
            reaching[static_cast<std::size_t>(c)] = i;
            past[static_cast<std::size_t>(c)] = j;
        }
    }
    void touching(int a, int b, int& from, int& to) const {
        const int last = static_cast<int>(reaching.size()) - 1;
        from = reaching[static_cast<std::size_t>(std::clamp(a - first, 0, last))];
        to = past[static_cast<std::size_t>(std::clamp(b - first, 0, last))];
    }
};

// The software renderer's stretched copy: all of `src` stretched to `dst`'s size, then
// blitted there, clipped to the screen.
void stretchedCopy(SDL_Surface* screen, const KeptImage& image, const SDL_Rect& src, const SDL_Rect& dst, const RowOp& op) {
    const SDL_Rect& clip = screen->clip_rect;
    const int x0 = std::max(dst.x, clip.x), x1 = std::min(dst.x + dst.w, clip.x + clip.w);
    const int y0 = std::max(dst.y, clip.y), y1 = std::min(dst.y + dst.h, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    Samples cols = samplesFor(src.w, dst.w), rows = samplesFor(src.h, dst.h);
    // In the source's own columns, so that they meet its rows' runs.
    for (std::size_t i = 0; i < cols.first.size(); ++i) cols.first[i] += src.x, cols.second[i] += src.x;
    const ColumnIndex index(cols, src.x, src.w);
    const int visibleFrom = x0 - dst.x, visibleTo = x1 - dst.x;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(visibleTo - visibleFrom));
    std::vector<std::pair<int, int>> spans;
    for (int y = y0; y < y1; ++y) {
        const std::size_t j = static_cast<std::size_t>(y - dst.y);
        const int top = src.y + rows.first[j], bottom = src.y + rows.second[j], down = rows.weight[j];
        std::uint32_t* d = screenRow(screen, y) + dst.x;
        spans.clear();
        if (!skipsTransparent(op)) {
            spans.push_back({visibleFrom, visibleTo});
        } else {
            // The bottom row counts where it weighs anything.
            const int sourceRows[2] = {top, bottom};
            for (int k = 0; k < (down != 0 && bottom != top ? 2 : 1); ++k) {
                const int sourceRow = sourceRows[k];
                for (const KeptImage::Run* r = image.runsBegin(sourceRow); r != image.runsEnd(sourceRow); ++r) {
                    int from = 0, to = 0;
                    index.touching(r->from, r->to, from, to);
                    from = std::max(from, visibleFrom), to = std::min(to, visibleTo);
                    if (from < to) spans.push_back({from, to});
                }
            }
            std::sort(spans.begin(), spans.end());
        }
        int done = visibleFrom;  // spans of the two rows may overlap: each pixel is drawn once
        for (auto [from, to] : spans) {
            from = std::max(from, done);
            if (from >= to) continue;
            // Opaque samples make opaque pixels, which a plain blend writes as they are.
            const int a = cols.first[static_cast<std::size_t>(from)], b = cols.second[static_cast<std::size_t>(to - 1)];
            if (op.kind == RowOp::Kind::Blend && image.opaqueOver(top, a, b) && (down == 0 || image.opaqueOver(bottom, a, b))) {
                stretchRow(image.row(top), image.row(bottom), down, cols, from, to, d + from);
            } else {
                stretchRow(image.row(top), image.row(bottom), down, cols, from, to, line.data());
                applyRow(op, line.data(), d + from, to - from);
            }
            done = to;
        }
    }
}

// ---------------- turned copies ----------------

// A point of a triangle in the software renderer's fixed point: whole pixels, doubled.
struct TriPoint {
    int x, y;
};

int crossOf(TriPoint a, TriPoint b, int cx, int cy) { return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x); }

bool topLeft(TriPoint a, TriPoint b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// x / d rounded down, for d > 0.
long long floorDiv(long long x, long long d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }

// The columns [from, to) of a row where an edge's value w + step * x + bias stays >= 0.
void edgeSpan(long long w, long long step, long long bias, int& from, int& to) {
    if (step == 0) {
        if (w + bias < 0) to = from;
    } else if (step > 0) {
        from = static_cast<int>(std::max<long long>(from, -floorDiv(w + bias, step)));
    } else {
        to = static_cast<int>(std::min<long long>(to, floorDiv(w + bias, -step) + 1));
    }
}

}  // namespace

// The software renderer's textured triangle, step by step: corners cut to whole pixels,
// texture points to whole texels (the largest pulled in by one), the pixels whose centres
// pass its edge tests (top-left rule), each taking the texel its barycentric weights point
// at (divided, rounded towards zero); tint and blend as a tinted blit's, every product
// divided by 255. Each row's pixels inside are found from the edges at once, and the texel
// of each found by stepping the division rather than doing it.
bool softTriangle(SDL_Surface* screen, const KeptImage& image, const SDL_Vertex& v0, const SDL_Vertex& v1,
                  const SDL_Vertex& v2, SDL_BlendMode blend) {
    if (blend != SDL_BLENDMODE_NONE && blend != SDL_BLENDMODE_BLEND) return false;
    auto sameColour = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    if (!sameColour(v0.color, v1.color) || !sameColour(v1.color, v2.color)) return false;
    constexpr float kFar = 1 << 14;  // past this the renderer's own sums overflow: it draws those
    const SDL_Vertex* v[3] = {&v0, &v1, &v2};
    TriPoint d[3], t[3];
    for (int i = 0; i < 3; ++i) {
        const SDL_FPoint p = v[i]->position;
        if (!(std::abs(p.x) < kFar && std::abs(p.y) < kFar)) return false;
        d[i] = {static_cast<int>(p.x) * 2, static_cast<int>(p.y) * 2};
        t[i] = {static_cast<int>(v[i]->tex_coord.x * static_cast<float>(image.width())),
                static_cast<int>(v[i]->tex_coord.y * static_cast<float>(image.height()))};
        if (t[i].x < 0 || t[i].y < 0 || t[i].x > image.width() || t[i].y > image.height()) return false;
    }
    int area = crossOf(d[0], d[1], d[2].x, d[2].y);
    if (area == 0) return true;
    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    SDL_Rect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    // The interpolation reaches its largest texture point: it is pulled in by one.
    const int texMaxX = std::max({t[0].x, t[1].x, t[2].x}), texMinX = std::min({t[0].x, t[1].x, t[2].x});
    const int texMaxY = std::max({t[0].y, t[1].y, t[2].y}), texMinY = std::min({t[0].y, t[1].y, t[2].y});
    for (TriPoint& p : t) {
        if (texMaxX > texMinX && p.x == texMaxX) --p.x;
        if (texMaxY > texMinY && p.y == texMaxY) --p.y;
        if (p.x >= image.width() || p.y >= image.height()) return false;  // the renderer reads past the image
    }
    const SDL_Rect all{0, 0, screen->w, screen->h};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&box, &all, &clipped) || !SDL_IntersectRect(&clipped, &screen->clip_rect, &clipped)) return true;
    const bool clockwise = area > 0;
    area = std::abs(area);
    const long long sign = clockwise ? 1 : -1;
    // Edge values step by these a column and a row.
    const long long stepX[3] = {sign * (d[1].y - d[2].y) * 2, sign * (d[2].y - d[0].y) * 2, sign * (d[0].y - d[1].y) * 2};
    const long long stepY[3] = {sign * (d[2].x - d[1].x) * 2, sign * (d[0].x - d[2].x) * 2, sign * (d[1].x - d[0].x) * 2};
    const int px = clipped.x * 2 + 1, py = clipped.y * 2 + 1;  // the first pixel's centre
    long long row[3] = {sign * crossOf(d[1], d[2], px, py), sign * crossOf(d[2], d[0], px, py), sign * crossOf(d[0], d[1], px, py)};
    const long long bias[3] = {topLeft(d[1], d[2], clockwise) ? 0 : -1, topLeft(d[2], d[0], clockwise) ? 0 : -1,
                               topLeft(d[0], d[1], clockwise) ? 0 : -1};
    const long long s20x = t[0].x - t[2].x, s21x = t[1].x - t[2].x, s20y = t[0].y - t[2].y, s21y = t[1].y - t[2].y;
    const long long baseX = static_cast<long long>(t[2].x) * area, baseY = static_cast<long long>(t[2].y) * area;
    if (baseX > INT32_MAX || baseY > INT32_MAX) return false;  // the renderer's product overflows there
    const RowOp op = rowOpFor(v0.color, blend);
    const RowOp triangleOp{blend == SDL_BLENDMODE_NONE ? RowOp::Kind::Modulate : RowOp::Kind::ModulateBlend,
                           {op.mod[0], op.mod[1], op.mod[2], op.mod[3]}};
    // Texture coordinates step by these a column.
    const long long stepU = stepX[0] * s20x + stepX[1] * s21x, stepV = stepX[0] * s20y + stepX[1] * s21y;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(clipped.w, 0)));
    for (int y = 0; y < clipped.h; ++y, row[0] += stepY[0], row[1] += stepY[1], row[2] += stepY[2]) {
        int from = 0, to = clipped.w;
        for (int e = 0; e < 3; ++e) edgeSpan(row[e], stepX[e], bias[e], from, to);
        if (from >= to) continue;
        const long long w0 = row[0] + stepX[0] * from, w1 = row[1] + stepX[1] * from;
        // Inside, both sums are weights of texture points, none negative: divided, rounded down.
        long long u = w0 * s20x + w1 * s21x + baseX, vv = w0 * s20y + w1 * s21y + baseY;
        long long qu = u / area, ru = u % area, qv = vv / area, rv = vv % area;
        const long long du = floorDiv(stepU, area), dru = stepU - du * area;
        const long long dv = floorDiv(stepV, area), drv = stepV - dv * area;
        for (int x = from; x < to; ++x) {
            line[static_cast<std::size_t>(x - from)] = image.row(static_cast<int>(qv))[qu];
            qu += du, ru += dru;
            if (ru >= area) ru -= area, ++qu;
            qv += dv, rv += drv;
            if (rv >= area) rv -= area, ++qv;
        }
        applyRow(triangleOp, line.data(), screenRow(screen, clipped.y + y) + clipped.x + from, to - from);
    }
    return true;
}

bool softCopy(SDL_Surface* screen, const KeptImage& image, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
              SDL_BlendMode blend, SDL_ScaleMode scaling) {
    if (blend != SDL_BLENDMODE_NONE && blend != SDL_BLENDMODE_BLEND) return false;
    if (scaling != SDL_ScaleModeLinear && !(src.w == static_cast<int>(dst.w) && src.h == static_cast<int>(dst.h))) return false;
    if (src.w <= 0 || src.h <= 0) return true;
    // The renderer passes over a rectangle that does not meet the screen, measured in
    // floats; then it cuts each number towards zero.
    const float left = std::max(dst.x, 0.0f), right = std::min(dst.x + dst.w, static_cast<float>(screen->w));
    const float top = std::max(dst.y, 0.0f), bottom = std::min(dst.y + dst.h, static_cast<float>(screen->h));
    if (dst.w <= 0 || dst.h <= 0 || right <= left || bottom <= top) return true;
    const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    const RowOp op = rowOpFor(mod, blend);
    if (src.w == at.w && src.h == at.h) plainCopy(screen, image, src, {at.x, at.y}, op);
    else if (at.w > 0 && at.h > 0) stretchedCopy(screen, image, src, at, op);
    return true;
}

}  // namespace eng
