#pragma once
// Text rasterising for the presentation: the font found at run time (the game's own font
// first, then a fallback list) and a cache of rendered labels.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Texture;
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

class TextRenderer {
public:
    TextRenderer(SDL_Renderer* renderer, FontChoice font);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    struct Request {
        std::string text;
        int pixelSize = 28;
        bool bold = false;
        int wrapPixels = 0;  // 0: break only at "\n"
        LineAlign align = LineAlign::Center;
        int outlinePixels = 0;
        Color fill = Color::white();  // only kept in the texture when outlined
        Color outline = Color::black();
    };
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

    // The texture for a label, rendered on first use; null for empty text or no font.
    const Rendered* get(const Request& r);
    // Drops textures unused for a while; call once a frame.
    void endFrame();
    std::size_t cachedCount() const { return cache_.size(); }
    // Destroys every rendered label; each is rendered again when next drawn.
    void dropAll();
    std::size_t renderedCount() const { return rendered_; }  // labels rendered so far
    bool canDrawChinese() const { return font_.cjk; }

private:
    using Key = std::tuple<std::string, int, bool, int, int, int, std::uint32_t, std::uint32_t>;
    struct Entry {
        Rendered rendered;
        long long lastUsed = 0;
    };
    TTF_Font* font(int pixelSize, bool bold, int outline);
    Rendered render(const Request& r);
    std::string drawable(const std::string& text, TTF_Font* f) const;

    SDL_Renderer* renderer_;
    FontChoice font_;
    std::string fontBytes_;  // the font file, read once; every size opens from it
    bool ttfStarted_ = false;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
    std::map<Key, Entry> cache_;
    std::size_t rendered_ = 0;
    long long frame_ = 0;
};

}  // namespace eng
