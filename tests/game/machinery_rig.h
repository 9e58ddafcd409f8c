#pragma once
// Scene pieces for the machinery tests: fans, target bodies and walls as scene JSON, and
// the player's press, drag and release on a control.
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"
#include "level_rig.h"

namespace machinery {

inline std::string num(float v) { return std::to_string(v); }
inline std::string at(float x, float y) { return "[" + num(x) + ", " + num(y) + "]"; }

// A fan at (x, y), 2 units high, its mouth 1 unit towards its facing, its switch below it.
inline std::string fan(const std::string& name, float x, float y, bool flipped, float force = 400) {
    float mouth = flipped ? 1.0f : -1.0f;
    return R"({"name": ")" + name + R"(", "position": )" + at(x, y) + R"(,
      "components": [{"type": "SpriteRenderer", "sprite": "fan", "size": [2, 2], "flipX": )" +
           (flipped ? "true" : "false") + R"(}],
      "children": [
        {"name": "fan", "components": [{"type": "Animator", "clips": [{"float": "fanDir", "kind": "spin", "degreesPerSec": 360}]}]},
        {"name": "forceRay", "position": )" + at(mouth, 0) + R"(},
        {"name": "switch", "position": [0, -1.6], "components": [
          {"type": "BoxCollider", "size": [1, 1]}, {"type": "FanSwitch", "force": )" + num(force) + R"(}]}]})";
}

// A weightless box that only the machines move.
inline std::string body(const std::string& name, float x, float y, float size = 1) {
    return R"({"name": ")" + name + R"(", "position": )" + at(x, y) + R"(, "components": [
        {"type": "Rigidbody", "gravityScale": 0, "mass": 1},
        {"type": "BoxCollider", "size": )" + at(size, size) + "}]}";
}

// A static wall, `height` units high.
inline std::string wall(const std::string& name, float x, float y, float height = 4) {
    return R"({"name": ")" + name + R"(", "position": )" + at(x, y) + R"(, "components": [
        {"type": "BoxCollider", "size": )" + at(0.5f, height) + "}]}";
}

inline eng::PointerInfo pointerAt(eng::Vec2 world) {
    eng::PointerInfo p;
    p.worldPosition = world;
    return p;
}

// The player's hand on a control: press at a point, drag to others, let go.
struct Hand {
    eng::Component& control;
    void press(eng::Vec2 world) { control.onPointerDown(pointerAt(world)); }
    void drag(eng::Vec2 world) { control.onPointerDrag(pointerAt(world)); }
    void release() { control.onPointerUp(pointerAt({})); }
};

}  // namespace machinery
