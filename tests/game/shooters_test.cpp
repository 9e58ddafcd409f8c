// Shooters and bullets: five shots a second from a parked model bullet, in the direction the
// shooter faces; a bullet's flight and life (3 s, 0.01 s after a hit), what it passes
// through; the shooter's death; and the shipped sandbox of crossing lines of fire.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "engine/sprite.h"
#include "level_rig.h"
#include "objects/balloons.h"
#include "objects/bullets.h"
#include "objects/shooters.h"
#include "objects/triggers.h"
#include "tests/game/sandbox_play.h"

using Brellora::Bullet;
using Brellora::enemy;

namespace {

// The two shooters fire along y = 3 and y = -3, so a bullet's height tells who fired it. The other
// objects stand ten units apart and far from both lines, so they meet a bullet only when a test
// calls a handler by hand.
const char* kScene = R"(
    {"template": "Shooter", "name": "shooter", "position": [0, 3]},
    {"template": "Shooter", "name": "leftShooter", "position": [0, -3], "set": {"SpriteRenderer": {"flipX": true}}},
    {"name": "spike", "position": [-30, -30], "components": [
        {"type": "BoxCollider"}, {"type": "Harmer", "harmForce": 5}]},
    {"name": "crate", "position": [-40, -30], "components": [{"type": "BoxCollider"}]},
    {"name": "area", "position": [-50, -30], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "lone", "position": [-60, -30], "components": [{"type": "CircleCollider"}, {"type": "SimpleBalloon"}]},
    {"name": "hero", "position": [-70, -30], "children": [
        {"name": "balloon", "components": [{"type": "CircleCollider"}, {"type": "Balloon"}]}]})";

// Serves both as a base of the fixture and as a local in the table tests, where each row needs a
// fresh scene. The constructor uses EXPECT because the ASSERT macros return from the function and
// do not compile in a constructor.
struct ShooterRig {
    ShooterRig() { EXPECT_TRUE(L.load(10, kScene)); }
    enemy& shooter(const char* path = "shooter") const { return *L.anyAt(path)->getComponent<enemy>(); }
    // Fired bullets (not the parked models), in creation order.
    std::vector<Bullet*> shots() const {
        std::vector<Bullet*> out;
        // Looks at root objects only. A bullet already marked for removal can still be in the
        // list, so it is skipped to keep the count to live ones.
        for (auto& root : L.rt.roots())
            if (auto* b = root->getComponent<Bullet>(); b && b->fired() && !root->removalPending()) out.push_back(b);
        return out;
    }
    // A bullet fired by hand at the origin, to the right.
    Bullet& fireOne(eng::Vec2 from = {0, 0}, float dir = 0.5f) {
        eng::GameObject* g = L.rt.instantiateTemplate("bullet");
        auto* b = g->getComponent<Bullet>();
        b->attack(from, dir);
        return *b;
    }
    rig::Level L;
};

struct Shooters : ::testing::Test, ShooterRig {};

TEST_F(Shooters, FireFiveTimesASecondFromTheirPositionTheWayTheyFace) {
    eng::GameObject* model = shooter().modelBullet();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "bullet");
    EXPECT_EQ(model->transform().position(), (eng::Vec2{-1000, 0}));
    EXPECT_FALSE(shooter().firesLeft());
    EXPECT_TRUE(shooter("leftShooter").firesLeft());

    // Shots come 0.2 s apart, so this ends just after the fifth. No bullet has reached its 3 s of
    // life yet, so the live ones are all that were fired: 2 * 5 = 10.
    L.run(1.01);
    auto fired = shots();
    ASSERT_EQ(fired.size(), 10u) << "five a second from each shooter";
    for (Bullet* b : fired) {
        EXPECT_EQ(b->gameObject()->name(), "bullet");
        // Bullets fly level, so the sign of y still identifies the shooter after a second of
        // flight.
        const bool fromLeftShooter = b->transform().position().y < 0;
        EXPECT_EQ(b->direction(), fromLeftShooter ? -0.5f : 0.5f);
        EXPECT_EQ(b->getComponent<eng::SpriteRenderer>()->flipX, fromLeftShooter);
    }
    EXPECT_EQ(model->transform().position(), (eng::Vec2{-1000, 0})) << "the model never moves";
    EXPECT_GE(L.sounds("shoot"), 10);
}

TEST_F(Shooters, ABulletFliesTenUnitsASecondForThreeSeconds) {
    Bullet& right = fireOne({0, 0}, 0.5f);
    Bullet& left = fireOne({0, 1}, -0.5f);
    EXPECT_EQ(right.transform().position(), (eng::Vec2{0.5f, 0}));
    EXPECT_EQ(left.transform().position(), (eng::Vec2{-0.5f, 1}));
    L.run(1);
    // Start 0.5 plus 10 units a second for 1 s is 10.5. The tolerance of 0.2 covers a frame of
    // flight, about 0.17 at 60 frames a second.
    EXPECT_NEAR(right.transform().position().x, 10.5f, 0.2f);
    EXPECT_NEAR(left.transform().position().x, -10.5f, 0.2f);
    EXPECT_NEAR(right.transform().position().y, 0, 1e-4);

    // The Ref turns false when the object is destroyed, while the plain reference `right` would
    // dangle, so from here on the bullet is reached through the Ref.
    eng::Ref<eng::GameObject> g = right.gameObject();
    // Now 2.95 s into the flight, just short of the end of its life: 0.5 + 29.5 = 30. The further
    // 0.1 s below takes it to 3.05 s.
    L.run(1.95);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->transform().position().x, 30.0f, 0.5f) << "30 units of flight";
    L.run(0.1);
    EXPECT_FALSE(g) << "gone after 3 s";
}

TEST(Bullets, PassThroughBalloonsAndBulletsAndStopAtAnythingElse) {
    struct Row {
        const char* what;
        const char* other;
        bool stops;
    };
    const Row rows[] = {
        {"a balloon of a pair", "hero/balloon", false},
        {"a lone balloon", "lone", false},
        {"another bullet", "bullet", false},
        {"a solid object", "crate", true},
        {"a trigger area", "area", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ShooterRig t;
        Bullet& b = t.fireOne();
        eng::Ref<eng::GameObject> g = b.gameObject();
        eng::GameObject* other = t.L.anyAt(r.other);
        ASSERT_NE(other, nullptr);
        // The handler is called directly, so the outcome depends on the other object's components
        // and not on where it stands.
        b.onTriggerEnter(*other->getComponent<eng::Collider>());
        // A hit bullet lives on for 0.01 s. This frame ends at 0.005 s, when even a stopped bullet
        // must exist, and the next at 0.015 s, when it must be gone.
        t.L.rt.frame(0.005);
        EXPECT_TRUE(g);
        t.L.rt.frame(0.01);
        EXPECT_EQ(!g, r.stops);
    }
}

TEST(ShooterCollisions, AHitFromTheHarmForceUpKillsAShooter) {
    struct Row {
        float speed;
        bool dies;
    };
    // The spike's harmForce is 5 and the limit is inclusive: 5.0 kills and 4.99 does not.
    for (const Row& r : {Row{5.0f, true}, Row{4.99f, false}}) {
        SCOPED_TRACE(r.speed);
        ShooterRig t;
        eng::Collision c;
        c.gameObject = t.L.anyAt("spike");
        // The contact points downwards, so the speed has to be taken as a length; a signed y would
        // never reach the limit.
        c.relativeVelocity = {0, -r.speed};
        t.shooter().onCollisionEnter(c);
        EXPECT_EQ(t.shooter().dead(), r.dies);
    }
}

TEST_F(Shooters, ADeadShooterStopsFiringFadesToBlackAndGoesASecondLater) {
    eng::Ref<eng::GameObject> g = L.anyAt("shooter");
    g->sendMessage("explode");
    // The second message must do nothing, which the single hit sound shows.
    g->sendMessage("explode");
    EXPECT_EQ(L.sounds("hit"), 1);
    auto* sprite = g->getComponent<eng::SpriteRenderer>();
    // The colour turns black at once; only the alpha then fades over the second, reaching 0.5 half
    // way.
    EXPECT_EQ(sprite->tint.r, 0);
    L.run(0.5);
    EXPECT_NEAR(sprite->tint.a, 0.5f, 0.05f);
    // The shooter was killed before any time was run here. In half a second the other one fires at
    // about 0.2 s and 0.4 s, which makes two.
    const std::size_t firedByTheOther = shots().size();
    EXPECT_EQ(firedByTheOther, 2u) << "only the living shooter fired";
    L.run(0.51);
    EXPECT_FALSE(g);
    eng::GameObject* model = L.rt.find("bullet");
    ASSERT_NE(model, nullptr) << "the parked model stays";
}

TEST(ShooterSandbox, BulletsCrossEachOtherAndBurstTheRisingBalloonsAndAWallStopsThem) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_shooter", 4.5));
    // Both balloons share this path, so a null result means neither is left; the two sounds below
    // confirm that each one burst.
    EXPECT_EQ(L.rt.findPath("hero/balloon"), nullptr) << "both balloons burst";
    EXPECT_EQ(L.sounds("balloon"), 2);
    bool crossedTheMiddle = false;
    for (auto& root : L.rt.roots()) {
        auto* b = root->getComponent<Bullet>();
        // Parked model bullets are roots too and have to be left out.
        if (!b || !b->fired()) continue;
        const eng::Vec2 p = root->transform().position();
        // Picks a bullet on the middle line, flying right and already past x = 6. One is enough to
        // prove that the line of fire is not blocked.
        if (std::abs(p.y) < 0.1f && b->direction() > 0 && p.x > 6) crossedTheMiddle = true;
        if (std::abs(p.y - 5) < 0.1f) {
            EXPECT_LT(p.x, 4) << "a bullet beyond the wall";
        }
    }
    EXPECT_TRUE(crossedTheMiddle) << "bullets fly on through the other line of fire and the balloons";
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
