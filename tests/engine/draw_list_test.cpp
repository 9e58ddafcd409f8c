// The recorded frame: translucent fills blended straight into the screen match the
// software renderer pixel for pixel, batched sprites draw as one by one would, and the
// textures a frame copies texel for texel are told apart from those it stretches.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstring>
#include <random>

#include "engine/draw_list.h"
#include "random_screen.h"

using namespace eng;

namespace {

using Screen = RandomScreen;

// Draws each fill twice, once through the renderer and once with the surface handed over for
// direct blending, and compares the whole screens.
TEST(DrawList, TranslucentFillsBlendedIntoTheScreenMatchTheSoftwareRenderer) {
    struct Case {
        SDL_FRect rect;
        SDL_Color color;
    };
    // Alpha 0, 1, 254 and 255 try both ends of the blend, and the fractional edges try how partly
    // covered pixels are rounded.
    const Case cases[] = {
        {{0, 0, 64, 48}, {0, 0, 0, 115}},         // the dimmed screen behind a panel
        {{0, 0, 64, 48}, {255, 255, 255, 1}},
        {{3.7f, 2.2f, 20.6f, 9.9f}, {200, 40, 90, 128}},
        {{-5.5f, -3, 30, 20}, {10, 250, 30, 254}},  // past the top left
        {{50, 40, 40, 40}, {90, 90, 90, 200}},      // past the bottom right
        {{10, 10, 0.3f, 0.2f}, {255, 0, 0, 77}},    // thinner than a pixel
        {{70, 10, 5, 5}, {0, 0, 255, 90}},          // off the screen
        {{5, 5, 10, 10}, {12, 34, 56, 0}},
        {{5, 5, 10, 10}, {12, 34, 56, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fill " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h
                                          << " alpha " << int(c.color.a));
        DrawList list;
        list.fill(c.rect, c.color, SDL_BLENDMODE_BLEND);
        // Both screens are built with the same number so that they start alike and only the way of
        // filling can make them differ.
        Screen byRenderer(7), direct(7);
        list.draw(byRenderer.renderer, 0, list.size());
        list.draw(direct.renderer, 0, list.size(), direct.surface);
        EXPECT_TRUE(byRenderer == direct);
    }
}

TEST(DrawList, NeighbouringTrianglesOfOneTextureDrawAsTheyWouldOneByOne) {
    Screen one(3), batched(3);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    // The image is itself half transparent (alpha 0x80), so blending is at work even for a quad
    // with alpha 255.
    SDL_FillRect(image, nullptr, 0x80FF8040);
    // Gives the corners in order from the top left, round by the right. `turn` shifts the right
    // edge down: quad(20.5, 4.25, 3) has its top corners at (20.5, 4.25) and (30.5, 7.25), so its
    // top and bottom slant.
    auto quad = [](float x, float y, float turn, Uint8 alpha) {
        std::array<SDL_Vertex, 4> v{};
        const float dx[4] = {0, 10, 10, 0}, dy[4] = {0, 0 + turn, 12 + turn, 12};
        const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) v[static_cast<std::size_t>(i)] = {{x + dx[i], y + dy[i]}, {255, 255, 255, alpha}, {u[i], w[i]}};
        return v;
    };
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (Screen* s : {&one, &batched}) {
        // An SDL texture belongs to the renderer that made it, so each screen needs its own.
        SDL_Texture* texture = SDL_CreateTextureFromSurface(s->renderer, image);
        DrawList list;
        const std::array<SDL_Vertex, 4> quads[] = {quad(2, 3, 0, 255), quad(20.5f, 4.25f, 3, 200), quad(30, 20, 0, 90),
                                                   quad(40, 30, -2, 255)};
        for (const auto& q : quads) {
            list.geometry(texture, SDL_BLENDMODE_BLEND, q.data(), 4, indices, 6);
            // For `one` the list is drawn and emptied after each quad, so there is never a
            // neighbour to join. The draw after the loop then finds nothing for `one` and all four
            // quads for `batched`.
            if (s == &one) {
                list.draw(s->renderer, 0, 1);
                list.clear();
            }
        }
        list.draw(s->renderer, 0, list.size());
        // The list refers to the texture until it is drawn, so the texture is destroyed only after
        // that.
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(image);
    EXPECT_TRUE(one == batched);
}

TEST(DrawList, OnlyTexturesEveryDrawOfWhichCopiesThemAtTheirOwnSizeOnWholePixelsAreTexelForTexel) {
    Screen screen(1);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 8, 6, 32, SDL_PIXELFORMAT_ARGB8888);
    struct Case {
        const char* what;
        SDL_FRect dst;
        double angle;
        bool exact;
    };
    // The image is 8 by 6. A whole-pixel shift keeps a copy exact, even partly off the screen; a
    // fraction of a pixel, another size or a turn does not.
    const Case cases[] = {
        {"at its own size on whole pixels", {3, 4, 8, 6}, 0, true},
        {"off the screen's corner", {-2, -1, 8, 6}, 0, true},
        {"half a pixel across", {3.5f, 4, 8, 6}, 0, false},
        {"a little down", {3, 4.25f, 8, 6}, 0, false},
        {"stretched", {3, 4, 16, 6}, 0, false},
        {"squeezed", {3, 4, 8, 5.5f}, 0, false},
        {"turned", {3, 4, 8, 6}, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new texture and list for each case, so the result holds one entry and no earlier draw
        // affects it.
        SDL_Texture* texture = SDL_CreateTextureFromSurface(screen.renderer, image);
        DrawList list;
        list.copy(texture, c.dst, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND, c.angle);
        auto found = list.texturesCopiedTexelForTexel();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].first, texture);
        EXPECT_EQ(found[0].second, c.exact);
        // One draw of it otherwise, a copy stretched or a triangle of it, and it is not.
        list.copy(texture, {0, 0, 9, 6}, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND);
        // The added copy is 9 wide for an 8 wide texture. That one stretched draw must clear the
        // flag even where the first copy was exact.
        EXPECT_FALSE(list.texturesCopiedTexelForTexel()[0].second);
        DrawList triangles;
        triangles.copy(texture, c.dst, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND, c.angle);
        // The triangle maps the texture at its own 8 by 6 size on whole pixels, yet it must still
        // clear the flag: geometry does not count as an exact copy.
        const SDL_Vertex v[3] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}}, {{8, 0}, {255, 255, 255, 255}, {1, 0}},
                                 {{0, 6}, {255, 255, 255, 255}, {0, 1}}};
        const int indices[3] = {0, 1, 2};
        triangles.geometry(texture, SDL_BLENDMODE_BLEND, v, 3, indices, 3);
        EXPECT_FALSE(triangles.texturesCopiedTexelForTexel()[0].second);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(image);
}

}  // namespace
