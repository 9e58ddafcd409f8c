#pragma once
// Draws a rope between two objects: stretches the sprite of its own object from a point of
// `from` to a point of `to` (or of its own parent, with `toParent`, so that a rope can hang
// from the balloon it belongs to) every frame, and hides it when either end is gone.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/math.h"

namespace Brellora {

class RopeView : public eng::Component {
public:
    eng::Ref<eng::GameObject> from;
    eng::Ref<eng::GameObject> to;
    bool toParent = false;
    eng::Vec2 fromPoint;  // local points of the two ends
    eng::Vec2 toPoint;
    float width = 0.1f;

    void lateUpdate() override;
};

}  // namespace Brellora
