#pragma once
// The immediate-mode overlay for debug screens: inside its onGUI hook a component calls
// gui::box, gui::label, gui::button and the layout forms; the overlay records what was
// asked and the presentation draws it above every canvas. Positions are screen pixels of
// the 1280 x 720 reference screen, y down, top-left corners.
//
//   void ZeusInput::onGUI() {
//       if (eng::gui::layoutButton("Exit")) eng::runtime().loadScene(0);
//       eng::gui::box({256, 72, 256, 72}, "KeyCode.LeftShift");
//   }
//
// A button answers true in the pass after a press that began and ended on it (the press
// is taken before the user interface and the world see it). Layout items stack down the
// left edge, a fresh column for each component's onGUI.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/runtime.h"

namespace eng {

struct GuiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool operator==(const GuiRect&) const = default;
};

enum class GuiKind { Box, Label, Button };

struct GuiDraw {
    GuiKind kind = GuiKind::Box;
    GuiRect rect;
    std::string text;
    Color color = Color::white();
    // Sized to its text when drawn: `rect.x` is then the centre and `rect.y` the bottom edge.
    bool fitToText = false;
};

class GuiOverlay : public Module {
public:
    static constexpr int kPriority = 200;  // above the user interface: overlays sit on top
    int inputPriority() const override { return kPriority; }
    void onFrameEnd() override;  // the pass: every component's onGUI
    bool onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onSceneUnloading() override;

    // What the last pass asked to draw, in order.
    const std::vector<GuiDraw>& draws() const { return draws_; }

    // ---- used by the gui:: calls during the pass ----
    bool inPass() const { return inPass_; }
    void add(GuiDraw d);
    bool button(GuiRect rect, const std::string& text);
    GuiRect nextLayoutRect(const std::string& text, float height);
    Color color = Color::white();
    bool toldOutsidePass = false;  // a stray call is logged once

private:
    struct ButtonSpot {
        GuiRect rect;
        std::string text;
    };
    std::vector<GuiDraw> draws_;
    std::vector<ButtonSpot> buttons_, lastButtons_;
    int pressed_ = -1;  // index into lastButtons_ of the press in progress
    ButtonSpot clicked_;
    bool hasClick_ = false;
    float layoutY_ = 0;
    bool inPass_ = false;
};

// The overlay of the running runtime, installed on first use.
GuiOverlay& guiOverlay();

namespace gui {
constexpr float kLayoutMargin = 4;
constexpr float kLayoutLabelHeight = 22;
constexpr float kLayoutButtonHeight = 30;

inline float screenWidth() { return kReferenceWidth; }
inline float screenHeight() { return kReferenceHeight; }
// The tint of what follows in this component's onGUI (white at its start).
void setColor(Color c);
Color color();
void box(GuiRect rect, const std::string& text);
void label(GuiRect rect, const std::string& text);
bool button(GuiRect rect, const std::string& text);
// A box, label or button sized to its text, centred on `centreX` with its bottom edge at
// `bottomY` (drawn only: a fitted button takes no presses).
void fitted(GuiKind kind, float centreX, float bottomY, const std::string& text);
void layoutLabel(const std::string& text);
bool layoutButton(const std::string& text);
}  // namespace gui

}  // namespace eng
