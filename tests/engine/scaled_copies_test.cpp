// Stretched copies for the software renderer: drawing a kept copy unscaled writes the
// same bytes as the renderer's own stretched draw, whatever the tint, alpha, blending and
// place; copies stay within their byte cap without freeing one the frame still draws.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <random>

#include "engine/scaled_copies.h"

using namespace eng;

namespace {

// A small screen of random pixels with its software renderer, and a texture of random
// pixels (random alpha too) on it.
struct Screen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture = nullptr;
    explicit Screen(unsigned seed, int textureW = 13, int textureH = 9) {
        std::mt19937 random(seed);
        auto* px = static_cast<Uint32*>(surface->pixels);
        for (int i = 0; i < surface->w * surface->h; ++i) px[i] = static_cast<Uint32>(random());
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, textureW, textureH, 32, SDL_PIXELFORMAT_ARGB8888);
        auto* ipx = static_cast<Uint32*>(image->pixels);
        for (int i = 0; i < textureW * textureH; ++i) ipx[i] = static_cast<Uint32>(random());
        texture = SDL_CreateTextureFromSurface(renderer, image);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_FreeSurface(image);
    }
    ~Screen() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    bool operator==(const Screen& o) const {
        return std::memcmp(surface->pixels, o.surface->pixels, static_cast<std::size_t>(surface->pitch * surface->h)) == 0;
    }
};

// The copy for a size asked two frames running.
SDL_Texture* copyOf(ScaledCopies& copies, SDL_Texture* texture, int w, int h) {
    copies.beginFrame();
    copies.get(texture, w, h);
    copies.beginFrame();
    return copies.get(texture, w, h);
}

// An upright quad over the whole texture, as the world's sprites are drawn.
void drawQuad(SDL_Renderer* r, SDL_Texture* t, const SDL_FRect& d, SDL_Color c) {
    const SDL_Vertex v[4] = {{{d.x, d.y}, c, {0, 0}},
                             {{d.x + d.w, d.y}, c, {1, 0}},
                             {{d.x + d.w, d.y + d.h}, c, {1, 1}},
                             {{d.x, d.y + d.h}, c, {0, 1}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    SDL_RenderGeometry(r, t, v, 4, indices, 6);
}

TEST(ScaledCopies, ACopyDrawnUnscaledMatchesTheRenderersStretch) {
    struct Case {
        SDL_FRect dst;
        SDL_Color mod;
        SDL_BlendMode blend;
        bool quad;  // drawn as two triangles rather than a copy
    };
    const SDL_Color white{255, 255, 255, 255};
    const Case cases[] = {
        {{4, 3, 40, 30}, white, SDL_BLENDMODE_BLEND, false},                 // enlarged
        {{4, 3, 6, 5}, white, SDL_BLENDMODE_BLEND, false},                   // shrunk
        {{2.7f, 5.4f, 31.9f, 17.2f}, white, SDL_BLENDMODE_BLEND, false},     // between pixels
        {{10, 10, 26, 18}, {200, 120, 40, 255}, SDL_BLENDMODE_BLEND, false},  // tinted
        {{10, 10, 26, 18}, {255, 255, 255, 115}, SDL_BLENDMODE_BLEND, false}, // translucent
        {{10, 10, 26, 18}, white, SDL_BLENDMODE_NONE, false},                 // opaque, written over
        {{-7.5f, -4, 30, 20}, {90, 200, 255, 160}, SDL_BLENDMODE_BLEND, false},  // past the top left
        {{50, 40, 33, 21}, white, SDL_BLENDMODE_NONE, false},                     // past the bottom right
        {{-20, -20, 104, 88}, white, SDL_BLENDMODE_BLEND, false},                 // over the whole screen
        {{4, 3, 40, 30}, white, SDL_BLENDMODE_BLEND, true},
        {{2.7f, 5.4f, 31.9f, 17.2f}, {140, 255, 90, 200}, SDL_BLENDMODE_BLEND, true},
        {{-7.5f, 30, 45.5f, 29}, white, SDL_BLENDMODE_NONE, true},
        {{-20, -20, 104, 88}, {255, 255, 255, 90}, SDL_BLENDMODE_BLEND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.quad ? "quad " : "copy ") << c.dst.x << "," << c.dst.y << " " << c.dst.w
                                          << "x" << c.dst.h << " alpha " << int(c.mod.a) << " blend " << c.blend);
        Screen stretched(11), copied(11);
        SDL_SetTextureBlendMode(stretched.texture, c.blend);
        if (c.quad) {
            drawQuad(stretched.renderer, stretched.texture, c.dst, c.mod);
        } else {
            SDL_SetTextureColorMod(stretched.texture, c.mod.r, c.mod.g, c.mod.b);
            SDL_SetTextureAlphaMod(stretched.texture, c.mod.a);
            SDL_RenderCopyF(stretched.renderer, stretched.texture, nullptr, &c.dst);
        }
        SDL_RenderFlush(stretched.renderer);

        ScaledCopies copies(copied.renderer, 1u << 20);
        const int w = static_cast<int>(c.dst.w), h = static_cast<int>(c.dst.h);
        SDL_Texture* copy = copyOf(copies, copied.texture, w, h);
        ASSERT_NE(copy, nullptr);
        const SDL_FRect at{c.dst.x, c.dst.y, static_cast<float>(w), static_cast<float>(h)};
        SDL_SetTextureBlendMode(copy, c.blend);
        SDL_SetTextureColorMod(copy, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetTextureAlphaMod(copy, c.mod.a);
        SDL_RenderCopyF(copied.renderer, copy, nullptr, &at);
        SDL_RenderFlush(copied.renderer);
        EXPECT_TRUE(stretched == copied);
    }
}

TEST(ScaledCopies, CopiesAreMadeForSteadySizesAndStayWithinTheirCap) {
    Screen screen(5);
    ScaledCopies copies(screen.renderer, 20 * 20 * 4);  // room for one 20 x 20 copy
    copies.beginFrame();
    EXPECT_EQ(copies.get(screen.texture, 13, 9), nullptr) << "its own size needs no copy";
    EXPECT_EQ(copies.get(screen.texture, 20, 20), nullptr) << "a size seen once gets no copy yet";
    EXPECT_EQ(copies.get(screen.texture, 20, 19), nullptr);
    EXPECT_EQ(copies.get(screen.texture, 64, 64), nullptr);
    copies.beginFrame();
    SDL_Texture* first = copies.get(screen.texture, 20, 20);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(copies.get(screen.texture, 20, 20), first);
    EXPECT_EQ(copies.get(screen.texture, 20, 19), nullptr) << "the frame still draws the only copy there is room for";
    EXPECT_EQ(copies.get(screen.texture, 64, 64), nullptr) << "larger than the cap";
    EXPECT_FALSE(copies.takeFreed());
    copies.beginFrame();
    EXPECT_NE(copies.get(screen.texture, 20, 19), nullptr) << "the copy not drawn this frame makes room";
    EXPECT_TRUE(copies.takeFreed());
    EXPECT_FALSE(copies.takeFreed());
    EXPECT_LE(copies.bytes(), 20u * 20u * 4u);
}

}  // namespace
