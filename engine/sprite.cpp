// Sprite renderers: registration (drawing is the presentation's).
#include "engine/sprite.h"

#include "engine/types.h"

namespace eng {

ENG_REGISTER_COMPONENT(SpriteRenderer, "SpriteRenderer") {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("tint", &SpriteRenderer::tint);
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("sortingOrder", &SpriteRenderer::sortingOrder);
    t.field("size", &SpriteRenderer::size);
    t.field("pivot", &SpriteRenderer::pivot);
}

}  // namespace eng
