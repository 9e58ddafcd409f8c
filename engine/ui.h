#pragma once
// The user-interface toolkit: canvases in screen space scaled from the 1280 x 720
// reference, layout rectangles, images, text labels, buttons, toggles, sliders and a grid
// layout. A UI object's Transform local position is its anchored position in reference
// pixels (y up, like the world), so tweens move panels like any object.
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween.h"

namespace eng {

class Sprite;

// Layout of a UI object inside its parent's rectangle.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    // This rectangle in reference pixels, y up from the bottom-left of the screen.
    struct Rect { float x = 0, y = 0, w = 0, h = 0; bool contains(Vec2 p) const; };
    Rect referenceRect() const;
};

class Canvas : public Component {
public:
    int sortingOrder = 0;  // higher draws on top and takes presses first
};

class Graphic : public Component, public ColorTarget {
public:
    Color tint = Color::white();
    bool raycastTarget = true;  // takes presses
    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }
};

class Image : public Graphic {
public:
    std::string sprite;  // name under assets/sprites, without extension; empty: a plain rectangle
    bool preserveAspect = false;
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 28;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
};

class Selectable : public Component {
public:
    bool interactable = true;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    std::string pressedSprite;  // swapped onto the Image while held, if set
};

class Button : public Selectable {
public:
    // Listeners receive the pressed button's object. `targets` are scene data: object
    // references whose named method (a message) is called with this button's object.
    struct Target { Ref<GameObject> receiver; std::string message; };
    std::vector<std::function<void(GameObject&)>> onClick;
    std::vector<Ref<GameObject>> clickReceivers;
    std::vector<std::string> clickMessages;
    void click();
};

class Toggle : public Selectable {
public:
    bool isOn = false;
    std::string onSprite, offSprite;  // shown on the Image of this object
    std::vector<std::function<void(bool)>> onValueChanged;
    std::vector<Ref<GameObject>> changeReceivers;
    std::vector<std::string> changeMessages;  // message sent with the new bool
    void setIsOn(bool on);                 // calls the listeners when it changes
    void setIsOnWithoutNotify(bool on);
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1, value = 0;
    bool wholeNumbers = false;
    Ref<GameObject> handle;  // the knob, moved along the track
    std::vector<std::function<void(float)>> onValueChanged;
    std::vector<Ref<GameObject>> changeReceivers;
    std::vector<std::string> changeMessages;  // message sent with the new float
    void setValue(float v);
};

class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{10, 10};
    int columns = 3;
    void arrange();  // places the active children row by row from the top left
};

}  // namespace eng
