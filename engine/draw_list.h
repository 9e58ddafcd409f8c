#pragma once
// A frame's drawing as a list of renderer calls, recorded first and carried out after.
// Two frames' lists compare call by call, so a layer cache knows how much of the frame is
// as it was; neighbouring textured triangles of one texture and blend go to the renderer
// as one batch.
//
//   eng::DrawList list;
//   list.fill({0, 0, 1280, 720}, {20, 30, 40, 255}, SDL_BLENDMODE_NONE);
//   list.geometry(texture, SDL_BLENDMODE_BLEND, vertices, 4, indices, 6);
//   list.draw(renderer, 0, list.size());
//
// A texture is told apart by its address alone: whoever frees textures while a list may
// still be compared with a later one says so to the cache that keeps the list.
#include <SDL.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

class KeptImage;
class TexturePixels;

class DrawList {
public:
    void clear();
    std::size_t size() const { return calls_.size(); }

    // A rectangle filled with `color` under `blend`.
    void fill(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend);
    // A rectangle's edge, one pixel wide, blended.
    void outline(const SDL_FRect& rect, SDL_Color color);
    // The whole texture stretched over `dst`, modulated by `mod` (colour and alpha) and
    // turned `clockwiseDegrees` about the rectangle's centre.
    void copy(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color mod, SDL_BlendMode blend, double clockwiseDegrees = 0);
    // Textured triangles; the colour rides on the vertices (the texture's own modulation is white).
    void geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* vertices, int vertexCount,
                  const int* indices, int indexCount);

    // Every texture the list draws, and whether each of its draws is a plain copy of it at
    // its own size onto whole pixels (a renderer at scale 1 then samples it texel for texel).
    std::vector<std::pair<SDL_Texture*, bool>> texturesCopiedTexelForTexel() const;

    // How many calls from the first on are the same in both lists: draw the same pixels
    // on the software renderer (moved by less than it rounds away, they do).
    std::size_t commonPrefix(const DrawList& other) const;
    // Carries out calls [from, to) in order. With `screen`, the ARGB8888 surface the
    // renderer is a software renderer of, translucent fills are blended here, with the
    // software renderer's own arithmetic and many times faster (a dimmed screen behind a
    // panel), and so are upright copies of the textures `kept` holds the pixels of.
    void draw(SDL_Renderer* renderer, std::size_t from, std::size_t to, SDL_Surface* screen = nullptr,
              const TexturePixels* kept = nullptr) const;

private:
    struct Call {
        enum class Kind : unsigned char { Fill, Outline, Copy, Geometry };
        Kind kind = Kind::Fill;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Texture* texture = nullptr;
        SDL_Color color{255, 255, 255, 255};
        SDL_FRect rect{};
        double angle = 0;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;  // indices count from firstVertex
    };
    bool same(const Call& a, const DrawList& other, const Call& b) const;
    bool drawnForm(const Call& c, std::vector<int>& out) const;
    // The geometry calls from `first` on that share its texture and blend; returns the end.
    std::size_t drawBatch(SDL_Renderer* renderer, std::size_t first, std::size_t to) const;

    // A translucent fill straight into `screen`; false when it is one the renderer must do.
    static bool blendFill(SDL_Surface* screen, const Call& fill);
    // An upright copy straight into `screen`; false when the renderer must do it.
    static bool copyHere(SDL_Renderer* renderer, SDL_Surface* screen, const TexturePixels& kept, const Call& copy);
    // The geometry calls from `first` on that share its texture and blend, drawn straight
    // into `screen` from the texture's kept pixels as the renderer would draw them; returns the end.
    std::size_t drawBatchHere(SDL_Renderer* renderer, SDL_Surface* screen, const KeptImage& image, std::size_t first,
                              std::size_t to) const;
    void drawPairHere(SDL_Renderer* renderer, SDL_Surface* screen, const KeptImage& image, const Call& c, int k,
                      SDL_ScaleMode scaling) const;

    std::vector<Call> calls_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    mutable std::vector<int> batchIndices_;
    mutable std::vector<int> formA_, formB_;  // drawn forms being compared
};

}  // namespace eng
