// The recorded frame: calls kept in order with their vertices, compared and carried out.
#include "engine/draw_list.h"

#include <cstring>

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

void DrawList::draw(SDL_Renderer* renderer, std::size_t from, std::size_t to) const {
    if (to > calls_.size()) to = calls_.size();
    for (std::size_t i = from; i < to;) {
        const Call& c = calls_[i];
        switch (c.kind) {
            case Call::Kind::Fill:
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
