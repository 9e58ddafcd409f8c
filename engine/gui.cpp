// The immediate-mode overlay: the pass over every component's onGUI, button presses, the
// layout column, and the gui:: calls.
#include "engine/gui.h"

#include <algorithm>

#include "engine/log.h"

namespace eng {

namespace {
// Layout items are as wide as their text is likely to be drawn (the overlay's font).
constexpr float kLayoutCharWidth = 9;
constexpr float kLayoutPadding = 16;
constexpr float kLayoutMinWidth = 64;
}  // namespace

GuiOverlay& guiOverlay() {
    Runtime& rt = runtime();
    if (auto* g = rt.module<GuiOverlay>()) return *g;
    return *rt.addModule<GuiOverlay>();
}

void GuiOverlay::onFrameEnd() {
    draws_.clear();
    buttons_.clear();
    inPass_ = true;
    runtime().forEachRunningComponent([this](Component& c) {
        color = Color::white();
        layoutY_ = gui::kLayoutMargin;
        c.onGUI();
    });
    inPass_ = false;
    lastButtons_ = std::move(buttons_);
    hasClick_ = false;  // a click is answered in the one pass after it
}

bool GuiOverlay::onPointerDown(const PointerEvent& e) {
    pressed_ = -1;
    // The last-drawn button lies on top.
    for (int i = static_cast<int>(lastButtons_.size()) - 1; i >= 0; --i)
        if (lastButtons_[i].rect.contains(e.screen)) {
            pressed_ = i;
            return true;
        }
    return false;
}

void GuiOverlay::onPointerUp(const PointerEvent& e) {
    if (pressed_ >= 0 && pressed_ < static_cast<int>(lastButtons_.size()) && lastButtons_[pressed_].rect.contains(e.screen)) {
        clicked_ = lastButtons_[pressed_];
        hasClick_ = true;
    }
    pressed_ = -1;
}

void GuiOverlay::onSceneUnloading() {
    lastButtons_.clear();
    pressed_ = -1;
    hasClick_ = false;
}

void GuiOverlay::add(GuiDraw d) {
    d.color = color;
    draws_.push_back(std::move(d));
}

bool GuiOverlay::button(GuiRect rect, const std::string& text) {
    add({GuiKind::Button, rect, text, color, false});
    buttons_.push_back({rect, text});
    return hasClick_ && clicked_.rect == rect && clicked_.text == text;
}

GuiRect GuiOverlay::nextLayoutRect(const std::string& text, float height) {
    float w = std::max(kLayoutMinWidth, kLayoutCharWidth * static_cast<float>(text.size()) + kLayoutPadding);
    GuiRect r{gui::kLayoutMargin, layoutY_, w, height};
    layoutY_ += height + gui::kLayoutMargin;
    return r;
}

// ---------------- the gui:: calls ----------------

namespace gui {
namespace {
// The overlay while its pass runs; null (logged once) for a call from outside onGUI.
GuiOverlay* passing() {
    GuiOverlay& g = guiOverlay();
    if (g.inPass()) return &g;
    if (!g.toldOutsidePass) log::warn("gui: drawing asked for outside onGUI is ignored");
    g.toldOutsidePass = true;
    return nullptr;
}
}  // namespace

void setColor(Color c) {
    if (GuiOverlay* g = passing()) g->color = c;
}

Color color() {
    GuiOverlay* g = runtime().module<GuiOverlay>();
    return g ? g->color : Color::white();
}

void box(GuiRect rect, const std::string& text) {
    if (GuiOverlay* g = passing()) g->add({GuiKind::Box, rect, text});
}

void label(GuiRect rect, const std::string& text) {
    if (GuiOverlay* g = passing()) g->add({GuiKind::Label, rect, text});
}

bool button(GuiRect rect, const std::string& text) {
    GuiOverlay* g = passing();
    return g && g->button(rect, text);
}

void fitted(GuiKind kind, float centreX, float bottomY, const std::string& text) {
    if (GuiOverlay* g = passing()) g->add({kind, {centreX, bottomY, 0, 0}, text, Color::white(), true});
}

void layoutLabel(const std::string& text) {
    if (GuiOverlay* g = passing()) g->add({GuiKind::Label, g->nextLayoutRect(text, kLayoutLabelHeight), text});
}

bool layoutButton(const std::string& text) {
    GuiOverlay* g = passing();
    return g && g->button(g->nextLayoutRect(text, kLayoutButtonHeight), text);
}
}  // namespace gui

}  // namespace eng
