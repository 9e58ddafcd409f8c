// Sprite renderers: registration and their world extent (drawing is the presentation's).
#include "engine/sprite.h"

#include <algorithm>
#include <map>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/sprite_image.h"
#include "engine/types.h"

namespace eng {

// Registers the sprite component's fields under their text names and works out how much of the
// world a sprite covers. worldBounds() starts from unscaledSize(), which takes the explicit size
// or else asks spriteImagePixels() for the image's pixels, found through findSprite(). Transform
// and pivot then turn that size into a world rectangle.
ENG_REGISTER_COMPONENT(SpriteRenderer, "SpriteRenderer") {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("tint", &SpriteRenderer::tint);
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("sortingOrder", &SpriteRenderer::sortingOrder);
    t.field("size", &SpriteRenderer::size);
    t.field("pivot", &SpriteRenderer::pivot);
    t.field("textureOffset", &SpriteRenderer::textureOffset);
    t.field("textureTiling", &SpriteRenderer::textureTiling);
}

namespace {
// World sprites without a size show their image at this many pixels a world unit.
constexpr float kSpritePixelsPerUnit = 40.0f;
}  // namespace

Vec2 spriteImagePixels(const std::string& name) {
    static std::map<std::string, Vec2> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    Vec2 pixels;
    if (auto path = findSprite(name)) pixels = readSpriteImageSize(name, *path).value_or(Vec2{});
    // A missing or unreadable image is cached as zero too, so its error is logged once and the
    // file is not tried again.
    cache.emplace(name, pixels);
    return pixels;
}

Vec2 SpriteRenderer::unscaledSize() const {
    // Both sides must be positive: a size of {3, 0} falls through to the image. An image 80 pixels
    // wide then gives 80 / 40 = 2 units.
    if (size.x > 0 && size.y > 0) return size;
    if (sprite.empty()) return {};
    return spriteImagePixels(sprite) / kSpritePixelsPerUnit;
}

Bounds worldBounds(const SpriteRenderer& sprite) {
    const Transform& tr = sprite.transform();
    Vec2 scale = tr.lossyScale();
    Vec2 size = sprite.unscaledSize();
    Vec2 extent{size.x * std::abs(scale.x), size.y * std::abs(scale.y)};
    // A flip mirrors the image about the object's position, as the drawing does.
    bool flipX = sprite.flipX != (scale.x < 0), flipY = scale.y < 0;
    // With pivot 0.25, a sprite 2 units wide spans -0.5 to 1.5; flipped, the pivot becomes 0.75
    // and the span -1.5 to 0.5.
    Vec2 pivot{flipX ? 1 - sprite.pivot.x : sprite.pivot.x, flipY ? 1 - sprite.pivot.y : sprite.pivot.y};
    Vec2 corners[4] = {{-pivot.x * extent.x, -pivot.y * extent.y},
                       {(1 - pivot.x) * extent.x, -pivot.y * extent.y},
                       {-pivot.x * extent.x, (1 - pivot.y) * extent.y},
                       {(1 - pivot.x) * extent.x, (1 - pivot.y) * extent.y}};
    Vec2 origin = tr.position();
    float angle = tr.rotation();
    // Seeded with a real corner, since a box started at zero would stretch to the world's origin.
    Bounds b{origin + rotate(corners[0], angle), origin + rotate(corners[0], angle)};
    for (Vec2 c : corners) {
        Vec2 p = origin + rotate(c, angle);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

std::optional<std::string> findSprite(const std::string& name, const std::string& where) {
    auto path = resources::find("sprites/" + name, {".svg", ".png"});
    if (!path) log::error(where + "sprite \"" + name + "\" not found (looked for assets/sprites/" + name + ".svg and .png)");
    return path;
}

}  // namespace eng
