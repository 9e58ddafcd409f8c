#pragma once
// Assist options for players who need more time, clearer hazards, a calmer screen or larger
// touch areas. Each is a stored setting, read when asked so a change is heard at once; the
// "show me" of a hint plays the level as it is, whatever the assists.
#include <string>

namespace assist {

enum class Option { Speed, Contrast, Calm, Touch };

bool on(Option o);
void set(Option o, bool value);
const char* keyOf(Option o);

// A slower game: game time runs at this share of its speed in a level.
inline constexpr double kSlowSpeed = 0.7;
// Larger touch areas: a control answers a press this many times as far from its centre.
inline constexpr float kTouchReach = 1.5f;
// A calm screen: bursts grow this share of their usual size, and nothing shakes or flashes.
inline constexpr float kCalmBurst = 0.5f;

// The solution of a level playing itself (a hint's "show me"): nothing it does counts.
struct Show {
    bool requested = false;  // the next start of `level` plays its solution
    int level = 0;
    bool active = false;     // a solution is playing now
};
Show& show();

}  // namespace assist
