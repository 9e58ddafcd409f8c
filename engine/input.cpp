/*
 * Turns queued window or replay events into state the game can poll during a frame. beginFrame
 * drops what lasted one frame and returns the queue, and the caller routes each event to
 * applyPointer, applyTouch, applyKey or applyKeyUp. Key-downs, press flags and touch phases
 * describe the current frame, while held keys and the held pointer last until their up event. The
 * static Input functions read the same state from the running runtime.
 */
#include "engine/input.h"

#include <algorithm>

#include "engine/runtime.h"

namespace eng {

bool InputState::keyDown(const std::string& name) const {
    return std::find(keysDown_.begin(), keysDown_.end(), name) != keysDown_.end();
}

bool InputState::keyHeld(const std::string& name) const {
    return std::find(keysHeld_.begin(), keysHeld_.end(), name) != keysHeld_.end();
}

namespace {
bool isModifierKey(const std::string& name) {
    static const char* const kModifiers[] = {"left ctrl", "right ctrl", "left shift", "right shift",
                                             "left alt", "right alt", "left gui", "right gui"};
    return std::find(std::begin(kModifiers), std::end(kModifiers), name) != std::end(kModifiers);
}
}  // namespace

// Left and right keys count as one modifier: with right ctrl and left shift held, "z" gives
// "ctrl+shift+z". The gui keys add no prefix.
std::string InputState::comboName(const std::string& name) const {
    std::string combo;
    if (keyHeld("left ctrl") || keyHeld("right ctrl")) combo += "ctrl+";
    if (keyHeld("left shift") || keyHeld("right shift")) combo += "shift+";
    if (keyHeld("left alt") || keyHeld("right alt")) combo += "alt+";
    return combo.empty() ? std::string() : combo + name;
}

void InputState::applyKey(const std::string& name) {
    keysDown_.push_back(name);
    // A modifier gets no combination name, so left shift pressed while ctrl is held does not
    // report "ctrl+left shift".
    if (!isModifierKey(name)) {
        std::string combo = comboName(name);
        if (!combo.empty()) keysDown_.push_back(combo);
    }
    // A second key-down without a key-up counts as down again but is listed as held once.
    if (!keyHeld(name)) keysHeld_.push_back(name);
}

void InputState::applyKeyUp(const std::string& name) {
    keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), name), keysHeld_.end());
}

std::vector<InputState::Queued> InputState::beginFrame() {
    keysDown_.clear();
    pressedThisFrame_ = releasedThisFrame_ = false;
    // Finished touches must go before the loop below, which would turn Ended into Stationary and
    // keep the finger listed.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    std::vector<Queued> out;
    // The swap empties queue_, so events queued while these are routed wait for the next frame.
    out.swap(queue_);
    using T = Queued::Type;
    for (const Queued& q : out)
        if (!q.scripted && (q.type == T::PointerDown || q.type == T::TouchBegin || q.type == T::Key)) ++playerPresses_;
    return out;
}

void InputState::applyPointer(const Queued& q) {
    using T = Queued::Type;
    pointer_ = q.position;
    if (q.type == T::PointerDown) {
        held_ = true;
        // A down and an up in the same frame set both flags and leave held_ false, so a quick
        // click still shows.
        pressedThisFrame_ = true;
    } else if (q.type == T::PointerUp) {
        held_ = false;
        releasedThisFrame_ = true;
    }
}

void InputState::applyTouch(const Queued& q) {
    using T = Queued::Type;
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == q.finger; });
    if (q.type == T::TouchBegin) {
        // A begin for a finger still listed reuses its entry, so one id never appears twice.
        if (it == touches_.end()) {
            touches_.push_back({q.finger, q.position, {}, TouchPhase::Began});
        } else {
            it->phase = TouchPhase::Began;
            it->position = q.position;
        }
        return;
    }
    if (it == touches_.end()) return;
    // Measured before the position is overwritten, or the difference would be zero.
    it->deltaPosition = q.position - it->position;
    if (q.type != T::TouchCancel) it->position = q.position;
    // A finger that lands and moves within one frame stays Began, so the game still sees the touch
    // start.
    if (q.type == T::TouchMove) it->phase = it->phase == TouchPhase::Began ? TouchPhase::Began : TouchPhase::Moved;
    else if (q.type == T::TouchEnd) it->phase = TouchPhase::Ended;
    else if (q.type == T::TouchCancel) it->phase = TouchPhase::Canceled;
}

bool Input::getKeyDown(const std::string& name) { return runtime().input().keyDown(name); }
bool Input::getKey(const std::string& name) { return runtime().input().keyHeld(name); }
Vec2 Input::mousePosition() { return runtime().input().pointerPosition(); }
bool Input::mouseHeld() { return runtime().input().pointerHeld(); }
bool Input::mousePressed() { return runtime().input().pointerPressedThisFrame(); }
bool Input::mouseReleased() { return runtime().input().pointerReleasedThisFrame(); }
int Input::touchCount() { return static_cast<int>(runtime().input().touches().size()); }
Touch Input::touch(int index) {
    auto& t = runtime().input().touches();
    // An index out of range gives a default Touch, whose phase is Began, so callers should check
    // touchCount first.
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(index)];
}
Vec3 Input::acceleration() { return runtime().input().acceleration(); }
const SecondaryPad& Input::secondaryPad() { return runtime().input().secondaryPad(); }

}  // namespace eng
