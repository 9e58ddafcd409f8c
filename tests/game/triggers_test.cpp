// Goal, fail and stop triggers, the safe box, the explosive, the pressable item and the
// hero's watch, with bodies moving through the physics world.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/physics.h"
#include "level_rig.h"
#include "objects/balloons.h"
#include "objects/triggers.h"

using Brellora::Balloon;
using Brellora::Exlosive;

namespace {

// A kinematic body called `name` at (x, y), moved by code.
std::string mover(const std::string& name, float x, float y, const std::string& more = "") {
    // `more` is pasted straight after the last component, so it must start with a comma, as in `,
    // {"type": "Balloon"}`. The result has no comma around it; callers add those between objects.
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 1]})" +
           more + "]}";
}

// Two objects joined by a comma, with none at the end. The zones reach from y = 4.5 to 7.5 and
// from -7.5 to -4.5, so movers waiting at y = 0 touch neither.
const char* kEnds = R"(
    {"name": "goal", "position": [0, 6], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3]}, {"type": "WinTrigger"}]},
    {"name": "pit", "position": [0, -6], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3]}, {"type": "FailTrigger"}]})";

// Jumps the body there and then runs 0.1 s, because the triggers hear of an overlap only when the
// physics steps. The time counts towards any delay a test measures.
void moveTo(rig::Level& L, const std::string& name, float x, float y) {
    L.anyAt(name)->transform().setPosition({x, y});
    L.run(0.1);
}

TEST(EndTriggers, OnlyTheTorsoEndsTheLevelAndTheTriggerThenGoes) {
    struct Row {
        const char* trigger;
        float y;
        bool wins;
    };
    for (const Row& r : {Row{"goal", 6, true}, Row{"pit", -6, false}}) {
        SCOPED_TRACE(r.trigger);
        rig::Level L;
        // Each row loads its own level, since an ended level would not take a second result.
        ASSERT_TRUE(L.load(2, std::string(kEnds) + "," + mover("balloon", 10, 0) + "," + mover("torso", -10, 0)));
        moveTo(L, "balloon", 0, r.y);
        // The balloon is inside the trigger by now, so an unlocked game and a trigger still
        // present show that it was ignored and not merely missed.
        EXPECT_FALSE(L.gd().isLock());
        EXPECT_NE(L.anyAt(r.trigger), nullptr);

        moveTo(L, "torso", 0, r.y);
        // The lock and a fail are there at once, but a win is only recorded later, which is why
        // isWin and the panel are checked after another second.
        EXPECT_TRUE(L.gd().isLock());
        EXPECT_EQ(L.gd().isFail, !r.wins);
        EXPECT_EQ(L.anyAt(r.trigger), nullptr);
        L.run(1.0);
        EXPECT_EQ(L.gd().isWin, r.wins);
        EXPECT_EQ(L.shown(r.wins ? "GameUI/panelWin" : "GameUI/panelFail"), true);
    }
}

TEST(EndTriggers, AFailTriggerGoesEvenWhenTheControllerRefusesItsReport) {
    rig::Level L;
    ASSERT_TRUE(L.load(2, std::string(kEnds) + "," + mover("torso", -10, 0)));
    moveTo(L, "torso", 0, 6);
    // Waits out the delay before a win counts, so the torso enters the pit with the level already
    // won.
    L.run(1.1);
    ASSERT_TRUE(L.gd().isWin);
    moveTo(L, "torso", 0, -6);
    // The trigger removes itself whether or not its report was accepted; isFail staying false
    // shows that the report was refused.
    EXPECT_EQ(L.anyAt("pit"), nullptr);
    EXPECT_FALSE(L.gd().isFail);
}

TEST(EndTriggers, TheFailPitKeepsItsSpikeStripWhenTheHeroFallsIn) {
    rig::Level L;
    ASSERT_TRUE(L.load(2, std::string(R"({"template": "FailPit", "name": "failZone"},)") + mover("torso", 0, 0)));
    // Only the child called trigger may go. Were the whole pit removed with it, the spikes would
    // vanish under the falling hero.
    moveTo(L, "torso", 0, -9.75);
    EXPECT_TRUE(L.gd().isFail);
    EXPECT_EQ(L.anyAt("failZone/trigger"), nullptr) << "the trigger reports once";
    for (const char* strip : {"failZone/pit0", "failZone/pit2", "failZone/pit4"}) EXPECT_NE(L.anyAt(strip), nullptr) << strip;
}

TEST(StopTrigger, FreezesOnlyTheHeightOfBalloonsEnteringWithinASecond) {
    const std::string frozenTurn = R"(, {"type": "Balloon"})";
    rig::Level L;
    ASSERT_TRUE(L.load(2, R"({"name": "ceiling", "position": [0, 5], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [30, 1]}, {"type": "StopTrigger"}]},)" +
                              mover("balloon", -4, 0, frozenTurn) + "," + mover("balloon", 0, 0, frozenTurn) + "," +
                              mover("balloon", 4, 0, frozenTurn)));
    std::vector<eng::Rigidbody*> bodies;
    // The three bodies share one name, so a lookup by path could not tell them apart; they are
    // collected from the roots instead.
    for (auto& root : L.rt.roots())
        if (root->name() == "balloon") bodies.push_back(root->getComponent<eng::Rigidbody>());
    ASSERT_EQ(bodies.size(), 3u);
    for (auto* rb : bodies) {
        // The bodies become dynamic, without gravity so that they stay where they are put.
        // Rotation starts frozen and x free, so the trigger's effect is visible as y turning
        // frozen and rotation turning free while x is left alone.
        rb->setKinematic(false);
        rb->setGravityScale(0);
        rb->setFreezeRotation(true);
        rb->setFreezePositionX(false);
    }
    auto enter = [&](int i) {
        bodies[static_cast<std::size_t>(i)]->transform().setPosition({-4.0f + 4.0f * static_cast<float>(i), 5});
        L.run(0.1);
    };
    enter(0);
    // The first balloon enters at about 0 s and the second at about 0.7 s, both within the second
    // that the first one started.
    L.run(0.6);
    enter(1);
    for (int i : {0, 1}) {
        EXPECT_TRUE(bodies[static_cast<std::size_t>(i)]->freezePositionY()) << i;
        EXPECT_FALSE(bodies[static_cast<std::size_t>(i)]->freezePositionX()) << i;
        EXPECT_FALSE(bodies[static_cast<std::size_t>(i)]->freezeRotation()) << i;
    }
    L.run(0.4);
    // About 1.2 s have passed. Had the second entry restarted the count, the trigger would last
    // until about 1.7 s and still be here.
    EXPECT_EQ(L.anyAt("ceiling"), nullptr);  // a second after the first balloon
    // The third balloon reaches the same height with the trigger gone, so its flags stay as they
    // were set up.
    enter(2);
    EXPECT_FALSE(bodies[2]->freezePositionY());
    EXPECT_TRUE(bodies[2]->freezeRotation());
}

TEST(Safebox, TellsWhatEntersAndLeavesThatItIsSafe) {
    rig::Level L;
    ASSERT_TRUE(L.load(2, R"({"name": "cage", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3]}, {"type": "Safebox"}]},)" +
                              mover("balloon", 10, 0, R"(, {"type": "Balloon"})")));
    auto& b = *L.anyAt("balloon")->getComponent<Balloon>();
    // The cage covers -1.5 to 1.5 on both axes, so the origin is inside and x = 10 well outside.
    // Both the entry and the exit have to be reported for the flag to follow.
    moveTo(L, "balloon", 0, 0);
    EXPECT_TRUE(b.isSafeNow());
    moveTo(L, "balloon", 10, 0);
    EXPECT_FALSE(b.isSafeNow());
}

TEST(Explosive, GoesOffFromTheHarmForceUpOrAtABalloonsTouchAndOnlyOnce) {
    struct Row {
        const char* what;
        const char* other;
        float speed;
        bool safeBalloon;
        bool explodes, otherBursts;
    };
    // For a harmer the limit is inclusive, 5.0 against a force of 5. A balloon needs no speed at
    // all, and an object that is neither does nothing even at 50.
    const Row rows[] = {
        {"a harmer exactly at its force", "spike", 5.0f, false, true, false},
        {"a harmer just below", "spike", 4.99f, false, false, false},
        {"a balloon however slow", "hero/balloon", 0.01f, false, true, true},
        {"a safe balloon sets it off but stays whole", "hero/balloon", 0.01f, true, true, false},
        {"anything else", "crate", 50.0f, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(2, R"(
            {"name": "bomb", "position": [0, -20], "components": [{"type": "BoxCollider"}, {"type": "Exlosive"}]},
            {"name": "spike", "position": [5, -20], "components": [{"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}]},
            {"name": "crate", "position": [10, -20], "components": [{"type": "BoxCollider"}]},
            {"name": "hero", "children": [{"name": "balloon", "position": [-5, -20], "components": [
                {"type": "Rigidbody", "gravityScale": 0, "isKinematic": true}, {"type": "CircleCollider"}, {"type": "Balloon"}]}]})"));
        eng::GameObject* other = L.anyAt(r.other);
        // Safety protects the balloon only: the explosive still goes off at its touch.
        if (r.safeBalloon) other->sendMessage("safe", true);
        auto& bomb = *L.anyAt("bomb")->getComponent<Exlosive>();
        // The contact is made up by hand, which gives exact speeds such as 4.99; the objects stand
        // five units apart and do not touch by themselves.
        eng::Collision c;
        c.gameObject = other;
        c.collider = other->getComponent<eng::Collider>();
        c.relativeVelocity = {0, r.speed};
        bomb.onCollisionEnter(c);
        EXPECT_EQ(bomb.exploded(), r.explodes);
        EXPECT_EQ(L.sounds("explosion"), r.explodes ? 1 : 0);
        if (auto* b = other->getComponent<Balloon>()) {
            EXPECT_EQ(b->burst(), r.otherBursts);
        }
        // Works in two ways. Where the first contact set it off, neither call may add a sound.
        // Where it did not, the same contact fails again and explode() then sets it off for the
        // first time. Either way the count ends at one, and the removal below can be checked for
        // every row.
        bomb.onCollisionEnter(c);  // nothing more from a second contact
        bomb.explode();            // nor from the message once it went off
        EXPECT_EQ(L.sounds("explosion"), 1);
        // The object outlives the explosion for a short while: still there after 0.25 s, gone
        // after 0.35 s.
        L.run(0.25);
        EXPECT_NE(L.anyAt("bomb"), nullptr);
        L.run(0.1);
        EXPECT_EQ(L.anyAt("bomb"), nullptr);
    }
}

TEST(TouchableItem, APressBurstsItEvenWhileAPanelIsOpen) {
    rig::Level L;
    ASSERT_TRUE(L.load(2, R"({"name": "block", "position": [3, 0], "components": [
        {"type": "BoxCollider", "size": [2, 2]}, {"type": "TouchableItem"}]})"));
    L.run(1.1);
    // Holds the game as an open panel would; the press below must get through in spite of it.
    L.gd().lockGame(true, false);
    // The press is only queued here and reaches the item during the next frame. The point (3, 0)
    // is the middle of the block.
    L.rt.input().queuePointerDown(eng::worldToScreen({3, 0}));
    L.rt.frame(rig::kFrameSec);
    // The collider goes off at once, so the block stops being an obstacle while the object itself
    // stays for roughly another 0.3 s.
    EXPECT_FALSE(L.anyAt("block")->getComponent<eng::BoxCollider>()->enabled());
    L.run(0.2);
    EXPECT_NE(L.anyAt("block"), nullptr);
    L.run(0.15);
    EXPECT_EQ(L.anyAt("block"), nullptr);
}

TEST(HeroWatch, AHeroCarriedOffTheTopIsLostUnlessTheLevelAlreadyEnded) {
    struct Row {
        const char* what;
        bool wonFirst, lockedFirst;
        bool fails;
    };
    for (const Row& r : {Row{"while playing", false, false, true}, Row{"after a win", true, false, false},
                         Row{"while a panel holds the game", false, true, false}}) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(2, R"({"name": "hero", "components": [{"type": "Hero"}], "children": [)" +
                                  mover("torso", 0, 0) + "]}"));
        // Just under the limit, which lies between 10.9 and 11.5, so an early fail would be caught
        // before the real crossing.
        moveTo(L, "hero/torso", 0, 10.9f);
        EXPECT_FALSE(L.gd().isFail);
        if (r.wonFirst) {
            L.main().gameWin(false);
            // The win has to be recorded before the hero crosses the top, or the row would test a
            // level still in play.
            L.run(1.1);
        }
        if (r.lockedFirst) L.gd().lockGame(true, false);
        moveTo(L, "hero/torso", 0, 11.5f);
        EXPECT_EQ(L.gd().isFail, r.fails);
        // Guards against a level that is lost and won at once.
        EXPECT_FALSE(r.fails && L.gd().isWin);
    }
}

TEST(HeroWatch, TheGoalHoldsAHeroWhoseWinWasTakenAndLetsALostOneFlyOn) {
    for (bool failedFirst : {false, true}) {
        SCOPED_TRACE(failedFirst ? "after a fail" : "a taken win");
        rig::Level L;
        // Gravity is off and the constant force pushes up and slightly to the right. A hero who is
        // not held therefore flies through the gate and drifts off x = 0, so the position after 6
        // s shows which of the two happened.
        ASSERT_TRUE(L.load(2, R"({"name": "goal", "position": [0, 4], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [2.4, 2.4]}, {"type": "WinTrigger"}]},
            {"name": "hero", "components": [{"type": "Hero"}], "children": [
                {"name": "torso", "position": [0, -4], "components": [
                    {"type": "Rigidbody", "gravityScale": 0},
                    {"type": "BoxCollider", "size": [1, 2], "offset": [0, 0.5]},
                    {"type": "ConstantForce", "force": [0.5, 8]}]}]})"));
        // The level is lost before any time runs here, so the goal meets a hero whose win can no
        // longer be accepted.
        if (failedFirst) L.main().gameFailed();
        L.run(6);
        eng::GameObject* torso = L.at("hero/torso");
        ASSERT_NE(torso, nullptr);
        const eng::Vec2 p = torso->transform().position();
        if (failedFirst) {
            // The gate ends at y = 4 + 1.2 = 5.2, so a torso above 8 has clearly passed it.
            EXPECT_GT(p.y, 8) << "a hero whose level was lost was held by the goal";
        } else {
            EXPECT_TRUE(L.gd().isWin);
            EXPECT_NEAR(p.x, 0, 0.05);
            // The gate centres the collider, not the object. The collider sits 0.5 above the
            // torso's origin, so the torso comes to rest at y = 3.5.
            EXPECT_NEAR(p.y + 0.5f, 4, 0.05) << "the torso's collider is not centred in the gate";
        }
    }
}

TEST(HeroWatch, AHeroLeftWithNoBalloonIsLostOnceHeLiesStill) {
    struct Row {
        const char* what;
        bool burstBalloon, torsoMoving;
        bool fails;
    };
    // Both conditions are needed: the second row lacks the stillness and the third the lost
    // balloon, and neither may fail.
    for (const Row& r : {Row{"balloon gone, lying still", true, false, true},
                         Row{"balloon gone, still falling", true, true, false},
                         Row{"balloon kept, lying still", false, false, false}}) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(2, R"({"name": "hero", "components": [{"type": "Hero"}], "children": [)" + mover("torso", 0, 0) +
                                  R"(, {"name": "balloon", "position": [0, 3], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.5},
                {"type": "Animator"}, {"type": "SimpleBalloon"}]}]})"));
        if (r.burstBalloon) L.anyAt("hero/balloon")->getComponent<Brellora::SimpleBalloon>()->explode();
        // A kinematic body keeps the velocity it is given, so the torso goes on falling for the
        // whole test.
        if (r.torsoMoving) L.anyAt("hero/torso")->getComponent<eng::Rigidbody>()->setVelocity({0, -2});
        // The first check comes at 0.8 s, short of the full second, and the next at 1.3 s, past
        // it.
        L.run(0.8);
        EXPECT_FALSE(L.gd().isFail) << "not before he has lain still a second";
        L.run(0.5);
        EXPECT_EQ(L.gd().isFail, r.fails);
    }
}

}  // namespace
