/*
 * Lays the object's own sprite between two anchor points, worked out afresh each frame from where
 * the two ends are then.
 */
#include "objects/rope_view.h"

#include <cmath>

#include "engine/sprite.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Brellora::RopeView, "RopeView") {
    t.field("from", &Brellora::RopeView::from);
    t.field("to", &Brellora::RopeView::to);
    t.field("toParent", &Brellora::RopeView::toParent);
    t.field("fromPoint", &Brellora::RopeView::fromPoint);
    t.field("toPoint", &Brellora::RopeView::toPoint);
    t.field("width", &Brellora::RopeView::width);
}

namespace Brellora {

void RopeView::lateUpdate() {
    auto* sprite = getComponent<eng::SpriteRenderer>();
    if (!sprite) return;
    eng::GameObject* a = from.get();
    eng::GameObject* b = toParent ? gameObject()->parent() : to.get();
    // An end whose removal is pending already counts as gone, so the rope does not outlast it on
    // screen.
    const bool bothThere = a && b && !a->removalPending() && !b->removalPending();
    sprite->setEnabled(bothThere);
    if (!bothThere) return;
    const eng::Vec2 start = a->transform().transformPoint(fromPoint);
    const eng::Vec2 end = b->transform().transformPoint(toPoint);
    // With ends at (0, 0) and (0, 4) the centre is (0, 2), the angle 90 - 90 = 0 and the length 4.
    const eng::Vec2 along = end - start;
    transform().setPosition((start + end) * 0.5f);
    // The rope sprite runs along its own y axis.
    transform().setRotation(std::atan2(along.y, along.x) * eng::kRadToDeg - 90.0f);
    sprite->size = {width, along.length()};
}

}  // namespace Brellora
