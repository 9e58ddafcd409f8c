// The kept picture under layers that move by fractions of a pixel: a layer whose pixels did
// not change comes from the picture, one that changes every other frame does not lose the
// picture under it, and every frame shows exactly what drawing all of it anew shows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cmath>

#include "engine/draw_list.h"
#include "engine/layer_cache.h"
#include "engine/soft_copy.h"
#include "random_screen.h"

using namespace eng;

namespace {

std::array<SDL_Vertex, 4> quad(float x, float y, float w, float h, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    const float cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    std::array<SDL_Vertex, 4> out{};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = {{x + cx[i] * c - cy[i] * s, y + cx[i] * s + cy[i] * c}, {255, 255, 255, 255}, {u[i], v[i]}};
    return out;
}

TEST(LayerCache, LayersMovingByFractionsOfAPixelComeFromThePictureWhileTheirPixelsStay) {
    RandomScreen cached(1), drawn(1);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 16, 12, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(image->pixels);
    for (int i = 0; i < 16 * 12; ++i) px[i] = (i % 5 == 0 ? 0u : 0x90000000u + static_cast<Uint32>(i * 2654435761u % 0xFFFFFF));
    TexturePixels kept;
    SDL_Texture* texture[2];
    for (int s = 0; s < 2; ++s) {
        texture[s] = SDL_CreateTextureFromSurface((s == 0 ? cached : drawn).renderer, image);
        SDL_SetTextureScaleMode(texture[s], SDL_ScaleModeLinear);
    }
    kept.keep(cached.renderer, texture[0]);
    LayerCache cache(cached.surface);
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    int layerKept = 0;
    constexpr int kFrames = 40;
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        for (int s = 0; s < 2; ++s) {
            DrawList list;
            list.fill({0, 0, 64, 48}, {20, 30, 40, 255}, SDL_BLENDMODE_NONE);
            list.copy(texture[s], {0, 0, 64, 48}, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND);        // the sky
            auto hills = quad(3 + 0.13f * static_cast<float>(f), 20, 40, 20, 0);                      // a pixel every 8 frames
            list.geometry(texture[s], SDL_BLENDMODE_BLEND, hills.data(), 4, indices, 6);
            list.copy(texture[s], {10, 5 + 0.5f * static_cast<float>(f), 16, 12}, {255, 255, 255, 200},  // every other frame
                      SDL_BLENDMODE_BLEND);
            auto hero = quad(30, 10, 14, 10, 0.05f * static_cast<float>(f));                         // every frame
            list.geometry(texture[s], SDL_BLENDMODE_BLEND, hero.data(), 4, indices, 6);
            if (s == 0) {
                cache.draw(cached.renderer, list, &kept);
                if (cache.callsKept() >= 3) ++layerKept;
            } else {
                list.draw(drawn.renderer, 0, list.size());
                SDL_RenderFlush(drawn.renderer);
            }
        }
        ASSERT_EQ(cached.differences(drawn), 0);
    }
    EXPECT_GE(layerKept, kFrames / 2) << "the slowly moving layer came from the picture in most frames";
    for (SDL_Texture* t : texture) SDL_DestroyTexture(t);
    SDL_FreeSurface(image);
}

}  // namespace
