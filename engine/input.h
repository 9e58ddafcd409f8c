#pragma once
// Input as the game reads it: the pointer (mouse or first finger), touches with phases,
// keys and the device acceleration. Positions are screen pixels of the 1280 x 720 reference
// screen, y down. Events are queued by the window or a replay and applied at frame start.
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace eng {

constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The secondary touch pad of phones with a slide-out game pad: its size in its own pixels
// and the fingers on it (pad pixels, y down). Off on devices without one.
struct SecondaryPad {
    bool enabled = false;
    Vec2 size;
    std::vector<Vec2> touches;
};

struct PointerEvent {
    enum class Kind { Down, Drag, Up };
    Kind kind = Kind::Down;
    Vec2 screen;
    Vec2 world;
};

class InputState {
public:
    struct Queued {
        enum class Type { PointerDown, PointerMove, PointerUp, Key, TouchBegin, TouchMove, TouchEnd, TouchCancel, KeyUp };
        Type type;
        Vec2 position;
        std::string key;
        int finger = 0;
        bool scripted = false;  // played by the game itself (a solution shown), not the player
    };

    void queuePointerDown(Vec2 screen) { push({Queued::Type::PointerDown, screen, {}, 0}); }
    void queuePointerMove(Vec2 screen) { push({Queued::Type::PointerMove, screen, {}, 0}); }
    void queuePointerUp() { push({Queued::Type::PointerUp, pointer_, {}, 0}); }
    // A key going down (it stays held until its key-up).
    void queueKey(const std::string& name) { push({Queued::Type::Key, {}, name, 0}); }
    void queueKeyUp(const std::string& name) { push({Queued::Type::KeyUp, {}, name, 0}); }
    void queueTouch(Queued::Type type, Vec2 screen, int finger = 0) { push({type, screen, {}, finger}); }
    // While on, what is queued is the game's own playing (see `playerPresses`).
    void setScripting(bool on) { scripting_ = on; }
    void setAcceleration(Vec3 a) { acceleration_ = a; }
    void setSecondaryPad(SecondaryPad pad) { secondaryPad_ = std::move(pad); }

    // --- read by the game ---
    // Went down this frame. A key pressed while ctrl, shift or alt were held also goes down
    // under its combination name, modifiers in that order: "ctrl+s", "ctrl+shift+z".
    bool keyDown(const std::string& name) const;
    bool keyHeld(const std::string& name) const;  // down now (went down, not yet up)
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    bool pointerPressedThisFrame() const { return pressedThisFrame_; }
    bool pointerReleasedThisFrame() const { return releasedThisFrame_; }
    const std::vector<Touch>& touches() const { return touches_; }
    Vec3 acceleration() const { return acceleration_; }
    const SecondaryPad& secondaryPad() const { return secondaryPad_; }
    // Presses, touches and keys the player has made so far (not the scripted ones).
    long long playerPresses() const { return playerPresses_; }

    // --- used by the runtime ---
    // Starts a frame: ends finished touches, takes the queue. Returns the events to route.
    std::vector<Queued> beginFrame();
    void applyPointer(const Queued& q);
    void applyTouch(const Queued& q);
    void applyKey(const std::string& name);
    void applyKeyUp(const std::string& name);

private:
    std::string comboName(const std::string& name) const;  // "" when no modifier is held
    void push(Queued q) {
        q.scripted = scripting_;
        queue_.push_back(std::move(q));
    }
    std::vector<Queued> queue_;
    bool scripting_ = false;
    long long playerPresses_ = 0;
    std::vector<std::string> keysDown_;
    std::vector<std::string> keysHeld_;
    std::vector<Touch> touches_;
    Vec2 pointer_;
    bool held_ = false, pressedThisFrame_ = false, releasedThisFrame_ = false;
    Vec3 acceleration_;
    SecondaryPad secondaryPad_;
};

// The game's view of input (the running runtime's state).
struct Input {
    static bool getKeyDown(const std::string& name);
    static bool getKey(const std::string& name);  // held down now
    static Vec2 mousePosition();
    static bool mouseHeld();
    static bool mousePressed();
    static bool mouseReleased();
    static int touchCount();
    static Touch touch(int index);
    static Vec3 acceleration();
    static const SecondaryPad& secondaryPad();
};

}  // namespace eng
