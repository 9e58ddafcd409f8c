#pragma once
// The secondary touch pad of phones with a slide-out game pad, and an on-screen diagnostic
// of keys, touches and that pad.
//
// XperiaInput reads the pad as two analogue sticks, square halves of its width; the pad
// counts only while the host's configuration says the game pad is slid out.
// ZeusInput, placed on any object, draws a box for every key held at its place on a
// sketch of the game pad, a label at every finger, the pad's state and its fingers, and
// an "Exit" button that loads the first scene of the build list.
//   {"name": "inputTest", "components": [{"type": "ZeusInput"}]}
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

// The Android configuration object as the game sees it: its integer fields by name, read
// through the host activity (the host fetches the object once and keeps it). On the
// desktop there is none.
struct AndroidConfiguration {
    std::optional<int> intField(const std::string& name) const;
};

struct XperiaInput {
    // The "navigationHidden" values of the configuration.
    static constexpr int kNavigationHiddenNo = 1;   // the game pad is slid out
    static constexpr int kNavigationHiddenYes = 2;  // the game pad is hidden
    static constexpr int kNoConfiguration = -1;

    static const AndroidConfiguration& CurrentConfig();
    static bool KeypadAvailable();    // navigationHidden is 0 or 1
    static int KeypadHiddenStatus();  // navigationHidden, or kNoConfiguration
    static eng::Vec2 LeftStick();
    static eng::Vec2 RightStick();
    // The first pad finger within the square of the pad's height starting at zeroX, as a
    // stick from (-1, -1) to (1, 1), up positive; (0, 0) when there is none.
    static eng::Vec2 GetStick(float zeroX, float zeroY);
};

class ZeusInput : public eng::Component {
public:
    float scr_w = 0, scr_h = 0;  // the screen, pixels
    float pad_w = 0, pad_h = 0;  // the secondary touch pad, its pixels
    const AndroidConfiguration* currentConfig = nullptr;

    struct KeyBox {
        const char* key;    // the key's name in the input
        const char* label;  // drawn in its box
        float x, y;         // top-left corner, fractions of the screen
    };
    // The boxes of held keys, in drawing order (the menu key has two).
    static const KeyBox kKeyBoxes[16];

    void start() override;
    void onGUI() override;

private:
    void drawKeys() const;
    void drawTouches() const;
    void drawPad() const;
};
