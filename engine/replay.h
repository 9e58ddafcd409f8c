#pragma once
// Replays: timed input read from a text file, one event a line, played into the runtime.
//
//   # a comment; times are seconds of virtual real time since the program started
//   1.0 press 0 -3          world coordinates
//   1.2 drag 2 -3
//   1.5 release
//   2.0 press @hero/torso   at that object's position
//   3.0 click btnNext       the first active button with that object name (or path)
//   4.0 key escape          a key by its name ("escape", "space", "a"), in any case
//   4.5 key ctrl+shift+z    a key with modifiers held around it (ctrl, shift, alt)
//   5.0 touch-begin 640 360 screen pixels (1280 x 720 reference)
//   5.1 touch-move 700 360
//   5.2 touch-end 700 360
//   5.3 touch-cancel
//   6.0 accel 0 0 -1        the device's acceleration from now on, in g
//   6.5 key-down left shift a key held from now on ...
//   7.0 key-up up           ... until its release
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"

namespace eng {

class Runtime;

struct ReplayEvent {
    enum class Kind { Press, PressObject, Drag, Release, Click, Key, TouchBegin, TouchMove, TouchEnd, TouchCancel,
                      Accel, KeyDown, KeyUp };
    double time = 0;
    Kind kind = Kind::Press;
    Vec2 position;
    Vec3 acceleration;   // accel
    std::string target;  // object path, button name or key name
    int line = 0;
};

struct ReplayParse {
    std::vector<ReplayEvent> events;  // sorted by time (stable)
    std::string error;                // "line N: ..." when refused
    bool ok() const { return error.empty(); }
};

// Bounds on what a replay may hold: event times (seconds), coordinates (either way, in
// world units or screen pixels) and the file's size.
constexpr double kMaxReplaySeconds = 3600;
constexpr double kMaxReplayCoordinate = 1e6;
constexpr std::size_t kMaxReplayBytes = 8u * 1024 * 1024;

ReplayParse parseReplay(const std::string& text);
// Reads and parses the replay file at `path`. Refused (the error names why) when it is a
// folder, a device, pipe or socket, unreadable or larger than kMaxReplayBytes.
ReplayParse loadReplayFile(const std::string& path);

// Feeds due events into the runtime's input before each frame.
class ReplayPlayer {
public:
    explicit ReplayPlayer(std::vector<ReplayEvent> events) : events_(std::move(events)) {}
    // The game playing a replay itself (a solution shown to the player): its input is
    // marked as scripted, so the player's own presses can still be told apart.
    void setScripted(bool on) { scripted_ = on; }
    // Applies every event due at or before `realTime` (seconds since start).
    void apply(Runtime& rt, double realTime);
    bool finished() const { return next_ >= events_.size(); }
    double lastEventTime() const { return events_.empty() ? 0 : events_.back().time; }

private:
    void applyOne(Runtime& rt, const ReplayEvent& e);
    std::vector<ReplayEvent> events_;
    std::size_t next_ = 0;
    bool scripted_ = false;
};

}  // namespace eng
