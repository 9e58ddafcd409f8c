#pragma once
// World drawing: sprite renderers and a small animator.
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween.h"

namespace eng {

class SpriteRenderer : public Component, public ColorTarget {
public:
    std::string sprite;        // name under assets/sprites, without extension
    Color tint = Color::white();
    bool flipX = false;
    int sortingOrder = 0;      // higher draws on top
    Vec2 size{0, 0};           // world units; zero: the image's pixel size at 40 px a unit
    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }
};

// Named triggers and float parameters driving simple animations declared in scene data:
//   {"type": "Animator", "clips": [
//      {"trigger": "burst", "kind": "scaleFade", "seconds": 0.3, "toScale": 2},
//      {"float": "speed", "kind": "spin", "degreesPerSec": 360}]}
class Animator : public Component {
public:
    struct Clip {
        std::string trigger;       // fires once on setTrigger(trigger)
        std::string floatParam;    // or runs every frame scaled by this float
        std::string kind;          // "scaleFade", "spin", "bob", "pulse", "frames"
        float seconds = 0.3f;
        float amount = 1.0f;       // toScale for scaleFade, degreesPerSec for spin, height for bob
        std::vector<std::string> frames;  // sprite names for "frames"
    };
    std::vector<Clip> clips;

    void setTrigger(const std::string& name);
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;

private:
    std::map<std::string, float> floats_;
};

}  // namespace eng
