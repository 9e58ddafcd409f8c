#pragma once
// The orthographic camera: half-height `orthographicSize` world units over the 1280 x 720
// reference screen. Without a camera in the scene the default view (size 9 at the origin,
// 40 pixels a unit) is used.
#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Camera : public Component {
public:
    float orthographicSize = 9.0f;
    Color backgroundColor{0.55f, 0.78f, 0.95f, 1};

    // The first active camera of the scene, or null.
    static Camera* main();

    Vec2 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec2 world) const;
    float pixelsPerUnit() const;

    void onEnable() override;
    void onDisable() override;
};

// Conversions through the main camera, or the default view when there is none.
Vec2 screenToWorld(Vec2 screen);
Vec2 worldToScreen(Vec2 world);

}  // namespace eng
