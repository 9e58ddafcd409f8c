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

// An air vent machine at (x, y), 2 units high, its mouth 1 unit towards its facing, its
// core a trigger 3 units behind the mouth (out of the rays' way), and its three looks.
inline std::string vent(const std::string& name, float x, float y, bool flipped, float force = 400) {
    float side = flipped ? -1.0f : 1.0f;
    return R"({"name": ")" + name + R"(", "position": )" + at(x, y) + R"(,
      "components": [{"type": "SpriteRenderer", "sprite": "vent", "size": [2, 2], "flipX": )" +
           (flipped ? "true" : "false") + R"(},
        {"type": "Vanilator", "force": )" + num(force) + R"(, "fans": ["@)" + name + R"(/look0", "@)" + name +
           R"(/look1", "@)" + name + R"(/look2"]}],
      "children": [
        {"name": "entrance", "position": )" + at(side, 0) + R"(},
        {"name": "core", "position": )" + at(-2 * side, 0) + R"(, "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [1, 1]}, {"type": "Core"},
          {"type": "Animator", "clips": [{"trigger": "explode", "kind": "scaleFade", "seconds": 0.5, "toScale": 2}]}]},
        {"name": "fans"},
        {"name": "forceRay", "position": )" + at(side, 0) + R"(},
        {"name": "look0"}, {"name": "look1"}, {"name": "look2"}]})";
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
