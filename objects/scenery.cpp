// Sections: registration; scrolling images; drifting clouds; swinging.
#include "objects/scenery.h"

#include "engine/log.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/types.h"

// ---------------- registration ----------------

ENG_REGISTER_COMPONENT(BGController, "BGController") {}
ENG_REGISTER_COMPONENT(bgsky, "bgsky") { t.field("_Speed", &bgsky::_Speed); }
ENG_REGISTER_COMPONENT(ScrollUV, "ScrollUV") {
    t.field("scrollSpeed_X", &ScrollUV::scrollSpeed_X);
    t.field("scrollSpeed_Y", &ScrollUV::scrollSpeed_Y);
}
ENG_REGISTER_COMPONENT(cloud, "cloud") {}
ENG_REGISTER_COMPONENT(ankle, "ankle") {}

// ---------------- scrolling images ----------------

namespace {
// Warns once, at start. The callers keep the result in a reference and test it before use, so a
// missing renderer only leaves the image still.
eng::SpriteRenderer* rendererOf(const eng::Component& c, const char* who) {
    auto* r = c.gameObject()->getComponent<eng::SpriteRenderer>();
    if (!r) eng::log::warn(std::string(who) + " \"" + c.gameObject()->path() + "\": no SpriteRenderer to scroll");
    return r;
}
}  // namespace

void BGController::start() { bgMesh = rendererOf(*this, "BGController"); }

void BGController::fixedUpdate() {
    n += kStepPerFixedUpdate;
    if (eng::SpriteRenderer* r = bgMesh.get()) r->textureOffset = {n, 0};
}

void bgsky::start() { _ScrollMaterial = rendererOf(*this, "bgsky"); }

// The offset comes from the total time and not from a running sum, so the frame rate does not
// alter the speed: `_Speed` 0.1 after 30 s gives 3 widths.
void bgsky::update() {
    if (eng::SpriteRenderer* r = _ScrollMaterial.get())
        r->textureOffset = {_Speed * static_cast<float>(eng::Time::time()), 0};
}

void ScrollUV::update() {
    // Looked up every frame and without a warning, so a renderer added later starts to scroll.
    if (auto* r = getComponent<eng::SpriteRenderer>()) {
        const float t = static_cast<float>(eng::Time::time());
        r->textureOffset = {t * scrollSpeed_X, t * scrollSpeed_Y};
    }
}

// ---------------- drifting clouds ----------------

void cloud::fixedUpdate() {
    eng::Transform& tr = transform();
    // The divisor is negative, which turns the step to the left: an x scale of 2 gives 2 / -40 =
    // -0.05 units a physics step.
    tr.translate(tr.right() * (tr.localScale().x / kDriftDivisor));
    if (tr.position().x < kLeftEdge) tr.setPosition({kRightEdge, tr.position().y});
}

// ---------------- swinging ----------------

void ankle::start() { swing(0); }

// Out to one side easing off, back easing in, out to the other side, back: a pendulum.
void ankle::swing(int quarter) {
    static constexpr float kTargets[4] = {-kSwingDegrees, 0, kSwingDegrees, 0};
    // Even quarters slow down towards the outer end and odd ones speed up towards the centre, so
    // the swing is fastest in the middle.
    const eng::Ease ease = quarter % 2 == 0 ? eng::Ease::OutSine : eng::Ease::InSine;
    // The next quarter starts only when this one completes, so one tween runs at a time; after
    // quarter 3, (3 + 1) % 4 leads back to 0.
    eng::tween::rotateLocal(gameObject(), kTargets[quarter], kQuarterSec).ease(ease).onComplete([this, quarter] {
        swing((quarter + 1) % 4);
    });
}
