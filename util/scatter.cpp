/*
 * Adds a random offset, and a random angle if allowed, to the object's local pose once in awake().
 */
#include "util/scatter.h"

#include "engine/gameobject.h"
#include "engine/runtime.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Scatter, "Scatter") {
    t.field("range", &Scatter::range);
    t.field("maxDegrees", &Scatter::maxDegrees);
}

void Scatter::awake() {
    // Braces fix the order of the draws, x before y, so a seed gives the same offset.
    eng::Vec2 offset{eng::randomRange(-range.x, range.x), eng::randomRange(-range.y, range.y)};
    transform().setLocalPosition(transform().localPosition() + offset);
    // At 0 no angle is drawn, leaving the random sequence untouched.
    if (maxDegrees > 0) transform().setLocalRotation(transform().localRotation() + eng::randomRange(-maxDegrees, maxDegrees));
}
