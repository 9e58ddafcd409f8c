#pragma once
// World drawing: sprite renderers. Sprites are often animated, so the animator comes along.
#include <string>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween.h"
#include "engine/registry.h"

namespace eng {

// A sprite drawn at its object's world position, rotation and scale (and flipped by a
// negative scale as by `flipX`). Drawn after the camera background, by `sortingOrder` and
// then in scene order.
class SpriteRenderer : public Component, public ColorTarget {
public:
    std::string sprite;        // name under assets/sprites, without extension
    Color tint = Color::white();
    bool flipX = false;
    int sortingOrder = 0;      // higher draws on top
    Vec2 size{0, 0};           // world units; zero: the image's pixel size at 40 px a unit
    Vec2 pivot{0.5f, 0.5f};    // the point of the image at the object's position (0,0: bottom left)
    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }
};

}  // namespace eng
