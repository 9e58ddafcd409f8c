// The presentation: the renderer (the window's, or a software one over an off-screen
// surface), the sprite texture cache, drawing of the world and the canvases, screenshots
// and installing it all into the runtime.
// Sections: sprite textures; construction; drawing the world; drawing the user interface;
// frames and screenshots; installing.
#include "engine/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/gameobject.h"
#include "engine/gui.h"
#include "engine/layer_cache.h"
#include "engine/scaled_copies.h"
#include "engine/log.h"
#include "engine/soft_copy.h"
#include "engine/sprite.h"
#include "engine/sprite_image.h"
#include "engine/sprite_rasters.h"
#include "engine/text_render.h"
#include "engine/ui.h"
#include "engine/workers.h"

namespace eng {

namespace {
constexpr int kWidth = static_cast<int>(kReferenceWidth);
constexpr int kHeight = static_cast<int>(kReferenceHeight);
// World sprites without a size show their image at this many pixels a world unit.
constexpr float kSpritePixelsPerUnit = 40.0f;
// In a window, SVG sprites are drawn at the scale the window shows the reference screen
// at, from 1x up to this, so a large or high-density window stays sharp and a 1280 x 720
// one copies them unscaled. Off-screen they keep their own size.
constexpr float kMaxWindowSvgScale = 2.0f;
// Off-screen, sprites drawn upright at a size not their own keep stretched copies of at
// most this many bytes (a full-screen layer is 3.5 MiB).
constexpr std::size_t kScaledCopyBytes = 48u << 20;
// The sprite cache on disk is trimmed to this after the first frame, oldest entries first.
constexpr std::uintmax_t kSpriteCacheBytes = 192u << 20;
// How long the notice that progress cannot be saved stays on screen.
constexpr double kSaveNoticeSec = 6.0;
// The sky behind a scene without a camera.
constexpr Color kDefaultBackground{0.55f, 0.78f, 0.95f, 1};

Uint8 byte(float v) { return static_cast<Uint8>(clamp01(v) * 255.0f + 0.5f); }
Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// ---------------- sprite textures ----------------

struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    float width = 0, height = 0;  // the image's own size in pixels (the texture may be larger)
    bool opaque = false;  // every pixel hides what is behind it: drawn without blending when untinted
    bool solid = false;   // every pixel is `colour`: drawn as a filled rectangle
    Color colour;
};

namespace {
// Untinted opaque images replace what is behind them; everything else blends.
SDL_BlendMode blendFor(const SpriteTexture& tex, Uint8 alpha) {
    return tex.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}
SDL_Color sdlColor(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }
}  // namespace

// Sprite textures by name, each drawn once at the scale the screen shows it at. In a window
// the pixels come through the sprite rasters (drawn ahead on the worker, or read from the
// cache on disk); off-screen they are drawn here.
class SpriteCache {
public:
    // With `kept`, every texture's pixels are kept there too (off-screen).
    SpriteCache(SDL_Renderer* r, SpriteRasters* rasters, TexturePixels* kept = nullptr)
        : renderer_(r), rasters_(rasters), kept_(kept) {}
    ~SpriteCache() { clear(); }
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // Null texture for a sprite that is missing or unreadable (logged once).
    const SpriteTexture& get(const std::string& name) {
        auto it = sprites_.find(name);
        if (it == sprites_.end()) {
            it = sprites_.emplace(name, load(name)).first;
            ++loaded_;
        }
        return it->second;
    }
    std::size_t loadedCount() const { return loaded_; }
    float scale() const { return scale_; }
    // SVG images are drawn again, at `scale` times their size, when next used.
    void setScale(float scale) {
        if (scale == scale_) return;
        scale_ = scale;
        clear();
    }

    void clear() {
        if (scaled_) scaled_->clear();
        for (auto& [name, s] : sprites_)
            if (s.texture) {
                if (kept_) kept_->forget(s.texture);
                SDL_DestroyTexture(s.texture);
            }
        sprites_.clear();
    }
    SpriteRaster raster(const std::string& name) {
        if (rasters_) return rasters_->take(name, scale_);
        auto path = findSprite(name);
        return path ? rasteriseSprite(name, *path, scale_, nullptr) : SpriteRaster{};
    }
    SpriteTexture load(const std::string& name) {
        SpriteTexture out;
        SpriteRaster image = raster(name);
        if (!image.surface) return out;
        out.width = image.size.x;
        out.height = image.size.y;
        out.opaque = image.opaque;
        out.solid = image.solid;
        out.colour = image.colour;
        out.texture = SDL_CreateTextureFromSurface(renderer_, image.surface);
        if (!out.texture) {
            log::error("sprite \"" + name + "\": " + SDL_GetError());
            return out;
        }
        SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
        if (kept_) kept_->keep(renderer_, out.texture);
        return out;
    }

    // Sprites drawn stretched are kept stretched (for the software renderer at scale 1).
    void keepScaledCopies(std::size_t bytes) { scaled_ = std::make_unique<ScaledCopies>(renderer_, bytes, kept_); }
    ScaledCopies* scaledCopies() const { return scaled_.get(); }

    SDL_Renderer* renderer_;

private:
    std::unique_ptr<ScaledCopies> scaled_;  // freed before the sprites' textures
    SpriteRasters* rasters_;  // null off-screen
    TexturePixels* kept_;     // null in a window
    float scale_ = 1;
    std::map<std::string, SpriteTexture> sprites_;
    std::size_t loaded_ = 0;
};

// ---------------- construction ----------------

struct Presentation::Impl {
    SDL_Surface* surface = nullptr;       // headless: the off-screen frame
    SDL_Renderer* ownRenderer = nullptr;  // headless: the software renderer over it
    SDL_Renderer* renderer = nullptr;     // whichever draws
    std::unique_ptr<SpriteRasters> rasters;  // in a window
    std::unique_ptr<TexturePixels> kept;     // off-screen: sprites' pixels, copied here rather than by the renderer
    std::unique_ptr<LabelsAhead> labelsAhead;  // until the first text renderer takes them
    std::string labelRecord;                   // where the first frame's labels are recorded
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<TextRenderer> text;
    DrawList frame;                     // this frame's calls, recorded before they are drawn
    std::unique_ptr<LayerCache> layers; // headless: what did not change is copied, not drawn again
    bool cacheLayers = true;
    bool stretchCopies = true;
    bool copyHere = true;
    bool audioOpened = false;

    ~Impl() {
        layers.reset();
        text.reset();
        sprites.reset();
        rasters.reset();
        if (ownRenderer) SDL_DestroyRenderer(ownRenderer);
        if (surface) SDL_FreeSurface(surface);
    }

    // The sprite and text caches over `renderer`, made again when the renderer is replaced.
    void startDrawing();
    void stopDrawing();
    void drawWorld(FrameStats& stats);
    void drawCanvases(FrameStats& stats);
    void drawImage(const Image& image, const RectTransform::Rect& screenRect, float rotation, FrameStats& stats);
    void drawText(const Text& text, const GameObject& g, const RectTransform::Rect& screenRect, FrameStats& stats);
    void drawSaveNotice(FrameStats& stats);
    void drawGuiOverlay(const GuiOverlay& overlay, FrameStats& stats);
    void fill(const SDL_FRect& r, Color c, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
    void drawQuad(SDL_Texture* texture, SDL_BlendMode blend, Vec2 at, Vec2 size, Vec2 pivot, float clockwiseDegrees,
                  bool flipX, bool flipY, Color tint, FrameStats& stats);
    void drawWrappedQuad(SDL_Texture* texture, SDL_BlendMode blend, Vec2 at, Vec2 size, Vec2 pivot,
                         float clockwiseDegrees, bool flipX, bool flipY, Color tint, Vec2 offset, Vec2 tiling);
    SDL_Texture* stretchedCopy(SDL_Texture* texture, SDL_FRect& dst, FrameStats& stats);
    void chooseSampling();
    void dropTextures();
};

Presentation::Presentation(std::unique_ptr<Window> window, std::unique_ptr<SpriteRasters> rasters,
                           std::unique_ptr<LabelsAhead> labels, std::string labelRecord)
    : window_(std::move(window)), impl_(std::make_unique<Impl>()) {
    impl_->rasters = std::move(rasters);
    impl_->labelsAhead = std::move(labels);
    impl_->labelRecord = std::move(labelRecord);
    if (window_ && window_->ok()) {
        impl_->renderer = window_->renderer();  // letterboxed by the window
    } else {
        if (window_) log::error("presentation: the window cannot draw (" + window_->error() + "); drawing off-screen");
        window_.reset();
        impl_->rasters.reset();
        impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (impl_->surface) impl_->ownRenderer = SDL_CreateSoftwareRenderer(impl_->surface);
        if (!impl_->ownRenderer) log::error(std::string("presentation: no off-screen surface: ") + SDL_GetError());
        impl_->renderer = impl_->ownRenderer;
        if (impl_->ownRenderer) {
            impl_->kept = std::make_unique<TexturePixels>();
            impl_->layers = std::make_unique<LayerCache>(impl_->surface);
        }
    }
    impl_->startDrawing();
    // Textures belong to their renderer: they go before a new one replaces it.
    if (window_)
        window_->onRendererReset(
            [this] { impl_->stopDrawing(); },
            [this] {
                impl_->renderer = window_->renderer();
                impl_->startDrawing();
            });
}

void Presentation::Impl::startDrawing() {
    if (!renderer) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    sprites = std::make_unique<SpriteCache>(renderer, rasters.get(), kept.get());
    if (ownRenderer) sprites->keepScaledCopies(kScaledCopyBytes);
    text = labelsAhead ? std::make_unique<TextRenderer>(renderer, std::move(labelsAhead))
                       : std::make_unique<TextRenderer>(renderer, chooseFont(defaultFontCandidates()));
}

void Presentation::Impl::stopDrawing() {
    text.reset();
    sprites.reset();
    renderer = nullptr;
}

Presentation::~Presentation() {
    bool closeAudio = impl_->audioOpened;
    impl_.reset();
    if (closeAudio) closeAudioDevice();
}

bool Presentation::ok() const { return impl_->renderer != nullptr; }

void Presentation::setLayerCaching(bool on) {
    impl_->cacheLayers = on;
    if (impl_->layers) impl_->layers->invalidate();
}

void Presentation::setStretchedCopies(bool on) { impl_->stretchCopies = on; }

void Presentation::setCopiesHere(bool on) {
    impl_->copyHere = on;
    if (impl_->layers) impl_->layers->invalidate();
}

void Presentation::Impl::fill(const SDL_FRect& r, Color c, SDL_BlendMode blend) { frame.fill(r, sdlColor(c), blend); }

// Sprite and label textures are freed: a kept picture may show them.
void Presentation::Impl::dropTextures() {
    if (layers) layers->invalidate();
    sprites->clear();
    text->dropAll();
}

// Off-screen, the whole texture drawn upright over `dst` as a plain copy of a stretched
// copy of it, if there is one: `dst` then takes the size the renderer would stretch to
// (whole pixels, cut towards zero). Null: draw it as it is.
SDL_Texture* Presentation::Impl::stretchedCopy(SDL_Texture* texture, SDL_FRect& dst, FrameStats& stats) {
    ScaledCopies* copies = stretchCopies ? sprites->scaledCopies() : nullptr;
    constexpr float kLargest = 16384;
    if (!copies || !(dst.w >= 1 && dst.h >= 1 && dst.w < kLargest && dst.h < kLargest)) return nullptr;
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    SDL_Texture* copy = copies->get(texture, w, h);
    if (copy) {
        dst.w = static_cast<float>(w);
        dst.h = static_cast<float>(h);
        ++stats.stretchedCopies;
    }
    return copy;
}

// In a window, a texture the frame draws only at its own size onto whole pixels of an
// unscaled screen is sampled nearest: the same pixels as smooth sampling gives there, and
// the software GL of a virtual display draws a full-screen layer so much faster.
void Presentation::Impl::chooseSampling() {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    const bool unscaled = sx == 1 && sy == 1;
    for (auto [texture, exact] : frame.texturesCopiedTexelForTexel()) {
        const SDL_ScaleMode want = unscaled && exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = want;
        if (SDL_GetTextureScaleMode(texture, &now) == 0 && now != want) SDL_SetTextureScaleMode(texture, want);
    }
}

// ---------------- drawing the world ----------------

// A sprite as two textured triangles: the image of `size` pixels whose `pivot` (measured
// from its bottom left) sits at the screen point `at`, turned about it. Triangles keep the
// software renderer fast where a rotated copy would build a turned image every time.
void Presentation::Impl::drawQuad(SDL_Texture* texture, SDL_BlendMode blend, Vec2 at, Vec2 size, Vec2 pivot,
                                  float clockwiseDegrees, bool flipX, bool flipY, Color tint, FrameStats& stats) {
    float rad = clockwiseDegrees * kDegToRad, c = std::cos(rad), s = std::sin(rad);
    // Corners relative to the pivot on a y-down screen: top left, top right, bottom right, bottom left.
    float left = -pivot.x * size.x, right = (1 - pivot.x) * size.x;
    float top = -(1 - pivot.y) * size.y, bottom = pivot.y * size.y;
    const Vec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    float u0 = flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1 - v0;
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Color color{byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = corners[i];
        v[i].position = {at.x + p.x * c - p.y * s, at.y + p.x * s + p.y * c};
        v[i].color = color;
        v[i].tex_coord = uv[i];
    }
    // The software renderer draws an upright quad over the whole texture as a copy of it.
    SDL_FRect rect{v[0].position.x, v[0].position.y, v[2].position.x - v[0].position.x, v[2].position.y - v[0].position.y};
    if (c == 1 && s == 0 && !flipX && !flipY)
        if (SDL_Texture* copy = stretchedCopy(texture, rect, stats)) {
            frame.copy(copy, rect, color, blend);
            return;
        }
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    frame.geometry(texture, blend, v, 4, kIndices, 6);
}

namespace {
// Where a texture coordinate running from `from` to `to` across [0, 1] crosses whole
// numbers: 0, the crossings in order, 1. At most `maxCells` pieces.
std::vector<float> wrapCuts(float from, float to, int maxCells) {
    std::vector<float> cuts{0};
    float span = to - from;
    if (span != 0 && std::isfinite(span)) {
        float lo = std::min(from, to), hi = std::max(from, to);
        for (float k = std::floor(lo) + 1; k < hi && static_cast<int>(cuts.size()) < maxCells; k += 1)
            cuts.push_back((k - from) / span);
        if (span < 0) std::reverse(cuts.begin() + 1, cuts.end());
    }
    cuts.push_back(1);
    return cuts;
}
}  // namespace

// A sprite whose image wraps around: the quad is cut where the texture coordinates cross
// whole numbers, and every piece shows its part of the image.
void Presentation::Impl::drawWrappedQuad(SDL_Texture* texture, SDL_BlendMode blend, Vec2 at, Vec2 size, Vec2 pivot,
                                         float clockwiseDegrees, bool flipX, bool flipY, Color tint, Vec2 offset,
                                         Vec2 tiling) {
    constexpr int kMaxCells = 64;  // a huge tiling draws at most this many repeats a side
    float rad = clockwiseDegrees * kDegToRad, c = std::cos(rad), s = std::sin(rad);
    float left = -pivot.x * size.x, top = -(1 - pivot.y) * size.y;
    // a runs left to right, b top to bottom over the drawn quad.
    auto screenAt = [&](float a, float b) {
        Vec2 p{left + a * size.x, top + b * size.y};
        return SDL_FPoint{at.x + p.x * c - p.y * s, at.y + p.x * s + p.y * c};
    };
    // Texture coordinates with y up (the image's bottom is 0), before wrapping.
    auto uAt = [&](float a) { return (flipX ? 1 - a : a) * tiling.x + offset.x; };
    auto vAt = [&](float b) { return (flipY ? b : 1 - b) * tiling.y + offset.y; };
    std::vector<float> as = wrapCuts(uAt(0), uAt(1), kMaxCells), bs = wrapCuts(vAt(0), vAt(1), kMaxCells);
    SDL_Color color{byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (std::size_t i = 0; i + 1 < as.size(); ++i) {
        float cellU = std::floor(uAt((as[i] + as[i + 1]) / 2));
        for (std::size_t j = 0; j + 1 < bs.size(); ++j) {
            float cellV = std::floor(vAt((bs[j] + bs[j + 1]) / 2));
            const float a[4] = {as[i], as[i + 1], as[i + 1], as[i]};
            const float b[4] = {bs[j], bs[j], bs[j + 1], bs[j + 1]};
            int first = static_cast<int>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                float u = clamp01(uAt(a[k]) - cellU), v = clamp01(vAt(b[k]) - cellV);
                vertices.push_back({screenAt(a[k], b[k]), color, {u, 1 - v}});
            }
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(first + k);
        }
    }
    frame.geometry(texture, blend, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                   static_cast<int>(indices.size()));
}

namespace {
struct WorldSprite {
    const SpriteRenderer* renderer;
    std::size_t sceneOrder;
};

std::vector<WorldSprite> spritesInDrawOrder(const Runtime& rt) {
    std::vector<WorldSprite> out;
    rt.forEachObject([&](GameObject& g) {
        for (auto& c : g.components())
            if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get()); sr && sr->enabled() && !sr->removalPending())
                out.push_back({sr, out.size()});
    });
    std::stable_sort(out.begin(), out.end(), [](const WorldSprite& a, const WorldSprite& b) {
        return a.renderer->sortingOrder < b.renderer->sortingOrder;
    });
    return out;
}

// True when a rectangle of half-diagonal `radius` about `center` can touch the screen.
bool onScreen(Vec2 center, float radius) {
    return center.x + radius >= 0 && center.x - radius <= kReferenceWidth && center.y + radius >= 0 &&
           center.y - radius <= kReferenceHeight;
}
}  // namespace

void Presentation::Impl::drawWorld(FrameStats& stats) {
    Runtime* rt = Runtime::current();
    if (!rt) return;
    Camera* camera = Camera::main();
    float ppu = camera ? camera->pixelsPerUnit() : kReferenceHeight / (2 * 9.0f);
    for (const WorldSprite& ws : spritesInDrawOrder(*rt)) {
        const SpriteRenderer& sr = *ws.renderer;
        if (sr.sprite.empty() || sr.tint.a <= 0) continue;
        const SpriteTexture& tex = sprites->get(sr.sprite);
        if (!tex.texture) continue;
        const Transform& tr = sr.transform();
        Vec2 scale = tr.lossyScale();
        Vec2 worldSize = sr.size.x > 0 && sr.size.y > 0 ? sr.size
                                                        : Vec2{tex.width / kSpritePixelsPerUnit, tex.height / kSpritePixelsPerUnit};
        float w = worldSize.x * std::abs(scale.x) * ppu, h = worldSize.y * std::abs(scale.y) * ppu;
        if (w < 0.5f || h < 0.5f) continue;
        Vec2 at = worldToScreen(tr.position());
        if (!onScreen(at, std::sqrt(w * w + h * h))) continue;
        bool flipX = sr.flipX != (scale.x < 0), flipY = scale.y < 0;
        // A flip mirrors the image about the object's position, as a negative scale does.
        Vec2 pivot{flipX ? 1 - sr.pivot.x : sr.pivot.x, flipY ? 1 - sr.pivot.y : sr.pivot.y};
        // World rotation is counter-clockwise; on the y-down screen that turns clockwise.
        const bool wraps = sr.textureOffset != Vec2{} || sr.textureTiling != Vec2{1, 1};
        auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
        float turn = std::fmod(-tr.rotation(), 360.0f);
        if (tex.solid && turn == 0) {  // a plain rectangle
            fill({at.x - pivot.x * w, at.y - (1 - pivot.y) * h, w, h}, multiply(tex.colour, sr.tint));
            ++stats.sprites;
            continue;
        }
        const SDL_BlendMode blend = blendFor(tex, byte(sr.tint.a));
        if (wraps && finite(sr.textureOffset) && finite(sr.textureTiling))
            drawWrappedQuad(tex.texture, blend, at, {w, h}, pivot, -tr.rotation(), flipX, flipY, sr.tint,
                            {std::fmod(sr.textureOffset.x, 1.0f), std::fmod(sr.textureOffset.y, 1.0f)}, sr.textureTiling);
        else
            drawQuad(tex.texture, blend, at, {w, h}, pivot, -tr.rotation(), flipX, flipY, sr.tint, stats);
        ++stats.sprites;
    }
}

// ---------------- drawing the user interface ----------------

namespace {
// A UI rectangle (y up from the bottom) as an SDL rectangle (y down from the top).
SDL_FRect toScreen(const RectTransform::Rect& r) { return {r.x, kReferenceHeight - r.y - r.h, r.w, r.h}; }

LineAlign lineAlignOf(TextAlign a) {
    int column = static_cast<int>(a) % 3;
    return column == 0 ? LineAlign::Left : column == 1 ? LineAlign::Center : LineAlign::Right;
}

// How much the rectangle is scaled by its object's and ancestors' scales.
Vec2 uiScaleOf(const GameObject& g, const RectTransform::Rect& scaled) {
    auto* rt = g.getComponent<RectTransform>();
    Vec2 size = rt ? rt->rectSize() : Vec2{kReferenceWidth, kReferenceHeight};
    return {size.x > 0 ? scaled.w / size.x : 1.0f, size.y > 0 ? scaled.h / size.y : 1.0f};
}
}  // namespace

void Presentation::Impl::drawImage(const Image& image, const RectTransform::Rect& rect, float rotation,
                                   FrameStats& stats) {
    const Selectable* control = image.owningControl();
    Color c = control ? multiply(image.tint, control->stateTint()) : image.tint;
    if (c.a <= 0) return;
    SDL_FRect dst = toScreen(rect);
    const std::string* name = control ? control->stateSprite() : nullptr;
    if (!name) name = &image.sprite;
    if (name->empty()) {
        fill(dst, c);
        ++stats.graphics;
        return;
    }
    const SpriteTexture& tex = sprites->get(*name);
    if (!tex.texture) return;
    if (image.preserveAspect && tex.width > 0 && tex.height > 0) {
        float s = std::min(dst.w / tex.width, dst.h / tex.height);
        float w = tex.width * s, h = tex.height * s;
        dst = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
    }
    if (tex.solid && rotation == 0) {  // a plain rectangle, whatever the sprite is called
        fill(dst, multiply(tex.colour, c));
        ++stats.graphics;
        return;
    }
    SDL_Texture* texture = tex.texture;
    if (rotation == 0)
        if (SDL_Texture* copy = stretchedCopy(texture, dst, stats)) texture = copy;
    frame.copy(texture, dst, sdlColor(c), blendFor(tex, byte(c.a)), -rotation);
    ++stats.graphics;
}

void Presentation::Impl::drawText(const Text& label, const GameObject& g, const RectTransform::Rect& rect,
                                  FrameStats& stats) {
    const Selectable* control = label.owningControl();
    Color c = control ? multiply(label.tint, control->stateTint()) : label.tint;
    if (c.a <= 0 || label.text.empty()) return;
    Vec2 s = uiScaleOf(g, rect);
    TextRenderer::Request req;
    req.text = label.text;
    req.pixelSize = std::max(1, label.fontSize);
    req.bold = label.bold;
    req.align = lineAlignOf(label.alignment);
    // Any width past the screen's many times over wraps nothing; the cut keeps it an int.
    float wrap = label.wrap && s.x > 0 ? rect.w / s.x : 0;
    req.wrapPixels = wrap > 0 ? static_cast<int>(std::min(wrap, 1e6f)) : 0;
    req.outlinePixels = std::max(0, label.outlineWidth);
    req.fill = Color{c.r, c.g, c.b, 1};
    req.outline = label.outlineColor;
    const TextRenderer::Rendered* r = text->get(req);
    if (!r) return;
    float w = static_cast<float>(r->w) * s.x, h = static_cast<float>(r->h) * s.y;
    SDL_FRect box = toScreen(rect);
    int column = static_cast<int>(label.alignment) % 3, row = static_cast<int>(label.alignment) / 3;
    float x = column == 0 ? box.x : column == 1 ? box.x + (box.w - w) / 2 : box.x + box.w - w;
    float y = row == 0 ? box.y : row == 1 ? box.y + (box.h - h) / 2 : box.y + box.h - h;
    SDL_FRect dst{std::round(x), std::round(y), w, h};
    SDL_Color mod = r->baked ? SDL_Color{255, 255, 255, byte(c.a)} : sdlColor(c);
    frame.copy(r->texture, dst, mod, SDL_BLENDMODE_BLEND);
    ++stats.graphics;
}

void Presentation::Impl::drawCanvases(FrameStats& stats) {
    for (Canvas* canvas : canvasesInDrawOrder())
        for (Graphic* graphic : graphicsInDrawOrder(*canvas)) {
            const GameObject& g = *graphic->gameObject();
            RectTransform::Rect rect = uiRectOf(g);
            if (rect.w <= 0 || rect.h <= 0) continue;
            if (auto* image = dynamic_cast<Image*>(graphic)) drawImage(*image, rect, g.transform().rotation(), stats);
            else if (auto* label = dynamic_cast<Text*>(graphic)) drawText(*label, g, rect, stats);
        }
}

// A dark band with the notice under the top of the screen (where level titles and coin
// bars sit), over everything else.
void Presentation::Impl::drawSaveNotice(FrameStats& stats) {
    TextRenderer::Request req;
    req.text = cannotSaveNotice();
    req.pixelSize = 26;
    const TextRenderer::Rendered* r = text->get(req);
    float w = r ? static_cast<float>(r->w) : 600, h = r ? static_cast<float>(r->h) : 30;
    SDL_FRect band{(kReferenceWidth - w) / 2 - 24, 92, w + 48, h + 20};
    fill(band, {0.08f, 0.08f, 0.1f, 0.82f});
    if (r) {
        SDL_FRect dst{std::round(band.x + 24), std::round(band.y + 10), w, h};
        frame.copy(r->texture, dst, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND);
    }
    stats.notice = true;
}

// The debug overlay's boxes, labels and buttons, above every canvas.
void Presentation::Impl::drawGuiOverlay(const GuiOverlay& overlay, FrameStats& stats) {
    constexpr float kPad = 8;
    for (const GuiDraw& d : overlay.draws()) {
        if (d.color.a <= 0) continue;
        TextRenderer::Request req;
        req.text = d.text;
        req.pixelSize = 16;
        const TextRenderer::Rendered* r = d.text.empty() ? nullptr : text->get(req);
        float tw = r ? static_cast<float>(r->w) : 0, th = r ? static_cast<float>(r->h) : 0;
        SDL_FRect box{d.rect.x, d.rect.y, d.rect.w, d.rect.h};
        if (d.fitToText) box = {d.rect.x - (tw + 2 * kPad) / 2, d.rect.y - (th + kPad), tw + 2 * kPad, th + kPad};
        if (d.kind != GuiKind::Label) {
            Color back = d.kind == GuiKind::Button ? Color{0.32f, 0.34f, 0.4f, 0.85f} : Color{0.08f, 0.08f, 0.1f, 0.7f};
            back.a *= d.color.a;
            fill(box, back);
            // An edge, so that boxes side by side read as separate ones.
            frame.outline(box, {150, 160, 180, byte(0.8f * d.color.a)});
        }
        if (r) {
            // Boxes and buttons centre their text; labels start at the top left.
            float x = d.kind == GuiKind::Label ? box.x : box.x + (box.w - tw) / 2;
            float y = d.kind == GuiKind::Label ? box.y : box.y + (box.h - th) / 2;
            SDL_FRect dst{std::round(x), std::round(y), tw, th};
            frame.copy(r->texture, dst, sdlColor(d.color), SDL_BLENDMODE_BLEND);
        }
        ++stats.graphics;
    }
}

// ---------------- frames and screenshots ----------------

void Presentation::drawFrame() {
    if (!impl_->renderer) return;
    if (window_ && window_->takeTexturesToDrop()) impl_->dropTextures();
    stats_ = {};
    const std::size_t madeBefore = impl_->sprites->loadedCount() + impl_->text->renderedCount();
    const std::size_t aheadBefore = impl_->text->drawnAheadCount();
    SDL_Renderer* r = impl_->renderer;
    if (window_) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);  // the letterbox bars
        SDL_RenderClear(r);
    }
    Camera* camera = Camera::main();
    Color background = camera ? camera->backgroundColor : kDefaultBackground;
    background.a = 1;
    impl_->frame.clear();
    ScaledCopies* copies = impl_->sprites->scaledCopies();
    if (copies) copies->beginFrame();
    // The background is opaque: written, not blended, which the software renderer does
    // many times faster.
    impl_->fill({0, 0, kReferenceWidth, kReferenceHeight}, background, SDL_BLENDMODE_NONE);
    impl_->drawWorld(stats_);
    impl_->drawCanvases(stats_);
    if (Runtime* rt = Runtime::current())
        if (auto* overlay = rt->module<GuiOverlay>()) impl_->drawGuiOverlay(*overlay, stats_);
    if (Runtime* rt = Runtime::current(); rt && rt->realTime() < noticeUntil_) impl_->drawSaveNotice(stats_);
    stats_.calls = impl_->frame.size();
    // A freed stretched copy's address may come back as another's: the kept picture goes.
    if (copies && copies->takeFreed() && impl_->layers) impl_->layers->invalidate();
    if (window_) impl_->chooseSampling();
    const TexturePixels* copiesHere = impl_->copyHere ? impl_->kept.get() : nullptr;
    if (impl_->layers && impl_->cacheLayers) {
        impl_->layers->draw(r, impl_->frame, copiesHere);
        stats_.callsKept = impl_->layers->callsKept();
    } else {
        impl_->frame.draw(r, 0, impl_->frame.size(), impl_->surface, copiesHere);
    }
    impl_->text->endFrame();
    stats_.textTextures = impl_->text->cachedCount();
    stats_.texturesMade = impl_->sprites->loadedCount() + impl_->text->renderedCount() - madeBefore;
    stats_.labelsDrawnAhead = impl_->text->drawnAheadCount() - aheadBefore;
}

void Presentation::onFrameEnd() {
    if (!impl_->renderer) return;
    if (window_) {
        Runtime* rt = Runtime::current();
        if (!noticeGiven_ && rt && !rt->settings().canSave()) {
            noticeGiven_ = true;
            noticeUntil_ = rt->realTime() + kSaveNoticeSec;
        }
        impl_->sprites->setScale(windowScale());
        drawFrame();
        SDL_RenderPresent(impl_->renderer);
        if (!firstFrameShown_) {
            firstFrameShown_ = true;
            log::info("first frame shown");
            afterFirstFrame();
        }
    } else if (drawEveryFrame_) {
        drawFrame();
    }
}

namespace {
bool sameLabels(const std::vector<LabelRequest>& a, const std::vector<LabelRequest>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LabelRequest& x, const LabelRequest& y) {
        return TextRenderer::keyOf(x) == TextRenderer::keyOf(y);
    });
}
}  // namespace

// What the first frame did not need waits until it is shown: the window's icon and the
// accelerometer, then on the worker the record of the first frame's labels (when it
// changed) and the trim of the sprite cache.
void Presentation::afterFirstFrame() {
    window_->finishStart();
    SpriteRasters* rasters = impl_->rasters.get();
    if (TextRenderer* text = impl_->text.get()) {
        LabelsAhead* ahead = text->ahead();
        const std::vector<LabelRequest>& shown = text->firstFrameLabels();
        if (rasters && !impl_->labelRecord.empty() && !(ahead && sameLabels(ahead->recorded(), shown)))
            rasters->post([path = impl_->labelRecord, shown] { writeLabelRecord(path, shown); });
        text->dropAhead();
    }
    if (rasters) rasters->post([rasters] { rasters->cache().trim(kSpriteCacheBytes); });
}

float Presentation::windowScale() const {
    int w = 0, h = 0;
    if (!window_ || SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0) return 1;
    float scale = std::min(static_cast<float>(w) / kReferenceWidth, static_cast<float>(h) / kReferenceHeight);
    return std::clamp(scale, 1.0f, kMaxWindowSvgScale);
}

bool Presentation::screenshot(const std::string& path) {
    if (!impl_->renderer) {
        log::error("screenshot " + path + ": nothing draws");
        return false;
    }
    SDL_Renderer* r = impl_->renderer;
    SDL_Surface* shot = nullptr;
    if (!window_) {
        drawFrame();
        shot = impl_->surface;
    } else {
        // Drawn again into a reference-sized target, so the picture is 1280 x 720 whatever
        // the window's size.
        SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
        shot = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        bool read = false;
        if (target && shot && SDL_SetRenderTarget(r, target) == 0) {
            drawFrame();
            read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
            SDL_SetRenderTarget(r, nullptr);
        }
        if (target) SDL_DestroyTexture(target);
        if (!read) {
            log::error("screenshot " + path + ": cannot read the frame: " + SDL_GetError());
            if (shot) SDL_FreeSurface(shot);
            return false;
        }
    }
    bool saved = false;
    {
        std::lock_guard<std::mutex> codec(imageCodecMutex());
        saved = IMG_SavePNG(shot, path.c_str()) == 0;
    }
    if (!saved) log::error("screenshot " + path + ": cannot be written: " + IMG_GetError());
    else log::info("screenshot written to " + path);
    if (shot != impl_->surface) SDL_FreeSurface(shot);
    return saved;
}

// ---------------- installing ----------------

Presentation* installPresentation(Runtime& runtime, bool headless, const PresentationStart& start) {
    if (auto* existing = runtime.module<Presentation>()) return existing;
    if (!runtime.module<UIInput>()) runtime.addModule<UIInput>();
    if (!runtime.module<GuiOverlay>()) runtime.addModule<GuiOverlay>();
    std::unique_ptr<Window> window;
    std::unique_ptr<SpriteRasters> rasters;
    std::unique_ptr<LabelsAhead> labels;
    std::string labelRecord;
    bool audioOpened = false;
    if (!headless) {
        // The first scene's sprites are drawn on the worker while SDL opens the window and
        // its renderer, at the scale a window of the reference size shows them at, and the
        // labels its first frame drew at the last start on another.
        rasters = std::make_unique<SpriteRasters>(start.spriteCacheFolder);
        if (auto file = start.firstScene.empty() ? std::nullopt : runtime.sceneFilePath(start.firstScene))
            rasters->prefetchScene(*file, 1.0f, runtime.assetRoots());
        const std::string& folder = rasters->cache().folder();
        if (!folder.empty() && !start.firstScene.empty()) labelRecord = labelRecordPath(folder, start.firstScene);
        labels = std::make_unique<LabelsAhead>(chooseFont(defaultFontCandidates()), labelRecord);
        // The sound device is found and opened on a worker meanwhile too.
        std::unique_ptr<BackgroundJob> audioOpening;
        bool audioStarted = false;
        WindowOptions options;
        options.onVideoStarted = [&] {
            audioOpening = std::make_unique<BackgroundJob>([&audioStarted] { audioStarted = startAudioDevice(); });
            // No window before the settings: a second copy of the game waits for the first here.
            runtime.settings().awaitOpen();
        };
        window = std::make_unique<Window>(runtime, std::move(options));
        if (audioOpening) audioOpening->wait();
        if (!window->ok()) {
            log::error("no window: " + window->error());
            return nullptr;
        }
        audioOpened = finishAudioDevice(audioStarted);
    }
    Presentation* p =
        runtime.addModule<Presentation>(std::move(window), std::move(rasters), std::move(labels), std::move(labelRecord));
    p->impl_->audioOpened = audioOpened;
    return p;
}

}  // namespace eng
