#pragma once
// The user-interface toolkit: canvases in screen space scaled from the 1280 x 720
// reference, layout rectangles, images, text labels, buttons, toggles, sliders and a grid
// layout. A UI object's Transform local position is its anchored position in reference
// pixels (y up, like the world), and its local scale scales its rectangle (and its
// children) about the pivot, so tweens move and pop panels like any object.
//
// Scene data of a button wired to a handler (the handler receives the button's object):
//   {"name": "btnNext", "components": [
//      {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [220, 72]},
//      {"type": "Image", "sprite": "button"},
//      {"type": "Button", "pressedSprite": "button_pressed",
//       "clickReceivers": ["@GameUI"], "clickMessages": ["buttonHandler"]}]}
// One message name serves every receiver; otherwise the lists pair up by index. Toggles
// and sliders send their change messages alike: a handler taking a GameObject* receives
// the control's object, any other handler the new value (bool or float).
//
// Sections: layout; graphics; controls; layout groups; input routing.
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace eng {

class Canvas;
class Selectable;

// ---------------- layout ----------------

// Layout of a UI object inside its parent's rectangle (the canvas's rectangle is the whole
// reference screen). Anchors are fractions of the parent's rectangle; `sizeDelta` is the
// size beyond the anchors' span (the size itself when both anchors are equal).
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    // Stretches over the whole parent rectangle (anchors 0..1, no size delta, centred).
    void stretchToParent();

    // This rectangle in reference pixels, y up from the bottom-left of the screen, with the
    // scales of this object and its UI ancestors applied.
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
        bool contains(Vec2 p) const;
        bool operator==(const Rect&) const = default;
    };
    Rect referenceRect() const;
    // The unscaled size: what the anchors and sizeDelta make of the parent's size.
    Vec2 rectSize() const;
};

// The rectangle of any UI object: its RectTransform's, or the whole reference screen for an
// object without one (a canvas root).
RectTransform::Rect uiRectOf(const GameObject& g);

class Canvas : public Component {
public:
    int sortingOrder = 0;  // higher draws on top and takes presses first
};

// ---------------- graphics ----------------

class Graphic : public Component, public ColorTarget {
public:
    Color tint = Color::white();
    bool raycastTarget = true;  // takes presses (and so hides the world beneath)
    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }
    // The control whose state (pressed, not interactable) shades this graphic, if any:
    // the first Selectable on this object or its parent.
    Selectable* owningControl() const;
};

class Image : public Graphic {
public:
    std::string sprite;  // name under assets/sprites, without extension; empty: a plain rectangle
    bool preserveAspect = false;
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Scene data names an alignment by its name ("MiddleCenter", "UpperLeft", ...).
template <>
struct Codec<TextAlign> {
    static void load(std::function<TextAlign*()> dest, const Json& j, FieldLoader& loader);
    static void copy(TextAlign& dst, const TextAlign& src, const CopyMap&) { dst = src; }
};

// A label. `text` is UTF-8; "\n" breaks lines; long lines wrap at the rectangle's width.
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 28;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    bool wrap = true;
    int outlineWidth = 0;           // pixels of outline around the glyphs; 0: none
    Color outlineColor{0.16f, 0.2f, 0.31f, 1};
    void setText(const std::string& t) { text = t; }
};

// ---------------- controls ----------------

// What buttons, toggles and sliders share: whether they respond, how they look while
// pressed or refused, and the scene-data receivers of their event.
class Selectable : public Component {
public:
    bool interactable = true;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    std::string pressedSprite;  // swapped onto the Image while held, if set

    bool isPressed() const { return pressed_; }
    // The tint multiplier and sprite the drawing uses for the control's graphics now.
    Color stateTint() const;
    const std::string* stateSprite() const;

    // --- called by the input routing ---
    virtual void pointerDown(Vec2 /*referencePoint*/) {}
    virtual void pointerDrag(Vec2 /*referencePoint*/) {}
    virtual void pointerUp(Vec2 /*referencePoint*/, bool /*over*/) {}
    void setPressed(bool on) { pressed_ = on; }

protected:
    // Sends `messages` to `receivers` (one name for all, or paired by index). A handler
    // taking a GameObject* receives this control's object, other handlers `value`.
    void notifyReceivers(const std::vector<Ref<GameObject>>& receivers, const std::vector<std::string>& messages,
                         const MessageArg& value, const char* event) const;

private:
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    // Listeners receive the pressed button's object; then every receiver gets its message
    // with the button's object.
    std::vector<std::function<void(GameObject&)>> onClick;
    std::vector<Ref<GameObject>> clickReceivers;
    std::vector<std::string> clickMessages;
    void click();
    // Removes every code listener (scene receivers stay).
    void removeAllListeners() { onClick.clear(); }

    void pointerUp(Vec2 referencePoint, bool over) override;
};

class Toggle : public Selectable {
public:
    bool isOn = false;
    std::string onSprite, offSprite;  // shown on the Image of this object
    Ref<GameObject> checkmark;        // shown while on, if set
    std::vector<std::function<void(bool)>> onValueChanged;
    std::vector<Ref<GameObject>> changeReceivers;
    std::vector<std::string> changeMessages;
    void setIsOn(bool on);  // calls the listeners when it changes
    void setIsOnWithoutNotify(bool on);

    void awake() override { showState(); }
    void pointerUp(Vec2 referencePoint, bool over) override;

private:
    void showState();
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1, value = 0;
    bool wholeNumbers = false;
    Ref<GameObject> handle;  // the knob, moved along its parent's rectangle
    Ref<GameObject> fill;    // stretched from the left edge to the value, if set
    std::vector<std::function<void(float)>> onValueChanged;
    std::vector<Ref<GameObject>> changeReceivers;
    std::vector<std::string> changeMessages;
    void setValue(float v);  // clamps (and rounds); calls the listeners when it changes
    void setValueWithoutNotify(float v);
    float normalizedValue() const;

    void awake() override;
    void pointerDown(Vec2 referencePoint) override { follow(referencePoint); }
    void pointerDrag(Vec2 referencePoint) override { follow(referencePoint); }

private:
    float constrain(float v) const;
    void follow(Vec2 referencePoint);
    void showValue();
};

// ---------------- layout groups ----------------

// Places the active children in rows of `columns` cells from the top left of this
// rectangle (or centred in it), every frame before drawing.
class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{10, 10};
    int columns = 3;
    bool centered = false;  // centre the block of cells in the rectangle
    void arrange();
    void lateUpdate() override { arrange(); }
};

// ---------------- input routing ----------------

// Takes presses over the user interface before the world does (physics has priority 0).
// A press over a raycast-target graphic is taken (topmost canvas first, last-drawn first):
// the control under it, if interactable, is pressed; any other graphic just swallows it.
class UIInput : public Module {
public:
    static constexpr int kPriority = 100;
    int inputPriority() const override { return kPriority; }
    bool onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onSceneUnloading() override;

    // The topmost raycast-target graphic under a screen point (reference pixels, y down).
    static Graphic* graphicAt(Vec2 screen);

private:
    Ref<Selectable> pressed_;
};

// The canvases of the running world in drawing order (lowest sorting order first, then
// scene order), and the graphics of one canvas in drawing order (parents before children,
// nested canvases left to their own turn).
std::vector<Canvas*> canvasesInDrawOrder();
std::vector<Graphic*> graphicsInDrawOrder(const Canvas& canvas);

// Reference points: screen pixels (y down, as input reports them) to UI pixels (y up).
inline Vec2 screenToUi(Vec2 screen) { return {screen.x, kReferenceHeight - screen.y}; }

}  // namespace eng
