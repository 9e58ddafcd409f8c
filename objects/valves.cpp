// Sections: start-up; turning the handle; moving and holding the bar.
#include "objects/valves.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Valve, "Valve") {
    t.field("offsetMin", &Brellora::Valve::offsetMin);
    t.field("offsetMax", &Brellora::Valve::offsetMax);
    t.field("horizon", &Brellora::Valve::horizon);
    t.field("isRotate", &Brellora::Valve::isRotate);
    t.field("reverse", &Brellora::Valve::reverse);
}

namespace Brellora {

namespace {

// An angle in degrees as 0 to 360, the way a transform's Euler angle reads.
float euler360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// The same angle from -180 to 180: the form in which the bar's angle is held to its stops.
float signed180(float degrees) {
    float a = euler360(degrees);
    return a > 180 ? a - 360 : a;
}

}  // namespace

// ---------------- start-up ----------------

void Valve::start() {
    eng::Transform& self = transform();
    if (self.childCount() == 0) {
        eng::log::error("Valve \"" + gameObject()->path() + "\" has no bar (its first child); it drives nothing");
        return;
    }
    eng::Transform* barTransform = self.child(0);
    bar = &barTransform->gameObject();
    if (isRotate) {
        // Held in the signed form, like the clamp, so that a bar set at 270 degrees (or -90)
        // keeps its place instead of jumping to a stop at the first turn.
        float start = signed180(barTransform->rotation());
        min = start + offsetMin;
        max = start + offsetMax;
    } else if (horizon) {
        min = barTransform->position().x + offsetMin;
        max = barTransform->position().x + offsetMax;
    } else {
        min = barTransform->position().y + offsetMin;
        max = barTransform->position().y + offsetMax;
    }
    barTransform->setParent(self.parent(), true);
}

// ---------------- turning the handle ----------------

float Valve::pointerAngle(const eng::PointerInfo& p) const {
    // The camera scales both axes alike, so the angle about the valve is the same on the
    // screen (y up) as in the world.
    eng::Vec2 d = p.worldPosition - transform().position();
    return std::atan2(d.y, d.x) * kDegreesPerRadian;
}

void Valve::onPointerDown(const eng::PointerInfo& p) {
    GameManager::getInstance().playSfx("click", "", false);  // the grab answers the finger
    eng::Vec2 right = transform().right();
    baseAngle = pointerAngle(p) - std::atan2(right.y, right.x) * kDegreesPerRadian;
}

void Valve::onPointerDrag(const eng::PointerInfo& p) {
    float a = pointerAngle(p) - baseAngle;
    // The turn since the last event, the short way round: crossing the line where the
    // pointer's angle wraps from 180 to -180 is a small turn, not most of a circle.
    float d = signed180(a - lastAng);
    isClockWise = d <= 0;
    lastAng = a;
    transform().setRotation(a);
    if (d == 0 || !bar) return;
    stepBar(isClockWise ? 1.0f : -1.0f);
    clampBar();
}

// ---------------- moving and holding the bar ----------------

void Valve::stepBar(float sign) {
    eng::Transform& b = bar->transform();
    const float c = reverse ? -1.0f : 1.0f;
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (isRotate) b.setLocalRotation(b.localRotation() + sign * c * kBarDegreesPerSec * dt);
    else b.translate((horizon ? b.right() : b.up()) * (sign * c * kBarUnitsPerSec * dt));
}

void Valve::clampBar() {
    eng::Transform& b = bar->transform();
    if (isRotate) {
        float held = std::clamp(signed180(b.localRotation()), min, max);
        b.setLocalRotation(held < 0 ? held + 360 : held);
        return;
    }
    eng::Vec2 p = b.position();
    if (horizon) b.setPosition({std::clamp(p.x, min, max), p.y});
    else b.setPosition({p.x, std::clamp(p.y, min, max)});
}

}  // namespace Brellora
