// The user-interface toolkit: layout, canvases over the letterboxed screen, input routing
// between the user interface and the world, and the controls' listeners.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "engine/window.h"

using namespace eng;

namespace {

// Stands in for the world below the user interface: takes every press it is offered.
class WorldProbe : public Module {
public:
    // WorldProbe registers at priority 0 and accepts what it is offered, so an empty event list
    // after a gesture means that something took the press before the world could.
    int inputPriority() const override { return 0; }
    // Returning true claims the press, and the drag and release of that gesture then come here
    // too. The x coordinate is cut to a whole number so that expected entries stay exact, such as
    // "down 100".
    bool onPointerDown(const PointerEvent& e) override {
        events.push_back("down " + std::to_string(static_cast<int>(e.screen.x)));
        return true;
    }
    void onPointerDrag(const PointerEvent& e) override { events.push_back("drag " + std::to_string(static_cast<int>(e.screen.x))); }
    void onPointerUp(const PointerEvent&) override { events.push_back("up"); }
    std::vector<std::string> events;
};

// Writes down the calls that controls make on it, as text in order of arrival, so a test can
// compare a whole sequence at once. The scenes attach it to the objects that controls name as
// receivers.
class UiReceiver : public Component {
public:
    std::vector<std::string> calls;
    // The object passed in is the control that was clicked, which lets one receiver tell several
    // buttons apart. A null object is recorded as "null" instead of being dereferenced.
    void onButton(GameObject* g) { calls.push_back("button " + (g ? g->name() : std::string("null"))); }
    void onToggle(bool on) { calls.push_back(on ? "toggle on" : "toggle off"); }
    // std::to_string prints six decimals, so 10 is recorded as "slider 10.000000". An expected
    // entry has to be built with the same call.
    void onSlider(float v) { calls.push_back("slider " + std::to_string(v)); }
};
// Ties the handler names used in the scene text to the methods. A control finds its handler by
// this string, so renaming one here breaks the wiring in the scenes below while the code still
// compiles.
ENG_REGISTER_COMPONENT(UiReceiver, "UiReceiver") {
    t.message("onButton", &UiReceiver::onButton);
    t.message("onToggle", &UiReceiver::onToggle);
    t.message("onSlider", &UiReceiver::onSlider);
}

// A canvas with a button in the middle (200 x 80 at the screen centre), a toggle at the
// top left and a slider track 400 px wide at the bottom.
const char* kControls = R"({"objects": [
  {"name": "handler", "components": [{"type": "UiReceiver"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "btnGo", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 80]},
      {"type": "Image"},
      {"type": "Button", "clickReceivers": ["@handler"], "clickMessages": ["onButton"]}]},
    {"name": "tgSound", "position": [60, -60], "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [80, 40]},
      {"type": "Image", "sprite": "toggle_on"},
      {"type": "Toggle", "isOn": true, "onSprite": "toggle_on", "offSprite": "toggle_off",
       "changeReceivers": ["@handler"], "changeMessages": ["onToggle"]}]},
    {"name": "sdVolume", "position": [0, 100], "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [400, 40]},
      {"type": "Image"},
      {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 5, "handle": "@area/knob",
       "changeReceivers": ["@handler"], "changeMessages": ["onSlider"]}],
     "children": [
      {"name": "area", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
       "children": [{"name": "knob", "components": [{"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image"}]}]}]}
  ]}]})";

// Gives each test a fresh runtime with the user-interface input and the world probe both
// listening. No scene is loaded yet, so a test calls load() before it looks anything up or
// presses.
struct UiTest : ::testing::Test {
    void SetUp() override {
        rt.addModule<UIInput>();
        world = rt.addModule<WorldProbe>();
    }
    // A failed ASSERT returns from this helper only. The test that called it is marked as failed
    // but carries on with its next line.
    void load(const char* json) { ASSERT_TRUE(rt.loadSceneFromText(json)); }
    template <class T>
    T* get(const std::string& path) {
        // Gives null when either the object or the component is missing. receiver() dereferences
        // the result directly, so it needs a loaded scene that has a "handler" object with a
        // UiReceiver.
        GameObject* g = rt.findPath(path, true);
        return g ? g->getComponent<T>() : nullptr;
    }
    UiReceiver& receiver() { return *get<UiReceiver>("handler"); }
    // A press at `from`, a drag to `to` and the release there (screen pixels, y down).
    void press(Vec2 from, Vec2 to) {
        // One frame runs after each queued event, so the press, the move and the release are
        // handled in separate frames. The release carries no position: it happens where the last
        // move left the pointer.
        rt.input().queuePointerDown(from);
        rt.frame(1.0 / 60);
        rt.input().queuePointerMove(to);
        rt.frame(1.0 / 60);
        rt.input().queuePointerUp();
        rt.frame(1.0 / 60);
    }
    // A click still sends a move to the same point, so it passes through the drag step like a
    // longer gesture.
    void click(Vec2 at) { press(at, at); }

    // Members are built in this order and destroyed in reverse, so the log capture is in place
    // before the runtime starts and outlasts it.
    LogCapture log;
    Runtime rt;
    // Points at the module that addModule() created in the runtime. It is only borrowed here and
    // is not deleted by the fixture.
    WorldProbe* world = nullptr;
};

// ---------------- layout ----------------

TEST(UiLayout, RectanglesFollowAnchorsPivotSizeAndScale) {
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "topRight", "position": [-10, -20], "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 50]}]},
      {"name": "band", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-40, 60]}]},
      {"name": "popped", "position": [100, 0], "scale": 2, "components": [
        {"type": "RectTransform", "sizeDelta": [100, 100]}],
       "children": [{"name": "corner", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [10, 10]}]}]}
    ]}]})"));
    struct Case {
        const char* path;
        RectTransform::Rect expected;  // reference pixels, y up
    };
    // For topRight the anchor is the canvas corner (1280, 720). Its position moves the pivot to
    // (1270, 700), and as the pivot is the rectangle's own top right, the lower left is (1170,
    // 650). The band stretches between its anchors, so its negative size shrinks it: 1280 - 40 =
    // 1240 wide, which leaves 20 on either side.
    const Case cases[] = {
        {"C/topRight", {1280 - 10 - 100, 720 - 20 - 50, 100, 50}},
        {"C/band", {20, 0, 1240, 60}},
        // Scaled 2x about its pivot (the centre at 740, 360).
        {"C/popped", {740 - 100, 360 - 100, 200, 200}},
        // A child's rectangle scales with its parent's scale.
        {"C/popped/corner", {640, 260, 20, 20}},
    };
    for (const Case& c : cases) {
        GameObject* g = rt.findPath(c.path);
        // Stops the test before the null pointer would be dereferenced on the next line.
        ASSERT_NE(g, nullptr) << c.path;
        // No frame has run since the load, so the rectangle has to follow from the anchors and the
        // parents alone at the moment it is asked for.
        RectTransform::Rect r = uiRectOf(*g);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.path;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.path;
        EXPECT_NEAR(r.w, c.expected.w, 1e-3) << c.path;
        EXPECT_NEAR(r.h, c.expected.h, 1e-3) << c.path;
    }
}

// Columns step by 100 + 10, giving x 0, 110 and 220. The first row's bottom is 300 - 50 = 250, and
// the next is 50 + 20 lower at 180. The fourth active child wraps to that row. The hidden child
// sits between a and b, so b at x 110 shows that it takes up no cell.
TEST(UiLayout, GridPlacesActiveChildrenInRowsFromTheTopLeft) {
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "grid", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [400, 300]},
        {"type": "GridLayout", "cellSize": [100, 50], "spacing": [10, 20], "columns": 3}],
       "children": [
        {"name": "a", "components": [{"type": "RectTransform"}]},
        {"name": "hidden", "active": false, "components": [{"type": "RectTransform"}]},
        {"name": "b", "components": [{"type": "RectTransform"}]},
        {"name": "c", "components": [{"type": "RectTransform"}]},
        {"name": "d", "components": [{"type": "RectTransform"}]}]}]}]})"));
    // The children have no position or size of their own in the scene, so the rectangles are read
    // only after the grid has had a frame to arrange them.
    rt.frame(1.0 / 60);
    auto rectOf = [&](const char* n) { return uiRectOf(*rt.findPath(std::string("C/grid/") + n)); };
    // Exact comparison works here because these whole numbers are represented exactly in a float.
    EXPECT_EQ(rectOf("a"), (RectTransform::Rect{0, 250, 100, 50}));
    EXPECT_EQ(rectOf("b"), (RectTransform::Rect{110, 250, 100, 50}));
    EXPECT_EQ(rectOf("c"), (RectTransform::Rect{220, 250, 100, 50}));
    EXPECT_EQ(rectOf("d"), (RectTransform::Rect{0, 180, 100, 50}));
}

// The row has to be measured by the cells in use, not by the column count, whose product with the
// cell step would not fit an int. Four cells take 4 * 100 + 3 * 10 = 430, so centring in 400
// starts at (400 - 430) / 2 = -15. The single row is centred vertically too, at (300 - 50) / 2 =
// 125.
TEST(UiLayout, AGridWithMoreColumnsThanAnyoneCountsKeepsItsCellsInOneCentredRow) {
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "grid", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [400, 300]},
        {"type": "GridLayout", "cellSize": [100, 50], "spacing": [10, 20], "columns": 2147483647, "centered": true}],
       "children": [
        {"name": "a", "components": [{"type": "RectTransform"}]},
        {"name": "b", "components": [{"type": "RectTransform"}]},
        {"name": "c", "components": [{"type": "RectTransform"}]},
        {"name": "d", "components": [{"type": "RectTransform"}]}]}]}]})"));
    rt.frame(1.0 / 60);
    auto rectOf = [&](const char* n) { return uiRectOf(*rt.findPath(std::string("C/grid/") + n)); };
    EXPECT_EQ(rectOf("a"), (RectTransform::Rect{-15, 125, 100, 50}));
    // The last cell starts three steps after the first, at -15 + 3 * 110 = 315, on the same row,
    // so nothing has wrapped.
    EXPECT_EQ(rectOf("d"), (RectTransform::Rect{315, 125, 100, 50}));
}

// ---------------- the letterboxed screen ----------------

TEST(Letterbox, FitsTheReferenceScreenWithBarsOnTheSpareSides) {
    struct Case {
        float w, h;
        Letterbox expected;
    };
    // The scale is the smaller of w / 1280 and h / 720, and the spare space is split evenly
    // between two bars. At 1000 x 1000 the scale is 0.78125, the picture is 562.5 high and each
    // bar is (1000 - 562.5) / 2 = 218.75. At 2560 x 1080 the height decides: the picture is 1920
    // wide, with bars of 320.
    const Case cases[] = {
        {1280, 720, {1, {0, 0}}},
        {1920, 1080, {1.5f, {0, 0}}},
        {1000, 1000, {0.78125f, {0, 218.75f}}},  // bars above and below
        {2560, 1080, {1.5f, {320, 0}}},          // bars left and right
    };
    for (const Case& c : cases) {
        Letterbox lb = letterbox(c.w, c.h);
        EXPECT_FLOAT_EQ(lb.scale, c.expected.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(lb.offset.x, c.expected.offset.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(lb.offset.y, c.expected.offset.y) << c.w << "x" << c.h;
    }
    // A point in a bar falls outside the reference screen.
    EXPECT_LT(windowToReference({500, 100}, 1000, 1000).y, 0);
    // The right-hand bar starts at 320 + 1920 = 2240. The point 2500 maps to (2500 - 320) / 1.5,
    // about 1453, which is beyond the reference width and is not clamped to it.
    EXPECT_GT(windowToReference({2500, 500}, 2560, 1080).x, kReferenceWidth);
}

// Clicks and taps arriving through a real (dummy-driver) window of two sizes land on the
// same button, and one in the letterbox bar reaches nothing.
TEST_F(UiTest, WindowClicksAndTapsReachTheSameButtonAtAnyWindowSize) {
    // SDL reads this variable when its video part starts, so it has to be set before the first
    // Window is made. The dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    load(kControls);
    struct Case {
        int w, h;
        float x, y;    // window point
        bool clicks;
    };
    // At scale 1.5 the button covers x 810 to 1110 and y 480 to 600, so x 1100 hits and 1120
    // misses. At 0.78125 it is 156.25 x 62.5 about (500, 500), and offsets of 70 and 25 stay
    // within the half sizes of 78.1 and 31.25.
    const Case cases[] = {
        {1920, 1080, 960 + 140, 540 - 50, true},   // inside the scaled 300 x 120 button
        {1920, 1080, 960 + 160, 540, false},       // just right of it
        {1000, 1000, 500 + 70, 500 + 25, true},    // letterboxed: scale 0.78
        {1000, 1000, 500, 100, false},             // in the bar above the screen
    };
    for (const Case& c : cases) {
        WindowOptions options;
        options.width = c.w;
        options.height = c.h;
        // A new window is made for each row and closed at the end of it, while the runtime and its
        // scene carry on through all rows.
        Window window(rt, options);
        ASSERT_TRUE(window.ok()) << window.error();
        for (bool finger : {false, true}) {
            // The scene is loaded once for the whole table, so earlier clicks must be dropped
            // before this one is counted.
            receiver().calls.clear();
            for (bool down : {true, false}) {
                SDL_Event e{};
                if (finger) {
                    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
                    // The touch and its release share one finger id, so they belong to the same
                    // contact. The number itself has no meaning.
                    e.tfinger.fingerId = 7;
                    // SDL gives finger positions as fractions of the window from 0 to 1, while
                    // mouse positions are whole window pixels. Dividing by the window size makes
                    // both kinds of event aim at the same point.
                    e.tfinger.x = c.x / static_cast<float>(c.w);
                    e.tfinger.y = c.y / static_cast<float>(c.h);
                } else {
                    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = static_cast<int>(c.x);
                    e.button.y = static_cast<int>(c.y);
                }
                // The window id links the event to the window whose renderer converts the point.
                // It lives in a different member of the event union for fingers and for the mouse.
                if (finger) e.tfinger.windowID = SDL_GetWindowID(window.sdlWindow());
                else e.button.windowID = SDL_GetWindowID(window.sdlWindow());
                // Through SDL's queue, where the renderer moves the point into the picture.
                SDL_PushEvent(&e);
                window.pumpEvents();
                // The frame comes inside the down and up loop, so the game sees the press and the
                // release in separate frames.
                rt.frame(1.0 / 60);
            }
            EXPECT_EQ(receiver().calls.size(), c.clicks ? 1u : 0u)
                << (finger ? "tap " : "click ") << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        }
    }
}

// ---------------- routing between the user interface and the world ----------------

TEST_F(UiTest, PressOverUiGoesToTheControlAndOtherPressesToTheWorld) {
    load(kControls);
    // The reference centre, where btnGo covers x 540 to 740 and y 320 to 400.
    click({640, 360});
    EXPECT_EQ(receiver().calls, std::vector<std::string>{"button btnGo"});
    EXPECT_TRUE(world->events.empty());

    // This point lies left of the button and clear of the toggle and the slider. The canvas itself
    // covers the whole screen, yet it does not hold back a press that meets no control.
    press({100, 360}, {120, 360});
    EXPECT_EQ(world->events, (std::vector<std::string>{"down 100", "drag 120", "up"}));
    EXPECT_EQ(receiver().calls.size(), 1u);
}

TEST_F(UiTest, RefusedAndMissedClicksDoNothingButStillHideTheWorld) {
    load(kControls);
    auto* button = get<Button>("Canvas/btnGo");
    int listened = 0;
    // Listeners added in code are called besides the receivers named in the scene. The lambda
    // holds a reference to the local counter, so no click may reach this button once the test has
    // returned.
    button->onClick.push_back([&](GameObject&) { ++listened; });

    // A click needs the release over the button as well as the press. The gesture still belongs to
    // the user interface after the pointer has left the button, so the world hears neither the
    // drag nor the release.
    press({640, 360}, {1000, 600});  // released away from the button
    // A button that is not interactable ignores the click but still blocks it, so it does not fall
    // through to whatever lies behind.
    button->interactable = false;
    click({640, 360});
    EXPECT_EQ(listened, 0);
    EXPECT_TRUE(receiver().calls.empty());
    EXPECT_TRUE(world->events.empty());

    button->interactable = true;
    // The same click now counts exactly once, which shows that the earlier silence came from the
    // refusals and not from broken wiring.
    click({640, 360});
    EXPECT_EQ(listened, 1);
}

// The upper button covers x 590 to 690 and the lower one 490 to 790, so the centre is over both
// while x 760 is over the lower one only. The canvas with sortingOrder 5 wins although it comes
// first in the scene.
TEST_F(UiTest, HigherCanvasTakesThePressWhereCanvasesOverlap) {
    load(R"({"objects": [
      {"name": "handler", "components": [{"type": "UiReceiver"}]},
      {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
        {"name": "upper", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"},
          {"type": "Button", "clickReceivers": ["@handler"], "clickMessages": ["onButton"]}]}]},
      {"name": "Bottom", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
        {"name": "lower", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"},
          {"type": "Button", "clickReceivers": ["@handler"], "clickMessages": ["onButton"]}]}]}]})");
    click({640, 360});
    click({640 + 120, 360});
    EXPECT_EQ(receiver().calls, (std::vector<std::string>{"button upper", "button lower"}));
    // A full-screen mask on top swallows every press while it is shown.
    rt.findPath("Top/upper")->getComponent<RectTransform>()->stretchToParent();
    rt.findPath("Top/upper")->getComponent<Button>()->interactable = false;
    // This corner lay outside both buttons before the stretch. Now the upper one covers it and,
    // being switched off, takes the press without calling its receiver.
    click({10, 10});
    EXPECT_EQ(receiver().calls.size(), 2u);
    EXPECT_TRUE(world->events.empty());
}

// Sits beside a collider and records the pointer callbacks that the collider's object gets, so a
// test can see which of two objects a gesture went to.
class UiPointerProbe : public Component {
public:
    std::vector<std::string> events;
    void onPointerDown(const PointerInfo&) override { events.push_back("down"); }
    void onPointerDrag(const PointerInfo&) override { events.push_back("drag"); }
    void onPointerUp(const PointerInfo&) override { events.push_back("up"); }
};
// The body is empty because the pointer callbacks are virtual overrides, not handlers looked up by
// name. Registration is still needed so that the scene text can create the type.
ENG_REGISTER_COMPONENT(UiPointerProbe, "UiPointerProbe") {}

// Two colliders side by side, 2 x 2 units at x -2 and x 2 (screen x 520..600 and 680..760),
// and a 60 x 20 button over the middle of the left one.
TEST(UiOverWorld, ButtonOverAColliderTakesThePressAndADragStaysWithItsCollider) {
    LogCapture log;
    Runtime rt;
    // WorldProbe is left out on purpose of the setup: it accepts the presses it is offered, and
    // here they have to get through to the colliders.
    rt.addModule<UIInput>();
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
      {"name": "handler", "components": [{"type": "UiReceiver"}]},
      {"name": "left", "position": [-2, 0], "components": [{"type": "BoxCollider", "size": [2, 2]}, {"type": "UiPointerProbe"}]},
      {"name": "right", "position": [2, 0], "components": [{"type": "BoxCollider", "size": [2, 2]}, {"type": "UiPointerProbe"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "btnOver", "position": [-80, 0], "components": [{"type": "RectTransform", "sizeDelta": [60, 20]},
          {"type": "Image"}, {"type": "Button", "clickReceivers": ["@handler"], "clickMessages": ["onButton"]}]}]}]})"));
    // These refer to the lists inside the live components, so they follow later events and hold
    // only while this scene stays loaded.
    auto& left = rt.find("left")->getComponent<UiPointerProbe>()->events;
    auto& right = rt.find("right")->getComponent<UiPointerProbe>()->events;
    auto gesture = [&](Vec2 from, Vec2 to) {
        rt.input().queuePointerDown(from);
        rt.frame(1.0 / 60);
        rt.input().queuePointerMove(to);
        rt.frame(1.0 / 60);
        rt.input().queuePointerUp();
        rt.frame(1.0 / 60);
    };
    // The button is centred at 640 - 80 = 560 and covers x 530 to 590 and y 350 to 370, so this
    // point is over both it and the left collider.
    gesture({560, 360}, {560, 360});
    EXPECT_EQ(rt.find("handler")->getComponent<UiReceiver>()->calls, std::vector<std::string>{"button btnOver"});
    EXPECT_TRUE(left.empty());

    // At y 330 the press is above the button's top edge at 350 but inside the collider, which
    // spans y 320 to 400. The left object then keeps the drag and the release, even over the right
    // collider.
    gesture({560, 330}, {720, 360});  // begins on the left collider, ends over the right one
    EXPECT_EQ(left, (std::vector<std::string>{"down", "drag", "up"}));
    EXPECT_TRUE(right.empty());
}

// ---------------- controls and their listeners ----------------

TEST_F(UiTest, ToggleFlipsOnClickAndTellsListenersAndReceivers) {
    load(kControls);
    auto* toggle = get<Toggle>("Canvas/tgSound");
    std::vector<bool> heard;
    toggle->onValueChanged.push_back([&](bool on) { heard.push_back(on); });

    // The toggle's centre is 60 in from the left and 60 down from the top. It covers x 20 to 100
    // and y 40 to 80, so a point 10 off centre still hits it.
    click({60 + 10, 60});
    EXPECT_FALSE(toggle->isOn);
    EXPECT_EQ(get<Image>("Canvas/tgSound")->sprite, "toggle_off");
    click({60 + 10, 60});
    // Turns the toggle off silently, so the next call asks for the value it already has. Had
    // either line notified, a third entry would show up in both lists checked below.
    toggle->setIsOnWithoutNotify(false);
    toggle->setIsOn(false);  // no change, no call
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(receiver().calls, (std::vector<std::string>{"toggle off", "toggle on"}));
}

TEST_F(UiTest, SliderFollowsThePointerWithinItsRangeAndTellsListeners) {
    load(kControls);
    auto* slider = get<Slider>("Canvas/sdVolume");
    std::vector<float> heard;
    slider->onValueChanged.push_back([&](float v) { heard.push_back(v); });
    // The track spans x 440..840 at y 620 on the screen.
    press({540, 620}, {2000, 620});
    // The press at 540 gives (540 - 440) / 400 = 0.25 of the range, or 2.5, and the drag gives the
    // second value. The release adds none. The assertion also guards the two index reads that
    // follow.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0], 2.5f);
    EXPECT_FLOAT_EQ(heard[1], 10.0f);  // dragged past the end: clamped
    // The knob is placed by its anchor, as a fraction of the area around it, so the full value 10
    // puts it at 1.
    EXPECT_FLOAT_EQ(get<RectTransform>("Canvas/sdVolume/area/knob")->anchorMin.x, 1.0f);
    EXPECT_EQ(receiver().calls.back(), "slider " + std::to_string(10.0f));

    slider->wholeNumbers = true;
    // With whole numbers on, 3.4 is rounded to 3 before it is stored. This is the third value the
    // listener hears.
    slider->setValue(3.4f);
    EXPECT_FLOAT_EQ(slider->value, 3.0f);
    // The silent setter applies the range as well: -5 is raised to the minimum 0, and the count
    // below stays at three.
    slider->setValueWithoutNotify(-5);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_EQ(heard.size(), 3u);
}

// Two receivers cannot be paired with three handler names. The control calls nothing at all in
// that case: receiver "a" stays silent although a first name is there for it. The error carries
// the control's path.
TEST_F(UiTest, MismatchedReceiverListsAreRefusedWithALogLine) {
    load(R"({"objects": [
      {"name": "a", "components": [{"type": "UiReceiver"}]},
      {"name": "b", "components": [{"type": "UiReceiver"}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "btnBad", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "Button", "clickReceivers": ["@a", "@b"], "clickMessages": ["onButton", "onButton", "onButton"]}]}]}]})");
    click({640, 360});
    EXPECT_TRUE(log.containsError("C/btnBad"));
    EXPECT_TRUE(get<UiReceiver>("a")->calls.empty());
}


// Wiring is checked as the scene loads, before anything is pressed: a slip is an error
// naming the scene, the control and the handler; wiring that acts twice is a warning.
TEST_F(UiTest, ControlWiringIsCheckedWhenTheSceneLoads) {
    struct Case {
        const char* name;
        const char* control;   // the control's component entry
        LogLevel level;
        const char* logged;    // a fragment of the line, or "" for a clean load
    };
    // One handler name may serve several receivers, which is why the first row loads cleanly with
    // two receivers and one name. Other unequal counts are errors, and a misspelt name is reported
    // with the receiver that lacks it.
    const Case cases[] = {
        {"well wired", R"({"type": "Button", "clickReceivers": ["@a", "@b"], "clickMessages": ["onButton"]})", LogLevel::Info, ""},
        {"misspelt handler", R"({"type": "Button", "clickReceivers": ["@a"], "clickMessages": ["onButon"]})", LogLevel::Error,
         R"(scene "wiring": Button "C/ctl": receiver "a" has no handler "onButon")"},
        {"misspelt on a toggle", R"({"type": "Toggle", "changeReceivers": ["@b"], "changeMessages": ["onToggel"]})",
         LogLevel::Error, R"(scene "wiring": Toggle "C/ctl": receiver "b" has no handler "onToggel")"},
        {"lists that do not pair", R"({"type": "Button", "clickReceivers": ["@a", "@b"], "clickMessages": ["onButton", "onButton", "onButton"]})",
         LogLevel::Error, R"(Button "C/ctl": 2 click receivers but 3 handler names)"},
        {"handlers without receivers", R"({"type": "Slider", "changeMessages": ["onSlider"]})", LogLevel::Error,
         R"(Slider "C/ctl": 1 change handler names but no receivers)"},
        {"two handlers on one receiver", R"({"type": "Button", "clickReceivers": ["@a", "@a"], "clickMessages": ["onButton", "onToggle"]})",
         LogLevel::Warning, R"(Button "C/ctl": wired to 2 handlers on "a" ("onButton", "onToggle"))"},
        {"a handler two components answer", R"({"type": "Button", "clickReceivers": ["@twice"], "clickMessages": ["onButton"]})",
         LogLevel::Warning, R"(handler "onButton" is answered by 2 components of "twice")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the runtime are shared by all rows, so lines from the previous load have to
        // go first.
        log.clear();
        // The row's control is spliced in as the last component of "ctl", and the closing brackets
        // after it complete the scene. A row therefore holds one whole component object without a
        // trailing comma.
        std::string scene = std::string(R"({"objects": [
          {"name": "a", "components": [{"type": "UiReceiver"}]},
          {"name": "b", "components": [{"type": "UiReceiver"}]},
          {"name": "twice", "components": [{"type": "UiReceiver"}, {"type": "UiReceiver"}]},
          {"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "ctl", "components": [{"type": "RectTransform"}, {"type": "Image"}, )") + c.control + "]}]}]}";
        // The second argument is the scene name that the expected messages quote as scene
        // "wiring".
        ASSERT_TRUE(rt.loadSceneFromText(scene, "wiring"));
        std::vector<std::string> noisy;
        for (auto& l : log.lines())
            if (l.level != LogLevel::Info) noisy.push_back(l.text);
        // An empty fragment would be found in any text, so the clean row is checked separately and
        // skips the rest. The call to front() is evaluated only if the expectation fails, when the
        // list has at least one line.
        if (!*c.logged) {
            EXPECT_TRUE(noisy.empty()) << noisy.front();
            continue;
        }
        // One slip must give exactly one line, so a problem reported twice fails here too.
        ASSERT_EQ(noisy.size(), 1u);
        EXPECT_NE(noisy[0].find(c.logged), std::string::npos) << noisy[0];
        // The level is read from the last line of the whole log, so this also needs the report to
        // be the last thing the load writes.
        EXPECT_EQ(log.lines().back().level, c.level);
    }
}
}  // namespace
