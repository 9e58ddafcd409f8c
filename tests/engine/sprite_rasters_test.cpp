// Sprite rasters: the cache on disk gives back exactly what drawing gives and refuses any
// entry that does not hold it; the worker draws a scene's sprites ahead and hands them over;
// a window draws the same picture cold, warm, with and without the worker.
#include "engine/sprite_rasters.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/window.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const char* const kGradientSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="40">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#3aa6ec"/><stop offset="1" stop-color="#e2f6ff" stop-opacity="0.4"/>
  </linearGradient></defs>
  <rect width="64" height="40" fill="url(#g)"/><circle cx="20" cy="20" r="12" fill="#c33"/>
</svg>)svg";
const char* const kSolidSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8">
  <rect width="16" height="8" fill="#208040"/></svg>)";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, static_cast<std::size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

struct SpriteRastersTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zephlume_rasters_" + std::to_string(::getpid()));
    fs::path assets = dir / "assets";
    fs::path cacheDir = dir / "cache";
    LogCapture log;

    void SetUp() override {
        fs::create_directories(assets / "sprites");
        fs::create_directories(assets / "templates");
        writeFile(assets / "sprites/gradient.svg", kGradientSvg);
        writeFile(assets / "sprites/solid.svg", kSolidSvg);
        writePng(assets / "sprites/dots.png");
    }
    void TearDown() override { fs::remove_all(dir); }

    static void writePng(const fs::path& p) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 12, 10, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int i = 0; i < 12 * 10; ++i) static_cast<Uint32*>(s->pixels)[i] = 0x40000000u * (i % 4) + 0x00102030u * i;
        IMG_SavePNG(s, p.string().c_str());
        SDL_FreeSurface(s);
    }
    std::string sprite(const std::string& file) const { return (assets / "sprites" / file).string(); }
    std::vector<std::string> roots() const { return {assets.string()}; }
    // The one cache entry of the folder.
    fs::path onlyEntry() const {
        std::vector<fs::path> all;
        for (auto& e : fs::directory_iterator(cacheDir)) all.push_back(e.path());
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? fs::path() : all.front();
    }
};

// A miss draws and stores; the hit after it reads back the very same pixels and the same
// description, at every scale and for SVG and PNG alike; a changed file is drawn anew.
TEST_F(SpriteRastersTest, AHitGivesExactlyWhatTheMissDrew) {
    struct Case {
        const char* file;
        float scale;
        bool opaque, solid;
    };
    const Case cases[] = {{"gradient.svg", 1, false, false},
                          {"gradient.svg", 1.5f, false, false},
                          {"solid.svg", 2, true, true},
                          {"dots.png", 1, false, false}};
    for (const Case& c : cases) {
        fs::remove_all(cacheDir);
        RasterDiskCache cache(cacheDir.string());
        bool drawn = false;
        SpriteRaster miss = rasteriseSprite("s", sprite(c.file), c.scale, &cache, &drawn);
        ASSERT_TRUE(miss.surface && drawn) << c.file;
        ASSERT_TRUE(cache.store(readFile(sprite(c.file)), miss.surface)) << c.file;
        SpriteRaster hit = rasteriseSprite("s", sprite(c.file), c.scale, &cache, &drawn);
        EXPECT_FALSE(drawn) << c.file << ": read from the cache";
        EXPECT_TRUE(samePixels(miss.surface, hit.surface)) << c.file << " at " << c.scale;
        SpriteRaster plain = rasteriseSprite("s", sprite(c.file), c.scale, nullptr);
        EXPECT_TRUE(samePixels(plain.surface, hit.surface)) << c.file << ": as drawn without a cache";
        EXPECT_EQ(hit.size, miss.size) << c.file;
        EXPECT_EQ(hit.opaque, c.opaque) << c.file;
        EXPECT_EQ(hit.solid, c.solid) << c.file;
        EXPECT_EQ(hit.colour.g, miss.colour.g) << c.file;
    }
    // The sprite file changes: its old pixels are not shown.
    RasterDiskCache cache(cacheDir.string());
    writeFile(assets / "sprites/solid.svg", std::string(kSolidSvg).replace(std::string(kSolidSvg).find("#208040"), 7, "#802040"));
    bool drawn = false;
    SpriteRaster changed = rasteriseSprite("s", sprite("solid.svg"), 2, &cache, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_NEAR(changed.colour.r, 0x80 / 255.0f, 1e-3f);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

// An entry that was damaged, cut short, or made from other bytes, at another size or by
// another version is refused with a line naming it, and the sprite is drawn from its file.
TEST_F(SpriteRastersTest, DamagedOrStaleEntriesAreRefusedAndNeverDrawn) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;  // changes the entry's bytes
        const char* logged;
    };
    auto setWord = [](std::size_t at, std::uint32_t v) {
        return [at, v](std::string& e) { std::memcpy(&e[at], &v, 4); };
    };
    const Case cases[] = {
        {"a pixel changed", [](std::string& e) { e[e.size() - 7] ^= 0x5A; }, "damaged"},
        {"cut short in the pixels", [](std::string& e) { e.resize(e.size() - 100); }, "cut short"},
        {"cut short in the header", [](std::string& e) { e.resize(20); }, "cut short"},
        {"bytes after the pixels", [](std::string& e) { e += "extra"; }, "longer than its pixels"},
        {"another version", setWord(8, 99), "not a sprite cache entry of this version"},
        {"another pixel format", setWord(12, SDL_PIXELFORMAT_ABGR8888), "in another pixel format"},
        {"another file's content", setWord(24, 12345), "made from another version of the sprite file"},
        {"another size", setWord(32, 65), "of another size"},
    };
    const std::string file = sprite("gradient.svg");
    const SpriteRaster fresh = rasteriseSprite("g", file, 1, nullptr);
    for (const Case& c : cases) {
        fs::remove_all(cacheDir);
        RasterDiskCache cache(cacheDir.string());
        ASSERT_TRUE(cache.store(readFile(file), fresh.surface));
        fs::path entry = onlyEntry();
        std::string bytes = readFile(entry);
        c.spoil(bytes);
        writeFile(entry, bytes);
        log.clear();
        bool drawn = false;
        SpriteRaster r = rasteriseSprite("g", file, 1, &cache, &drawn);
        EXPECT_TRUE(drawn) << c.what;
        EXPECT_TRUE(samePixels(r.surface, fresh.surface)) << c.what;
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_NE(log.lines()[0].text.find(c.logged), std::string::npos) << c.what << ": " << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find(entry.filename().string()), std::string::npos) << c.what;
    }
}

// Writes leave no temporary file; the trim takes the entries used longest ago and the
// temporary files of writes cut off long ago, and keeps the rest.
TEST_F(SpriteRastersTest, WritesAreWholeAndTheTrimTakesTheOldest) {
    RasterDiskCache cache(cacheDir.string());
    const SpriteRaster a = rasteriseSprite("g", sprite("gradient.svg"), 1, nullptr);
    const SpriteRaster b = rasteriseSprite("g", sprite("gradient.svg"), 2, nullptr);
    const SpriteRaster c = rasteriseSprite("g", sprite("gradient.svg"), 3, nullptr);
    const std::string bytes = readFile(sprite("gradient.svg"));
    for (auto* s : {a.surface, b.surface, c.surface}) ASSERT_TRUE(cache.store(bytes, s));
    ASSERT_TRUE(cache.store(bytes, a.surface)) << "written again over itself";
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(cacheDir)) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".raster") << e.path();
    }
    EXPECT_EQ(files, 3u);
    auto entryOf = [&](const SpriteRaster& r) { return fs::path(cache.entryPath(bytes, r.surface->w, r.surface->h)); };
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(entryOf(b), now - std::chrono::hours(3));  // used longest ago
    fs::last_write_time(entryOf(a), now - std::chrono::hours(2));
    writeFile(cacheDir / "x.raster.tmp-old", "cut off");
    fs::last_write_time(cacheDir / "x.raster.tmp-old", now - std::chrono::hours(1));
    writeFile(cacheDir / "y.raster.tmp-new", "being written");
    cache.trim(fs::file_size(entryOf(a)) + fs::file_size(entryOf(c)));
    EXPECT_FALSE(fs::exists(entryOf(b)));
    EXPECT_TRUE(fs::exists(entryOf(a)));
    EXPECT_TRUE(fs::exists(entryOf(c)));
    EXPECT_FALSE(fs::exists(cacheDir / "x.raster.tmp-old"));
    EXPECT_TRUE(fs::exists(cacheDir / "y.raster.tmp-new"));
}

// Every string of the scene and of the templates it names that names a sprite file, once,
// in order; other strings, sentences and missing sprites are not.
TEST_F(SpriteRastersTest, AScenesSpritesAreFoundInItAndInItsTemplates) {
    writeFile(assets / "templates/Panel.json", R"({"name": "Panel", "components": [
        {"type": "Image", "sprite": "dots"}, {"type": "Button", "pressedSprite": "gradient"}],
      "children": [{"template": "Panel"}]})");
    writeFile(dir / "scene.json", R"({"objects": [
      {"name": "solid", "components": [{"type": "SpriteRenderer", "sprite": "gradient"}]},
      {"name": "label", "components": [{"type": "Text", "text": "solid gradient"}]},
      {"template": "Panel", "set": {"Image": {"sprite": "missing"}}},
      {"template": "Nowhere"},
      {"name": "x", "components": [{"type": "Image", "sprite": "../sprites/dots"}]}]})");
    EXPECT_EQ(spriteNamesOfScene(roots(), (dir / "scene.json").string()),
              (std::vector<std::string>{"solid", "gradient", "dots"}));
    writeFile(dir / "broken.json", "{\"objects\": [");
    EXPECT_TRUE(spriteNamesOfScene(roots(), (dir / "broken.json").string()).empty());
    EXPECT_TRUE(spriteNamesOfScene(roots(), (dir / "absent.json").string()).empty());
}

// Prefetched sprites are handed over as drawn, with the worker or without one; a sprite
// asked at another scale, or not prefetched, is drawn when asked; the worker stores what it
// drew, so that the next start reads it.
TEST_F(SpriteRastersTest, PrefetchedSpritesAreHandedOverAsDrawn) {
    const SpriteRaster plain = rasteriseSprite("g", sprite("gradient.svg"), 1, nullptr);
    const SpriteRaster twice = rasteriseSprite("g", sprite("gradient.svg"), 2, nullptr);
    for (bool worker : {true, false}) {
        fs::remove_all(cacheDir);
        for (int start = 0; start < 2; ++start) {
            SpriteRasters rasters(cacheDir.string(), worker);
            rasters.prefetch({"gradient", "dots", "nothing"}, 1, roots());
            SpriteRaster g = rasters.take("gradient", 1);
            EXPECT_TRUE(samePixels(g.surface, plain.surface)) << worker << " start " << start;
            SpriteRaster d = rasters.take("dots", 2);  // prefetched at 1: drawn again (a PNG keeps its size)
            EXPECT_TRUE(d.surface) << worker;
            EXPECT_EQ(rasters.prefetchedTaken(), 1u) << worker;
            rasters.drain();
        }
        std::size_t entries = 0;
        for (auto& e : fs::directory_iterator(cacheDir)) entries += e.path().extension() == ".raster";
        EXPECT_EQ(entries, 2u) << "gradient and dots, each once; worker " << worker;
    }
    SpriteRasters rasters("", true);
    rasters.prefetch({"gradient"}, 1, roots());
    SpriteRaster g = rasters.take("gradient", 2);
    EXPECT_TRUE(samePixels(g.surface, twice.surface)) << "asked at another scale";
    auto white = resources::find("sprites/white", {".svg", ".png"});
    ASSERT_TRUE(white) << "the game's own sprite";
    EXPECT_TRUE(samePixels(rasters.take("white", 1).surface, rasteriseSprite("w", *white, 1, nullptr).surface))
        << "a sprite not prefetched";
    EXPECT_EQ(rasters.prefetchedTaken(), 0u);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

// In a window, the first scene looks the same drawn as before, from the worker on a first
// start, from the cache on a second, and without a worker.
TEST_F(SpriteRastersTest, AWindowDrawsTheSameColdWarmAndWithoutTheWorker) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RuntimeOptions o;
    o.settings = std::make_unique<MemorySettings>();
    Runtime rt(std::move(o));
    const char* scene = R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera"}]},
      {"name": "sky", "components": [{"type": "SpriteRenderer", "sprite": "sky", "size": [20, 12]}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "b", "components": [{"type": "RectTransform", "sizeDelta": [220, 72]}, {"type": "Image", "sprite": "button"}]}]}]})";
    struct Mode {
        const char* what;
        bool rasters, worker;
    };
    const Mode modes[] = {{"drawn on the spot", false, false},
                          {"first start, the worker", true, true},
                          {"second start, the cache", true, true},
                          {"second start, no worker", true, false}};
    std::string first;
    for (const Mode& m : modes) {
        auto rasters = m.rasters ? std::make_unique<SpriteRasters>(cacheDir.string(), m.worker) : nullptr;
        if (rasters) rasters->prefetch({"sky", "button"}, 1, rt.assetRoots());
        Presentation p(std::make_unique<Window>(rt), std::move(rasters));
        ASSERT_TRUE(p.window()) << m.what;
        ASSERT_TRUE(rt.loadSceneFromText(scene)) << m.what;
        const fs::path shot = dir / "shot.png";
        ASSERT_TRUE(p.screenshot(shot.string())) << m.what;
        if (first.empty()) first = readFile(shot);
        else EXPECT_TRUE(readFile(shot) == first) << m.what;
    }
    EXPECT_FALSE(fs::is_empty(cacheDir));
}

}  // namespace
