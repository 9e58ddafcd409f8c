// The air vent machine: which way it pulls and streams for each facing, the state rules of
// harmers entering its core (the state never goes back, type 1 fails the level each time,
// type 2 destroys it), what destruction stops, and its blades.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime.h"
#include "machinery_rig.h"
#include "objects/triggers.h"
#include "objects/vanilator.h"
#include "state/game_manager.h"
#include "tests/game/sandbox_play.h"

using Brellora::Vanilator;

namespace {

// Shared ground for the vent tests: load builds a level from JSON object text and finds the
// machine named "vent", so it must run before the other helpers and before vent is used. Tests
// then advance the level by seconds or frames, or call setFan directly, and read the outcome
// through the helpers.
struct VentRig {
    void load(const std::string& objects) {
        ASSERT_TRUE(L.load(9, objects));
        vent = L.anyAt("vent")->getComponent<Vanilator>();
    }
    eng::Vec2 velocityOf(const std::string& name) { return L.anyAt(name)->getComponent<eng::Rigidbody>()->velocity(); }
    // Gives the index of the one visible look, -1 when none shows and 99 when several do. With
    // look0 and look2 both active, shown goes 0 and then 99, so a leftover picture cannot pass for
    // the right one.
    int shownLook() const {
        int shown = -1;
        for (int i = 0; i < 3; ++i)
            if (L.anyAt("vent/look" + std::to_string(i))->activeSelf()) shown = shown == -1 ? i : 99;
        return shown;
    }
    // Picks particles out of the scene's root objects by name. The pointers are raw, so they must
    // not be kept across a run that may destroy particles.
    std::vector<eng::GameObject*> particles() const {
        std::vector<eng::GameObject*> out;
        for (auto& root : L.rt.roots())
            if (root->name() == "stonecrisp") out.push_back(root.get());
        return out;
    }
    float bladeAngle() const { return L.anyAt("vent/fans")->transform().localRotation(); }
    rig::Level L;
    Vanilator* vent = nullptr;
};

struct Vents : ::testing::Test, VentRig {};

TEST_F(Vents, AnUnflippedVentDrawsFromTheRightAndAFlippedOneFromTheLeftWithParticlesStreamingIn) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        VentRig t;
        // Multiplying x by side mirrors the flipped case, so one set of bounds serves both
        // facings. A flipped vent has its box at -5, and a pull to the right gives a positive
        // velocity that turns negative here.
        const float side = flipped ? -1.0f : 1.0f;
        t.load(machinery::vent("vent", 0, 0, flipped) + "," + machinery::body("box", 5 * side, 0, 2));
        EXPECT_EQ(t.vent->facing(), flipped ? -1 : 1);
        t.L.run(0.21);
        EXPECT_LT(t.velocityOf("box").x * side, -0.1f) << "pulled towards the machine";
        // The box's centre is 5 away, so a limit of 4 puts the ray's end at least one unit short
        // of it. The extra 1e-3 allows for float rounding.
        for (auto& r : t.vent->forceRays) {
            EXPECT_GT(r.endPos.x * side, 1) << "on the box, beyond the mouth";
            EXPECT_LE(r.endPos.x * side, 4 + 1e-3f);
        }
        // Refs replace the raw pointers before the level runs on, because a particle that arrives
        // is destroyed and its Ref then gives null.
        std::vector<eng::Ref<eng::GameObject>> made;
        for (auto* p : t.particles()) made.emplace_back(p);
        ASSERT_EQ(made.size(), 10u);
        // The machine stands at x = 0, so the absolute x is the distance still to travel,
        // whichever side the particle comes from.
        std::vector<float> before;
        for (auto& p : made) before.push_back(std::abs(p->transform().position().x));
        t.L.run(1.0 / 60);
        for (std::size_t i = 0; i < made.size(); ++i)
            if (eng::GameObject* p = made[i].get()) {  // a quick one may have arrived already
                EXPECT_LE(std::abs(p->transform().position().x), before[i]) << "particle " << i << " streams in";
            }
    }
}

TEST(VentStates, TheStateNeverGoesBackTypeOneFailsEachTimeAndTypeTwoDestroys) {
    struct Row {
        const char* what;
        // Applied in order to one fresh vent per row. In {1, 2} the jam reports one failure and
        // the destruction adds none; in {2, 1, 0} the later 1 comes too late to report any.
        std::vector<int> harmtypes;
        int state;
        int look;
        int fails;  // level failures reported
        bool destroyed;
    };
    const Row rows[] = {
        {"a harmless harmer keeps it running", {0}, 0, 0, 0, false},
        {"type 1 jams it and fails the level", {1}, 1, 1, 1, false},
        {"a later type 0 leaves it jammed", {1, 0}, 1, 1, 1, false},
        {"type 1 fails the level every time", {1, 1}, 1, 1, 2, false},
        {"type 2 after a jam still destroys it", {1, 2}, 2, 2, 1, true},
        {"nothing counts once it is destroyed", {2, 1, 0}, 2, 2, 0, true},
        {"an unknown type changes nothing", {7, -1}, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        VentRig t;
        t.load(machinery::vent("vent", 0, 0, false));
        for (int harmtype : r.harmtypes) {
            // Calling setFan directly leaves collisions out, so a row tests the state rules alone.
            t.vent->setFan(harmtype);
            // The level controller hears one failure; let it hear the next one too.
            t.L.gd().isFail = false;
        }
        EXPECT_EQ(t.vent->state(), r.state);
        EXPECT_EQ(t.shownLook(), r.look);
        EXPECT_EQ(t.L.sounds("gamelose"), r.fails);
        EXPECT_EQ(t.vent->destroyed(), r.destroyed);
    }
}

TEST_F(Vents, DestroyedItHidesItsEntranceStopsItsAirAndFromTheNextFramePullsAndStreamsNothing) {
    load(machinery::vent("vent", 0, 0, false) + "," + machinery::body("box", 5, 0, 2));
    // Lets the air sound start and the box pick up speed first; without this the checks after
    // destruction could pass on a vent that never ran.
    L.run(0.5);
    ASSERT_TRUE(GameManager::getInstance().isPlayingSfx(vent->soundKey()));
    const float coreScale = L.anyAt("vent/core")->transform().localScale().x;
    vent->setFan(2);
    EXPECT_FALSE(L.anyAt("vent/entrance")->activeSelf());
    EXPECT_EQ(L.sounds("explosion"), 1);
    // The count covers the whole test: the air sound started once, and destruction must not start
    // it again.
    EXPECT_EQ(L.sounds("air"), 1);
    EXPECT_FALSE(GameManager::getInstance().isPlayingSfx(vent->soundKey()));
    L.run(0.3);
    EXPECT_GT(L.anyAt("vent/core")->transform().localScale().x, coreScale) << "the core bursts";

    // Clears the speed gained before destruction. The later comparison with zero is exact, so even
    // one more pull would fail it.
    L.anyAt("box")->getComponent<eng::Rigidbody>()->setVelocity({});
    L.run(0.6);
    EXPECT_EQ(velocityOf("box"), eng::Vec2{});
    EXPECT_TRUE(particles().empty());
}

TEST_F(Vents, TheBladesTurnTwentyDegreesAFrameAndFiveOnceDestroyed) {
    load(machinery::vent("vent", 0, 0, true));
    float before = bladeAngle();
    // Counts whole frames, since the turn is checked per frame: 3 times -20 gives -60, and after
    // destruction 2 times -5 gives -10.
    L.rt.frames(3, rig::kFrameSec);
    EXPECT_FLOAT_EQ(bladeAngle() - before, -60) << "a flipped machine turns them the other way";
    vent->setFan(2);
    before = bladeAngle();
    L.rt.frames(2, rig::kFrameSec);
    EXPECT_FLOAT_EQ(bladeAngle() - before, -10);
}

TEST_F(Vents, OnlyAHarmerEnteringTheCoreSetsTheState) {
    // The core of an unflipped vent at the origin lies at (-2, 0).
    load(machinery::vent("vent", 0, 0, false) + R"(,
        {"name": "crate", "position": [-2, 3], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5]}]},
        {"name": "bomb", "position": [-2, 6], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5]},
          {"type": "Harmer", "harmtype": 2}]})");
    // With gravity near 9.8 a body falls about 4 units in 0.9 seconds: the crate drops from 3 to
    // about -1 while the bomb is still near 2, above the core.
    L.run(0.9);
    EXPECT_LT(L.anyAt("crate")->transform().position().y, 0) << "the crate fell through the core";
    EXPECT_FALSE(vent->destroyed());
    L.run(0.6);
    EXPECT_TRUE(vent->destroyed()) << "the bomb fell into it";
}

TEST(VentSandbox, TheStoneJamsTheMachineAndTheSteelBlockDestroysIt) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_vent", 6));
    auto* vent = L.anyAt("vent")->getComponent<Vanilator>();
    EXPECT_TRUE(vent->destroyed());
    // One failure also shows the order: the jam came before the destruction, because a destroyed
    // vent ignores type 1.
    EXPECT_EQ(L.sounds("gamelose"), 1) << "the jam lost the level";
    EXPECT_FALSE(L.anyAt("vent/entrance")->activeSelf());
    EXPECT_TRUE(L.anyAt("vent/look2")->activeSelf());
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
