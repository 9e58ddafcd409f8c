// Balloons: the pair rules (partner lift, bursting the pair, rockets), the safe box, the
// harm-force boundary, bullets and harmful areas, and releasing the hero by a press.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/physics.h"
#include "level_rig.h"
#include "objects/balloons.h"
#include "objects/triggers.h"

using Brellora::Balloon;
using Brellora::SimpleBalloon;

namespace {

// Builds a hero group of balloons as scene text and checks how bursting one affects it and its
// neighbours. Most tests call the balloon's methods or hand it a made-up collision or trigger, so
// the outcome does not depend on bodies really meeting. State such as lift, collider and sound is
// read at once; removal is checked by running time and seeing whether the reference has become
// null. A balloon's index is its place among the hero's balloon children, and the pair rules
// follow that order.
std::string balloonAt(float x, const char* kind = "Balloon", bool frozen = false) {
    std::string freeze = frozen ? R"(, "freezePositionX": true, "freezePositionY": true, "freezeRotation": true)" : "";
    return R"({"name": "balloon", "position": [)" + std::to_string(x) + R"(, 2], "components": [
        {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0)" + freeze + R"(},
        {"type": "ConstantForce", "force": [0, 30]},
        {"type": "CircleCollider", "radius": 0.5},
        {"type": "Animator", "clips": [{"trigger": "explode", "kind": "scaleFade", "seconds": 0.3}]},
        {"type": ")" + kind + R"("}]})";
}

// A hero group with `count` balloons (6 units apart) and a torso that can be pressed, and
// the harmful things of these tests far away from it.
std::string scene(int count, const char* kind = "Balloon", bool frozen = false) {
    std::string hero = R"({"name": "hero", "children": [
        {"name": "torso", "components": [
            {"type": "Rigidbody", "gravityScale": 0, "isKinematic": true},
            {"type": "BoxCollider", "size": [1, 1.5]},
            {"type": "TouchHero"}]})";
    // Balloons stand at x = -3, 3 and 9, leaving the torso at the centre free to be pressed.
    for (int i = 0; i < count; ++i) hero += ",\n" + balloonAt(-3.0f + 6.0f * static_cast<float>(i), kind, frozen);
    hero += "]}";
    // Everything harmful sits at y = -30, out of reach of balloons that are pushed upwards. The
    // tests fetch these objects by name and pass them to the callbacks.
    return hero + R"(,
        {"name": "spike", "position": [0, -30], "components": [{"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}]},
        {"name": "allSpike", "position": [5, -30], "components": [{"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5, "explodeAll": true}]},
        {"name": "rocket", "position": [10, -30], "components": [{"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}, {"type": "Rocket"}]},
        {"name": "shot", "position": [15, -30], "components": [{"type": "CircleCollider", "isTrigger": true}, {"type": "Bullet"}]},
        {"name": "flames", "position": [20, -30], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Harmer"}]})";
}

// Kept apart from the gtest fixture so that the table test can build a new rig for each row, while
// the Balloons fixture inherits the same helpers.
struct BalloonRig {
    void load(int count, const char* kind = "Balloon", bool frozen = false) {
        ASSERT_TRUE(L.load(3, scene(count, kind, frozen)));
        // Skips the torso. The references are collected while the balloons are alive, because a
        // removed one can no longer be found among the children.
        for (auto& child : L.anyAt("hero")->children())
            if (child->name() == "balloon") group.push_back(child.get());
    }
    // Gives null once the balloon has been removed. The helpers below dereference the result, so
    // they may be used only while it exists.
    eng::GameObject* at(int i) const { return group[static_cast<std::size_t>(i)].get(); }
    Balloon& balloon(int i) const { return *at(i)->getComponent<Balloon>(); }
    eng::Vec2 lift(int i) const { return at(i)->getComponent<eng::ConstantForce>()->force; }
    bool colliderOn(int i) const { return at(i)->getComponent<eng::CircleCollider>()->enabled(); }
    // A collision of `target` with the object `other` at `speed` units a second.
    template <class B>
    void hit(B& target, const std::string& other, float speed) {
        eng::GameObject* g = L.anyAt(other);
        eng::Collision c;
        c.gameObject = g;
        c.collider = g->getComponent<eng::Collider>();
        // The parts 0.6 and -0.8 give a vector as long as speed: 5 becomes (3, -4). Neither part
        // reaches 5 by itself, so a balloon that compared one axis instead of the length would
        // fail the boundary rows.
        c.relativeVelocity = {0.6f * speed, -0.8f * speed};
        target.onCollisionEnter(c);
    }
    eng::Collider& colliderOf(const std::string& path) { return *L.anyAt(path)->getComponent<eng::Collider>(); }

    rig::Level L;
    // Declared after L and so destroyed before it, which releases the references while the level
    // still exists.
    std::vector<eng::Ref<eng::GameObject>> group;
};

struct Balloons : ::testing::Test, BalloonRig {};

// Four times the starting lift. kStartLift below has to match the ConstantForce written by
// balloonAt.
const eng::Vec2 kPartnerLift{0, 120};
const eng::Vec2 kNoLift{0, 0};
const eng::Vec2 kStartLift{0, 30};

TEST_F(Balloons, ABurstPartnerLiftsTheOtherOnceAndTheBurstOneGoesASecondLater) {
    load(2);
    balloon(0).explode();
    EXPECT_TRUE(balloon(0).burst());
    EXPECT_EQ(lift(0), kNoLift);
    EXPECT_FALSE(colliderOn(0));
    EXPECT_EQ(lift(1), kPartnerLift);
    EXPECT_EQ(L.sounds("balloon"), 1);

    at(1)->getComponent<eng::ConstantForce>()->force = kStartLift;
    balloon(1).explode();  // its partner has burst: nothing to strengthen
    EXPECT_EQ(lift(0), kNoLift);

    // The two runs end at 0.9 and 1.1 seconds, on either side of the one-second delay. Both
    // balloons burst with no time passing between them, so they go together.
    L.run(0.9);
    EXPECT_NE(at(0), nullptr);
    L.run(0.2);
    EXPECT_EQ(at(0), nullptr);
    EXPECT_EQ(at(1), nullptr);
}

// Partnership is not mutual in a group of three. Bursting the third lifts the first and leaves the
// second at 30; bursting the first then lifts the second.
TEST_F(Balloons, AThirdBalloonLeansOnTheFirstAndTheFirstOnTheSecond) {
    load(3);
    balloon(2).explode();
    EXPECT_EQ(lift(0), kPartnerLift);
    EXPECT_EQ(lift(1), kStartLift);
    balloon(0).explode();
    EXPECT_EQ(lift(1), kPartnerLift);
}

// There is no partner to look up here; the burst must still run its course and log no error.
TEST_F(Balloons, ALoneBalloonInAGroupBurstsAndStrengthensNothing) {
    load(1);
    balloon(0).explode();
    L.run(1.1);
    EXPECT_EQ(at(0), nullptr);
    EXPECT_FALSE(L.log.containsError(""));
}

TEST(BalloonCollisions, BurstFromTheHarmForceUpAndRocketsSpareAPair) {
    struct Row {
        const char* what;
        const char* kind;
        const char* harmer;
        float speed;
        bool firstBursts, secondBursts;
    };
    // The limit is inclusive: with a harmForce of 5, a speed of 5.0 bursts and 4.99 does not. For
    // a pair the rocket is ruled out by kind and not by force, as 50 is ten times the limit.
    const Row rows[] = {
        {"exactly the harm force", "Balloon", "spike", 5.0f, true, false},
        {"just below it", "Balloon", "spike", 4.99f, false, false},
        {"a rocket never bursts a pair balloon", "Balloon", "rocket", 50.0f, false, false},
        {"a harmer that bursts all takes the pair", "Balloon", "allSpike", 5.0f, true, true},
        {"below the force it bursts nothing", "Balloon", "allSpike", 4.9f, false, false},
        {"a lone balloon exactly at the force", "SimpleBalloon", "spike", 5.0f, true, false},
        {"a lone balloon just below", "SimpleBalloon", "spike", 4.99f, false, false},
        {"a rocket bursts a lone balloon", "SimpleBalloon", "rocket", 5.0f, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        BalloonRig t;
        t.load(2, r.kind);
        const bool simple = std::string(r.kind) == "SimpleBalloon";
        // The two kinds are fetched as different component types, so the row's kind decides which
        // one receives the collision.
        if (simple) t.hit(*t.at(0)->getComponent<SimpleBalloon>(), r.harmer, r.speed);
        else t.hit(t.balloon(0), r.harmer, r.speed);
        // Longer than both removal delays, the second after a single burst and the third of a
        // second for a pair, so a balloon still present was not burst.
        t.L.run(1.1);
        EXPECT_EQ(t.at(0) == nullptr, r.firstBursts);
        EXPECT_EQ(t.at(1) == nullptr, r.secondBursts);
    }
}

TEST_F(Balloons, BurstingThePairIgnoresTheSafeBoxStrengthensNoneAndTakesAThirdOfASecond) {
    load(2);
    // Marks the partner safe, not the balloon that is hit. The mark does not save it: its collider
    // goes off and it is removed with the other.
    at(1)->sendMessage("safe", true);
    hit(balloon(0), "allSpike", 8);
    EXPECT_TRUE(balloon(0).burst());
    EXPECT_FALSE(balloon(1).burst());  // only the balloon that was hit is marked
    EXPECT_EQ(lift(0), kNoLift);
    // Zero and not 120: the partner goes down with the pair instead of being strengthened as after
    // a single burst.
    EXPECT_EQ(lift(1), kNoLift);
    EXPECT_FALSE(colliderOn(1));
    EXPECT_EQ(L.sounds("balloon"), 2);
    // The checks fall at 0.25 and 0.35 seconds, around the pair's shorter delay. After a single
    // burst the balloon would still be there at 0.9.
    L.run(0.25);
    EXPECT_NE(at(1), nullptr);
    L.run(0.1);
    EXPECT_EQ(at(0), nullptr);
    EXPECT_EQ(at(1), nullptr);
}

TEST_F(Balloons, ASafeBalloonRefusesEveryHarmUntilItLeavesTheBox) {
    load(2);
    at(0)->sendMessage("safe", true);
    // Tries five ways to burst it: a direct call, the message, a collision at ten times the force,
    // a shot and a harmful area.
    balloon(0).explode();
    at(0)->sendMessage("explode");
    hit(balloon(0), "spike", 50);
    balloon(0).onTriggerEnter(colliderOf("shot"));
    balloon(0).onTriggerEnter(colliderOf("flames"));
    // Runs past the one-second delay, so a burst that had merely been scheduled would show as a
    // missing balloon.
    L.run(1.1);
    ASSERT_NE(at(0), nullptr);
    EXPECT_FALSE(balloon(0).burst());
    EXPECT_EQ(L.sounds("balloon"), 0);

    // The same hit that was refused above now bursts it, which shows that the safe mark stopped it
    // before.
    at(0)->sendMessage("safe", false);
    hit(balloon(0), "spike", 50);
    EXPECT_TRUE(balloon(0).burst());
}

// For SimpleBalloon the mark is one-way: the message with false does not lift it, whereas Balloon
// becomes vulnerable again.
TEST_F(Balloons, ALoneBalloonOnceSafeStaysSafe) {
    load(1, "SimpleBalloon");
    auto& b = *at(0)->getComponent<SimpleBalloon>();
    at(0)->sendMessage("safe", true);
    at(0)->sendMessage("safe", false);
    b.explode();
    hit(b, "spike", 50);
    b.onTriggerEnter(colliderOf("shot"));
    L.run(0.5);
    ASSERT_NE(at(0), nullptr);
    EXPECT_FALSE(b.burst());
}

// The way of bursting decides the side effects. A shot plays the sound and leaves the collider on;
// a harmful area switches the collider off without a sound, so the count stays at 1.
TEST_F(Balloons, AShotLeavesTheColliderOnAndAHarmfulAreaBurstsSilently) {
    load(2);
    balloon(0).onTriggerEnter(colliderOf("shot"));
    EXPECT_TRUE(balloon(0).burst());
    EXPECT_TRUE(colliderOn(0));
    EXPECT_EQ(lift(1), kPartnerLift);
    EXPECT_EQ(L.sounds("balloon"), 1);
    // A harmful area would switch the collider off, so finding it still on proves that a burst
    // balloon ignores the trigger.
    balloon(0).onTriggerEnter(colliderOf("flames"));  // burst already: ignored
    EXPECT_TRUE(colliderOn(0));

    balloon(1).onTriggerEnter(colliderOf("flames"));
    EXPECT_TRUE(balloon(1).burst());
    EXPECT_FALSE(colliderOn(1));
    EXPECT_EQ(L.sounds("balloon"), 1);
    // This balloon had been lifted to 120 by its partner's burst; its own burst takes that back to
    // zero.
    EXPECT_EQ(lift(1), kNoLift);
    L.run(0.9);
    EXPECT_NE(at(0), nullptr);
    L.run(0.2);
    EXPECT_EQ(at(0), nullptr);
    EXPECT_EQ(at(1), nullptr);
}

TEST_F(Balloons, PressingTheHeroReleasesTheBalloonsUnlessAPanelHoldsTheGame) {
    load(2, "Balloon", /*frozen=*/true);
    // Down and up go in separate frames, so the game sees a press and then a release. The screen
    // point is worked out anew from the torso's position at each press.
    auto pressTorso = [&] {
        eng::Vec2 screen = eng::worldToScreen(L.anyAt("hero/torso")->transform().position());
        L.rt.input().queuePointerDown(screen);
        L.rt.frame(rig::kFrameSec);
        L.rt.input().queuePointerUp();
        L.rt.frame(rig::kFrameSec);
    };
    auto frozen = [&](int i) {
        auto* rb = at(i)->getComponent<eng::Rigidbody>();
        return rb->freezePositionX() && rb->freezePositionY() && rb->freezeRotation();
    };
    L.run(1.1);  // the fade's mask is gone
    L.gd().lockGame(true, false);
    pressTorso();
    EXPECT_TRUE(frozen(0));
    EXPECT_TRUE(frozen(1));
    // Remembers the height: with the upward force still acting, an unchanged value after half a
    // second shows that the freeze holds.
    const float y = at(0)->transform().position().y;
    L.run(0.5);
    EXPECT_FLOAT_EQ(at(0)->transform().position().y, y);

    L.gd().lockGame(false, false);
    pressTorso();
    EXPECT_FALSE(frozen(0));
    EXPECT_FALSE(frozen(1));
    L.run(0.5);
    // Force 30 on mass 0.5 without gravity accelerates by 60, about 7.5 units in half a second if
    // nothing slows it. The margin of 0.5 therefore tells a released balloon from a frozen one
    // without depending on exact physics.
    EXPECT_GT(at(0)->transform().position().y, y + 0.5f);
}

}  // namespace
