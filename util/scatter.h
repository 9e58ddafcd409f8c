#pragma once
// Scatter: nudges its object to a random offset and angle when the scene starts, from the
// game's one random source, so a seed changes how a sandbox scene plays out.
#include "engine/component.h"
#include "engine/math.h"

class Scatter : public eng::Component {
public:
    eng::Vec2 range{0.5f, 0.0f};  // the largest offset on each axis, world units
    float maxDegrees = 0.0f;

    void awake() override;
};
