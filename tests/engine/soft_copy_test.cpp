// Copies written into the off-screen frame by the game match the software renderer's own
// pixel for pixel: plain and stretched, tinted and not, blended and not, partly off the
// screen, from images with transparent, opaque and translucent stretches, over random screens.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/draw_list.h"
#include "engine/soft_copy.h"
#include "random_screen.h"

using namespace eng;

namespace {

using Screen = RandomScreen;

// A 40 x 30 image: a transparent band, an opaque block, random alpha elsewhere, and single
// transparent and opaque pixels scattered through it.
SDL_Surface* testImage(unsigned seed) {
    // At 32 bits a pixel, a row of 40 takes 160 bytes with no padding, so the pixels can be
    // indexed below as y * 40 + x. The caller owns the surface and frees it.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    std::mt19937 random(seed);
    auto* px = static_cast<Uint32*>(image->pixels);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Both values are drawn for every pixel before any alpha is overridden, so a seed
            // gives the same image each time. A transparent pixel keeps its random colour, which
            // an unblended copy can bring onto the screen.
            Uint32 rgb = static_cast<Uint32>(random()) & 0xFFFFFF, a = static_cast<Uint32>(random()) & 0xFF;
            // The order of the tests matters: transparency is decided first, so about one pixel in
            // seven inside the opaque block is still a hole. At x = 20, y = 10 the alpha is 255
            // unless that draw made it 0.
            if (x < 9 || random() % 7 == 0) a = 0;
            else if ((x >= 15 && x < 38 && y >= 5 && y < 20) || random() % 7 == 0) a = 255;
            px[y * 40 + x] = a << 24 | rgb;
        }
    return image;
}

// One copy to compare. The source is in whole image pixels and the destination in fractional
// screen pixels; mod holds the colour factors in r, g, b and the alpha factor in a.
struct Case {
    const char* what;
    SDL_Rect src;
    SDL_FRect dst;
    SDL_Color mod;
    SDL_BlendMode blend;
};
// Full factors leave the colours and alpha of the image as they are.
const SDL_Color kWhite{255, 255, 255, 255};

// Where the source and destination sizes agree the copy is unstretched; "one wider" (40 to 41) is
// the slightest stretch. "off the screen" ends at -40.5 + 40 = -0.5, just left of the first
// column.
const Case kCases[] = {
    {"plain", {0, 0, 40, 30}, {5, 4, 40, 30}, kWhite, SDL_BLENDMODE_BLEND},
    {"plain at fractions", {0, 0, 40, 30}, {5.7f, 4.2f, 40.9f, 30.5f}, kWhite, SDL_BLENDMODE_BLEND},
    {"plain past the top left", {0, 0, 40, 30}, {-13.5f, -7, 40, 30}, kWhite, SDL_BLENDMODE_BLEND},
    {"plain past the bottom right", {0, 0, 40, 30}, {40, 30, 40, 30}, kWhite, SDL_BLENDMODE_BLEND},
    {"a part", {6, 3, 20, 17}, {1, 2, 20, 17}, kWhite, SDL_BLENDMODE_BLEND},
    {"unblended", {0, 0, 40, 30}, {5, 4, 40, 30}, kWhite, SDL_BLENDMODE_NONE},
    {"tinted", {0, 0, 40, 30}, {5, 4, 40, 30}, {184, 199, 235, 153}, SDL_BLENDMODE_BLEND},
    {"faded", {0, 0, 40, 30}, {-3, 20, 40, 30}, {255, 255, 255, 128}, SDL_BLENDMODE_BLEND},
    {"coloured", {0, 0, 40, 30}, {5, 4, 40, 30}, {90, 255, 30, 255}, SDL_BLENDMODE_BLEND},
    {"tinted unblended", {0, 0, 40, 30}, {5, 4, 40, 30}, {200, 100, 50, 77}, SDL_BLENDMODE_NONE},
    {"enlarged", {0, 0, 40, 30}, {2, 1, 57, 44}, kWhite, SDL_BLENDMODE_BLEND},
    {"shrunk", {0, 0, 40, 30}, {10.5f, 8, 23, 13.9f}, kWhite, SDL_BLENDMODE_BLEND},
    {"one wider", {0, 0, 40, 30}, {3, 3, 41, 30}, kWhite, SDL_BLENDMODE_BLEND},
    {"stretched past the edges", {0, 0, 40, 30}, {-20.25f, -9, 100, 70}, kWhite, SDL_BLENDMODE_BLEND},
    {"stretched off to the right", {0, 0, 40, 30}, {50, 10, 80, 12}, kWhite, SDL_BLENDMODE_BLEND},
    {"a part stretched", {9, 4, 13, 11}, {0, 0, 32.6f, 25}, kWhite, SDL_BLENDMODE_BLEND},
    {"a column stretched", {20, 0, 1, 30}, {4, 4, 7, 40}, kWhite, SDL_BLENDMODE_BLEND},
    {"a row stretched", {0, 12, 40, 1}, {4, 4, 50, 3}, kWhite, SDL_BLENDMODE_BLEND},
    {"stretched and tinted", {0, 0, 40, 30}, {2, 1, 57, 44}, {184, 199, 235, 153}, SDL_BLENDMODE_BLEND},
    {"stretched unblended", {3, 2, 30, 20}, {-2, 1, 57, 44}, kWhite, SDL_BLENDMODE_NONE},
    {"stretched, tinted, unblended", {3, 2, 30, 20}, {2, 1, 57, 44}, {10, 20, 30, 40}, SDL_BLENDMODE_NONE},
    {"thinner than a pixel", {0, 0, 40, 30}, {5, 5, 0.5f, 20}, kWhite, SDL_BLENDMODE_BLEND},
    {"off the screen", {0, 0, 40, 30}, {-40.5f, 0, 40, 30}, kWhite, SDL_BLENDMODE_BLEND},
};

// How many pixels differ between the renderer's copy and the one written here.
int differencesFor(const Case& c) {
    // Both screens take the same seed, so they start from equal pixels and a difference can come
    // from the copy alone.
    Screen byRenderer(11), here(11);
    SDL_Surface* image = testImage(5);
    TexturePixels kept;
    // A texture belongs to the renderer that created it, so each screen makes its own from the
    // shared image.
    for (Screen* s : {&byRenderer, &here}) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(s->renderer, image);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        if (s == &here) {
            // The pixels have to be kept before they can be looked up by their texture.
            kept.keep(s->renderer, texture);
            const KeptImage* pixels = kept.find(texture);
            EXPECT_NE(pixels, nullptr);
            // EXPECT_NE records a failure but carries on, so the null case still has to be stepped
            // over before the dereference.
            if (pixels) {
                EXPECT_TRUE(softCopy(s->surface, *pixels, c.src, c.dst, c.mod, c.blend, SDL_ScaleModeLinear));
            }
        } else {
            // The renderer reads blending and tint from the texture's state, while softCopy is
            // handed the same values as arguments.
            SDL_SetTextureBlendMode(texture, c.blend);
            SDL_SetTextureColorMod(texture, c.mod.r, c.mod.g, c.mod.b);
            SDL_SetTextureAlphaMod(texture, c.mod.a);
            SDL_RenderCopyF(s->renderer, texture, &c.src, &c.dst);
            // SDL may hold draw calls in a batch; flushing writes them to the surface before the
            // texture goes and the pixels are compared.
            SDL_RenderFlush(s->renderer);
        }
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(image);
    return byRenderer.differences(here);
}

TEST(SoftCopy, CopiesMatchTheSoftwareRenderersOwn) {
    // EXPECT_EQ lets the remaining cases run after a failure, each named by its text.
    for (const Case& c : kCases) EXPECT_EQ(differencesFor(c), 0) << c.what;
}

TEST(SoftCopy, RandomCopiesMatchTheSoftwareRenderersOwn) {
    std::mt19937 random(2024);
    // The fixed seed makes runs repeatable, though the standard leaves the distribution's
    // algorithm open, so another standard library may produce other rectangles.
    auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    // Gives 0 to n - 1; n must be above zero because it is the divisor.
    auto upTo = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int trial = 0; trial < 300; ++trial) {
        // The periods 5, 3 and 4 used in this loop share no factor, so each mix of blending,
        // stretching and tinting comes up within 60 trials. Trial 45, for one, is unblended,
        // unstretched and tinted.
        Case c{"random", {}, {}, kWhite, trial % 5 == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND};
        c.src.x = upTo(39), c.src.y = upTo(29);
        // The size depends on the corner just chosen, keeping the source inside the image and at
        // least one pixel each way: x = 38 allows a width of 1 or 2.
        c.src.w = 1 + upTo(40 - c.src.x), c.src.h = 1 + upTo(30 - c.src.y);
        c.dst = {between(-40, 70), between(-30, 50), between(0.5f, 90), between(0.5f, 70)};
        // The position keeps its fraction, so unstretched copies are tried between pixels too.
        if (trial % 3 == 0) c.dst.w = static_cast<float>(c.src.w), c.dst.h = static_cast<float>(c.src.h);  // unstretched
        if (trial % 4 == 1) c.mod = {static_cast<Uint8>(random()), static_cast<Uint8>(random()), static_cast<Uint8>(random()),
                                     static_cast<Uint8>(random())};
        // ASSERT_EQ ends the test at the first mismatch and prints the values needed to turn it
        // into a named case.
        ASSERT_EQ(differencesFor(c), 0) << "src " << c.src.x << "," << c.src.y << " " << c.src.w << "x" << c.src.h << " dst "
                                        << c.dst.x << "," << c.dst.y << " " << c.dst.w << "x" << c.dst.h << " mod "
                                        << int(c.mod.r) << "," << int(c.mod.g) << "," << int(c.mod.b) << "," << int(c.mod.a)
                                        << " blend " << c.blend;
    }
}

// A wrapped layer is drawn as cells of its image, each a rectangle of the texture the
// renderer copies; turned sprites stay triangles the renderer draws; both in one batch.
TEST(SoftCopy, RectanglesOfTrianglesAreCopiedAsTheRendererCopiesThem) {
    // Corners run top left, top right, bottom right, bottom left. The turn lowers the right side,
    // giving a slanted shape rather than a true rotation: the quad at 30, 10 sized 12 x 9 with
    // turn 2.5 has corners (30, 10), (42, 12.5), (42, 21.5) and (30, 19).
    auto quad = [](float x, float y, float w, float h, float turn, SDL_FRect uv, SDL_Color colour) {
        std::array<SDL_Vertex, 4> v{};
        const float dx[4] = {0, w, w, 0}, dy[4] = {0, turn, h + turn, h};
        // A negative uv width mirrors the image: starting at 1 with width -1, u runs from 1 on the
        // left to 0 on the right.
        const float u[4] = {uv.x, uv.x + uv.w, uv.x + uv.w, uv.x}, t[4] = {uv.y, uv.y, uv.y + uv.h, uv.y + uv.h};
        for (int i = 0; i < 4; ++i) v[static_cast<std::size_t>(i)] = {{x + dx[i], y + dy[i]}, colour, {u[i], t[i]}};
        return v;
    };
    // The first cell ends at -7.3 + 31.4 = 24.1, where its neighbour begins, so a column skipped
    // or drawn twice at the seam would show. A uv width of 0.001 spans 0.04 of a texel in this 40
    // pixel wide image.
    const std::array<SDL_Vertex, 4> quads[] = {
        quad(-7.3f, 2.6f, 31.4f, 23.2f, 0, {0.3f, 0, 0.7f, 1}, kWhite),            // a cell cut at the left
        quad(24.1f, 2.6f, 13.5f, 23.2f, 0, {0, 0, 0.3f, 1}, kWhite),              // and its neighbour
        quad(3, 30.2f, 50.5f, 17.9f, 0, {0.1f, 0.25f, 0.9f, 0.75f}, {184, 199, 235, 153}),
        quad(30, 10, 12, 9, 2.5f, {0, 0, 1, 1}, kWhite),                           // turned
        quad(10, 10, 0.6f, 0.6f, 0, {0.2f, 0.2f, 0.6f, 0.6f}, kWhite),             // under a pixel
        quad(40, 20, 20, 20, 0, {0.5f, 0.5f, 0.001f, 0.5f}, kWhite),              // thinner than a texel
        quad(52, 30, 24, 30, 0, {1, 0, -1, 1}, kWhite),                            // flipped
    };
    // Two triangles share the diagonal from corner 0 to corner 2.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (SDL_BlendMode blend : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_NONE}) {
        Screen byRenderer(3), here(3);
        SDL_Surface* image = testImage(9);
        TexturePixels kept;
        for (Screen* s : {&byRenderer, &here}) {
            SDL_Texture* texture = SDL_CreateTextureFromSurface(s->renderer, image);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            // Keeping comes before the draw, which is given these pixels.
            if (s == &here) kept.keep(s->renderer, texture);
            DrawList list;
            for (const auto& q : quads) list.geometry(texture, blend, q.data(), 4, indices, 6);
            // Both passes draw the same list; the reference pass hands over neither surface nor
            // kept pixels, so its drawing stays with the renderer.
            list.draw(s->renderer, 0, list.size(), s == &here ? s->surface : nullptr, s == &here ? &kept : nullptr);
            SDL_RenderFlush(s->renderer);
            SDL_DestroyTexture(texture);
        }
        SDL_FreeSurface(image);
        EXPECT_EQ(byRenderer.differences(here), 0) << "blend " << blend;
    }
}

// Sprites turned, stretched, tinted and partly off the screen are triangles the renderer
// draws texel by texel: drawn here they match, corner colours that differ left to it.
TEST(SoftCopy, RandomTurnedSpritesMatchTheSoftwareRenderersOwn) {
    std::mt19937 random(77);
    auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (int trial = 0; trial < 200; ++trial) {
        const SDL_BlendMode blend = trial % 4 == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        // The range reaches slightly past pi both ways, so every direction can occur.
        const float turn = between(-3.2f, 3.2f), c = std::cos(turn), s = std::sin(turn);
        const float w = between(2, 70), h = between(2, 60), x = between(-30, 90), y = between(-30, 70);
        SDL_Color colour = kWhite;
        if (trial % 3 == 1) colour = {static_cast<Uint8>(random()), static_cast<Uint8>(random()), static_cast<Uint8>(random()),
                                      static_cast<Uint8>(random())};
        // Corners are taken about the sprite's centre, so x and y place the centre and the turn
        // pivots there.
        const float cx[4] = {-w / 2, w / 2, w / 2, -w / 2}, cy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        const float u[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
        std::array<SDL_Vertex, 4> q{};
        // Rotates each corner, then moves it into place. At a quarter turn c is 0 and s is 1, so
        // the first corner (-w/2, -h/2) lands at (x + h/2, y - w/2).
        for (std::size_t i = 0; i < 4; ++i)
            q[i] = {{x + cx[i] * c - cy[i] * s, y + cx[i] * s + cy[i] * c}, colour, {u[i], t[i]}};
        // Flipping one bit guarantees a red unlike the other corners' whatever the tint; white's
        // 255 becomes 191. These trials are odd, so they are all blended.
        if (trial % 10 == 9) q[2].color.r ^= 0x40;  // corners of different colours
        // The trial number seeds both screens, giving each trial its own background shared by the
        // pair.
        Screen byRenderer(trial), here(trial);
        SDL_Surface* image = testImage(3);
        TexturePixels kept;
        for (Screen* screen : {&byRenderer, &here}) {
            SDL_Texture* texture = SDL_CreateTextureFromSurface(screen->renderer, image);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            DrawList list;
            list.geometry(texture, blend, q.data(), 4, indices, 6);
            if (screen == &here) kept.keep(screen->renderer, texture);
            list.draw(screen->renderer, 0, list.size(), screen == &here ? screen->surface : nullptr,
                      screen == &here ? &kept : nullptr);
            SDL_RenderFlush(screen->renderer);
            SDL_DestroyTexture(texture);
        }
        // Freed ahead of the assertion, which returns from the test when it fails.
        SDL_FreeSurface(image);
        ASSERT_EQ(byRenderer.differences(here), 0) << "trial " << trial << " at " << x << "," << y << " " << w << "x" << h
                                                   << " turned " << turn << " blend " << blend;
    }
}

}  // namespace
