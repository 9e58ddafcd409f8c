/*
 * Keeps each assist option as 0 or 1 in the preferences, flushed on every change, while the state
 * of a playing solution lives in memory only.
 */
#include "state/assist.h"

#include "engine/runtime.h"
#include "state/stored_keys.h"

namespace assist {

const char* keyOf(Option o) {
    switch (o) {
        case Option::Speed: return keys::kAssistSpeed;
        case Option::Contrast: return keys::kAssistContrast;
        case Option::Calm: return keys::kAssistCalm;
        case Option::Touch: return keys::kAssistTouch;
    }
    return keys::kAssistSpeed;
}

// An option that was never stored reads as off.
bool on(Option o) { return eng::prefs().getInt(keyOf(o), 0) != 0; }

void set(Option o, bool value) {
    eng::prefs().setInt(keyOf(o), value ? 1 : 0);
    eng::prefs().flush();
}

Show& show() {
    static Show value;
    return value;
}

}  // namespace assist
