// Sprite image files: declared sizes read without drawing (and matching what drawing
// gives), damaged and hostile files refused or told, drawing at a scale and the cap.
#include "engine/sprite_image.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/sprite.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const char* const kCircle = R"(<circle cx="50" cy="50" r="40" fill="#c33"/></svg>)";

std::string svg(const std::string& rootAttributes, const std::string& body = kCircle) {
    return "<?xml version=\"1.0\"?>\n<!-- a sprite -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes +
           ">" + body;
}

// A PNG whose header declares the size; the pixel data after it is never reached.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s + std::string("\x08\x06\0\0\0", 5);
}

struct SpriteFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zephlume_sprite_image_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir / "sprites"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& file, const std::string& bytes) {
        fs::path p = dir / "sprites" / file;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    LogCapture log;
};

TEST_F(SpriteFiles, DeclaredSizesAreReadAndBadOnesRefusedWithALine) {
    struct Case {
        const char* file;
        std::string bytes;
        Vec2 size;            // zero: refused
        const char* logged;   // a fragment of the one line, or ""
    };
    const Case cases[] = {
        {"plain.svg", svg(R"(width="48" height="60" viewBox="0 0 48 60")"), {48, 60}, ""},
        {"viewbox.svg", svg(R"(viewBox="0,0 120 30")"), {120, 30}, ""},
        {"inches.svg", svg(R"(width="1in" height="0.5in")"), {96, 48}, ""},
        {"fraction.svg", svg(R"(width="10.2" height="7")"), {11, 7}, ""},
        {"percent.svg", svg(R"(width="100%" height="100%" viewBox="0 0 64 32")"), {64, 32}, ""},
        {"stroke.svg", svg(R"(stroke-width="3" viewBox="0 0 20 10")"), {20, 10}, ""},
        {"cut.svg", svg(R"(width="64" height="64")", R"(<circle cx="32" cy="32" r=)"), {64, 64}, "is cut short"},
        {"huge.svg", svg(R"(width="40000" height="40000")"), {}, "declares 40000 x 40000 pixels, more than 8192"},
        {"wide.svg", svg(R"(width="20000" height="10")"), {}, "more than 8192 a side; refused"},
        {"endless.svg", svg(R"(width="1e30" height="1e30")"), {}, "declares huge x huge pixels"},
        {"sizeless.svg", svg(""), {}, "declares no size"},
        {"negative.svg", svg(R"(width="-5" height="-5")"), {}, "declares no size"},
        {"garbage.svg", std::string("\x01\x02not an image at all\0", 22), {}, "is not an SVG image"},
        {"empty.svg", "", {}, "is not an SVG image"},
        {"small.png", pngHeader(30, 20), {30, 20}, ""},
        {"huge.png", pngHeader(40000, 40000), {}, "more than 8192 a side"},
        {"text.png", "GIF89a, not a PNG", {}, "is not a PNG image"},
    };
    for (const Case& c : cases) {
        log.clear();
        auto size = readSpriteImageSize("s", write(c.file, c.bytes));
        if (c.size == Vec2{}) EXPECT_FALSE(size) << c.file;
        else EXPECT_EQ(size.value_or(Vec2{}), c.size) << c.file;
        if (*c.logged) {
            ASSERT_EQ(log.lines().size(), 1u) << c.file;
            EXPECT_NE(log.lines()[0].text.find(c.logged), std::string::npos) << c.file << ": " << log.lines()[0].text;
            EXPECT_NE(log.lines()[0].text.find(c.file), std::string::npos) << "the line names the file";
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.file << ": " << log.lines()[0].text;
        }
    }
}

// The size read from the text must be the size the SVG drawing makes, or sprites would
// be laid out at one size and drawn at another.
TEST(SpriteImageSize, MatchesTheDrawnSizeOfEveryGameSprite) {
    LogCapture log;
    int checked = 0;
    for (auto& entry : fs::directory_iterator(fs::path(ZEPHLUME_SOURCE_ASSETS) / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        SDL_Surface* drawn = IMG_Load(entry.path().string().c_str());
        ASSERT_NE(drawn, nullptr) << entry.path();
        auto size = readSpriteImageSize(entry.path().stem().string(), entry.path());
        EXPECT_EQ(size.value_or(Vec2{}), Vec2(static_cast<float>(drawn->w), static_cast<float>(drawn->h))) << entry.path();
        SDL_FreeSurface(drawn);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
}

TEST_F(SpriteFiles, ImagesAreDrawnOnceAtTheScaleShownAndCapped) {
    fs::path small = write("ball.svg", svg(R"(width="100" height="100" viewBox="0 0 100 100")"));
    struct Case {
        fs::path file;
        float scale;
        int w, h;
        Vec2 size;
    };
    const Case cases[] = {
        {small, 1, 100, 100, {100, 100}},
        {small, 2, 200, 200, {100, 100}},
        {small, 1.5f, 150, 150, {100, 100}},
        // Declared large: drawn no larger than the cap, whatever the scale, and quickly.
        {write("big.svg", svg(R"(width="8000" height="2000" viewBox="0 0 100 100")")), 2, 4096, 1024, {8000, 2000}},
        // A width the game cannot read (no such unit), which the drawing library reads as
        // 3200 pixels: drawn at the size the game read and checked, the viewBox's, and not
        // at the library's own (a 100-byte file once asked for petabytes that way).
        {write("unit.svg", svg(R"(width="3200x" height="3200x" viewBox="0 0 100 100")")), 1, 100, 100, {100, 100}},
    };
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        SpriteImage image = loadSpriteImage("s", c.file, c.scale);
        ASSERT_NE(image.surface, nullptr) << c.file;
        EXPECT_EQ(image.surface->w, c.w) << c.file << " at " << c.scale;
        EXPECT_EQ(image.surface->h, c.h) << c.file << " at " << c.scale;
        EXPECT_EQ(image.size, c.size);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a capped image stays cheap";
        SDL_FreeSurface(image.surface);
    }
    EXPECT_TRUE(log.lines().empty());
}

// A scene with a sprite that declares 40,000 pixels a side used to crash the drawing.
TEST_F(SpriteFiles, ASpriteDeclaringAHugeSizeIsRefusedAndTheFrameGoesOn) {
    write("huge.svg", svg(R"(width="40000" height="40000")"));
    write("ok.svg", svg(R"(width="100" height="100")"));
    RuntimeOptions options;
    options.assetRoot = dir.string();
    Runtime rt(std::move(options));
    Presentation* presentation = installPresentation(rt, true);
    ASSERT_NE(presentation, nullptr);
    for (const char* name : {"huge", "ok"}) rt.createObject(name)->addComponent<SpriteRenderer>()->sprite = name;
    rt.frame(1.0 / 60);
    EXPECT_EQ(presentation->lastFrame().sprites, 1);
    EXPECT_TRUE(log.containsError("sprite \"huge\": ")) << "refused with a line";
    EXPECT_TRUE(log.contains("more than 8192 a side; refused"));
    EXPECT_EQ(rt.find("huge")->getComponent<SpriteRenderer>()->unscaledSize(), Vec2{});
}

}  // namespace
