// Sprite image files: declared sizes from SVG text and PNG headers, and drawing them once
// at the scale they are shown at.
#include "engine/sprite_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/log.h"
#include "engine/files.h"

namespace eng {

namespace {

// Reads the size an SVG or PNG declares from its bytes, checks it against the allowed bounds, and
// decodes the image into an SDL surface. Both the size queries and the loaders go through
// declaredSize(), which picks the SVG or PNG reader by the file's extension, so a file refused by
// one is refused by the other. Decoding starts only after that check, and runs under the mutex
// from imageCodecMutex(), which other users of SDL_image must hold as well. Failures are logged
// with the sprite's name and come back as an empty optional or a null surface.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Formats a side for the error line. Converting a float outside the range of long long is
// undefined, so infinite, NaN and very large values become a word instead.
std::string sideText(float v) {
    return std::isfinite(v) && std::abs(v) < 1e9f ? std::to_string(static_cast<long long>(std::ceil(v))) : "huge";
}

// The attributes of the root <svg ...> element; nothing when there is none.
std::optional<std::map<std::string, std::string>> svgRootAttributes(const std::string& text) {
    std::size_t at = 0;
    while ((at = text.find("<svg", at)) != std::string::npos) {
        char next = at + 4 < text.size() ? text[at + 4] : '\0';
        // The character after "<svg" must end the tag name, so that a longer element name starting
        // with the same letters is passed over. A text that stops right after "<svg" counts as
        // having no root element.
        if (std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/') break;
        at += 4;
    }
    if (at == std::string::npos) return std::nullopt;
    std::map<std::string, std::string> attributes;
    std::size_t i = at + 4;
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // Each turn either stops here or moves past at least one character, so damaged text cannot
        // keep the loop running. Attributes gathered before a break are still returned.
        if (i >= text.size() || text[i] == '>' || text[i] == '/') break;
        std::size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != '>' && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::string name = text.substr(nameStart, i - nameStart);
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '=') continue;  // an attribute without a value
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
        char quote = text[i++];
        std::size_t end = text.find(quote, i);
        if (end == std::string::npos) break;
        attributes[name] = text.substr(i, end - i);
        i = end + 1;
    }
    return attributes;
}

// An SVG length in pixels at 96 a inch, as the SVG drawing reads it; 0 for a missing,
// relative (percent, em) or unreadable one.
float svgLengthPixels(const std::string& value) {
    const char* begin = value.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    if (end == begin) return 0;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    // Pixels for one of each unit: "12pt" gives 12 * 96 / 72 = 16 and "1in" gives 96. A unit that
    // is not in the table, such as "%" or "em", makes the length 0, and svgSize() then turns to
    // the viewBox.
    static const std::map<std::string, float> kPerUnit{{"", 1},          {"px", 1},           {"pt", 96.0f / 72},
                                                       {"pc", 96.0f / 6}, {"mm", 96.0f / 25.4f}, {"cm", 96.0f / 2.54f},
                                                       {"in", 96.0f}};
    auto it = kPerUnit.find(unit);
    return it == kPerUnit.end() ? 0 : v * it->second;
}

// The viewBox's width and height ("minX minY width height", spaces or commas).
Vec2 viewBoxSize(const std::string& value) {
    std::string s = value;
    std::replace(s.begin(), s.end(), ',', ' ');
    float n[4] = {0, 0, 0, 0};
    const char* p = s.c_str();
    for (float& v : n) {
        char* end = nullptr;
        v = std::strtof(p, &end);
        // Fewer than four numbers give no box at all: "0,0,24,16" yields 24 x 16, while "0 0 24"
        // yields zero.
        if (end == p) return {};
        p = end;
    }
    return {n[2], n[3]};
}

std::optional<Vec2> svgSize(const std::string& name, const std::string& file, const std::string& text,
                            bool warnTruncated) {
    auto attributes = svgRootAttributes(text);
    if (!attributes) {
        log::error("sprite \"" + name + "\": " + file + " is not an SVG image (no <svg> element)");
        return std::nullopt;
    }
    auto attribute = [&](const char* key) {
        auto it = attributes->find(key);
        return it == attributes->end() ? std::string() : it->second;
    };
    Vec2 box = viewBoxSize(attribute("viewBox"));
    float w = svgLengthPixels(attribute("width")), h = svgLengthPixels(attribute("height"));
    // Each side falls back to the viewBox on its own. With width="10mm", no height and a viewBox
    // of "0 0 24 24", the size is 37.8 x 24, which is rounded up to 38 x 24 at the end.
    Vec2 size{w > 0 ? w : box.x, h > 0 ? h : box.y};
    // Written as !(x > 0) so that NaN fails too; strtof accepts "nan" and "inf", so both can
    // arrive from the text.
    if (!(size.x > 0) || !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        log::error("sprite \"" + name + "\": " + file + " declares no size (width and height, or a viewBox)");
        return std::nullopt;
    }
    if (warnTruncated && text.find("</svg>") == std::string::npos)
        log::warn("sprite \"" + name + "\": " + file + " is cut short (no closing </svg>); it draws only what it holds");
    return Vec2{std::ceil(size.x), std::ceil(size.y)};
}

std::optional<Vec2> pngSize(const std::string& name, const std::string& file, const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The signature fills bytes 0 to 7, the first chunk's length 8 to 11 and its type 12 to 15;
    // width and height follow at 16 and 20, hence at least 24 bytes. The explicit length of 8
    // keeps the literal's closing null out of the comparison.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        log::error("sprite \"" + name + "\": " + file + " is not a PNG image");
        return std::nullopt;
    }
    auto bigEndian = [&](std::size_t at) {
        std::uint32_t v = 0;
        // The cast to unsigned char stops bytes from 0x80 up being sign-extended and overwriting
        // the higher bits. The bytes 00 00 01 00 give 256.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<float>(v);
    };
    Vec2 size{bigEndian(16), bigEndian(20)};
    if (!(size.x > 0) || !(size.y > 0)) {
        log::error("sprite \"" + name + "\": " + file + " declares an empty image");
        return std::nullopt;
    }
    return size;
}

std::optional<Vec2> declaredSize(const std::string& name, const std::string& file, const std::string& bytes,
                                 bool warnTruncated) {
    std::optional<Vec2> size = endsWith(file, ".svg") ? svgSize(name, file, bytes, warnTruncated) : pngSize(name, file, bytes);
    // A side of exactly kMaxSpriteSide still passes.
    if (size && (size->x > kMaxSpriteSide || size->y > kMaxSpriteSide)) {
        log::error("sprite \"" + name + "\": " + file + " declares " + sideText(size->x) + " x " + sideText(size->y) +
                   " pixels, more than " + std::to_string(kMaxSpriteSide) + " a side; refused");
        return std::nullopt;
    }
    return size;
}

std::optional<std::string> readImageFile(const std::string& name, const std::string& file) {
    files::ReadResult r = files::read(file);
    if (!r.ok()) {
        log::error("sprite \"" + name + "\": " + file + " " + r.error());
        return std::nullopt;
    }
    return std::move(r.bytes);
}

}  // namespace

std::optional<Vec2> readSpriteImageSize(const std::string& name, const std::string& file) {
    auto bytes = readImageFile(name, file);
    if (!bytes) return std::nullopt;
    return declaredSize(name, file, *bytes, true);
}

std::mutex& imageCodecMutex() {
    static std::mutex codec;
    return codec;
}

std::optional<Vec2> spriteImageSizeOf(const std::string& name, const std::string& file, const std::string& bytes) {
    return declaredSize(name, file, bytes, false);
}

RasterSize spriteRasterSize(const std::string& file, Vec2 size, float scale) {
    if (!endsWith(file, ".svg")) return {static_cast<int>(size.x), static_cast<int>(size.y)};
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // Both sides shrink by one factor, which keeps the proportions: 8192 x 4096 at scale 1 is
    // capped to a scale of 0.5 and comes out as 4096 x 2048. The max(1, ...) below keeps a very
    // thin image from rounding to zero pixels.
    scale = std::min(scale, kMaxRasterSide / std::max(size.x, size.y));
    return {std::max(1, static_cast<int>(std::lround(size.x * scale))),
            std::max(1, static_cast<int>(std::lround(size.y * scale)))};
}

SpriteImage loadSpriteImage(const std::string& name, const std::string& file, float scale) {
    auto bytes = readImageFile(name, file);
    if (!bytes) return {};
    return loadSpriteImageBytes(name, file, *bytes, scale);
}

SpriteImage loadSpriteImageBytes(const std::string& name, const std::string& path, const std::string& bytes,
                                 float scale) {
    SpriteImage out;
    auto size = declaredSize(name, path, bytes, false);
    if (!size) return out;
    // Set before decoding, so a caller still learns the declared size when the surface stays null.
    out.size = *size;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        log::error("sprite \"" + name + "\": " + SDL_GetError());
        return out;
    }
    std::lock_guard<std::mutex> codec(imageCodecMutex());
    if (endsWith(path, ".svg")) {
        RasterSize px = spriteRasterSize(path, *size, scale);
        // Always drawn at the size read and checked above, even at scale 1: the library's
        // own reading of a damaged file's size can differ from it (a unit it takes and we
        // do not) and would size the image past every bound. At its own size this is the
        // same drawing.
        out.surface = IMG_LoadSizedSVG_RW(rw, px.w, px.h);
    } else {
        out.surface = IMG_LoadTyped_RW(rw, 0, "PNG");
    }
    // Neither loader above closes the stream (the PNG one is told so by its 0), so it is closed
    // here once for both. The stream reads straight from `bytes`, which therefore has to live
    // until decoding is over.
    SDL_RWclose(rw);
    if (!out.surface) log::error("sprite \"" + name + "\": cannot read " + path + ": " + IMG_GetError());
    return out;
}

}  // namespace eng
