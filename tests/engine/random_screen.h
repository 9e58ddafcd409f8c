#pragma once
// A small off-screen screen of random pixels with its software renderer, for tests that
// compare what the renderer draws with what the game writes into the screen itself.
#include <SDL.h>

#include <cstring>
#include <random>

struct RandomScreen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    explicit RandomScreen(unsigned seed) {
        std::mt19937 random(seed);
        auto* px = static_cast<Uint32*>(surface->pixels);
        for (int i = 0; i < surface->w * surface->h; ++i) px[i] = static_cast<Uint32>(random());
    }
    ~RandomScreen() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    RandomScreen(const RandomScreen&) = delete;
    RandomScreen& operator=(const RandomScreen&) = delete;
    // How many pixels differ from `o`'s.
    int differences(const RandomScreen& o) const {
        int n = 0;
        const auto* a = static_cast<const Uint32*>(surface->pixels);
        const auto* b = static_cast<const Uint32*>(o.surface->pixels);
        for (int i = 0; i < surface->w * surface->h; ++i) n += a[i] != b[i];
        return n;
    }
    bool operator==(const RandomScreen& o) const { return differences(o) == 0; }
};
