// Drawing: world sprites by order with pivot, rotation and flip, canvases over the world,
// labels in both scripts, the run-time font choice, and screenshots.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/sprite.h"
#include "engine/text_render.h"
#include "engine/ui.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A colour without its alpha. The defaulted comparison wants all three channels exactly equal, so
// the tests probe flat areas rather than blended edges when they ask for one colour.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// gtest finds this operator when an EXPECT_EQ fails and prints the channels; without it the
// message would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// A screenshot read back from its PNG.
class Picture {
public:
    // Everything is converted to one 32-bit format, because at() reads each pixel as a Uint32
    // whatever depth the PNG was stored in. A file that cannot be loaded or converted leaves
    // surface_ null, which ok() reports.
    explicit Picture(const std::string& path) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (raw) surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        if (raw) SDL_FreeSurface(raw);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    // The size and pixel readers go straight through the pointer, so they may be called only when
    // this is true.
    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Rgb at(int x, int y) const {
        // The pitch is the length of a row in bytes and may exceed 4 * width, so the row is found
        // in bytes first and only then indexed by pixel.
        auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
        // ARGB8888 keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFFFF0000
        // gives rgb(255,0,0). The alpha byte is dropped.
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Pixels of the box that differ from `background`.
    int countOtherThan(Rgb background, int x0, int y0, int x1, int y1) const {
        int n = 0;
        // The box is half open: x1 and y1 are left out, so 0, 0, 1280, 720 covers the whole
        // screen. Nothing clips it, so the box must lie inside the picture.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!(at(x, y) == background)) ++n;
        return n;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// gtest builds a new fixture for each test, so no scene, log line or kept picture passes from one
// test to the next.
struct RenderTest : ::testing::Test {
    void SetUp() override {
        // The second argument asks for a run without a window, which the headless() check below
        // confirms.
        presentation = installPresentation(rt, true);
        ASSERT_NE(presentation, nullptr);
        ASSERT_TRUE(presentation->headless());
        // The process id keeps test processes that run side by side from writing into, or
        // deleting, each other's folder.
        dir = fs::temp_directory_path() / ("zephlume_render_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    Picture shoot(const std::string& name) {
        std::string path = (dir / name).string();
        // An ASSERT cannot be used here, since it returns void and this method returns a value.
        // After a failed screenshot the caller still gets a Picture, one whose ok() is false if no
        // file was written.
        EXPECT_TRUE(presentation->screenshot(path));
        return Picture(path);
    }

    // Declared before the runtime, so it is built first and destroyed last, and catches what the
    // runtime logs from its construction to its end.
    LogCapture log;
    Runtime rt;
    Presentation* presentation = nullptr;
    fs::path dir;
};

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// The default camera: 40 pixels a unit, the origin at the screen centre (640, 360).
TEST_F(RenderTest, SpritesDrawBySortingOrderAboutTheirPivot) {
    // Red covers x 600..680 and blue x 640..720 on the screen. Red is listed first but has the
    // higher order, so it can be on top in the overlap only if the order decides. The hidden
    // square would cover x 40..1240 and spoil nearly every probe if it were drawn.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
      {"name": "red", "components": [{"type": "SpriteRenderer", "sprite": "white", "tint": "#ff0000", "size": [2, 2], "sortingOrder": 1}]},
      {"name": "blue", "position": [1, 0], "components": [{"type": "SpriteRenderer", "sprite": "white", "tint": "#0000ff", "size": [2, 2]}]},
      {"name": "turned", "position": [-8, 4], "rotation": 90, "components": [
        {"type": "SpriteRenderer", "sprite": "white", "tint": "#00ff00", "size": [1, 1], "pivot": [0, 0]}]},
      {"name": "flipped", "position": [8, 0], "components": [
        {"type": "SpriteRenderer", "sprite": "white", "tint": "#00ff00", "size": [1, 1], "pivot": [0, 0.5], "flipX": true}]},
      {"name": "hidden", "active": false, "components": [
        {"type": "SpriteRenderer", "sprite": "white", "size": [30, 30], "sortingOrder": 9}]}
    ]})"));
    Picture p = shoot("sprites.png");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.width(), 1280);
    EXPECT_EQ(p.height(), 720);
    EXPECT_EQ(p.at(660, 360), kRed);   // red is on top where the two overlap
    EXPECT_EQ(p.at(700, 360), kBlue);
    EXPECT_EQ(p.at(10, 10), kBlack);
    // Turned a quarter counter-clockwise about its bottom-left corner: x -9..-8, y 4..5.
    EXPECT_EQ(p.at(300, 180), kGreen);
    // Unturned, the square would cover x 320..360, so green here would mean that the rotation was
    // ignored; turned, it covers x 280..320.
    EXPECT_EQ(p.at(340, 180), kBlack);
    // Mirrored about its position: x 7..8 rather than 8..9.
    EXPECT_EQ(p.at(940, 360), kGreen);
    // Without the flip the square would run from x 960 to 1000. With it the square ends at the
    // object's own position, x 960, and starts at 920.
    EXPECT_EQ(p.at(980, 360), kBlack);
    // Red, blue, turned and flipped count; the inactive object does not.
    EXPECT_EQ(presentation->lastFrame().sprites, 4);
}

// A scrolled or tiled image wraps around. "sky_day" runs from deep blue at its top to pale
// at its bottom, with the sun at 83 % of its width, 18 % from its top.
TEST_F(RenderTest, SpritesWrapTheirImageWhenOffsetOrTiled) {
    // Draws the same sky with extra sprite fields. They are pasted right after the size, so a
    // non-empty string must begin with a comma. The sky of the previous shot is destroyed and a
    // frame run before the next one is loaded.
    auto shotWith = [&](const std::string& name, const std::string& fields) {
        rt.destroy(rt.find("sky"));
        rt.frame(0);
        EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [
          {"name": "sky", "components": [{"type": "SpriteRenderer", "sprite": "sky_day", "size": [32, 18])" + fields + R"(}]}]})"));
        return shoot(name);
    };
    // Red alone tells the parts apart: it is low in the deep blue and high both in the pale lower
    // edge and in the sun.
    auto bright = [](Rgb c) { return c.r > 200; };
    {
        // 32 by 18 units at 40 pixels a unit fill the 1280 by 720 screen exactly, so shares of the
        // image are shares of the screen: the sun is at 0.83 * 1280 = 1062 across and 0.18 * 720 =
        // 130 down.
        Picture p = shotWith("plain.png", "");
        EXPECT_FALSE(bright(p.at(100, 10)));
        EXPECT_TRUE(bright(p.at(100, 710)));
        EXPECT_TRUE(bright(p.at(1060, 130))) << "the sun";
        EXPECT_FALSE(bright(p.at(420, 130)));
    }
    {
        // Half of 720 puts the seam at y 360. The probes sit 5 pixels above and 6 below it, so
        // even a small error in the offset shows.
        Picture p = shotWith("down.png", R"(, "textureOffset": [0, 0.5])");
        EXPECT_TRUE(bright(p.at(100, 355))) << "the image's bottom edge, moved half way down";
        EXPECT_FALSE(bright(p.at(100, 366))) << "and its top right under it";
    }
    {
        // Half of 1280 is 640, so the sun goes from 1062 to 422. The two probes are those of the
        // plain picture with their answers swapped.
        Picture p = shotWith("left.png", R"(, "textureOffset": [0.5, 0])");
        EXPECT_TRUE(bright(p.at(420, 130))) << "the sun moved half a width to the left";
        EXPECT_FALSE(bright(p.at(1060, 130)));
    }
    {
        // Each of the two copies is 640 pixels wide, which puts the suns at 0.83 * 640 = 531 and
        // at 531 + 640 = 1171.
        Picture p = shotWith("tiled.png", R"(, "textureTiling": [2, 1])");
        EXPECT_TRUE(bright(p.at(530, 130))) << "two suns";
        EXPECT_TRUE(bright(p.at(1170, 130)));
    }
}

TEST_F(RenderTest, CanvasesDrawOverTheWorldInTheirOrderAndTheMaskCoversAll) {
    // Front is listed before Back, so the order of the text cannot explain the result. The red
    // sprite's order of 50 is above that of every canvas and it must still lie under them, because
    // sprite orders and canvas orders are not compared with each other.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
      {"name": "red", "components": [{"type": "SpriteRenderer", "sprite": "white", "tint": "#ff0000", "size": [10, 10], "sortingOrder": 50}]},
      {"name": "Front", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
        {"name": "small", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]}, {"type": "Image", "tint": "#0000ff"}]}]},
      {"name": "Back", "components": [{"type": "Canvas", "sortingOrder": 0}], "children": [
        {"name": "big", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image", "tint": "#00ff00"}]}]},
      {"name": "Fade", "components": [{"type": "Canvas", "sortingOrder": 9}], "children": [
        {"name": "mask", "active": false, "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "tint": "#000000"}]}]}
    ]})"));
    {
        Picture p = shoot("ui.png");
        // From the centre, blue reaches 25 pixels, green 50 and red 200. The probes at 0, 40 and
        // 80 pixels therefore each land on a different layer.
        EXPECT_EQ(p.at(640, 360), kBlue);
        EXPECT_EQ(p.at(640 + 40, 360), kGreen);
        EXPECT_EQ(p.at(640 + 80, 360), kRed);
    }
    // The mask starts inactive so that the first picture can show the layers under it.
    rt.findPath("Fade/mask", true)->setActive(true);
    Picture p = shoot("masked.png");
    // Anchors from 0 to 1 with no extra size stretch the mask over the whole canvas, so not one
    // pixel of the screen may keep another colour.
    EXPECT_EQ(p.countOtherThan(kBlack, 0, 0, 1280, 720), 0);
}

// Both scripts reach the screen: a label of each draws glyph pixels inside its rectangle.
TEST_F(RenderTest, LabelsDrawEnglishAndChinese) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "en", "position": [0, 100], "components": [{"type": "RectTransform", "sizeDelta": [600, 60]},
          {"type": "Text", "text": "Level passed", "fontSize": 40}]},
        {"name": "zh", "position": [0, -100], "components": [{"type": "RectTransform", "sizeDelta": [600, 60]},
          {"type": "Text", "text": "过关了", "fontSize": 40}]}]}]})"));
    Picture p = shoot("labels.png");
    // "en" covers y 230..290 and "zh" 430..490 on the screen, x 340..940.
    EXPECT_GT(p.countOtherThan(kBlack, 340, 230, 940, 290), 400);
    int chinese = p.countOtherThan(kBlack, 340, 430, 940, 490);
    // Each label's box holds 600 * 60 = 36000 pixels, so 400 asks for little more than 1 % of it,
    // whatever font was found. On a machine without a Chinese font the test asks for the warning
    // instead of glyphs.
    if (chooseFont(defaultFontCandidates()).cjk) EXPECT_GT(chinese, 400);
    else EXPECT_TRUE(log.contains("no Chinese font"));
    EXPECT_EQ(p.countOtherThan(kBlack, 0, 0, 300, 720), 0);  // nothing outside the labels
}

// Its wrapping width does not fit an int: undefined behaviour that clang's
// -fsanitize=undefined stops on (gcc's leaves float-cast-overflow out).
TEST_F(RenderTest, ALabelOnARectangleTooWideForAWrapWidthStillDraws) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "wide", "components": [{"type": "RectTransform", "sizeDelta": [1e30, 60]},
          {"type": "Text", "text": "Level passed", "fontSize": 40}]}]}]})"));
    // 1e30 is far past the largest int, about 2.1e9. Only the success of the drawing is checked,
    // not where the letters land.
    EXPECT_TRUE(presentation->screenshot((dir / "wide.png").string()));
}

// Once as the scene loads (naming the scene and the first object that shows it), and once
// more when drawing first asks for it; never again frame after frame.
TEST_F(RenderTest, MissingSpriteIsLoggedOnceAtLoadAndOnceByTheDrawingAndTheFrameGoesOn) {
    // Two objects share the missing name, so a report for each object instead of each name would
    // raise the count below. Only "a", the first, is named.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "a", "components": [{"type": "SpriteRenderer", "sprite": "no_such_sprite"}]},
      {"name": "b", "components": [{"type": "SpriteRenderer", "sprite": "no_such_sprite"}]}]})"));
    EXPECT_TRUE(log.containsError("SpriteRenderer \"a\": sprite \"no_such_sprite\" not found"));
    rt.frames(3);
    presentation->drawFrame();
    rt.frames(3);
    presentation->drawFrame();
    int lines = 0;
    // Only errors that name the sprite are counted; each match adds 1 as a bool. The count is
    // taken before the failing screenshot below adds an error of its own.
    for (auto& l : log.lines()) lines += l.level == LogLevel::Error && l.text.find("no_such_sprite") != std::string::npos;
    // One line from loading and one from the first drawing, although six frames and two drawings
    // have gone by.
    EXPECT_EQ(lines, 2);
    EXPECT_FALSE(presentation->screenshot((dir / "missing" / "x.png").string()));  // no such folder
    EXPECT_TRUE(log.containsError("x.png"));
}

// What did not change since the last frame is copied from a kept picture; a change at any
// depth of the frame (under the kept part too) must show exactly as drawing it all does.
TEST_F(RenderTest, AChangeAnywhereInTheFrameShowsAsDrawingEverythingAgainWould) {
    // The object is looked up when a change runs, not when the table is built, because each case
    // loads the scene afresh and the table exists before the first load.
    auto sprite = [&](const char* path) { return rt.findPath(path, true)->getComponent<SpriteRenderer>(); };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases reach every depth: the background colour, the sky at order -5, the crate in the
    // middle, a sprite slipped in at -10 under them all, and the canvas on top. The lower the
    // change, the more of what was kept above it has to be drawn again.
    const Case cases[] = {
        {"the bottom layer scrolls", [&] { sprite("sky")->textureOffset = {0.25f, 0}; }},
        {"the bottom layer moves", [&] { rt.find("sky")->transform().setLocalPosition({3, 1}); }},
        {"a middle sprite is tinted", [&] { sprite("crate")->tint = {1, 0, 0, 1}; }},
        {"a middle sprite is switched off", [&] { rt.find("crate")->setActive(false); }},
        {"a middle sprite is destroyed", [&] { rt.destroy(rt.find("crate")); }},
        {"a sprite shows another image", [&] { sprite("crate")->sprite = "coin"; }},
        {"a sprite comes in under the rest", [&] {
             GameObject* g = rt.createObject("new");
             g->transform().setLocalPosition({13, 7});  // beside the sky, which hides what is under it
             auto* sr = g->addComponent<SpriteRenderer>();
             sr->sprite = "cloud";
             sr->sortingOrder = -10;
         }},
        {"the background colour changes", [&] { Camera::main()->backgroundColor = {0.9f, 0.2f, 0.2f, 1}; }},
        {"the dimming fades", [&] { rt.findPath("UI/dim")->getComponent<Image>()->tint.a = 0.2f; }},
        {"a label changes", [&] { rt.findPath("UI/label")->getComponent<Text>()->text = "Level 8"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
          {"name": "cam", "components": [{"type": "Camera", "backgroundColor": "#203040"}]},
          {"name": "sky", "components": [{"type": "SpriteRenderer", "sprite": "sky_day", "size": [24, 12], "sortingOrder": -5}]},
          {"name": "crate", "position": [-2, 0], "components": [{"type": "SpriteRenderer", "sprite": "crate", "size": [4, 4]}]},
          {"name": "top", "position": [2, 0], "rotation": 30, "components": [
            {"type": "SpriteRenderer", "sprite": "balloon", "size": [3, 3], "sortingOrder": 5}]},
          {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "dim", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "Image", "sprite": "white", "tint": [0, 0, 0, 0.45]}]},
            {"name": "label", "components": [{"type": "RectTransform", "sizeDelta": [400, 60]},
              {"type": "Text", "text": "Level 7", "fontSize": 40}]}]}]})"));
        rt.frame(0);
        // A few drawings of an unchanged scene let the kept picture settle. The check that follows
        // makes sure it is really in use; otherwise the comparison below would only compare one
        // full drawing with another.
        for (int i = 0; i < 3; ++i) presentation->drawFrame();
        ASSERT_EQ(presentation->lastFrame().callsKept, presentation->lastFrame().calls) << "an unchanged frame is all kept";
        const std::string before = (dir / "before.png").string(), cached = (dir / "cached.png").string(),
                          drawn = (dir / "drawn.png").string();
        ASSERT_TRUE(presentation->screenshot(before));
        c.change();
        // A step of zero seconds lets the runtime take in the change without moving time on, so
        // nothing but the change can differ from the first picture.
        rt.frame(0);
        ASSERT_TRUE(presentation->screenshot(cached));
        // The same state is drawn again with nothing kept, which gives the picture to compare
        // with. Caching must be back on before the next case, whose first check depends on it.
        presentation->setLayerCaching(false);
        ASSERT_TRUE(presentation->screenshot(drawn));
        presentation->setLayerCaching(true);
        // Whole files are compared: equal pixels written by the same encoder give equal bytes. The
        // results go through EXPECT_TRUE so that a failure does not print two PNG files.
        auto bytes = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Needed beside the next check: a change that drew nothing visible would make the cached
        // and the full picture equal and prove nothing.
        EXPECT_TRUE(bytes(cached) != bytes(before)) << "the change shows";
        EXPECT_TRUE(bytes(cached) == bytes(drawn)) << "the kept picture shows what drawing it all shows";
        // Only the case that creates "new" leaves such an object behind; it must not appear in the
        // scene of the next case.
        rt.destroy(rt.find("new"));
    }
}

// ---------------- fonts and line breaking ----------------

TEST(FontChoice, TakesTheFirstFontPresentAndSaysWhenChineseIsMissing) {
    fs::path dir = fs::temp_directory_path() / ("zephlume_fonts_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The third path is never created. One byte is enough for the other two, since the choice
    // depends on a file being there and not on what it holds.
    std::string cjk = (dir / "cjk.ttc").string(), latin = (dir / "latin.ttf").string(), gone = (dir / "gone.ttf").string();
    std::ofstream(cjk) << "x";
    std::ofstream(latin) << "x";
    struct Case {
        std::vector<FontCandidate> candidates;
        FontChoice expected;
        const char* logged;  // a fragment of the log line, or ""
    };
    // First the missing file is passed over and the Chinese font taken in silence; then only a
    // Latin font is left, which is taken with a warning; last nothing is left, and the path comes
    // back empty.
    const Case cases[] = {
        {{{gone, true}, {cjk, true}, {latin, false}}, {cjk, true}, ""},
        {{{gone, true}, {latin, false}}, {latin, false}, "no Chinese font"},
        {{{gone, true}}, {"", false}, "no font found"},
    };
    for (const Case& c : cases) {
        // A capture for each case, so that a line logged by one cannot satisfy the next.
        LogCapture log;
        FontChoice got = chooseFont(c.candidates);
        EXPECT_EQ(got.path, c.expected.path);
        EXPECT_EQ(got.cjk, c.expected.cjk);
        // The first character tells the two kinds of case apart: it is the terminator in "", and
        // then the log must stay empty.
        if (*c.logged) EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        else EXPECT_TRUE(log.lines().empty());
    }
    fs::remove_all(dir);
}

// A bad ZEPHLUME_FONT used to take every label away instead of leaving the installed fonts.
TEST(FontChoice, AFontNamedByHandThatIsNotOneIsToldAndTheInstalledFontsStay) {
    fs::path dir = fs::temp_directory_path() / ("zephlume_hand_font_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string garbage = (dir / "garbage.ttf").string(), gone = (dir / "gone.ttf").string();
    std::ofstream(garbage) << "this is no font";
    const char* previous = std::getenv("ZEPHLUME_FONT");
    // The value is copied because changing the environment may invalidate the pointer from getenv.
    // Afterwards the pointer only tells whether the variable was set at all.
    std::string saved = previous ? previous : "";
    // The baseline is counted with the variable unset, so a font named in the tester's own
    // environment does not add to it.
    const std::size_t installed = [] {
        unsetenv("ZEPHLUME_FONT");
        return defaultFontCandidates().size();
    }();
    struct Case {
        std::string value;
        const char* logged;
    };
    // The three ways to be wrong: a file with the wrong contents, a path with nothing there, and a
    // folder, which is told in the same words as a missing file.
    for (const Case& c : {Case{garbage, "is not a TrueType or OpenType font; using the game's own font"},
                          Case{gone, "no font file"}, Case{dir.string(), "no font file"}}) {
        setenv("ZEPHLUME_FONT", c.value.c_str(), 1);
        LogCapture log;
        auto candidates = defaultFontCandidates();
        // An equal count means that the bad name was not added and that none of the installed
        // fonts was dropped.
        EXPECT_EQ(candidates.size(), installed) << c.value;
        EXPECT_TRUE(log.contains(std::string("ZEPHLUME_FONT: ")) && log.contains(c.logged)) << c.value;
    }
    FontChoice installedChoice = chooseFont(defaultFontCandidates());
    // A machine with no font at all has nothing real to name, so this half is left out there.
    if (!installedChoice.path.empty()) {
        EXPECT_TRUE(looksLikeFontFile(installedChoice.path)) << installedChoice.path;
        setenv("ZEPHLUME_FONT", installedChoice.path.c_str(), 1);
        LogCapture log;
        EXPECT_EQ(defaultFontCandidates().front().path, installedChoice.path) << "a real font is taken first";
        EXPECT_TRUE(log.lines().empty());
    }
    if (previous) setenv("ZEPHLUME_FONT", saved.c_str(), 1);
    else unsetenv("ZEPHLUME_FONT");
    fs::remove_all(dir);
}

TEST(TextRendering, LongLinesWrapAtSpacesAndBetweenChineseCharacters) {
    FontChoice font = chooseFont(defaultFontCandidates());
    if (font.path.empty()) GTEST_SKIP() << "no font installed";
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner block ends the text renderer before the SDL renderer it was given is
        // destroyed.
        TextRenderer text(renderer, font);
        std::vector<std::string> samples = {"balloons carry the hero to the goal"};
        // This sample has no spaces, so it can only be broken between characters, while the
        // English one breaks at its spaces.
        if (font.cjk) samples.push_back("气球把小英雄带到终点，然后过关。");
        for (const std::string& s : samples) {
            TextRenderer::Request one{s, 24};
            const TextRenderer::Rendered* single = text.get(one);
            ASSERT_NE(single, nullptr);
            // The height is copied before the second request, so the comparison does not depend on
            // the first pointer staying valid.
            int singleH = single->h;
            TextRenderer::Request wrapped{s, 24};
            wrapped.wrapPixels = 150;
            const TextRenderer::Rendered* multi = text.get(wrapped);
            ASSERT_NE(multi, nullptr);
            EXPECT_LE(multi->w, 150) << s;
            // Three times the height of the unwrapped line shows that the text really went onto
            // several lines and was not just cut at 150 pixels.
            EXPECT_GE(multi->h, 3 * singleH) << s;
        }
        // An empty text has no picture, so callers must expect null here.
        EXPECT_EQ(text.get({"", 24}), nullptr);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST(TextRendering, HugeLettersOutlinesAndLabelsAreBoundedInsteadOfTakingGigabytes) {
    FontChoice font = chooseFont(defaultFontCandidates());
    if (font.path.empty()) GTEST_SKIP() << "no font installed";
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::string manyLines;
    // At size 200 these lines would make a picture of millions of pixels in height, far over the
    // limit.
    for (int i = 0; i < 20000; ++i) manyLines += "W\n";
    struct Case {
        const char* name;
        TextRenderer::Request request;
        const char* logged;  // "" when nothing is cut
    };
    // Oversized letters and outlines are brought down in silence, while text that loses lines or
    // letters is reported.
    const Case cases[] = {
        {"huge letters and outline", {"Level passed", 3000, false, 0, LineAlign::Center, 1000000}, ""},
        {"twenty thousand lines", {manyLines, 200}, "lines is cut to the"},
        {"a line of five thousand letters", {std::string(5000, 'W'), 256}, "a line wider than 4096 pixels is cut"},
    };
    {
        TextRenderer text(renderer, font);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            LogCapture log;
            const TextRenderer::Rendered* r = text.get(c.request);
            // Too large a request still yields a picture, a bounded one, and not null.
            ASSERT_NE(r, nullptr);
            EXPECT_LE(r->w, TextRenderer::kMaxLabelPixels);
            EXPECT_LE(r->h, TextRenderer::kMaxLabelPixels);
            if (*c.logged) EXPECT_TRUE(log.contains(c.logged));
            else EXPECT_TRUE(log.lines().empty());
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    // The three bytes carry 0x4, 0x38 and 0x2D, which join to 0x4E2D, the code of the expected
    // character.
    EXPECT_EQ(decodeUtf8("a\xE4\xB8\xAD"), (std::vector<char32_t>{U'a', U'中'}));
    // Each byte of the broken sequence gives a replacement of its own, so two bytes give two.
    EXPECT_EQ(decodeUtf8("\xE4\xB8"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));  // cut short
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(decodeUtf8("\xFF" "b"), (std::vector<char32_t>{0xFFFD, U'b'}));
    EXPECT_EQ(encodeUtf8(decodeUtf8("过关 ok")), "过关 ok");
}

// A player in a window is told once, for a few seconds, that progress cannot be saved;
// a store that saves, or a run without a window, shows nothing.
TEST(SaveNotice, AWindowShowsItOnceWhenProgressCannotBeSaved) {
    // SDL's dummy driver lets the cases with a window run on a machine without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    LogCapture log;
    const fs::path dir = fs::temp_directory_path() / ("zephlume_notice_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a-file") << "not a folder";
    struct Case {
        const char* what;
        bool window;
        bool canSave;
        bool notice;
    };
    // The last case cannot save either, so only the missing window can be what keeps the notice
    // away.
    const Case cases[] = {
        {"a window, a device that cannot save", true, false, true},
        {"a window, a device that saves", true, true, false},
        {"no window", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeOptions o;
        // A settings file inside a plain file can be neither made nor read.
        o.settings = openSqliteSettings(((c.canSave ? dir : dir / "a-file") / "settings.db").string());
        // Checked before the options are moved into the runtime, after which this pointer must not
        // be used. It proves that the path really gives the kind of store the case is about.
        ASSERT_EQ(o.settings->canSave(), c.canSave);
        Runtime rt(std::move(o));
        Presentation* p = installPresentation(rt, !c.window);
        ASSERT_NE(p, nullptr);
        rt.frame(1.0 / 60);
        EXPECT_EQ(p->lastFrame().notice, c.notice);
        // Half-second steps bring the time to 3, 7 and 9 seconds in turn, so the notice has to
        // last past 3 seconds, be gone by 7 and not come back.
        rt.runFor(3, 0.5);
        EXPECT_EQ(p->lastFrame().notice, c.notice) << "gone too soon";
        rt.runFor(4, 0.5);
        EXPECT_FALSE(p->lastFrame().notice) << "still shown after 7 s";
        rt.runFor(2, 0.5);
        EXPECT_FALSE(p->lastFrame().notice) << "shown again";
    }
    fs::remove_all(dir);
}

}  // namespace
