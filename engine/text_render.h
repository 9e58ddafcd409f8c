#pragma once
// Text rasterising for the presentation: the font found at run time (the game's own font
// first, then a fallback list), labels drawn into pixels and a cache of their textures.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng {

struct FontCandidate {
    std::string path;
    bool cjk = false;  // draws Chinese
};

// The candidates in order: $ZEPHLUME_FONT (taken as CJK), the game's own font in the assets
// (assets/fonts/), then, should it be missing, the CJK fonts of Debian's font packages
// (WenQuanYi Micro Hei first) and Latin fonts (DejaVu Sans, ...).
// A $ZEPHLUME_FONT that is missing or not a font file is left out, with a warning.
std::vector<FontCandidate> defaultFontCandidates();
// Whether the file starts as a TrueType or OpenType font (or a collection of them) does.
bool looksLikeFontFile(const std::string& path);

struct FontChoice {
    std::string path;  // empty: no font at all
    bool cjk = false;
};

// The first candidate that exists. Logs one line when it cannot draw Chinese (labels then
// show Latin text only) or when there is no font (labels are not drawn).
FontChoice chooseFont(const std::vector<FontCandidate>& candidates);

// Decodes UTF-8 (malformed bytes become U+FFFD).
std::vector<char32_t> decodeUtf8(const std::string& text);
std::string encodeUtf8(const std::vector<char32_t>& codePoints);

enum class LineAlign { Left, Center, Right };

// What a label is drawn from. `fill` and `outline` are kept in the pixels only when outlined.
struct LabelRequest {
    std::string text;
    int pixelSize = 28;
    bool bold = false;
    int wrapPixels = 0;  // 0: break only at "\n"
    LineAlign align = LineAlign::Center;
    int outlinePixels = 0;
    Color fill = Color::white();
    Color outline = Color::black();
};

// A label's pixels (ARGB8888); owns the surface.
struct LabelPixels {
    SDL_Surface* surface = nullptr;  // null: nothing to draw
    bool baked = false;              // colours are in the pixels (outlined text)

    LabelPixels() = default;
    LabelPixels(LabelPixels&& other) noexcept;
    LabelPixels& operator=(LabelPixels&& other) noexcept;
    ~LabelPixels();
};

// The font at the sizes asked for, and labels drawn with it into pixels. One thread uses
// it at a time (it starts SDL_ttf, whose font library is shared).
class LabelRasteriser {
public:
    explicit LabelRasteriser(FontChoice font);  // reads the font file (logged when it cannot)
    ~LabelRasteriser();
    LabelRasteriser(const LabelRasteriser&) = delete;
    LabelRasteriser& operator=(const LabelRasteriser&) = delete;

    bool hasFont() const { return !font_.path.empty(); }
    LabelPixels draw(const LabelRequest& r);  // `r` within the label bounds (TextRenderer::bounded)

private:
    TTF_Font* font(int pixelSize, bool bold, int outline);
    std::string drawable(const std::string& text, TTF_Font* f) const;

    FontChoice font_;
    std::string fontBytes_;  // the font file, read once; every size opens from it
    bool ttfStarted_ = false;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
};

class LabelsAhead;

class TextRenderer {
public:
    TextRenderer(SDL_Renderer* renderer, FontChoice font);
    // Labels come first from `ahead` (drawn on its worker), whose rasteriser then draws the rest.
    TextRenderer(SDL_Renderer* renderer, std::unique_ptr<LabelsAhead> ahead);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    using Request = LabelRequest;
    struct Rendered {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool baked = false;  // colours are in the texture (outlined text): modulate alpha only
    };
    // Bounds that keep a label's images to some tens of megabytes whatever the scene asks:
    // letters and outlines larger than these are drawn at these sizes, and a label is cut
    // (logged) to kMaxLabelPixels in width and height.
    static constexpr int kMaxPixelSize = 256;
    static constexpr int kMaxOutlinePixels = 32;
    static constexpr int kMaxLabelPixels = 4096;
    // The request as it is drawn: letters and outline within their bounds.
    static Request bounded(Request r);

    using Key = std::tuple<std::string, int, bool, int, int, int, std::uint32_t, std::uint32_t>;
    // Requests that draw the same pixels have the same key (`r` bounded).
    static Key keyOf(const Request& r);

    // The texture for a label, rendered on first use; null for empty text or no font.
    const Rendered* get(const Request& r);
    // Drops textures unused for a while; call once a frame.
    void endFrame();
    std::size_t cachedCount() const { return cache_.size(); }
    // Destroys every rendered label; each is rendered again when next drawn.
    void dropAll();
    std::size_t renderedCount() const { return rendered_; }  // labels rendered so far
    std::size_t drawnAheadCount() const { return drawnAhead_; }  // of them, drawn ahead
    bool canDrawChinese() const { return font_.cjk; }
    // The labels the first frame drew (bounded, in the order first drawn).
    const std::vector<Request>& firstFrameLabels() const { return firstFrame_; }
    // The labels drawn ahead, until dropAhead(); null without them.
    LabelsAhead* ahead() { return ahead_.get(); }
    // Labels drawn ahead and not asked for are freed.
    void dropAhead();

private:
    struct Entry {
        Rendered rendered;
        long long lastUsed = 0;
    };
    Rendered render(const Request& r, const Key& key);
    LabelRasteriser& rasteriser();

    SDL_Renderer* renderer_;
    FontChoice font_;
    std::unique_ptr<LabelRasteriser> rasteriser_;  // null while `ahead_` has it
    std::unique_ptr<LabelsAhead> ahead_;
    std::map<Key, Entry> cache_;
    std::vector<Request> firstFrame_;
    std::size_t rendered_ = 0;
    std::size_t drawnAhead_ = 0;
    long long frame_ = 0;
};

}  // namespace eng
