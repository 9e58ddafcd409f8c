#pragma once
// World drawing: sprite renderers. Sprites are often animated, so the animator comes along.
#include <optional>
#include <string>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/tween.h"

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
    // The image wraps around: `textureOffset` shifts it (in image sizes, x to the left and
    // y downwards as it grows, so a growing x scrolls it leftwards) and it repeats
    // `textureTiling` times across the sprite.
    Vec2 textureOffset{0, 0};
    Vec2 textureTiling{1, 1};
    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }

    // The drawn size in world units before the transform's scale: `size`, or the image's
    // own size at 40 px a unit when `size` is zero.
    Vec2 unscaledSize() const;
};

// An axis-aligned rectangle in world space.
struct Bounds {
    Vec2 min, max;
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    Vec2 extents() const { return (max - min) * 0.5f; }
};

// The world rectangle that holds the sprite as drawn (position, pivot, rotation and scale).
Bounds worldBounds(const SpriteRenderer& sprite);
// The pixel size of the sprite image NAME (cached); zero when it is missing (logged once).
Vec2 spriteImagePixels(const std::string& name);
// The file of the sprite NAME (assets/sprites/NAME.svg, else .png). When there is none, an
// error line names the sprite and where it was looked for, after `where` (who asked).
std::optional<std::string> findSprite(const std::string& name, const std::string& where = "");

}  // namespace eng
