#pragma once
// The ghost hand: a pale see-through hand whose fingertip shows where a finger goes, how it
// presses (the hand dips and a ring opens under the fingertip) and where it drags (a short
// trail of dots follows the fingertip while it presses). It is only a drawing: it has no
// collider and takes no press. The gesture guide moves it through a control's gesture; a
// replay player can move it through recorded presses and drags the same way.
//
// Use: `build(owner)` once (the sprites go under `owner`), then every frame `show(tip,
// pressed, alpha, dt)` or `hide()`.
#include <array>

#include "engine/gameobject.h"
#include "engine/math.h"

namespace Brellora {

class GhostHandView {
public:
    static constexpr int kSortingOrder = 40;  // over every level object
    static constexpr float kHandSize = 1.7f;  // world units
    static constexpr float kRingSize = 1.1f;
    static constexpr int kTrailDots = 8;

    void build(eng::GameObject& owner);
    bool built() const { return static_cast<bool>(root_); }

    // The fingertip at `tip` (world), pressing or hovering, drawn at `alpha` (0 to 1); `dt`
    // is the time since the last call, for the ring's pulse and the trail.
    void show(eng::Vec2 tip, bool pressed, float alpha, double dt);
    void hide();
    eng::Vec2 tip() const { return tip_; }
    bool pressed() const { return pressed_; }
    bool visible() const { return visible_; }

private:
    void drawTrail(float alpha);
    eng::GameObject* makeSprite(eng::GameObject& parent, const char* name, const char* sprite, eng::Vec2 size, int order);
    static void setAlpha(eng::GameObject* g, float alpha);

    eng::Ref<eng::GameObject> root_, hand_, ring_;
    std::array<eng::Ref<eng::GameObject>, kTrailDots> dots_;
    std::array<eng::Vec2, kTrailDots> trail_{};
    int trailCount_ = 0;
    double trailClock_ = 0;
    double pressClock_ = 0;  // seconds since the press began
    eng::Vec2 tip_;
    bool pressed_ = false;
    bool visible_ = false;
};

}  // namespace Brellora
