#include "util/shake_sandbox.h"

#include "engine/gameobject.h"
#include "engine/runtime.h"
#include "engine/space3d.h"
#include "engine/types.h"
#include "state/game_manager.h"
#include "state/music_script.h"

ENG_REGISTER_COMPONENT(ShakeBadge, "ShakeBadge") {
    t.field("label", &ShakeBadge::label);
    t.field("format", &ShakeBadge::format);
    t.message("shake", &ShakeBadge::shake);
}

ENG_REGISTER_COMPONENT(JoltKey, "JoltKey") {
    t.field("key", &JoltKey::key);
    t.field("rest", &JoltKey::rest);
    t.field("jolt", &JoltKey::jolt);
}

// The clicks need the audio player, which a sandbox without the level overlay lacks.
void ShakeBadge::awake() { musicScript::ensurePlayer(); }

// Once a step, before or after DetectShake's: the step's flag moves on, so that a shake
// counts as a new jolt only when the step before it had none.
void ShakeBadge::fixedUpdate() {
    shakenLastStep_ = shakenThisStep_;
    shakenThisStep_ = false;
}

void ShakeBadge::shake() {
    ++messages_;
    if (!shakenThisStep_ && !shakenLastStep_) {
        ++jolts_;
        GameManager::getInstance().playSfx("click", "", false);
        if (eng::Text* t = label.get()) {
            std::string text = format;
            if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(jolts_));
            t->text = text;
        }
    }
    shakenThisStep_ = true;
}

void JoltKey::update() {
    bool held = eng::Input::getKey(key);
    if (held != held_) eng::runtime().input().setAcceleration(held ? jolt : rest);
    held_ = held;
}
