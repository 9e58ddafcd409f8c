// The easing curves as a table: where each starts, passes its midpoint and ends, and
// whether it only rises (or rises to the midpoint and falls back) on the way.
#include <gtest/gtest.h>

#include "engine/tween.h"

using eng::Ease;
using eng::evaluateEase;

namespace {

enum class Shape { Rises, RisesThenFalls, Free };

struct Curve {
    const char* name;
    Ease ease;
    float start, mid, end;
    Shape shape;
};

constexpr float c1 = 1.70158f, c3 = c1 + 1;

const Curve kCurves[] = {
    {"Linear", Ease::Linear, 0, 0.5f, 1, Shape::Rises},
    {"InQuad", Ease::InQuad, 0, 0.25f, 1, Shape::Rises},
    {"OutQuad", Ease::OutQuad, 0, 0.75f, 1, Shape::Rises},
    {"InOutQuad", Ease::InOutQuad, 0, 0.5f, 1, Shape::Rises},
    {"InCubic", Ease::InCubic, 0, 0.125f, 1, Shape::Rises},
    {"OutCubic", Ease::OutCubic, 0, 0.875f, 1, Shape::Rises},
    {"InOutCubic", Ease::InOutCubic, 0, 0.5f, 1, Shape::Rises},
    {"InSine", Ease::InSine, 0, 0.29289322f, 1, Shape::Rises},
    {"OutSine", Ease::OutSine, 0, 0.70710678f, 1, Shape::Rises},
    {"InOutSine", Ease::InOutSine, 0, 0.5f, 1, Shape::Rises},
    {"InExpo", Ease::InExpo, 0, 0.03125f, 1, Shape::Rises},
    {"OutExpo", Ease::OutExpo, 0, 0.96875f, 1, Shape::Rises},
    {"InOutExpo", Ease::InOutExpo, 0, 0.5f, 1, Shape::Rises},
    // The back curves dip below 0 or overshoot 1 on purpose.
    {"InBack", Ease::InBack, 0, c3 / 8 - c1 / 4, 1, Shape::Free},
    {"OutBack", Ease::OutBack, 0, 1 - c3 / 8 + c1 / 4, 1, Shape::Free},
    {"InOutBack", Ease::InOutBack, 0, 0.5f, 1, Shape::Free},
    {"OutBounce", Ease::OutBounce, 0, 0.765625f, 1, Shape::Free},
    {"OutElastic", Ease::OutElastic, 0, 1.015625f, 1, Shape::Free},
    // The flash curves go out and come back.
    {"Flash", Ease::Flash, 0, 1, 0, Shape::RisesThenFalls},
    {"InFlash", Ease::InFlash, 0, 1, 0, Shape::RisesThenFalls},
    {"OutFlash", Ease::OutFlash, 0, 1, 0, Shape::RisesThenFalls},
    {"InOutFlash", Ease::InOutFlash, 0, 1, 0, Shape::RisesThenFalls},
};

}  // namespace

TEST(Easing, EachCurveStartsPassesItsMidpointAndEndsWhereItShouldAndKeepsItsShape) {
    constexpr float kTolerance = 1e-5f;
    constexpr int kSteps = 400;
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(evaluateEase(c.ease, 0), c.start, kTolerance);
        EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.mid, kTolerance);
        EXPECT_NEAR(evaluateEase(c.ease, 1), c.end, kTolerance);
        // Outside 0..1 the time is held at the nearer end.
        EXPECT_NEAR(evaluateEase(c.ease, -0.5f), c.start, kTolerance);
        EXPECT_NEAR(evaluateEase(c.ease, 1.5f), c.end, kTolerance);
        if (c.shape == Shape::Free) continue;
        float previous = evaluateEase(c.ease, 0);
        for (int i = 1; i <= kSteps; ++i) {
            const float t = static_cast<float>(i) / kSteps;
            const float v = evaluateEase(c.ease, t);
            const bool rising = c.shape == Shape::Rises || t <= 0.5f;
            if (rising) EXPECT_GE(v, previous - kTolerance) << "falls at t = " << t;
            else EXPECT_LE(v, previous + kTolerance) << "rises at t = " << t;
            previous = v;
        }
    }
}
