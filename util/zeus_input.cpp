/*
 * Reads the phone's secondary pad as sticks and draws the state of keys, touches and pad on the
 * screen. Both stick functions go through GetStick(), which first checks that the pad can be used.
 * ZeusInput copies the screen and pad sizes in start(), and the drawing methods scale by those
 * copies on every GUI pass. start() must therefore come first, as sizes still at 0 would collapse
 * the key boxes to nothing.
 */
#include "util/zeus_input.h"

#include <cstdio>

#include "engine/gui.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/types.h"


ENG_REGISTER_COMPONENT(ZeusInput, "ZeusInput") {}

namespace {
constexpr const char* kNavigationHidden = "navigationHidden";

// A number as the pad's labels show it: whole numbers without a fraction.
std::string shortNumber(float v) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits, so 960 shows as "960" and 0.50 as
    // "0.5".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string twoPlaces(float v) {
    char buf[32];
    // snprintf stops at the buffer's size, so a very long number is cut short and cannot overrun
    // it.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}
}  // namespace

// ---------------- XperiaInput ----------------

std::optional<int> AndroidConfiguration::intField(const std::string& name) const {
    // An empty result is passed on as it is; the callers turn it into kNoConfiguration.
    return eng::runtime().host().configurationInt(name);
}

const AndroidConfiguration& XperiaInput::CurrentConfig() {
    // Built on the first call and kept until the program ends, so the pointer ZeusInput stores
    // stays valid.
    static const AndroidConfiguration config;
    return config;
}

int XperiaInput::KeypadHiddenStatus() { return CurrentConfig().intField(kNavigationHidden).value_or(kNoConfiguration); }

bool XperiaInput::KeypadAvailable() {
    int status = KeypadHiddenStatus();
    // A status of 2 or kNoConfiguration is refused, so without a configuration both sticks read
    // (0, 0).
    return status == 0 || status == kNavigationHiddenNo;
}

eng::Vec2 XperiaInput::GetStick(float zeroX, float zeroY) {
    const eng::SecondaryPad& pad = eng::Input::secondaryPad();
    float h = pad.size.y;
    // The height is checked here because it is the divisor below.
    if (!pad.enabled || h <= 0 || pad.touches.empty() || !KeypadAvailable()) return {};
    // With a height of 400 and both origins 0, a finger at (300, 100) gives x = 600 / 400 - 1 =
    // 0.5 and y = -(200 / 400 - 1) = 0.5. The sign of y is turned because pad y runs down. Later
    // fingers in the same square are ignored.
    for (eng::Vec2 p : pad.touches)
        if (p.x >= zeroX && p.x <= zeroX + h) return {2 * (p.x - zeroX) / h - 1, -(2 * (p.y - zeroY) / h - 1)};
    return {};
}

eng::Vec2 XperiaInput::LeftStick() { return GetStick(0, 0); }

eng::Vec2 XperiaInput::RightStick() {
    const eng::SecondaryPad& pad = eng::Input::secondaryPad();
    // The right square ends at the pad's right edge: on a pad of 960 by 400 it starts at 560.
    return GetStick(pad.size.x - pad.size.y, 0);
}

// ---------------- ZeusInput ----------------

const ZeusInput::KeyBox ZeusInput::kKeyBoxes[16] = {
    {"left shift", "KeyCode.LeftShift", 0.2f, 0.1f},
    {"right shift", "KeyCode.RightShift", 0.6f, 0.1f},
    {"up", "KeyCode.UpArrow", 0.2f, 0.2f},
    {"left", "KeyCode.LeftArrow", 0.1f, 0.3f},
    {"right", "KeyCode.RightArrow", 0.3f, 0.3f},
    {"down", "KeyCode.DownArrow", 0.2f, 0.4f},
    {"joystick button 2", "joystick button 2", 0.6f, 0.2f},
    {"joystick button 1", "joystick button 1", 0.5f, 0.3f},
    {"joystick button 3", "joystick button 3", 0.7f, 0.3f},
    {"joystick button 0", "joystick button 0", 0.6f, 0.4f},
    {"f2", "KeyCode.F2", 0.8f, 0.1f},
    {"menu", "KeyCode.Menu", 0.8f, 0.3f},
    {"menu", "KeyCode.Menu", 0.2f, 0.8f},
    {"escape", "KeyCode.Escape", 0.8f, 0.7f},
    {"pause", "KeyCode.Pause", 0.4f, 0.8f},
    {"return", "KeyCode.Return", 0.6f, 0.8f},
};

void ZeusInput::start() {
    scr_w = eng::gui::screenWidth();
    scr_h = eng::gui::screenHeight();
    const eng::SecondaryPad& pad = eng::Input::secondaryPad();
    pad_w = pad.size.x;
    pad_h = pad.size.y;
    currentConfig = &XperiaInput::CurrentConfig();
}

void ZeusInput::onGUI() {
    if (eng::gui::layoutButton("Exit")) eng::runtime().loadScene(0);
    drawKeys();
    drawTouches();
    if (eng::Input::secondaryPad().enabled) drawPad();
}

void ZeusInput::drawKeys() const {
    // Places and sizes are fractions of the screen: on 800 by 480, the box at (0.2, 0.1) starts at
    // (160, 48) and measures 160 by 48.
    for (const KeyBox& k : kKeyBoxes)
        if (eng::Input::getKey(k.key)) eng::gui::box({k.x * scr_w, k.y * scr_h, 0.2f * scr_w, 0.1f * scr_h}, k.label);
}

// Fingers are in screen pixels, y down, as the label's rectangle is.
void ZeusInput::drawTouches() const {
    for (int i = 0; i < eng::Input::touchCount(); ++i) {
        eng::Vec2 p = eng::Input::touch(i).position;
        // The label ends 65 pixels above the touch point, where the finger does not cover it.
        eng::gui::label({p.x - 120, p.y - 85, 150, 20}, "GetTouch(" + std::to_string(i) + ")");
    }
}

void ZeusInput::drawPad() const {
    // The pointer is null until start() has run. That case and a missing field both give
    // kNoConfiguration, for which no status box is drawn.
    int status = currentConfig ? currentConfig->intField(kNavigationHidden).value_or(XperiaInput::kNoConfiguration)
                               : XperiaInput::kNoConfiguration;
    eng::GuiRect statusBox{0.35f * scr_w, 0, 0.3f * scr_w, 0.1f * scr_h};
    if (status == XperiaInput::kNavigationHiddenYes) eng::gui::box(statusBox, "NAVIGATIONHIDDEN_YES");
    else if (status == XperiaInput::kNavigationHiddenNo) eng::gui::box(statusBox, "NAVIGATIONHIDDEN_NO");
    eng::gui::layoutLabel("Pad W: " + shortNumber(pad_w));
    eng::gui::layoutLabel("Pad H: " + shortNumber(pad_h));
    const auto& touches = eng::Input::secondaryPad().touches;
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Fractions of the pad's size, held at 0 when a size is 0 to avoid dividing by it.
        float u = pad_w > 0 ? touches[i].x / pad_w : 0, v = pad_h > 0 ? touches[i].y / pad_h : 0;
        std::string n = std::to_string(i);
        eng::gui::layoutLabel("GetSecondaryTouch (" + n + ") : (" + twoPlaces(u) + ", " + twoPlaces(v) + ")");
        // The pad is mapped onto the middle half of the screen: u = 0 falls at a quarter of the
        // width and u = 1 at three quarters. On a width of 800, u = 0.5 gives 400 before the same
        // label offset as in drawTouches().
        eng::gui::label({(u * 0.5f + 0.25f) * scr_w - 120, (v * 0.5f + 0.25f) * scr_h - 85, 150, 20},
                        "GetSecondaryTouch (" + n + ")");
    }
}
