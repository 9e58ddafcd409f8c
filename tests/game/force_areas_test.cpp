// Wind areas and snow: which way an area pushes and where its streaks start for each
// direction and flip, a calm area, bodies partly inside, the driver's timeline and presses,
// the streaks' step and life, and the cloud's flakes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime.h"
#include "machinery_rig.h"
#include "objects/force_areas.h"
#include "objects/snow_clouds.h"
#include "tests/game/sandbox_play.h"

using namespace Brellora;
using machinery::num;

namespace {

// A wind area from (-4, -1) to (4, 1) under a holder whose sprite may be flipped.
std::string windArea(bool flipped, const std::string& driver = "") {
    // The flip belongs to the holder's sprite, not to the area's own. The driver text lands inside
    // the area's component list, so it must begin with a comma when it isn't empty.
    return R"({"name": "holder", "components": [{"type": "SpriteRenderer", "sprite": "white", "flipX": )" +
           std::string(flipped ? "true" : "false") + R"(}],
      "children": [{"name": "area", "components": [
        {"type": "SpriteRenderer", "sprite": "white", "size": [8, 2]},
        {"type": "ForceArea", "crispStone": "windCrisp"})" + driver + "]}]}";
}

// Kept apart from the fixture so that a table test can build a fresh rig for each row, while the
// TEST_F tests inherit the same helpers.
struct WindRig {
    void load(const std::string& objects) {
        // A failed ASSERT returns from this helper only, not from the test that called it, and
        // area then stays null.
        ASSERT_TRUE(L.load(11, objects));
        area = L.anyAt("holder/area")->getComponent<ForceArea>();
    }
    // Streaks are root objects, not children of the area, so they are found by name. The pointers
    // are good only until a frame removes their objects; ask again after running, or hold a Ref.
    std::vector<eng::GameObject*> streaks() const {
        std::vector<eng::GameObject*> out;
        for (auto& root : L.rt.roots())
            if (root->name() == "windCrisp") out.push_back(root.get());
        return out;
    }
    eng::Vec2 velocityOf(const std::string& name) { return L.anyAt(name)->getComponent<eng::Rigidbody>()->velocity(); }
    rig::Level L;
    ForceArea* area = nullptr;
};

struct Wind : ::testing::Test, WindRig {};

TEST_F(Wind, ACalmAreaPushesNothingAndShowsNoWind) {
    load(windArea(false) + "," + machinery::body("box", 0, 0));
    L.run(1);
    EXPECT_EQ(area->dir, 0);
    EXPECT_EQ(velocityOf("box"), eng::Vec2{});
    EXPECT_TRUE(streaks().empty());
}

TEST(WindDirections, EachDirectionAndFlipPushesOneWayAndStreaksStartUpwind) {
    struct Row {
        const char* what;
        bool flipped;
        int dir;
        float pushX;   // sign of the push
        float startX;  // where streaks start
    };
    // The push is dir, negated when the holder is flipped: -1 flipped pushes to +x. Streaks start
    // at the edge the wind comes from, so startX has the opposite sign to pushX.
    const Row rows[] = {
        {"1 unflipped: to +x from the left edge", false, 1, 1, -4},
        {"-1 unflipped: to -x from the right edge", false, -1, -1, 4},
        {"1 flipped: mirrored", true, 1, -1, 4},
        {"-1 flipped: mirrored", true, -1, 1, -4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WindRig t;
        // One box well inside, one with only its edge in the area.
        t.load(windArea(r.flipped) + "," + machinery::body("box", 0, 0) + "," + machinery::body("edge", 0, 1.45f));
        t.area->dir = r.dir;
        // Ten frames are about 0.17 s, enough for several waits of 0.05 s. Stopping at the first
        // streak catches it where it starts, before a later frame moves it.
        for (int frame = 0; frame < 10 && t.streaks().empty(); ++frame) t.L.run(1.0 / 60);
        ASSERT_EQ(t.streaks().size(), 1u) << "a streak every 0.05 s";
        // The Ref turns false once the streak is destroyed, where the bare pointer would dangle
        // after the next frame.
        eng::Ref<eng::GameObject> streak(t.streaks()[0]);
        eng::Vec2 at = streak->transform().position();
        EXPECT_FLOAT_EQ(at.x, r.startX);
        EXPECT_GE(at.y, -1);
        EXPECT_LE(at.y, 1);
        t.L.run(1.0 / 60);
        if (streak) {  // unless its life was shorter than a frame
            // Multiplying by pushX makes a step downwind positive in either direction, so one
            // expectation serves all four rows.
            EXPECT_NEAR((streak->transform().position().x - at.x) * r.pushX, 0.2f, 1e-4) << "0.2 a frame downwind";
        }
        t.L.run(0.3);
        EXPECT_GT(t.velocityOf("box").x * r.pushX, 0.1f);
        EXPECT_GT(t.velocityOf("edge").x * r.pushX, 0.1f) << "a body partly inside is pushed";
    }
}

TEST_F(Wind, StreaksComeTwentyASecondAndEachGoesWithinASecond) {
    load(windArea(false));
    area->dir = 1;
    L.run(2.0);
    const auto alive = streaks().size();
    EXPECT_GT(alive, 5u);
    // Twenty a second, each living at most a second, makes 20 at once, and one more is allowed at
    // the boundary.
    EXPECT_LE(alive, 21u) << "none lives longer than a second";
    area->dir = 0;
    // Just longer than the longest life: with the wind off no new streak comes, and the last old
    // one has gone.
    L.run(1.05);
    EXPECT_TRUE(streaks().empty());
}

TEST_F(Wind, TheDriverPlaysItsTimelineAgainAndAgainUntilAPressTakesOver) {
    load(windArea(false, R"(, {"type": "BoxCollider", "size": [8, 2], "isTrigger": true},
        {"type": "ForceAreaDriver", "timeline": [{"dir": 1, "seconds": 1}, {"dir": 0, "seconds": 0.5}, {"dir": -1, "seconds": 1}],
         "startDelaySec": 0.5, "pressDirs": [1, 0]})"));
    auto* driver = L.anyAt("holder/area")->getComponent<ForceAreaDriver>();
    // After the delay of 0.5 s the direction is 1 until 1.5, 0 until 2.0 and -1 until 3.0. Then
    // the list starts over without a second delay: 1 until 4.0 and 0 until 4.5. Each time checked
    // lies inside a step, away from its ends, so a frame of lateness doesn't matter.
    const std::pair<double, int> expected[] = {{0.4, 0}, {0.6, 1}, {1.6, 0}, {2.1, -1}, {3.1, 1}, {4.2, 0}};
    // One frame counts as already spent when the load returns. After that each run covers just the
    // difference to the next time in the table.
    double now = 1.0 / 60;
    for (auto [at, dir] : expected) {
        L.run(at - now);
        now = at;
        EXPECT_EQ(area->dir, dir) << "at " << at << " s";
    }
    // Presses step through pressDirs. The timeline stands at 0 here, so the change to 1 can only
    // come from the first press; the second takes the next entry, 0.
    machinery::Hand h{*driver};
    h.press({});
    EXPECT_EQ(area->dir, 1);
    EXPECT_EQ(L.sounds("click"), 1);
    L.run(2);
    EXPECT_EQ(area->dir, 1) << "the timeline has stopped";
    h.press({});
    EXPECT_EQ(area->dir, 0);
}

TEST(WindDriver, ADirectionOtherThanMinusOneZeroOrOneIsRefusedWithTheSceneNamed) {
    rig::Level L;
    // A bad direction makes the whole load fail instead of being clamped or ignored.
    EXPECT_FALSE(L.load(11, windArea(false, R"(, {"type": "ForceAreaDriver", "timeline": [{"dir": 2, "seconds": 1}]})")));
    EXPECT_TRUE(L.log.containsError("\"dir\" expects -1, 0 or 1"));
}

// ---------------- snow ----------------

TEST(SnowClouds, TwentyFiveFlakesASecondFallFromTheMiddleOfTheCloudAndMeltWithinASecond) {
    rig::Level L;
    ASSERT_TRUE(L.load(13, R"({"name": "cloud", "position": [2, 5], "components": [
        {"type": "SpriteRenderer", "sprite": "snow_cloud", "size": [4.8, 2]}, {"type": "Cloud"}]})"));
    auto* cloud = L.anyAt("cloud")->getComponent<Cloud>();
    ASSERT_NE(cloud->model(), nullptr);
    // The model is parked far outside the view. Its body is kinematic so that gravity doesn't
    // carry it off, while the falling flakes below must not be kinematic.
    EXPECT_EQ(cloud->model()->transform().position(), (eng::Vec2{-10000, 0}));
    EXPECT_TRUE(cloud->model()->getComponent<eng::Rigidbody>()->isKinematic());
    auto flakes = [&] {
        std::vector<eng::GameObject*> out;
        for (auto& child : L.anyAt("cloud")->children()) out.push_back(child.get());
        return out;
    };
    // A flake after every 0.04 s wait: at 60 frames a second the wait ends on the third
    // frame, so twenty flakes a second (twenty-five at higher frame rates).
    L.run(0.5);
    int count = static_cast<int>(flakes().size());
    // Half a second gives 10 flakes at twenty a second and 12 at twenty-five; the bounds leave one
    // more on each side.
    EXPECT_GE(count, 9);
    EXPECT_LE(count, 13);
    L.run(1.5);
    count = static_cast<int>(flakes().size());
    // After two seconds in all, the flakes of the first second have melted, so the count stays at
    // one second's worth, 20 to 25, with one to spare each way.
    EXPECT_GE(count, 19) << "each lives a second";
    EXPECT_LE(count, 26);
    for (auto* f : flakes()) {
        // The band is the sprite's own width over 2.4 each side.
        EXPECT_LE(std::abs(f->transform().position().x - 2), 4.8f / 2.4f + 1e-4f);
        EXPECT_LE(f->transform().position().y, 5) << "falling";
        EXPECT_FALSE(f->getComponent<eng::Rigidbody>()->isKinematic());
    }
}

TEST(SnowClouds, AFlakeLandingOnABalloonKnocksItDownAndGoesInTheSameStep) {
    rig::Level L;
    // A cloud only 0.01 wide drops its flakes within about 0.004 of the balloon's centre line, so
    // they can't miss. The balloon has no gravity of its own, so downward speed can only come from
    // a hit.
    ASSERT_TRUE(L.load(13, R"({"name": "cloud", "position": [0, 3], "components": [
            {"type": "SpriteRenderer", "sprite": "snow_cloud", "size": [0.01, 1]}, {"type": "Cloud"}]},
        {"name": "balloon", "position": [0, 0], "components": [
            {"type": "Rigidbody", "gravityScale": 0, "mass": 0.1}, {"type": "CircleCollider", "radius": 0.5}]})"));
    auto* balloon = L.anyAt("balloon")->getComponent<eng::Rigidbody>();
    eng::Ref<eng::GameObject> first;
    bool seen = false;
    // The loop stops in the frame where the hit first shows, so the check on the flake afterwards
    // looks at that same step. It also ends after 60 frames, so a missing hit fails the test and
    // doesn't hang it.
    for (int frame = 0; frame < 60 && balloon->velocity().y > -1e-4f; ++frame) {
        if (!seen && L.anyAt("cloud")->children().size() > 0) {
            // Only the first flake is followed, as it is the first to reach the balloon. The Ref
            // turns false when that flake is destroyed.
            first = L.anyAt("cloud")->children()[0].get();
            seen = true;
        }
        L.rt.frame(rig::kFrameSec);
    }
    EXPECT_LT(balloon->velocity().y, -1e-4f) << "knocked down";
    EXPECT_TRUE(seen);
    EXPECT_FALSE(first) << "the flake that hit it went in the same step";
}

TEST(WindAndSnowSandboxes, GustsAndTheButtonCarryThePairAcrossAndSnowHoldsAHeroDown) {
    {
        rig::Level L;
        ASSERT_TRUE(sandbox::play(L, "sandbox_wind", 13));
        // Each remaining part of the hero has to be across, not just one of them.
        for (auto& child : L.at("hero")->children()) EXPECT_GT(child->transform().position().x, 6) << child->path();
        EXPECT_EQ(L.anyAt("draught/area")->getComponent<ForceArea>()->dir, 0) << "the second press calmed it";
        EXPECT_FALSE(L.log.containsError(""));
    }
    {
        rig::Level L;
        ASSERT_TRUE(sandbox::play(L, "sandbox_snow", 8));
        float snowed = L.at("hero/torso")->transform().position().y;
        float clear = L.at("clearHero/torso")->transform().position().y;
        // Two heroes in one scene are compared, so the test needs no absolute height; the clear
        // one shows where the snowed one would hang without flakes.
        EXPECT_LT(snowed, clear - 3) << "the hero under the snow hangs well below the other";
        EXPECT_FALSE(L.log.containsError(""));
    }
}

}  // namespace
