// Bees: the 40-step flight cycle and its targets, the torso once a target is gone, death by
// "explode" (each one turns the bee over again) and by a harmer's hard hit, and the shipped
// sandbox where a bee bursts a balloon pair.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/sprite.h"
#include "level_rig.h"
#include "objects/balloons.h"
#include "objects/bees.h"
#include "objects/triggers.h"
#include "tests/game/sandbox_play.h"

using Brellora::Bee;

namespace {

// A hero whose two targets hang still at (-4, 2) and (4, 2) over a torso at (0, -2), a bee
// at (6, 6) and things for it to meet far away.
const char* kScene = R"(
    {"name": "hero", "children": [
        {"name": "balloon", "position": [-4, 2], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.5}]},
        {"name": "balloon", "position": [4, 2], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.5}]},
        {"name": "torso", "position": [0, -2], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]}]},
    {"template": "Bee", "name": "bee", "position": [6, 6]},
    {"template": "Bee", "name": "otherBee", "position": [30, 30]},
    {"name": "spike", "position": [-30, -30], "components": [
        {"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}]},
    {"name": "bomb", "position": [-40, -30], "components": [
        {"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}, {"type": "Exlosive"}]},
    {"name": "crate", "position": [-50, -30], "components": [{"type": "BoxCollider"}]})";

// The hero and its children carry no offset of their own beyond these numbers: the hero has no
// position in the scene, so each child's local position is also its world position. Change kScene
// and these must change with it.
const eng::Vec2 kP0{-4, 2}, kP1{4, 2}, kTorso{0, -2};

// Kept apart from the gtest fixture so that a table test can build a fresh level for each row. The
// load is checked with EXPECT because gtest's ASSERT macros return from the function and cannot be
// used in a constructor.
struct BeeRig {
    BeeRig() { EXPECT_TRUE(L.load(6, kScene)); }
    Bee& bee(const char* path = "bee") const { return *L.anyAt(path)->getComponent<Bee>(); }
    eng::GameObject& beeObject(const char* path = "bee") const { return *L.anyAt(path); }
    // A collision of the bee with `other` at `speed` units a second.
    void hit(const char* other, float speed, const char* path = "bee") {
        eng::Collision c;
        c.gameObject = L.anyAt(other);
        c.collider = c.gameObject->getComponent<eng::Collider>();
        // A 4:3 direction keeps the vector's length equal to the speed: 5 gives (4, 3), of length
        // 5, so a row can sit exactly on the harm force.
        c.relativeVelocity = {0.8f * speed, 0.6f * speed};
        // The handler is called directly, without a physics step, so the speed the bee sees is
        // just the one given here.
        bee(path).onCollisionEnter(c);
    }
    // Accepts whole coordinates from -10 to 9 on both axes. Both balloon positions pass as well,
    // so this cannot tell a random leg from a target leg; callers decide that by the flight step.
    bool isRandomPoint(eng::Vec2 p) const {
        return p.x == std::floor(p.x) && p.y == std::floor(p.y) && p.x >= -10 && p.x <= 9 && p.y >= -10 && p.y <= 9;
    }
    rig::Level L;
};

struct Bees : ::testing::Test, BeeRig {};

TEST_F(Bees, EachFortyStepCycleHeadsForTheTargetsTwentyOneStepsAndForRandomPointsNineteen) {
    Bee& b = bee();
    // The two balloons differ only in x (-4 and 4), so x alone tells which one was chosen.
    std::set<float> targetXs;
    for (int cycle = 0; cycle < 3; ++cycle) {
        int atTargets = 0, atRandom = 0;
        for (int i = 0; i < Bee::kCycleSteps; ++i) {
            b.fixedUpdate();
            const eng::Vec2 t = b.target();
            // The step is read after the update, so a cycle starting at 0 shows up as 1 to 39 and
            // then 0. Steps 1 to 20 together with 0 make the 21 target steps, and 21 to 39 make
            // the 19 random ones.
            const bool randomLeg = b.flightStep() >= Bee::kFirstRandomStep;
            SCOPED_TRACE("cycle " + std::to_string(cycle) + " step " + std::to_string(b.flightStep()));
            if (randomLeg) {
                ++atRandom;
                EXPECT_TRUE(isRandomPoint(t)) << t.x << ", " << t.y;
            } else {
                ++atTargets;
                EXPECT_TRUE(t == kP0 || t == kP1) << t.x << ", " << t.y;
                targetXs.insert(t.x);
            }
            const eng::Vec2 thrust = beeObject().getComponent<eng::ConstantForce>()->force;
            // The thrust keeps one length however far the target is; the tolerance covers the
            // rounding of scaling a direction.
            EXPECT_NEAR(thrust.length(), Bee::kThrust, 1e-4);
        }
        EXPECT_EQ(b.flightStep(), 0);  // the 40th step starts the next cycle
        EXPECT_EQ(atTargets, 21);
        EXPECT_EQ(atRandom, 19);
    }
    // Judged over all three cycles together, since a single cycle is not required to visit both
    // balloons.
    EXPECT_EQ(targetXs.size(), 2u) << "both balloons are chosen";
}

TEST_F(Bees, ATargetThatIsGoneIsReplacedByTheTorso) {
    Bee& b = bee();
    // Both balloons share this path. The lookup yields the one at kP0, which is why kP1 stays an
    // allowed target below and kP0 does not.
    eng::destroy(L.anyAt("hero/balloon"));
    L.rt.frame(rig::kFrameSec);
    auto targetsOfOneCycle = [&] {
        // Points are stored as pairs because std::set needs an ordering, which std::pair brings
        // along.
        std::set<std::pair<float, float>> seen;
        for (int i = 0; i < Bee::kCycleSteps; ++i) {
            b.fixedUpdate();
            // Random legs are left out: they may land on nearly any whole point and would spoil
            // the comparison of the sets.
            if (b.flightStep() < Bee::kFirstRandomStep) seen.insert({b.target().x, b.target().y});
        }
        return seen;
    };
    while (b.flightStep() != 0) b.fixedUpdate();
    // The loop above first runs the bee on to step 0, so the sample covers one whole cycle and
    // holds no target picked before the balloon went.
    auto seen = targetsOfOneCycle();
    // Either point is accepted and neither is demanded, because the choice between the two varies
    // from run to run.
    for (auto [x, y] : seen) EXPECT_TRUE((eng::Vec2{x, y} == kP1 || eng::Vec2{x, y} == kTorso)) << x << ", " << y;

    // The same path now finds the remaining balloon, so after this the torso is the only target
    // left.
    eng::destroy(L.anyAt("hero/balloon"));
    L.rt.frame(rig::kFrameSec);
    while (b.flightStep() != 0) b.fixedUpdate();
    seen = targetsOfOneCycle();
    EXPECT_EQ(seen, (std::set<std::pair<float, float>>{{kTorso.x, kTorso.y}}));
}

TEST_F(Bees, FacesTheTorsoAndBeatsItsWingsWhileAlive) {
    auto* sprite = beeObject().getComponent<eng::SpriteRenderer>();
    // The bee starts at x 6 and the torso stands at x 0. The later positions, -3 and 0, cover the
    // other side and the boundary, where equal x counts as right.
    bee().fixedUpdate();
    EXPECT_TRUE(sprite->flipX) << "right of the torso it looks left";
    beeObject().transform().setPosition({-3, 6});
    bee().fixedUpdate();
    EXPECT_FALSE(sprite->flipX);
    beeObject().transform().setPosition({0, 6});
    bee().fixedUpdate();
    EXPECT_TRUE(sprite->flipX) << "straight above it counts as right";

    std::set<std::string> frames;
    // Names are gathered in a set, so the test fixes which pictures appear within 12 frames but
    // not their order or how long each one stays.
    for (int i = 0; i < 12; ++i) {
        L.rt.frame(rig::kFrameSec);
        frames.insert(sprite->sprite);
    }
    EXPECT_EQ(frames, (std::set<std::string>{"bee", "bee_flap"}));
}

TEST_F(Bees, ExplodeKillsTheBeeAndEveryFurtherExplodeTurnsItOverAgain) {
    eng::GameObject& g = beeObject();
    g.sendMessage("explode");
    EXPECT_TRUE(bee().dead());
    EXPECT_TRUE(g.getComponent<eng::CircleCollider>()->isTrigger());
    EXPECT_EQ(g.getComponent<eng::SpriteRenderer>()->tint.r, 0);
    EXPECT_FALSE(g.getComponent<eng::ConstantForce>()->enabled());
    EXPECT_EQ(g.getComponent<eng::Rigidbody>()->gravityScale(), 1);
    EXPECT_NEAR(g.transform().rotation(), 180, 1e-3);
    EXPECT_EQ(L.sounds("hit"), 1);

    // The checks above hold as soon as the message returns; the missing Harmer and the dead
    // picture are looked for only after a frame has run.
    L.rt.frame(rig::kFrameSec);
    EXPECT_EQ(g.getComponent<Brellora::Harmer>(), nullptr) << "a dead bee harms nothing";
    EXPECT_EQ(g.getComponent<eng::SpriteRenderer>()->sprite, "bee_dead");

    g.sendMessage("explode");
    // Two turns add up to 360 degrees. Adding 360 before fmod brings 360, 0 and -360 all to 0, so
    // it does not matter how the transform stores the angle.
    EXPECT_NEAR(std::fmod(g.transform().rotation() + 360, 360), 0, 1e-3) << "another 180 degrees";
    EXPECT_EQ(L.sounds("hit"), 1) << "a dead bee is hit once";

    const eng::Vec2 start = g.transform().position();
    L.run(1);
    EXPECT_LT(g.transform().position().y, start.y - 2) << "it falls";
    EXPECT_NE(L.anyAt("bee"), nullptr) << "and is not removed";
}

TEST_F(Bees, ADeadBeeFallsOutOfViewAndThenRestsThere) {
    eng::GameObject& g = beeObject();
    auto* body = g.getComponent<eng::Rigidbody>();
    g.sendMessage("explode");
    L.run(1);
    EXPECT_TRUE(body->simulated()) << "still falling in view at y " << g.transform().position().y;
    // At that speed eight seconds of falling from y 6 would reach about -26, so a bee that never
    // came to rest would miss the window checked below.
    L.run(7);  // a dead bee sinks at about 4 units a second
    const eng::Vec2 rest = g.transform().position();
    EXPECT_LT(rest.y, -9 - Bee::kRestBelowView) << "below the view";
    // One unit of slack allows for the bee passing the limit between two checks: at 4 units a
    // second that is a quarter of a second.
    EXPECT_GT(rest.y, -9 - Bee::kRestBelowView - 1) << "and laid to rest soon after it left it";
    EXPECT_FALSE(body->simulated());
    L.run(2);
    EXPECT_EQ(g.transform().position().y, rest.y) << "a resting bee no longer falls";
    EXPECT_NE(L.anyAt("bee"), nullptr) << "and is still there";
}

TEST(BeeCollisions, AHardHitByAHarmerKillsTheBeeAndSetsTheHarmerOff) {
    struct Row {
        const char* what;
        const char* other;
        float speed;
        bool dies;
    };
    const Row rows[] = {
        {"exactly the harm force", "bomb", 5.0f, true},
        {"just below it", "bomb", 4.99f, false},
        {"a plain harmer", "spike", 6.0f, true},
        {"no harmer", "crate", 50.0f, false},
        {"another bee", "otherBee", 50.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs its own level, because a kill leaves the bee dead and the bomb exploded.
        BeeRig t;
        t.hit(r.other, r.speed);
        EXPECT_EQ(t.bee().dead(), r.dies);
        if (std::string(r.other) == "bomb") {
            // The bomb must go off exactly when the bee dies, so the 4.99 row also proves that a
            // soft touch leaves it whole.
            EXPECT_EQ(t.L.anyAt("bomb")->getComponent<Brellora::Exlosive>()->exploded(), r.dies);
        }
        if (std::string(r.other) == "otherBee") {
            EXPECT_FALSE(t.bee("otherBee").dead());
        }
    }
}

TEST_F(Bees, ADeadBeeIgnoresCollisions) {
    beeObject().sendMessage("explode");
    hit("bomb", 50);
    EXPECT_FALSE(L.anyAt("bomb")->getComponent<Brellora::Exlosive>()->exploded());
    // A second "explode" would have turned the bee on to 360, so 180 shows that the hit did
    // nothing.
    EXPECT_NEAR(beeObject().transform().rotation(), 180, 1e-3);
}

TEST(BeeAndRocket, AFiredRocketStrikingABeeKillsItWithOneTurnAndGoesOff) {
    rig::Level L;
    ASSERT_TRUE(L.load(8, R"({"name": "hero", "position": [40, 40], "children": [{"name": "torso"}]},
        {"template": "Bee", "name": "bee", "position": [0, 4]},
        {"name": "rocket", "position": [0, -2], "rotation": 90, "components": [
            {"type": "Rigidbody", "gravityScale": 0, "freezeRotation": true, "mass": 20, "linearDamping": 5},
            {"type": "BoxCollider", "size": [1.5, 0.6]}, {"type": "Harmer", "harmForce": 5},
            {"type": "Rocket", "TouchFire": false}]})"));
    eng::GameObject& bee = *L.anyAt("bee");
    // Both components must be switched off: the Bee steers, but the ConstantForce pushes by itself
    // and would carry the bee out of the rocket's path.
    bee.getComponent<Bee>()->setEnabled(false);  // it hangs where it is
    bee.getComponent<eng::ConstantForce>()->setEnabled(false);
    // The rocket is destroyed during the run, so it is held by a Ref, which can be tested
    // afterwards; a raw pointer would dangle.
    eng::Ref<eng::GameObject> rocket = L.anyAt("rocket");
    rocket->sendMessage("fire");
    L.run(1.5);
    EXPECT_TRUE(bee.getComponent<Bee>()->dead());
    // The rocket is a harmer that strikes the bee and also sends "explode" to what it hits. If
    // both counted, the bee would turn by 360 and read 0 here.
    EXPECT_NEAR(std::fmod(bee.transform().rotation() + 360, 360), 180, 1e-3) << "turned over once, not twice";
    EXPECT_EQ(L.sounds("hit"), 1);
    EXPECT_FALSE(rocket) << "the rocket went off";
}

TEST(BeeWithoutHero, SaysSoAndHovers) {
    rig::Level L;
    ASSERT_TRUE(L.load(6, R"({"template": "Bee", "name": "bee", "position": [1, 1]})"));
    EXPECT_TRUE(L.log.contains("has no \"hero\" to chase"));
    L.run(1);
    EXPECT_NEAR(L.at("bee")->transform().position().x, 1, 1e-4);
    EXPECT_FALSE(L.log.containsError(""));
}

TEST(BeeSandbox, TheBeeBurstsBothBalloonsThenGoesForTheTorsoAndTheSecondDiesOnTheSpikes) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_bee", 9));
    std::vector<Bee*> bees;
    // The bees are gathered by component in root order, and the checks below rely on that order:
    // the first one survives and the second one dies.
    for (auto& root : L.rt.roots())
        if (auto* b = root->getComponent<Bee>()) bees.push_back(b);
    ASSERT_EQ(bees.size(), 2u);
    EXPECT_EQ(L.at("hero/balloon"), nullptr) << "both balloons burst";
    EXPECT_EQ(L.sounds("balloon"), 2);
    eng::GameObject* torso = L.at("hero/torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_FALSE(bees[0]->dead());
    // Only nearness is asked for, because a living bee spends 19 of its 40 steps heading for
    // random points.
    EXPECT_LT(eng::distance(bees[0]->gameObject()->transform().position(), torso->transform().position()), 6);
    EXPECT_TRUE(bees[1]->dead());
    EXPECT_LT(bees[1]->gameObject()->transform().position().y, -9) << "the dead bee fell out of the level";
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
