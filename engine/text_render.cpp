// Text rasterising: the run-time font choice, UTF-8 handling, line breaking (at spaces,
// and between Chinese characters), labels drawn into pixels and the texture cache of them.
// Sections: fonts; UTF-8; line breaking; label pixels; textures and cache.
#include "engine/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>

#include "engine/files.h"
#include "engine/labels_ahead.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace eng {

// ---------------- fonts ----------------

namespace {
constexpr const char* kShippedFont = "fonts/wqy-microhei-subset";
}  // namespace

// Judges by the first four bytes alone, so a shorter file is refused. The length 4 keeps the first
// tag's zero bytes, which would otherwise end the string at once.
bool looksLikeFontFile(const std::string& path) {
    files::ReadResult head = files::readHead(path, 4);
    if (!head.ok() || head.bytes.size() < 4) return false;
    const std::string& t = head.bytes;
    return t == std::string("\0\1\0\0", 4) || t == "OTTO" || t == "true" || t == "ttcf";
}

// The order is the preference: chooseFont takes the first entry whose file exists. The flag beside
// each path says whether the font is taken to hold Chinese, which decides if drawable() replaces
// missing characters.
std::vector<FontCandidate> defaultFontCandidates() {
    std::vector<FontCandidate> out;
    // A font chosen by hand that is not one is told, and the installed fonts draw instead.
    if (const char* env = std::getenv("ZEPHLUME_FONT"); env && *env) {
        if (!files::isFile(env))
            log::warn(std::string("ZEPHLUME_FONT: no font file ") + env + "; using the game's own font");
        else if (!looksLikeFontFile(env))
            log::warn(std::string("ZEPHLUME_FONT: ") + env + " is not a TrueType or OpenType font; using the game's own font");
        else
            out.push_back({env, true});
    }
    // The game's own font, shipped with its assets: it holds every character the game draws.
    if (auto shipped = resources::find(kShippedFont, {".ttf"})) out.push_back({*shipped, true});
    // Added without a look at the disk; chooseFont skips the paths that are not there.
    for (const char* p : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                          "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
                          "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                          "/usr/share/fonts/truetype/arphic/uming.ttc"})
        out.push_back({p, true});
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"})
        out.push_back({p, false});
    return out;
}

// Tests only that the file exists; whether it can be read is found out by the LabelRasteriser
// constructor. With no candidate left the path is empty, which later code takes as "draw nothing".
FontChoice chooseFont(const std::vector<FontCandidate>& candidates) {
    for (auto& c : candidates)
        if (files::isFile(c.path)) {
            if (!c.cjk)
                log::warn("no Chinese font found (install fonts-wqy-microhei); labels show Latin text only, with " +
                          c.path);
            return {c.path, c.cjk};
        }
    log::error("no font found (install fonts-wqy-microhei or fonts-dejavu-core); labels are not drawn");
    return {};
}

// ---------------- UTF-8 ----------------

std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The leading bits tell how many bytes follow: 0xE4 >> 4 is 0xE, so two. A continuation
        // byte in first place, or 0xF8 and above, gives -1 and is handled as malformed.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The last byte of the sequence must lie inside the string: E4 BD alone has extra 2 and
        // size 2, and 0 + 2 < 2 fails.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c >> 6) != 0x2) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Only the one bad byte is skipped, so good text after it survives: E4 41 becomes U+FFFD
        // and then 'A'.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encodeUtf8(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t c : cps) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The reverse of the decoding: 0x4F60 gives E4 from its top four bits, then BD and A0
            // from six bits each.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---------------- line breaking ----------------

namespace {
// Chinese and Japanese text may break between any two characters.
bool breaksAnywhere(char32_t c) { return c >= 0x2E80; }
// ... except before closing punctuation.
bool closesPhrase(char32_t c) {
    static const std::u32string closers = U"，。！？、；：）」』】》〉…,.!?;:)";
    return closers.find(c) != std::u32string::npos;
}

// Measures the whole run at once rather than adding up letters, so the font's own spacing between
// them counts.
int widthOf(TTF_Font* f, const std::vector<char32_t>& cps) {
    if (cps.empty()) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, encodeUtf8(cps).c_str(), &w, &h);
    return w;
}

// Words: runs of Latin letters, single Chinese characters (with closing punctuation kept
// on them), and the spaces between.
std::vector<std::vector<char32_t>> words(const std::vector<char32_t>& line) {
    std::vector<std::vector<char32_t>> out;
    for (char32_t c : line) {
        bool space = c == U' ';
        bool attach = !out.empty() && closesPhrase(c);
        // A letter joins the word before it unless that word ends in a space or a Chinese
        // character. So "Hi 你好。" splits into "Hi", " ", "你" and "好。", the full stop being attached
        // by closesPhrase.
        bool extend = !out.empty() && !space && !breaksAnywhere(c) && !out.back().empty() &&
                      out.back().back() != U' ' && !breaksAnywhere(out.back().back());
        if (attach || extend) out.back().push_back(c);
        else out.push_back({c});
    }
    return out;
}

std::vector<std::string> breakLines(TTF_Font* f, const std::string& text, int wrapPixels) {
    std::vector<std::string> lines;
    std::vector<char32_t> all = decodeUtf8(text);
    // One paragraph exists from the start and each newline opens another, so "a\n\nb" keeps its
    // blank middle line. Dropping '\r' makes "\r\n" count as one break.
    std::vector<std::vector<char32_t>> paragraphs(1);
    for (char32_t c : all) {
        if (c == U'\n') paragraphs.emplace_back();
        else if (c != U'\r') paragraphs.back().push_back(c);
    }
    for (auto& para : paragraphs) {
        // A width of zero or less means no wrapping. A paragraph that fits is kept whole, its
        // leading spaces included.
        if (wrapPixels <= 0 || widthOf(f, para) <= wrapPixels) {
            lines.push_back(encodeUtf8(para));
            continue;
        }
        std::vector<char32_t> line;
        for (auto& word : words(para)) {
            std::vector<char32_t> candidate = line;
            candidate.insert(candidate.end(), word.begin(), word.end());
            // The first word goes on an empty line even when it is wider than the limit, so a long
            // word is neither split nor lost. With a limit of 100 and words of 60, 5 (a space) and
            // 50, the third would make about 115: the space is trimmed, the 60 becomes a line and
            // the 50 starts the next.
            if (line.empty() || widthOf(f, candidate) <= wrapPixels) {
                // A space never starts a wrapped line.
                if (!(line.empty() && word == std::vector<char32_t>{U' '})) line = std::move(candidate);
                continue;
            }
            while (!line.empty() && line.back() == U' ') line.pop_back();
            lines.push_back(encodeUtf8(line));
            line = word == std::vector<char32_t>{U' '} ? std::vector<char32_t>{} : word;
        }
        lines.push_back(encodeUtf8(line));
    }
    return lines;
}

// The longest start of `line` no wider than `maxPixels`; `cut` is set when it is shorter.
std::string cutToWidth(TTF_Font* f, const std::string& line, int maxPixels, bool& cut) {
    std::vector<char32_t> cps = decodeUtf8(line);
    // `cut` is left alone when the line fits, so one flag can gather the result of many lines.
    // Past this test the width is above maxPixels, hence not zero for the division below, and the
    // guess cannot exceed the present length: 100 letters, 1000 wide, limit 400, give 41.
    int width = widthOf(f, cps);
    if (width <= maxPixels) return line;
    cut = true;
    // A first guess from the average letter, then one letter at a time.
    cps.resize(cps.size() * static_cast<std::size_t>(maxPixels) / static_cast<std::size_t>(width) + 1);
    while (!cps.empty() && widthOf(f, cps) > maxPixels) cps.pop_back();
    return encodeUtf8(cps);
}

// Rounds each channel to the nearest byte (0.5 becomes 128) and puts red highest and alpha lowest.
// Used for cache keys, so colours that round alike share an entry.
std::uint32_t packColor(Color c) {
    auto b = [](float v) { return static_cast<std::uint32_t>(clamp01(v) * 255 + 0.5f); };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a);
}

// Alpha is fixed at 255: the colour's own alpha does not reach the pixels.
SDL_Color sdlColor(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(clamp01(v) * 255 + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), 255};
}
}  // namespace

// ---------------- label pixels ----------------

LabelPixels::LabelPixels(LabelPixels&& other) noexcept : surface(other.surface), baked(other.baked) {
    // The surface has one owner; without this both destructors would free it.
    other.surface = nullptr;
}

LabelPixels& LabelPixels::operator=(LabelPixels&& other) noexcept {
    if (this != &other) {
        if (surface) SDL_FreeSurface(surface);
        surface = other.surface;
        baked = other.baked;
        other.surface = nullptr;
    }
    return *this;
}

LabelPixels::~LabelPixels() {
    if (surface) SDL_FreeSurface(surface);
}

// Any failure here clears the path, which marks this object as having no font. The file's bytes
// are kept as a member because the fonts opened later read from them.
LabelRasteriser::LabelRasteriser(FontChoice font) : font_(std::move(font)) {
    if (font_.path.empty()) return;
    files::ReadResult file = files::read(font_.path);
    if (!file.ok()) {
        log::error("font " + font_.path + " " + file.error() + "; labels are not drawn");
        font_.path.clear();
        return;
    }
    fontBytes_ = std::move(file.bytes);
    if (TTF_Init() != 0) {
        log::error(std::string("cannot start SDL_ttf: ") + TTF_GetError() + "; labels are not drawn");
        font_.path.clear();
        return;
    }
    ttfStarted_ = true;
}

LabelRasteriser::~LabelRasteriser() {
    // Fonts are closed before TTF_Quit, and the bytes they read from outlive this body. Null
    // entries are sizes that failed to open.
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* LabelRasteriser::font(int pixelSize, bool bold, int outline) {
    // Boldness and outline are set on the TTF_Font itself, so each combination needs a font of its
    // own.
    auto key = std::make_tuple(pixelSize, bold, outline);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // SDL reads straight from fontBytes_, which must not change while a font is open. The 1 in the
    // next call makes SDL_ttf free the stream, also on failure, and the 0 picks the first face of
    // a collection.
    SDL_RWops* rw = SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size()));
    TTF_Font* f = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, 0) : nullptr;
    if (!f) {
        log::error("cannot open font " + font_.path + ": " + TTF_GetError());
    } else {
        if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    }
    // A failure is stored as null too, so it is logged once per key and not tried again for each
    // label.
    fonts_[key] = f;
    return f;
}

std::string LabelRasteriser::drawable(const std::string& text, TTF_Font* f) const {
    if (font_.cjk) return text;
    // A Latin-only font: characters it lacks show as '?' rather than empty boxes.
    auto cps = decodeUtf8(text);
    // Newlines are kept, since breakLines still has to split at them.
    for (char32_t& c : cps)
        if (c != U'\n' && !TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) c = U'?';
    return encodeUtf8(cps);
}

LabelPixels LabelRasteriser::draw(const LabelRequest& r) {
    LabelPixels out;
    if (!hasFont() || r.text.empty() || r.pixelSize <= 0) return out;
    TTF_Font* fill = font(r.pixelSize, r.bold, 0);
    TTF_Font* edge = r.outlinePixels > 0 ? font(r.pixelSize, r.bold, r.outlinePixels) : nullptr;
    if (!fill || (r.outlinePixels > 0 && !edge)) return out;
    constexpr int kMaxLabelPixels = TextRenderer::kMaxLabelPixels;
    int o = std::max(0, r.outlinePixels);
    // The outline takes its width on both sides out of the wrap width: 200 with an outline of 3
    // leaves 194. The lower bound of 1 matters because 0 would turn wrapping off.
    auto lines = breakLines(fill, drawable(r.text, fill), r.wrapPixels > 0 ? std::max(1, r.wrapPixels - 2 * o) : 0);
    int skip = std::max(1, TTF_FontLineSkip(fill));
    // At least one line is kept. Were the limit 1000, an outline of 2 and a line skip of 30 would
    // allow 996 / 30 = 33 lines.
    auto fitting = static_cast<std::size_t>(std::max(1, (kMaxLabelPixels - 2 * o) / skip));
    if (lines.size() > fitting) {
        log::warn("text: a label of " + std::to_string(lines.size()) + " lines is cut to the " +
                  std::to_string(fitting) + " that fit in " + std::to_string(kMaxLabelPixels) + " pixels");
        lines.resize(fitting);
    }
    bool cut = false;
    for (auto& line : lines) line = cutToWidth(fill, line, std::max(1, kMaxLabelPixels - 2 * o), cut);
    if (cut) log::warn("text: a line wider than " + std::to_string(kMaxLabelPixels) + " pixels is cut");
    // Without an outline the glyphs are white and r.fill is unused; keyOf leaves the fill out in
    // the same case, so one texture serves every colour.
    SDL_Color fillColor = edge ? sdlColor(r.fill) : SDL_Color{255, 255, 255, 255};
    std::vector<SDL_Surface*> fronts, backs;
    int width = 0;
    for (auto& line : lines) {
        // An empty line gets a null surface, which keeps fronts, backs and lines in step by index
        // and still leaves its row blank.
        SDL_Surface* f = line.empty() ? nullptr : TTF_RenderUTF8_Blended(fill, line.c_str(), fillColor);
        SDL_Surface* b = edge && !line.empty() ? TTF_RenderUTF8_Blended(edge, line.c_str(), sdlColor(r.outline)) : nullptr;
        fronts.push_back(f);
        backs.push_back(b);
        width = std::max(width, b ? b->w : f ? f->w + 2 * o : 0);
    }
    // Three lines with a skip of 30 and an outline of 2 make 94.
    int height = static_cast<int>(lines.size()) * skip + 2 * o;
    // Text of nothing but empty lines has width 0 and yields no surface.
    if (width > 0 && height > 0) {
        SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (canvas) {
            SDL_FillRect(canvas, nullptr, 0);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (!fronts[i]) continue;
                int lineW = backs[i] ? backs[i]->w : fronts[i]->w + 2 * o;
                // Centring divides whole pixels: a line of 61 in a width of 100 starts at 19.
                int x = r.align == LineAlign::Left ? 0 : r.align == LineAlign::Right ? width - lineW : (width - lineW) / 2;
                int y = static_cast<int>(i) * skip;
                if (backs[i]) {
                    SDL_Rect at{x, y, 0, 0};
                    // The outline is copied with its alpha as it is, then the fill is blended over
                    // it. The outlined glyphs reach o pixels further on each side, so the fill
                    // moves in by o to sit in their middle.
                    SDL_SetSurfaceBlendMode(backs[i], SDL_BLENDMODE_NONE);
                    SDL_BlitSurface(backs[i], nullptr, canvas, &at);
                    SDL_Rect in{x + o, y + o, 0, 0};
                    SDL_SetSurfaceBlendMode(fronts[i], SDL_BLENDMODE_BLEND);
                    SDL_BlitSurface(fronts[i], nullptr, canvas, &in);
                } else {
                    SDL_Rect at{x, y, 0, 0};
                    SDL_SetSurfaceBlendMode(fronts[i], SDL_BLENDMODE_NONE);
                    SDL_BlitSurface(fronts[i], nullptr, canvas, &at);
                }
            }
            // From here `out` owns the canvas. The line surfaces are still ours and are freed
            // below, where SDL accepts the null ones.
            out.surface = canvas;
            out.baked = edge != nullptr;
        }
    }
    for (auto* s : fronts) SDL_FreeSurface(s);
    for (auto* s : backs) SDL_FreeSurface(s);
    return out;
}

// ---------------- textures and cache ----------------

TextRenderer::TextRenderer(SDL_Renderer* renderer, FontChoice font)
    : renderer_(renderer), font_(font), rasteriser_(std::make_unique<LabelRasteriser>(std::move(font))) {
    // The rasteriser clears only its own copy of the path; clearing this one lets get() return
    // early.
    if (!rasteriser_->hasFont()) font_.path.clear();
}

// No rasteriser yet: rasteriser() takes it from `ahead` at the first need.
TextRenderer::TextRenderer(SDL_Renderer* renderer, std::unique_ptr<LabelsAhead> ahead)
    : renderer_(renderer), font_(ahead->font()), ahead_(std::move(ahead)) {}

TextRenderer::~TextRenderer() {
    for (auto& [k, e] : cache_) SDL_DestroyTexture(e.rendered.texture);
}

// Applied before the key is made, so requests beyond the limits share one entry. Sizes of zero or
// less never get here, as get() refuses them.
TextRenderer::Request TextRenderer::bounded(Request r) {
    r.pixelSize = std::min(r.pixelSize, kMaxPixelSize);
    r.outlinePixels = std::clamp(r.outlinePixels, 0, kMaxOutlinePixels);
    return r;
}

// Every field that changes the pixels is in the key. Colours count only for outlined text, whose
// pixels hold them.
TextRenderer::Key TextRenderer::keyOf(const Request& r) {
    bool outlined = r.outlinePixels > 0;
    return {r.text, r.pixelSize, r.bold, r.wrapPixels, static_cast<int>(r.align), r.outlinePixels,
            outlined ? packColor(r.fill) : 0u, outlined ? packColor(r.outline) : 0u};
}

// Needs ahead_ as long as rasteriser_ is null; dropAhead keeps to that.
LabelRasteriser& TextRenderer::rasteriser() {
    if (!rasteriser_) rasteriser_ = ahead_->takeRasteriser();  // waits for its worker
    return *rasteriser_;
}

TextRenderer::Rendered TextRenderer::render(const Request& r, const Key& key) {
    // Called even if the label turns out to be drawn already, so the wait for the worker comes
    // before take() looks for its result.
    LabelRasteriser& drawer = rasteriser();
    LabelPixels pixels = ahead_ ? ahead_->take(key) : LabelPixels{};
    if (pixels.surface) ++drawnAhead_;
    else pixels = drawer.draw(r);
    Rendered out;
    if (!pixels.surface) return out;
    // The texture gets its own copy of the pixels; the surface is freed when `pixels` goes out of
    // scope.
    out.texture = SDL_CreateTextureFromSurface(renderer_, pixels.surface);
    if (out.texture) {
        SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
    }
    out.w = pixels.surface->w;
    out.h = pixels.surface->h;
    out.baked = pixels.baked;
    return out;
}

// The pointer leads into the cache: it holds until endFrame or dropAll removes the entry, so ask
// again each frame rather than keep it.
const TextRenderer::Rendered* TextRenderer::get(const Request& asked) {
    if (font_.path.empty() || asked.text.empty() || asked.pixelSize <= 0) return nullptr;
    const Request r = bounded(asked);
    const Key key = keyOf(r);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        // A label that could not be drawn is cached as well, with a null texture, so it is not
        // tried again on every call.
        it = cache_.emplace(key, Entry{render(r, key), 0}).first;
        ++rendered_;
        if (frame_ == 0) firstFrame_.push_back(r);
    }
    it->second.lastUsed = frame_;
    return it->second.rendered.texture ? &it->second.rendered : nullptr;
}

void TextRenderer::dropAhead() {
    if (!ahead_) return;
    // Takes the rasteriser over first; after the reset there would be nowhere to get it from.
    rasteriser();
    ahead_.reset();
}

// Also ends every pointer get() has returned. The next get() of a label draws it again.
void TextRenderer::dropAll() {
    for (auto& [k, e] : cache_) SDL_DestroyTexture(e.rendered.texture);
    cache_.clear();
}

void TextRenderer::endFrame() {
    ++frame_;
    // Labels that change every frame (counters, fades of outlined text) would otherwise pile up.
    constexpr long long kKeepFrames = 120;
    // Sweeps every 30th frame, or every frame once 4096 entries are held. That size only makes
    // sweeps more frequent: labels in recent use stay however many there are.
    if (frame_ % 30 != 0 && cache_.size() < 4096) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A label last used in frame 100 survives the sweep at 210 (110 frames) and goes at 240
        // (140).
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.rendered.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
