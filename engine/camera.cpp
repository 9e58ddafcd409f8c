/*
 * Maps between reference-screen pixels (y down) and world units (y up) for an orthographic view.
 * Cameras join one shared list in onEnable and leave it in onDisable; the front one, enabled the
 * longest, is the main camera. The free functions go through it, or fall back to a size 9 view at
 * the origin. Both directions use the same pixels-per-unit figure, so apart from rounding they
 * undo each other.
 */
#include "engine/camera.h"

#include <algorithm>
#include <vector>

#include "engine/gameobject.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/types.h"

namespace eng {

namespace {
std::vector<Camera*>& cameras() {
    static std::vector<Camera*> all;
    return all;
}

Vec2 toWorld(Vec2 screen, Vec2 center, float size) {
    float ppu = kReferenceHeight / (2 * size);
    // With size 9 a unit takes 720 / 18 = 40 pixels, so screen (680, 320) lies one unit right of
    // and above the centre.
    return {center.x + (screen.x - kReferenceWidth / 2) / ppu, center.y + (kReferenceHeight / 2 - screen.y) / ppu};
}
Vec2 toScreen(Vec2 world, Vec2 center, float size) {
    float ppu = kReferenceHeight / (2 * size);
    return {kReferenceWidth / 2 + (world.x - center.x) * ppu, kReferenceHeight / 2 - (world.y - center.y) * ppu};
}
}  // namespace

ENG_REGISTER_COMPONENT(Camera, "Camera") {
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::main() { return cameras().empty() ? nullptr : cameras().front(); }

void Camera::onEnable() { cameras().push_back(this); }
void Camera::onDisable() {
    auto& all = cameras();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

float Camera::pixelsPerUnit() const { return kReferenceHeight / (2 * orthographicSize); }
Vec2 Camera::screenToWorld(Vec2 screen) const { return toWorld(screen, transform().position(), orthographicSize); }
Vec2 Camera::worldToScreen(Vec2 world) const { return toScreen(world, transform().position(), orthographicSize); }

Vec2 screenToWorld(Vec2 screen) {
    Camera* c = Camera::main();
    return c ? c->screenToWorld(screen) : toWorld(screen, {}, 9.0f);
}
Vec2 worldToScreen(Vec2 world) {
    Camera* c = Camera::main();
    return c ? c->worldToScreen(world) : toScreen(world, {}, 9.0f);
}

}  // namespace eng
