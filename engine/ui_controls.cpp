// User-interface controls: buttons, toggles and sliders, their scene-data receivers and
// their pressed and refused looks.
// Sections: registration; shared control behaviour; button; toggle; slider.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/types.h"
#include "engine/ui.h"

namespace eng {

// ---------------- registration ----------------

namespace {
// Turns pointer events and code calls on buttons, toggles and sliders into state changes, visible
// updates and notifications. A release over a button or toggle, or a press or drag on a slider,
// ends in click, setIsOn or setValue. Toggle and Slider store and show the new state first, then
// call the code listeners, then message the scene receivers, so handlers find the control already
// updated. The pointer methods don't test interactable themselves, so whoever routes input to them
// has to.
template <class T>
void describeSelectable(TypeBuilder<T>& t) {
    t.field("interactable", &T::interactable);
    t.field("pressedTint", &T::pressedTint);
    t.field("disabledTint", &T::disabledTint);
    t.field("pressedSprite", &T::pressedSprite);
}
}  // namespace

ENG_REGISTER_COMPONENT(Button, "Button") {
    describeSelectable(t);
    t.field("clickReceivers", &Button::clickReceivers);
    t.field("clickMessages", &Button::clickMessages);
}

ENG_REGISTER_COMPONENT(Toggle, "Toggle") {
    describeSelectable(t);
    t.field("isOn", &Toggle::isOn);
    t.field("onSprite", &Toggle::onSprite);
    t.field("offSprite", &Toggle::offSprite);
    t.field("checkmark", &Toggle::checkmark);
    t.field("changeReceivers", &Toggle::changeReceivers);
    t.field("changeMessages", &Toggle::changeMessages);
}

ENG_REGISTER_COMPONENT(Slider, "Slider") {
    describeSelectable(t);
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("handle", &Slider::handle);
    t.field("fill", &Slider::fill);
    t.field("changeReceivers", &Slider::changeReceivers);
    t.field("changeMessages", &Slider::changeMessages);
}

// ---------------- shared control behaviour ----------------

Color Selectable::stateTint() const {
    // Tested before pressed_, so a control disabled while held looks disabled.
    if (!interactable) return disabledTint;
    if (pressed_) return pressedTint;
    return Color::white();
}

// Null means no replacement sprite. Otherwise the pointer refers to this control's own member and
// must not outlive it.
const std::string* Selectable::stateSprite() const {
    return pressed_ && interactable && !pressedSprite.empty() ? &pressedSprite : nullptr;
}

namespace {
// The first component whose type knows the message decides for the whole receiver. If none does,
// the plain value is sent and the caller reports the unhandled message.
bool receiverTakesObject(const GameObject& receiver, const std::string& message) {
    for (auto& c : receiver.components())
        if (c->type())
            if (const MessageInfo* m = c->type()->findMessage(message)) return m->takesObject;
    return false;
}
}  // namespace

void Selectable::notifyReceivers(const std::vector<Ref<GameObject>>& receivers, const std::vector<std::string>& messages,
                                 const MessageArg& value, const char* event) const {
    if (receivers.empty()) return;
    // Any other count is ambiguous, so nothing is sent at all: three receivers accept one name or
    // three, but not two.
    if (messages.size() != 1 && messages.size() != receivers.size()) {
        log::error(std::string(typeName()) + " \"" + gameObject()->path() + "\": " + std::to_string(receivers.size()) +
                   " " + event + " receivers but " + std::to_string(messages.size()) +
                   " message names (give one name for all, or one per receiver)");
        return;
    }
    // Copies: a handler may rewire this control.
    auto targets = receivers;
    auto names = messages;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        GameObject* receiver = targets[i].get();
        if (!receiver) continue;  // removed since the scene was built
        const std::string& name = names.size() == 1 ? names[0] : names[i];
        MessageArg arg = receiverTakesObject(*receiver, name) ? MessageArg(gameObject()) : value;
        if (receiver->sendMessage(name, arg) == 0)
            log::error(std::string(typeName()) + " \"" + gameObject()->path() + "\": receiver \"" + receiver->path() +
                       "\" has no active handler for \"" + name + "\"");
    }
}

// ---------------- button ----------------

void Button::click() {
    GameObject* self = gameObject();
    // Iterating a copy lets a listener add or clear listeners; the change takes effect at the next
    // click.
    auto listeners = onClick;
    for (auto& fn : listeners)
        if (fn) fn(*self);
    // The receiver lists are read only now, so a listener's change to them already counts for this
    // click.
    notifyReceivers(clickReceivers, clickMessages, MessageArg(self), "click");
}

void Button::pointerUp(Vec2, bool over) {
    if (over) click();
}

// ---------------- toggle ----------------

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    setIsOnWithoutNotify(on);
    auto listeners = onValueChanged;
    // Passes the current isOn, not the argument: if a listener flips the toggle back, the
    // listeners after it receive the newer value.
    for (auto& fn : listeners)
        if (fn) fn(isOn);
    notifyReceivers(changeReceivers, changeMessages, MessageArg(isOn), "change");
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    showState();
}

void Toggle::showState() {
    if (auto* image = getComponent<Image>()) {
        const std::string& sprite = isOn ? onSprite : offSprite;
        // An empty name leaves the image's present sprite in place.
        if (!sprite.empty()) image->sprite = sprite;
    }
    if (GameObject* mark = checkmark.get()) mark->setActive(isOn);
}

void Toggle::pointerUp(Vec2, bool over) {
    if (over) setIsOn(!isOn);
}

// ---------------- slider ----------------

float Slider::constrain(float v) const {
    // The limits may be given in reverse, and std::clamp requires lo <= hi.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also holds for reversed limits: from 10 to 0, value 7 gives -3 / -10 = 0.3. Equal limits
    // returned earlier, avoiding a division by zero.
    return clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::setValue(float v) {
    v = constrain(v);
    // Compared after constraining, so a whole-number slider dragged from 3.2 to 3.4 stays at 3 and
    // notifies nobody. The visuals are still refreshed, in case the limits or parts changed.
    if (v == value) {
        showValue();
        return;
    }
    setValueWithoutNotify(v);
    auto listeners = onValueChanged;
    for (auto& fn : listeners)
        if (fn) fn(value);
    notifyReceivers(changeReceivers, changeMessages, MessageArg(value), "change");
}

void Slider::setValueWithoutNotify(float v) {
    value = constrain(v);
    showValue();
}

void Slider::awake() {
    // Brings a value set in scene data into range without notifying listeners.
    value = constrain(value);
    showValue();
}

void Slider::follow(Vec2 referencePoint) {
    // The handle slides over its parent's rectangle (the slide area), else over the slider's.
    GameObject* area = gameObject();
    if (GameObject* knob = handle.get(); knob && knob->parent()) area = knob->parent();
    RectTransform::Rect r = uiRectOf(*area);
    // The rectangle has scales applied and shares the pointer's space. With r.x 200 and r.w 400, a
    // point at 300 gives t 0.25, which is 2 on a range of 0 to 8. An area without width gives
    // minValue.
    float t = r.w > 0 ? clamp01((referencePoint.x - r.x) / r.w) : 0;
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::showValue() {
    float t = normalizedValue();
    if (GameObject* knob = handle.get())
        if (auto* rt = knob->getComponent<RectTransform>()) {
            // Both x anchors at t with a zero x position put the knob's pivot at that fraction of
            // its parent's width; the y layout is untouched.
            rt->anchorMin.x = rt->anchorMax.x = t;
            rt->setAnchoredPosition({0, rt->anchoredPosition().y});
        }
    if (GameObject* bar = fill.get())
        if (auto* rt = bar->getComponent<RectTransform>()) {
            rt->anchorMin.x = 0;
            rt->anchorMax.x = t;
            rt->sizeDelta.x = 0;
            // The anchors alone set the width; a pivot on the left edge makes any horizontal scale
            // grow from there.
            rt->pivot.x = 0;
            rt->setAnchoredPosition({0, rt->anchoredPosition().y});
        }
}

}  // namespace eng
