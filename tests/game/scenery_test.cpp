// Scenery and camera: clouds drift by their size and wrap at x = -16, scrolling images follow
// the physics steps (BGController) or the time (bgsky, ScrollUV), the swing of `ankle`, the
// following camera, the point lists, and the shipped scenery sandbox.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sprite.h"
#include "engine/time.h"
#include "level_rig.h"
#include "objects/camara.h"
#include "objects/point_lists.h"
#include "objects/scenery.h"
#include "tests/game/sandbox_play.h"

namespace {

// Returns a copy of the current offset, so a test that runs more frames has to call it again. The
// path must name an object with a SpriteRenderer, since neither pointer is checked.
eng::Vec2 offsetOf(rig::Level& L, const char* path) {
    return L.anyAt(path)->getComponent<eng::SpriteRenderer>()->textureOffset;
}

// A step moves a cloud left by scale.x / 40: scale 2 gives 0.05, and the default scale 1 gives
// 0.025. The test calls fixedUpdate itself, so exactly one step lies between the readings.
TEST(Clouds, DriftLeftByTheirScaleOverFortyEachStepAndWrapAtTheLeftEdge) {
    rig::Level L;
    ASSERT_TRUE(L.load(1, R"(
        {"name": "big", "position": [0, 3], "scale": [2, 2], "components": [{"type": "cloud"}]},
        {"name": "edge", "position": [-15.99, 4.5], "components": [{"type": "cloud"}]})"));
    eng::GameObject& big = *L.anyAt("big");
    eng::GameObject& edge = *L.anyAt("edge");
    // Read after loading instead of assumed to be 0, so a shift during the load cannot spoil the
    // comparison.
    const float x0 = big.transform().position().x;
    big.getComponent<cloud>()->fixedUpdate();
    EXPECT_NEAR(big.transform().position().x, x0 - 0.05f, 1e-5);
    EXPECT_NEAR(big.transform().position().y, 3, 1e-6);

    edge.getComponent<cloud>()->fixedUpdate();  // to -16.015: past the edge
    // The wrap sets x to exactly 16 and drops the 0.015 of overshoot; the height stays as it was.
    EXPECT_EQ(edge.transform().position(), (eng::Vec2{16, 4.5f}));
}

TEST(ScrollingImages, FollowThePhysicsStepsOrTheTimeWhateverTheFrameRate) {
    const char* scene = R"(
        {"name": "steps", "components": [{"type": "SpriteRenderer", "sprite": "white"}, {"type": "BGController"}]},
        {"name": "sky", "components": [{"type": "SpriteRenderer", "sprite": "white"}, {"type": "bgsky", "_Speed": 0.25}]},
        {"name": "uv", "components": [{"type": "SpriteRenderer", "sprite": "white"}, {"type": "ScrollUV", "scrollSpeed_Y": -0.1}]})";
    // The same two seconds are played in frames of about 0.017 s and of 0.04 s. A script that
    // added a fixed amount per frame would pass at one rate at most.
    for (double frameSec : {1.0 / 60, 1.0 / 25}) {
        SCOPED_TRACE(frameSec);
        rig::Level L;
        ASSERT_TRUE(L.load(1, scene));
        L.rt.runFor(2 - frameSec, frameSec);
        // The expected offsets are worked out from the clock as it stands, not from the length
        // asked of runFor, so rounding to whole frames does not matter.
        const float t = static_cast<float>(L.rt.gameTime());
        // The division may land a hair off a whole number, hence the rounding. The last step may
        // also not have run yet, so the tolerance of 0.021 allows for one step of 0.02.
        const long long steps = std::lround(t / eng::kFixedStepSec);
        EXPECT_NEAR(offsetOf(L, "steps").x, 0.02f * static_cast<float>(steps), 0.021f) << "0.02 a physics step";
        EXPECT_EQ(offsetOf(L, "steps").y, 0);
        EXPECT_NEAR(offsetOf(L, "sky").x, 0.25f * t, 1e-4);
        EXPECT_NEAR(offsetOf(L, "uv").x, 0.5f * t, 1e-4) << "the default speed";
        EXPECT_NEAR(offsetOf(L, "uv").y, -0.1f * t, 1e-4);
    }
}

TEST(Ankle, SwingsThirtyDegreesEachWayWithAFourSecondPeriod) {
    rig::Level L;
    ASSERT_TRUE(L.load(1, R"({"name": "lantern", "components": [{"type": "ankle"}]})"));
    eng::Transform& tr = L.anyAt("lantern")->transform();
    // Runs on to the absolute game time t and reads the angle there. The calls share one rig and
    // cannot go back, so their times must rise.
    auto angleAt = [&](double t) {
        L.rt.runFor(t - L.rt.gameTime());
        return tr.localRotation();
    };
    // An eighth of the period in, a sine swing stands at 30 * sin(45°) = 21.2 degrees. A swing at
    // constant speed would be at 15 only, well outside the tolerance.
    EXPECT_NEAR(angleAt(0.5), -21.2f, 1.5f) << "quick out of the middle";
    EXPECT_NEAR(angleAt(1.0), -30, 0.5f);
    EXPECT_NEAR(angleAt(2.0), 0, 0.5f);
    EXPECT_NEAR(angleAt(3.0), 30, 0.5f);
    EXPECT_NEAR(angleAt(4.0), 0, 0.5f);
    EXPECT_NEAR(angleAt(5.0), -30, 0.5f) << "and again";
}

TEST(FollowingCamera, KeepsItsOffsetFromTheFollowedObjectAndStaysWhenItGoes) {
    rig::Level L;
    ASSERT_TRUE(L.load(1, R"(
        {"name": "cam", "components": [{"type": "Camera"}, {"type": "camara", "myPlay": "@ball", "myPos": [1, 3]}]},
        {"name": "ball", "position": [2, -4]})"));
    // The camera is in place as soon as the scene is loaded: (2, -4) plus myPos (1, 3) gives (3,
    // -1).
    EXPECT_EQ(L.anyAt("cam")->transform().position(), (eng::Vec2{3, -1}));
    L.anyAt("ball")->transform().setPosition({-5, 10});
    L.rt.frame(rig::kFrameSec);
    EXPECT_EQ(L.anyAt("cam")->transform().position(), (eng::Vec2{-4, 13}));
    // With its target destroyed the camera must neither fail nor jump to the bare offset (1, 3);
    // it keeps the last place it followed to.
    eng::destroy(L.anyAt("ball"));
    L.run(0.1);
    EXPECT_EQ(L.anyAt("cam")->transform().position(), (eng::Vec2{-4, 13}));
}

TEST(PointLists, HoldTheirNodesFromSceneData) {
    rig::Level L;
    ASSERT_TRUE(L.load(1, R"(
        {"name": "ground", "components": [{"type": "Terrain2D", "nodes": [[0, 0], [2, 1], [4, 0]]}]},
        {"name": "line", "components": [{"type": "Polyline"}]})"));
    EXPECT_EQ(L.anyAt("ground")->getComponent<Terrain2D>()->nodes.size(), 3u);
    // The scene gives this Polyline no nodes, so these two points are the component's own default.
    EXPECT_EQ(L.anyAt("line")->getComponent<Polyline>()->nodes, (std::vector<eng::Vec2>{{-3, 0}, {3, 0}}));
}

TEST(ScenerySandbox, TheCameraFollowsTheHeroUpAndTheSkyMovesOn) {
    rig::Level L;
    // Asserted, because the lookups below mean nothing if the scene or its replay did not load.
    ASSERT_TRUE(sandbox::play(L, "sandbox_scenery", 9));
    eng::GameObject* torso = L.rt.findPath("hero/torso");
    eng::GameObject* cam = L.rt.find("Main Camera");
    ASSERT_NE(torso, nullptr);
    EXPECT_GT(torso->transform().position().y, 3) << "carried up to the ceiling";
    // The camera rides 2 units above the torso, compared with where the torso is now, so the check
    // holds wherever the replay leaves the hero.
    EXPECT_NEAR(cam->transform().position().y, torso->transform().position().y + 2, 0.05f);
    EXPECT_GT(offsetOf(L, "Main Camera/background/hills").x, 0);
    EXPECT_GT(offsetOf(L, "Main Camera/background/snowfall").y, 0) << "the snow falls";
    EXPECT_GT(offsetOf(L, "windBand").x, 8) << "the wind band rushes";
    // The cloud that started at x -12 (1.25 units a second) has wrapped round to the right.
    EXPECT_GT(L.rt.findPath("Main Camera/background/cloud1")->transform().position().x, 0);
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
