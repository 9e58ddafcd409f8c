#pragma once
// Placing scenery: the templates "BackdropDay", "BackdropDusk" and "BackdropNight" (one
// object "background" with its layers) give a level its sky; or put these on any sprite.
//
// Scrolling layers move the image inside a SpriteRenderer (its texture offset) and need a
// sprite that tiles sideways: `BGController` by 0.02 image widths every physics step,
// `bgsky` by `_Speed` widths a second (the "_Speed" field), `ScrollUV` along both axes
// ("scrollSpeed_X", "scrollSpeed_Y", per second; y grows downwards). A `cloud` drifts left,
// the bigger the faster, and comes back from x = 16 after it passes x = -16; `ankle` swings
// its object 30 degrees each way, 4 s a swing.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/sprite.h"

class BGController : public eng::Component {
public:
    static constexpr float kStepPerFixedUpdate = 0.02f;
    void start() override;
    void fixedUpdate() override;

private:
    eng::Ref<eng::SpriteRenderer> bgMesh;
    float n = 0;
};

class bgsky : public eng::Component {
public:
    float _Speed = 0;  // image widths a second
    void start() override;
    void update() override;

private:
    eng::Ref<eng::SpriteRenderer> _ScrollMaterial;
};

class ScrollUV : public eng::Component {
public:
    float scrollSpeed_X = 0.5f;
    float scrollSpeed_Y = 0.5f;
    void update() override;
};

class cloud : public eng::Component {
public:
    static constexpr float kLeftEdge = -16, kRightEdge = 16;
    static constexpr float kDriftDivisor = -40;  // a step moves it its x scale over this
    void fixedUpdate() override;
};

class ankle : public eng::Component {
public:
    static constexpr float kSwingDegrees = 30;
    static constexpr double kQuarterSec = 1.0;
    void start() override;

private:
    void swing(int quarter);
};
