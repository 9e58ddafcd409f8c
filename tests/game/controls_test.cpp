// The player's controls: the drag bar's travel with the grab offset, the valve's turning rate,
// direction and stops, the one-shot switch, and the rocket's flight, explosion and balloon
// exemption.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime.h"
#include "engine/time.h"
#include "machinery_rig.h"
#include "objects/balloons.h"
#include "objects/drag_bars.h"
#include "objects/rockets.h"
#include "objects/switchers.h"
#include "objects/triggers.h"
#include "objects/valves.h"
#include "tests/game/sandbox_play.h"

using namespace Brellora;
using machinery::Hand;
using machinery::num;

namespace {

// Gives the world position. The path must exist, since the result of the lookup is dereferenced at
// once.
eng::Vec2 positionOf(rig::Level& L, const std::string& path) { return L.anyAt(path)->transform().position(); }

// ---------------- drag bar ----------------

TEST(DragBars, TheBarTravelsBetweenItsStopsShiftedByWhereItWasGrabbed) {
    struct Row {
        const char* what;
        const char* flags;
        eng::Vec2 grab;                 // from the bar's centre
        eng::Vec2 farLow, farHigh;      // where it ends when dragged far each way
    };
    // The stops lie 2 units either side of the start, and the grab offset is subtracted from them:
    // held 0.5 right of centre, the bar ends at -2 - 0.5 = -2.5 and 2 - 0.5 = 1.5. Held 0.5 below
    // centre, the lifting bar ends at -1.5 and 2.5. Offsets on the locked axis change nothing.
    const Row rows[] = {
        {"sliding, grabbed 0.5 right of centre", R"("lockY": true)", {0.5f, 0.3f}, {-2.5f, 0}, {1.5f, 0}},
        {"sliding, grabbed at the centre", R"("lockY": true)", {0, 0}, {-2, 0}, {2, 0}},
        {"lifting, grabbed 0.5 below centre", R"("lockX": true)", {0.2f, -0.5f}, {0, -1.5f}, {0, 2.5f}},
        {"free on neither axis: it stays", R"("lockX": false)", {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(4, R"({"name": "bar", "position": [3, 1], "components": [
            {"type": "BoxCollider", "size": [4, 0.5]}, {"type": "DragBar", )" + std::string(r.flags) + "}]}"));
        // The bar starts away from the origin, so stops measured from the world's origin instead
        // of the bar's start would show up.
        const eng::Vec2 start{3, 1};
        Hand h{*L.anyAt("bar")->getComponent<DragBar>()};
        h.press(start + r.grab);
        EXPECT_EQ(L.sounds("click"), 1) << "the grab clicks";
        // The pointer goes far out on both axes at once, so each row also proves that the bar
        // keeps its place on the axis it may not move along.
        h.drag(start + eng::Vec2{-50, -50});
        EXPECT_EQ(positionOf(L, "bar"), (start + r.farLow));
        h.drag(start + eng::Vec2{50, 50});
        EXPECT_EQ(positionOf(L, "bar"), (start + r.farHigh));
    }
}

// ---------------- valve ----------------

struct ValveRig {
    // A valve at the origin driving a bar 3 units above it.
    void load(const std::string& fields) {
        // A failed ASSERT leaves only this function, not the test that called it. The fields are
        // spliced in after the type and need no leading comma.
        ASSERT_TRUE(L.load(7, R"({"name": "valve", "components": [
            {"type": "CircleCollider", "radius": 1}, {"type": "Valve", )" + fields + R"(}],
            "children": [{"name": "bar", "position": [0, 3], "components": [{"type": "BoxCollider", "size": [3, 0.4]}]}]})"));
        valve = L.anyAt("valve")->getComponent<Valve>();
    }
    // Turns the handle by `degrees` (negative: clockwise) in steps of `stepDeg`, one drag
    // event a frame, starting with the pointer at `fromDeg` around the valve.
    void turn(float fromDeg, float degrees, float stepDeg = 2) {
        Hand h{*valve};
        // A point 2 units from the valve's centre, with 0 degrees along +x and 90 straight up.
        auto at = [](float deg) { return eng::Vec2{2 * std::cos(deg * eng::kDegToRad), 2 * std::sin(deg * eng::kDegToRad)}; };
        h.press(at(fromDeg));
        // Rounded rather than cut off, so that a quotient just under a whole number does not lose
        // a step: 60 degrees in steps of 2 gives 30 drags.
        int steps = static_cast<int>(std::lround(std::abs(degrees) / stepDeg));
        float sign = degrees < 0 ? -1.0f : 1.0f;
        for (int k = 1; k <= steps; ++k) {
            // The frame comes before the drag because the bar moves by elapsed time, not by angle;
            // each drag event then stands for one frame of turning.
            L.rt.frame(rig::kFrameSec);
            // Each angle is worked out from the start instead of being added up, so rounding does
            // not build up over hundreds of steps.
            h.drag(at(fromDeg + sign * stepDeg * static_cast<float>(k)));
        }
        // Letting go ends the grab, so the next turn may begin at another angle without the jump
        // counting as turning.
        h.release();
    }
    // Reads from 0 up to 360, so a bar turned down by 30 degrees gives 330. The bar is looked up
    // by its own name because it leaves the valve on loading.
    float barAngle() const { return L.anyAt("bar")->transform().localRotation(); }
    rig::Level L;
    Valve* valve = nullptr;
};

struct Valves : ::testing::Test, ValveRig {};

TEST_F(Valves, AClockwiseTurnSwingsTheBarUpAtAFixedRateAndReverseTurnsItTheOtherWay) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "plain");
        // A rig of its own for each direction: the second pass needs a bar that has not been
        // turned yet.
        ValveRig t;
        t.load(std::string(R"("isRotate": true, "offsetMin": -90, "offsetMax": 90, "reverse": )") + (reverse ? "true" : "false"));
        // As a child, the bar would also inherit the handle's rotation on top of its own.
        EXPECT_EQ(t.L.anyAt("bar")->parent(), nullptr) << "the bar leaves the handle";
        t.turn(90, -60);  // 30 frames of clockwise turning, fast or slow alike
        EXPECT_TRUE(t.valve->turnedClockwise());
        // 30 drags of one frame each make half a second of turning, so the bar moves by half its
        // rate per second. The stops at 90 either way are there to leave room for that.
        const float expected = 30 * Valve::kBarDegreesPerSec * static_cast<float>(rig::kFrameSec);
        // Folds the angle into the range from -180 to 180 so that both directions can be compared:
        // 330 becomes -30.
        float signedAngle = t.barAngle() > 180 ? t.barAngle() - 360 : t.barAngle();
        EXPECT_NEAR(signedAngle, reverse ? -expected : expected, 1e-3);
        EXPECT_NEAR(t.L.anyAt("valve")->transform().rotation(), -60, 1e-3) << "the handle follows the finger";
    }
}

TEST_F(Valves, ARotatingBarStopsAt330ForMinusThirtyAndAt30TheOtherWay) {
    load(R"("isRotate": true, "offsetMin": -30, "offsetMax": 30)");
    // 400 degrees in steps of 2 are 200 frames, over three seconds. The way back gets twice as
    // many, since it has to cross the whole range from -30 to 30.
    turn(90, 400, 2);  // counter-clockwise: the bar turns down past -30
    EXPECT_FLOAT_EQ(barAngle(), 330);
    turn(90, -800, 2);
    EXPECT_FLOAT_EQ(barAngle(), 30);
}

TEST_F(Valves, AnEventWithoutTurningMovesTheHandleButNotTheBar) {
    load(R"("isRotate": true, "offsetMin": -30, "offsetMax": 30)");
    Hand h{*valve};
    h.press({0, 2});
    EXPECT_EQ(L.sounds("click"), 1) << "the grab clicks";
    // Time must pass before the drags, otherwise a bar driven by time would stand still whatever
    // the event did.
    L.rt.frame(rig::kFrameSec);
    h.drag({0, 2});
    h.drag({0, 5});  // farther out on the same line: the same angle
    EXPECT_EQ(barAngle(), 0);
}

TEST_F(Valves, ASlidingBarMovesAUnitASecondOfTurningWithinItsStops) {
    load(R"("horizon": true, "offsetMin": -1, "offsetMax": 0.5)");
    turn(90, -60);  // clockwise: along +x
    EXPECT_NEAR(positionOf(L, "bar").x, 0.5f, 1e-4) << "30 frames would go 0.5";
    // 45 more frames would carry the bar on to 1.25, so staying at 0.5 shows the stop at work and
    // not a turn that ended in time.
    turn(0, -90);
    EXPECT_NEAR(positionOf(L, "bar").x, 0.5f, 1e-5) << "held at the right stop";
    // 200 frames are worth over 3 units, more than the 1.5 between the two stops.
    turn(0, 600, 3);
    EXPECT_NEAR(positionOf(L, "bar").x, -1, 1e-5);
    EXPECT_NEAR(positionOf(L, "bar").y, 3, 1e-5);
}

// ---------------- switch and rockets ----------------

std::string rocket(const std::string& name, float x, float y, float rotation, const std::string& extra = "") {
    // The extra text lands inside the Rocket component right after its type, so it must start with
    // a comma. Gravity is off and the rotation frozen, so only the rocket's own drive moves it
    // along its axis.
    return R"({"name": ")" + name + R"(", "position": )" + machinery::at(x, y) + R"(, "rotation": )" + num(rotation) + R"(,
      "components": [
        {"type": "Rigidbody", "gravityScale": 0, "freezeRotation": true, "mass": 5},
        {"type": "BoxCollider", "size": [1, 0.4]},
        {"type": "Animator", "clips": [{"trigger": "explode", "kind": "scaleFade", "seconds": 0.3}]},
        {"type": "Harmer"},
        {"type": "Rocket")" + extra + "}]}";
}

TEST(Switches, TheFirstPressFiresEveryWiredObjectOnceAndLaterPressesNothing) {
    rig::Level L;
    ASSERT_TRUE(L.load(8, rocket("a", 0, -20, 0, R"(, "TouchFire": false)") + "," + rocket("b", 0, -25, 0) + "," +
                              R"({"name": "gone", "position": [9, 9]},
        {"name": "switch", "components": [{"type": "BoxCollider"}, {"type": "Switcher", "controledItem": ["@a", "@gone", "@b"]}]},
        {"name": "bare", "position": [5, 0], "components": [{"type": "BoxCollider"}, {"type": "Switcher"}]})"));
    // The destroyed object sits between the two rockets in the switch's list, so "b" taking off
    // proves that a dead entry does not end the round.
    eng::destroy(L.anyAt("gone"));
    L.run(0.05);
    auto* sw = L.anyAt("switch")->getComponent<Switcher>();
    Hand{*sw}.press({});
    EXPECT_TRUE(sw->used());
    EXPECT_TRUE(L.anyAt("a")->getComponent<Rocket>()->flying()) << "fire reaches a rocket that ignores presses";
    EXPECT_TRUE(L.anyAt("b")->getComponent<Rocket>()->flying());
    EXPECT_EQ(L.sounds("click"), 1);
    Hand{*sw}.press({});
    EXPECT_EQ(L.sounds("click"), 1);

    // A switch with nothing wired to it must still take the press and count as used.
    auto* bare = L.anyAt("bare")->getComponent<Switcher>();
    Hand{*bare}.press({});
    EXPECT_TRUE(bare->used());
}

TEST(Rockets, ARocketGainsAUnitASecondEveryFrameAlongItsOwnAxis) {
    rig::Level L;
    ASSERT_TRUE(L.load(8, rocket("up", 0, 0, 90) + "," + rocket("back", 10, 0, 0, R"(, "reverseDirection": true)")));
    for (const char* name : {"up", "back"}) Hand{*L.anyAt(name)->getComponent<Rocket>()}.press({});
    const int frames = 30;
    // Frames are counted out instead of running for a time, because the speed grows by the frame
    // and one frame more or less would change the distance.
    L.rt.frames(frames, rig::kFrameSec);
    // 0 + 1 + ... + 29 units a second, each for one frame.
    const float travelled = static_cast<float>(frames * (frames - 1) / 2) * static_cast<float>(rig::kFrameSec);
    // The sum is 435, which at 60 frames a second gives 7.25 units. The first frame adds nothing,
    // as the speed rises only after the move; that is also why the speed reads 30 at the end and
    // not 29.
    EXPECT_NEAR(positionOf(L, "up").y, travelled, 1e-3);
    EXPECT_NEAR(positionOf(L, "up").x, 0, 1e-3);
    EXPECT_NEAR(positionOf(L, "back").x, 10 - travelled, 1e-3);
    EXPECT_FLOAT_EQ(L.anyAt("up")->getComponent<Rocket>()->speed(), frames);
}

TEST(Rockets, ItFliesThroughBalloonsAndExplodesAgainstTheExplosiveBehindThem) {
    rig::Level L;
    // Everything lies on one line: the rocket at -4, the balloons at -1 and 1, and the crate,
    // whose near face is at 4.5.
    ASSERT_TRUE(L.load(8, rocket("rocket", -4, 0, 0, R"(, "TouchFire": false)") + R"(,
        {"name": "hero", "children": [
          {"name": "balloon", "position": [-1, 0], "components": [
            {"type": "Rigidbody", "gravityScale": 0, "mass": 0.5}, {"type": "CircleCollider", "radius": 0.5}, {"type": "Balloon"}]}]},
        {"name": "lone", "position": [1, 0], "components": [
            {"type": "Rigidbody", "gravityScale": 0, "mass": 0.5}, {"type": "CircleCollider", "radius": 0.5}, {"type": "SimpleBalloon"}]},
        {"name": "crate", "position": [5, 0], "components": [
            {"type": "BoxCollider", "size": [1, 3]}, {"type": "Animator"}, {"type": "Exlosive"}]})"));
    auto* r = L.anyAt("rocket")->getComponent<Rocket>();
    Hand{*r}.press({});
    EXPECT_FALSE(r->flying()) << "this one waits for a switch";
    L.anyAt("rocket")->sendMessage("fire");
    float lastX = positionOf(L, "rocket").x;
    bool passedBalloons = false;
    // The limit of 120 frames, two seconds, ends the loop for a rocket that never hits; the ASSERT
    // on exploded() then reports it.
    for (int i = 0; i < 120 && !r->exploded(); ++i) {
        L.run(rig::kFrameSec);
        float x = positionOf(L, "rocket").x;
        if (r->exploded()) break;  // the crate may push it back in the frame it hits
        EXPECT_GE(x, lastX) << "nothing before the crate stops it";
        lastX = x;
        // The second balloon starts at x 1 with a radius of 0.5, so beyond 1.5 the rocket's centre
        // has passed the places where both balloons hung.
        if (x > 1.5f) passedBalloons = true;
    }
    EXPECT_TRUE(passedBalloons);
    ASSERT_TRUE(r->exploded());
    EXPECT_FALSE(r->flying());
    EXPECT_TRUE(L.anyAt("crate")->getComponent<Exlosive>()->exploded()) << "the rocket sent it \"explode\"";
    EXPECT_FALSE(L.anyAt("rocket")->getComponent<eng::BoxCollider>()->enabled());
    EXPECT_EQ(L.anyAt("rocket")->transform().localRotation(), 0);
    // At least one and not exactly one, since the crate goes off as well.
    EXPECT_GE(L.sounds("explosion"), 1);
    const eng::Vec2 stopped = positionOf(L, "rocket");
    L.run(0.5);
    EXPECT_EQ(positionOf(L, "rocket"), stopped);
    // With the half second above this makes 1.1 seconds, just past the removal. From here on `r`
    // points to a component that is gone and must not be used.
    L.run(0.6);
    EXPECT_EQ(L.anyAt("rocket"), nullptr) << "gone a second after it exploded";
    EXPECT_NE(L.anyAt("hero/balloon"), nullptr);
}

TEST(Rockets, AnIdleRocketToldToExplodeExplodesWhereItStandsAndAFireAfterwardsLeavesItThere) {
    rig::Level L;
    ASSERT_TRUE(L.load(8, rocket("rocket", 0, 0, 45)));
    L.anyAt("rocket")->sendMessage("explode");
    auto* r = L.anyAt("rocket")->getComponent<Rocket>();
    EXPECT_TRUE(r->exploded());
    EXPECT_FALSE(r->flying());
    EXPECT_EQ(positionOf(L, "rocket"), eng::Vec2{});
    // A switch thrown after the blast, and a press on the remains.
    L.anyAt("rocket")->sendMessage("fire");
    Hand{*r}.press({});
    // Half a second is less than the second after which the remains are removed, so `r` and the
    // path are still good for the checks below.
    L.run(0.5);
    EXPECT_FALSE(r->flying());
    EXPECT_EQ(positionOf(L, "rocket"), eng::Vec2{}) << "the remains do not fly off sideways";
}

}  // namespace

namespace {

// The balloons of the sandbox's hero, which must all be intact and above `y`.
void expectPairAbove(rig::Level& L, float y) {
    // The count matters as much as the height: a burst balloon is no longer a child of the hero,
    // so the loop would skip it without a word.
    int balloons = 0;
    for (auto& child : L.at("hero")->children())
        if (child->name() == "balloon") {
            ++balloons;
            EXPECT_GT(child->transform().position().y, y) << child->path();
        }
    EXPECT_EQ(balloons, 2) << "no balloon burst";
}

TEST(ControlSandboxes, TheLidDraggedAsideLetsThePairRisePastIt) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_dragbar", 9));
    // The unshifted stop would be 6; being held a unit right of centre takes 1 off it.
    EXPECT_FLOAT_EQ(positionOf(L, "lid").x, 5) << "its right stop, shifted by the grab a unit right of centre";
    expectPairAbove(L, 4);
    EXPECT_FALSE(L.log.containsError(""));
}

TEST(ControlSandboxes, TheValvesSlideTheLidAndSwingTheArmToTheirStops) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_valve", 13));
    EXPECT_NEAR(positionOf(L, "lid").x, 3.6f, 1e-4);
    EXPECT_NEAR(L.anyAt("arm")->transform().localRotation(), 60, 1e-3);
    expectPairAbove(L, 6);
    EXPECT_FALSE(L.log.containsError(""));
}

TEST(ControlSandboxes, TheSwitchFiresBothRocketsThroughTheCratesAndThePairRisesThroughTheGap) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_rockets", 8));
    for (const char* gone : {"rocketL", "rocketR", "crateL", "crateR"}) EXPECT_EQ(L.anyAt(gone), nullptr) << gone;
    // Two rockets and two crates, one blast each.
    EXPECT_EQ(L.sounds("explosion"), 4);
    expectPairAbove(L, 4);
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
