// Labels drawn ahead: the worker draws what the record names exactly as drawing on the spot
// does and hands each over once; a damaged record is refused with a line and draws nothing
// ahead; in a window the first frame's labels are recorded, taken ahead at the next start
// and drawn the same, and a record out of date is written anew.
#include "engine/labels_ahead.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/window.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, because the iterator of a failed stream is
// already at its end.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Expects four bytes a pixel and compares row by row, since the pitch may hold padding that
// differs between two equal pictures. Two null surfaces count as different, so two failed drawings
// cannot pass for a match.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, static_cast<std::size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

// The order of the members matters: `record` is built from `dir`, and `log` comes after `font`, so
// lines written while the font is chosen are not in it when a test expects an empty log.
struct LabelsAheadTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zephlume_labels_" + std::to_string(::getpid()));
    fs::path record = dir / "labels.json";
    FontChoice font = chooseFont(defaultFontCandidates());
    LogCapture log;

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(LabelsAheadTest, TheWorkerDrawsWhatTheRecordNamesAsDrawingOnTheSpotDoesAndHandsEachOnce) {
    ASSERT_FALSE(font.path.empty()) << "no font to draw with";
    auto request = [](std::string text, int size, int outline, int wrap, LineAlign align) {
        LabelRequest r;
        r.text = std::move(text);
        r.pixelSize = size;
        r.bold = outline > 0;
        r.outlinePixels = outline;
        r.wrapPixels = wrap;
        r.align = align;
        // 0.3 of 255 is 76.5, which no byte holds, so the colour read back may differ a little
        // from this one. That is why the test compares keys and pixels and not the requests.
        r.fill = {0.3f, 0.62f, 1, 1};  // not a whole byte: the record keeps what the pixels keep
        r.outline = {0.16f, 0.2f, 0.31f, 1};
        return r;
    };
    const std::vector<LabelRequest> labels = {
        request("Start", 44, 3, 300, LineAlign::Center),
        request("Volume: 6", 26, 0, 140, LineAlign::Left),
        request("a label long enough to wrap over lines", 22, 2, 120, LineAlign::Right),
        request("开始游戏", 28, 2, 0, LineAlign::Center),
        request("huge", 999, 99, 0, LineAlign::Center),  // past the bounds: drawn as bounded
    };
    ASSERT_TRUE(writeLabelRecord(record.string(), labels));
    LabelsAhead ahead(font, record.string());
    std::unique_ptr<LabelRasteriser> theirs = ahead.takeRasteriser();
    ASSERT_TRUE(theirs);
    ASSERT_EQ(ahead.recorded().size(), labels.size());
    // A second rasteriser, apart from the one taken over from `ahead`, gives the pixels to compare
    // with.
    LabelRasteriser mine(font);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text);
        // Keys are made from the bounded form on both sides. "huge" asks for size 999 and outline
        // 99, and its key matches only once both requests have been cut to the same bounds.
        const LabelRequest r = TextRenderer::bounded(labels[i]);
        EXPECT_EQ(TextRenderer::keyOf(TextRenderer::bounded(ahead.recorded()[i])), TextRenderer::keyOf(r));
        LabelPixels drawnAhead = ahead.take(TextRenderer::keyOf(r));
        LabelPixels onTheSpot = mine.draw(r);
        EXPECT_TRUE(samePixels(drawnAhead.surface, onTheSpot.surface));
        EXPECT_EQ(drawnAhead.baked, onTheSpot.baked);
        EXPECT_FALSE(ahead.take(TextRenderer::keyOf(r)).surface) << "handed over twice";
    }
    // A key the record does not name gives an empty surface, which leaves the label to be drawn on
    // the spot.
    EXPECT_FALSE(ahead.take(TextRenderer::keyOf(request("Other", 44, 3, 300, LineAlign::Center))).surface);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST_F(LabelsAheadTest, ADamagedRecordIsRefusedWithALineAndNothingIsDrawnAhead) {
    const std::string good = R"({"text": "Start", "size": 44, "bold": true, "wrap": 300, "align": 1, "outline": 3,
                                 "fill": [255, 255, 255, 255], "outlineColour": [41, 51, 79, 255]})";
    // Builds a list of one good entry and one damaged copy, so the cases also show that a single
    // bad entry refuses the whole record. `from` must occur in `good`: otherwise find gives npos
    // and replace throws.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return R"({"labels": [)" + good + ", " + s + "]}";
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // "cut short" keeps 60 characters, 12 of the list's opening and 48 of the entry, and so ends
    // inside the first entry. "a colour past a byte" has 790 where 255 is the most.
    const Case cases[] = {
        {"not JSON", "{\"labels\": ["},
        {"cut short", (R"({"labels": [)" + good).substr(0, 60)},
        {"no list", R"({"labels": {"text": "Start"}})"},
        {"a list of something else", R"({"labels": [1, 2]})"},
        {"no text", with(R"("text": "Start", )", "")},
        {"an empty text", with(R"("Start")", R"("")")},
        {"a size of none", with(R"("size": 44)", R"("size": 0)")},
        {"a size past the bounds", with(R"("size": 44)", R"("size": 100000)")},
        {"a size in words", with(R"("size": 44)", R"("size": "big")")},
        {"an alignment that is none", with(R"("align": 1)", R"("align": 7)")},
        {"an outline past the bounds", with(R"("outline": 3)", R"("outline": -1)")},
        {"a colour of three", with("[41, 51, 79, 255]", "[41, 51, 79]")},
        {"a colour past a byte", with("[41, 51, 79, 255]", "[41, 51, 790, 255]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(record, std::ios::binary | std::ios::trunc) << c.bytes;
        // A capture for each case, so a line left by an earlier case cannot satisfy the check.
        LogCapture lines;
        EXPECT_TRUE(readLabelRecord(record.string()).empty());
        EXPECT_TRUE(lines.contains("labels ahead: " + record.string()));
        LabelsAhead ahead(font, record.string());
        EXPECT_TRUE(ahead.recorded().empty());
        EXPECT_TRUE(ahead.takeRasteriser()) << "the labels are drawn on the spot instead";
    }
    LogCapture lines;
    EXPECT_TRUE(readLabelRecord((dir / "none.json").string()).empty());
    EXPECT_TRUE(lines.lines().empty()) << "no record yet is no fault";
    // One entry and kMaxLabels more make one too many. Such a record is cut to the limit, not
    // refused like a damaged one.
    std::string many = R"({"labels": [)" + good;
    for (std::size_t i = 0; i < LabelsAhead::kMaxLabels; ++i) many += ", " + good;
    std::ofstream(record, std::ios::binary | std::ios::trunc) << many + "]}";
    EXPECT_EQ(readLabelRecord(record.string()).size(), LabelsAhead::kMaxLabels);
}

// In a window: the first start records the first frame's labels, the second draws them
// ahead and shows the same picture; a scene whose labels changed draws them on the spot and
// has its record written anew.
TEST_F(LabelsAheadTest, AWindowRecordsItsFirstLabelsAndTakesThemAheadAtTheNextStart) {
    // SDL reads the variable when its video starts, so it is set before the first Window is made.
    // The dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RuntimeOptions o;
    o.settings = std::make_unique<MemorySettings>();
    Runtime rt(std::move(o));
    // Only the title varies. "Volume: 6" is the same in every start, so its drawing can still be
    // used after the title has changed.
    auto scene = [](const std::string& title) {
        return R"({"objects": [{"name": "cam", "components": [{"type": "Camera"}]},
          {"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "t", "components": [{"type": "RectTransform", "sizeDelta": [600, 120]},
              {"type": "Text", "text": ")" + title + R"(", "fontSize": 48, "bold": true, "outlineWidth": 3}]},
            {"name": "u", "position": [0, -200], "components": [{"type": "RectTransform", "sizeDelta": [300, 60]},
              {"type": "Text", "text": "Volume: 6", "fontSize": 26}]}]}]})";
    };
    struct Start {
        const char* what;
        std::string title;
        std::size_t drawnAhead;
    };
    // The first start finds no record, so 0 are drawn ahead, and it records both labels. The
    // second takes both. With "Home" the record still names "Zephlume", so only "Volume: 6" fits,
    // and the record is written anew. The last start finds both again.
    const Start starts[] = {{"first start", "Zephlume", 0}, {"second start", "Zephlume", 2}, {"a title changed", "Home", 1},
                            {"after it", "Home", 2}};
    std::string shotOfTitle[2];
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        // Made anew in each turn, so it reads the record the turn before left behind. The
        // Presentation also ends with the turn, while `rt` lives through all four starts.
        auto ahead = std::make_unique<LabelsAhead>(font, record.string());
        Presentation p(std::make_unique<Window>(rt), std::make_unique<SpriteRasters>("", false), std::move(ahead),
                       record.string());
        ASSERT_TRUE(p.window());
        ASSERT_TRUE(rt.loadSceneFromText(scene(s.title))) << (log.lines().empty() ? "" : log.lines().back().text);
        // The frame end is called directly and just once: the count, the record and the picture
        // checked below all come from this one frame.
        p.onFrameEnd();
        EXPECT_EQ(p.lastFrame().labelsDrawnAhead, s.drawnAhead);
        EXPECT_NE(readFile(record).find(s.title), std::string::npos) << readFile(record);
        const fs::path shot = dir / "shot.png";
        ASSERT_TRUE(p.screenshot(shot.string()));
        // The comparison picks slot 0 for "Zephlume" and 1 for "Home". The first start with a
        // title fills its slot and the second must match it byte for byte, though more of its
        // labels were drawn ahead.
        std::string& same = shotOfTitle[s.title == "Home"];
        if (same.empty()) same = readFile(shot);
        else EXPECT_TRUE(readFile(shot) == same);
    }
    EXPECT_FALSE(log.containsError(""));
}

}  // namespace
