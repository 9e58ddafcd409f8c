// The immediate-mode overlay: what a pass records, the layout column, buttons that answer
// a press begun and ended on them (taking it from the user interface beneath), and the
// drawing above every canvas.
#include "engine/gui.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/types.h"
#include "engine/ui.h"

using namespace eng;

namespace {

// Draws whatever the test asks for in its onGUI.
class Painter : public Component {
public:
    // Called in each pass while set; an empty function draws nothing. Locals captured by reference
    // must outlive the frames run with it.
    std::function<void()> paint;
    void onGUI() override {
        if (paint) paint();
    }
};
ENG_REGISTER_COMPONENT(Painter, "Painter") {}

// Two painters, `a` before `b` in the scene, with one frame run before the test body. `log` is
// declared ahead of `rt`, so it is there while the runtime is built and destroyed.
struct GuiTest : ::testing::Test {
    GuiTest() {
        overlay = &guiOverlay();
        rt.loadSceneFromText(R"({"objects": [{"name": "a", "components": [{"type": "Painter"}]},
                                             {"name": "b", "components": [{"type": "Painter"}]}]})");
        a = rt.find("a")->getComponent<Painter>();
        b = rt.find("b")->getComponent<Painter>();
        rt.frame(1.0 / 60);
    }
    void frame() { rt.frame(1.0 / 60); }

    LogCapture log;
    Runtime rt;
    GuiOverlay* overlay = nullptr;
    Painter *a = nullptr, *b = nullptr;
};

TEST_F(GuiTest, APassRecordsWhatEachComponentDrawsWithItsOwnColourAndLayoutColumn) {
    a->paint = [] {
        gui::setColor({1, 0, 0, 0.5f});
        gui::box({10, 20, 30, 40}, "boxed");
        gui::layoutLabel("first");
        gui::layoutLabel("second");
    };
    b->paint = [] { gui::layoutLabel("other"); };  // a fresh column, white again
    frame();
    const auto& d = overlay->draws();
    // Three entries from `a` and then one from `b`: the draws keep the order of the components and
    // of the calls within each.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].kind, GuiKind::Box);
    EXPECT_EQ(d[0].rect, (GuiRect{10, 20, 30, 40}));
    EXPECT_EQ(d[0].color, (Color{1, 0, 0, 0.5f}));
    // The box, placed by its own rectangle, takes no room in the column: the first label still
    // starts one margin down. The second starts a label's height and one more margin below that.
    EXPECT_EQ(d[1].rect.y, gui::kLayoutMargin);
    EXPECT_EQ(d[2].rect.y, 2 * gui::kLayoutMargin + gui::kLayoutLabelHeight);
    EXPECT_EQ(d[3].text, "other");
    EXPECT_EQ(d[3].rect.y, gui::kLayoutMargin);
    EXPECT_EQ(d[3].color, Color::white());
    a->paint = nullptr;
    b->paint = nullptr;
    frame();
    EXPECT_TRUE(overlay->draws().empty());  // nothing is kept from pass to pass
}

TEST_F(GuiTest, DrawingOutsideAPassIsIgnoredWithAWarning) {
    gui::box({0, 0, 10, 10}, "stray");
    EXPECT_FALSE(gui::button({0, 0, 10, 10}, "stray"));
    // The painters draw nothing here, so an empty list shows that the stray box was dropped and
    // not held back for the next pass.
    frame();
    EXPECT_TRUE(overlay->draws().empty());
    EXPECT_TRUE(log.contains("outside onGUI"));
}

TEST_F(GuiTest, AButtonAnswersOnceForAPressBegunAndEndedOnIt) {
    int clicks = 0;
    // The button is called anew in each pass, so an answer repeated in a later pass would bring
    // the count to 2.
    a->paint = [&] { clicks += gui::button({100, 100, 200, 50}, "Go") ? 1 : 0; };
    frame();
    // The button covers x 100 to 300 and y 100 to 150. The first press begins and ends inside it,
    // the second ends outside, and the third begins outside and ends inside.
    struct Case {
        Vec2 down, up;
        int clicks;
    } cases[] = {{{150, 120}, {160, 130}, 1}, {{150, 120}, {500, 500}, 0}, {{500, 500}, {150, 120}, 0}};
    for (auto c : cases) {
        clicks = 0;
        // Press, move and release each get a frame of their own, and one more frame follows the
        // release to catch an answer that comes late or twice.
        rt.input().queuePointerDown(c.down);
        frame();
        rt.input().queuePointerMove(c.up);
        frame();
        rt.input().queuePointerUp();
        frame();
        frame();
        EXPECT_EQ(clicks, c.clicks) << c.down.x << "," << c.down.y << " to " << c.up.x << "," << c.up.y;
    }
}

TEST_F(GuiTest, AButtonTakesThePressFromTheInterfaceBeneath) {
    rt.addModule<UIInput>();
    // btnUnder is stretched over the whole canvas by its anchors, so the press at (50, 20) lies on
    // both buttons and only one may answer. The fixture's `a` and `b` belong to the earlier scene
    // and are not used here.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "btnUnder", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                              {"type": "Image"}, {"type": "Button"}]}]},
        {"name": "c", "components": [{"type": "Painter"}]}]})"));
    int under = 0, over = 0;
    rt.find("btnUnder")->getComponent<Button>()->onClick.push_back([&](GameObject&) { ++under; });
    rt.find("c")->getComponent<Painter>()->paint = [&] { over += gui::button({0, 0, 100, 40}, "Exit") ? 1 : 0; };
    frame();
    rt.input().queuePointerDown({50, 20});
    frame();
    rt.input().queuePointerUp();
    frame();
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
}

TEST(GuiDrawing, TheOverlayDrawsAboveEveryCanvas) {
    Runtime rt;
    Presentation* p = installPresentation(rt, true);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 99}], "children": [
          {"name": "cover", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                           {"type": "Image", "tint": "#00ff00"}]}]},
        {"name": "debug", "components": [{"type": "Painter"}]}]})"));
    // Covers x 100 to 300 and y 100 to 200, so (200, 150) is its middle and (50, 50) lies clear of
    // it.
    rt.find("debug")->getComponent<Painter>()->paint = [] { gui::box({100, 100, 200, 100}, ""); };
    rt.frame(1.0 / 60);
    std::string path = ::testing::TempDir() + "zephlume_gui_overlay.png";
    ASSERT_TRUE(p->screenshot(path));
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    // One known format lets each pixel be read as a single Uint32, whatever format the PNG was
    // loaded in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    // The pitch counts bytes, so the row is found on a byte pointer before the cast to whole
    // pixels. The mask drops the alpha.
    auto pixel = [s](int x, int y) { return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(50, 50), 0x00FF00u);   // the canvas
    EXPECT_NE(pixel(200, 150), 0x00FF00u);  // the overlay's box over it
    SDL_FreeSurface(s);
    SDL_FreeSurface(raw);
    std::remove(path.c_str());
}

}  // namespace
