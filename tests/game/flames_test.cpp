// Flames: the beam's length follows the distance to the first collider in its way, whatever
// it meets with a Rigidbody is sent "explode" (a balloon bursts, unless safe), its loop
// sound, and the shipped sandbox of a flame cut short by a wall and one bursting balloons.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "level_rig.h"
#include "objects/balloons.h"
#include "objects/flames.h"
#include "objects/shooters.h"
#include "tests/game/sandbox_play.h"

using Brellora::Flame;

namespace {

// A flame thrower at the origin whose beam starts at x = 0.6 and is `length` long, scaled
// by `scaleX`; a wall whose near face is at x = `wallAt` (none when 0).
std::string scene(float length, float scaleX, float wallAt, float rotation = 0) {
    // The sprite's size is divided by scaleX because the object's scale multiplies it again: a
    // length of 8 with scaleX 2 gives a size of 4, which shows as 8 in the world.
    std::string s = R"({"template": "FlameThrower", "name": "thrower", "rotation": )" + std::to_string(rotation) +
                    R"(, "overrides": {"flame": {"scale": [)" + std::to_string(scaleX) +
                    R"(, 1], "set": {"SpriteRenderer": {"size": [)" + std::to_string(length / scaleX) + R"(, 1.5]}}}}})";
    // The box is 1 wide and placed by its centre, so half a unit is added to put its left face at
    // wallAt: 4.6 gives a centre at 5.1. A wall at exactly 0 can't be asked for.
    if (wallAt != 0)
        s += R"(, {"name": "wall", "position": [)" + std::to_string(wallAt + 0.5f) +
             R"(, 0], "components": [{"type": "BoxCollider", "size": [1, 4]}]})";
    // The result is a bare list of objects without brackets, so a test can append more of them as
    // long as its text starts with a comma.
    return s;
}

// Nothing is checked for null here, so call it only after a successful load and while the thrower
// still exists.
Flame& flameOf(rig::Level& L) { return *L.anyAt("thrower/flame")->getComponent<Flame>(); }

TEST(Flames, TheBeamEndsAtTheFirstColliderInItsWay) {
    struct Row {
        const char* what;
        float length, scaleX, wallAt;
        float expectedLength, expectedScaleX;
    };
    // The beam starts at 0.6, so a wall at 4.6 leaves 4 of its 8 units and halves the x scale,
    // from 1 to 0.5 or from 2 to 1. A wall at 0.7 leaves 0.1, and 0.1 / 8 = 0.0125. The full beam
    // ends at 8.6, short of a wall at 9.
    const Row rows[] = {
        {"nothing in the way", 8, 1, 0, 8, 1},
        {"a wall half way", 8, 1, 4.6f, 4, 0.5f},
        {"a wall half way, scaled twice", 8, 2, 4.6f, 4, 1},
        {"a wall beyond its reach", 8, 1, 9.0f, 8, 1},
        {"a wall right at its mouth", 8, 1, 0.7f, 0.1f, 0.0125f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(12, scene(r.length, r.scaleX, r.wallAt)));
        L.rt.frame(rig::kFrameSec);
        Flame& f = flameOf(L);
        // The full length must not shrink with the cut beam, or there would be nothing to grow
        // back to.
        EXPECT_NEAR(f.fullLength(), r.length, 1e-3);
        EXPECT_NEAR(f.length(), r.expectedLength, 1e-3);
        EXPECT_NEAR(L.anyAt("thrower/flame")->transform().localScale().x, r.expectedScaleX, 1e-4);
        // Shortening works through the x scale alone; the beam keeps its thickness.
        EXPECT_NEAR(L.anyAt("thrower/flame")->transform().localScale().y, 1, 1e-6);
    }
}

TEST(Flames, AWallThatGoesAwayGivesTheBeamItsFullLengthBack) {
    rig::Level L;
    ASSERT_TRUE(L.load(12, scene(8, 1, 3.6f)));
    L.rt.frame(rig::kFrameSec);
    // The wall's face at 3.6 less the mouth at 0.6.
    EXPECT_NEAR(flameOf(L).length(), 3, 1e-3);
    eng::destroy(L.anyAt("wall"));
    L.rt.frames(2);
    EXPECT_NEAR(flameOf(L).length(), 8, 1e-3);
}

TEST(Flames, AFlameAimedByItsParentMeasuresItsLengthUnrotated) {
    rig::Level L;
    // Turned by 90 degrees, the beam runs up along y. The ceiling is 1 high and centred at 5.6, so
    // its lower face is at 5.1.
    ASSERT_TRUE(L.load(12, scene(8, 1, 0, 90) + R"(, {"name": "ceiling", "position": [0, 5.6], "components": [{"type": "BoxCollider", "size": [4, 1]}]})"));
    L.rt.frame(rig::kFrameSec);
    EXPECT_NEAR(flameOf(L).fullLength(), 8, 1e-3);
    EXPECT_NEAR(flameOf(L).length(), 4.5f, 1e-3) << "from y = 0.6 up to the ceiling at 5.1";
}

TEST(Flames, BurnWhatHasABodyEveryFrameButNotASafeBalloon) {
    rig::Level L;
    ASSERT_TRUE(L.load(12, scene(10, 1, 0) + R"(,
        {"name": "hero", "children": [
            {"name": "balloon", "position": [4, 0], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.5}, {"type": "Balloon"}]},
            {"name": "balloon", "position": [4, 20], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.5}, {"type": "Balloon"}]}]},
        {"template": "Shooter", "name": "shooter", "position": [7, 0]})"));
    // No frame is run between the load and these checks, so the first burst has to come from the
    // loading itself. The second balloon waits at y = 20, out of the beam.
    auto pair = L.anyAt("hero")->getComponentsInChildren<Brellora::Balloon>();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_TRUE(pair[0]->burst()) << "the first balloon in the beam bursts";
    // The balloon's near side is at 4 - 0.5 = 3.5, and 3.5 - 0.6 = 2.9.
    EXPECT_NEAR(flameOf(L).length(), 2.9f, 1e-3) << "the beam ends at it";
    auto* shooter = L.anyAt("shooter")->getComponent<Brellora::enemy>();
    EXPECT_FALSE(shooter->dead()) << "behind the balloon";

    L.rt.frames(2);  // the burst balloon's collider is off: the beam reaches on
    EXPECT_TRUE(shooter->dead());

    // A balloon in a safe box sits in the beam unharmed, message after message.
    eng::GameObject* second = pair[1]->gameObject();
    // The message goes first: a balloon moved into the beam before it is safe could burst.
    second->sendMessage("safe", true);
    second->transform().setPosition({2, 0});
    L.rt.frames(30);
    EXPECT_FALSE(pair[1]->burst());
    // A safe balloon still blocks the beam: its near side is at 1.5, 0.9 from the mouth.
    EXPECT_NEAR(flameOf(L).length(), 0.9f, 1e-3);
}

TEST(Flames, RoarWhileTheyBurnAndFallSilentWhenRemoved) {
    rig::Level L;
    ASSERT_TRUE(L.load(12, scene(8, 1, 0)));
    EXPECT_EQ(L.sounds("flame"), 1);
    auto* music = L.rt.find("music");
    ASSERT_NE(music, nullptr);
    // Counts sources that are playing now, unlike sounds(), which is still 1 for a flame that has
    // stopped. A source may have no clip, so that is tested before its name.
    auto loopingFlames = [&] {
        int n = 0;
        for (auto* s : music->getComponents<eng::AudioSource>())
            if (s->clip && s->clip->name() == "flame" && s->isPlaying() && s->loop) ++n;
        return n;
    };
    EXPECT_EQ(loopingFlames(), 1);
    // The looping source sits on "music" and not on the thrower, so it doesn't vanish with the
    // destroyed object: the flame has to stop it.
    eng::destroy(L.anyAt("thrower"));
    L.rt.frame(rig::kFrameSec);
    EXPECT_EQ(loopingFlames(), 0);
}

TEST(FlameSandbox, AWallCutsOneFlameShortAndTheOtherBurstsTheRisingBalloons) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_flame", 6));
    auto* high = L.rt.findPath("flameHigh/flame")->getComponent<Flame>();
    EXPECT_NEAR(high->length(), 4.0f, 0.01f) << "from x = -13.4 to the wall's face at -9.4";
    EXPECT_EQ(L.rt.findPath("hero/balloon"), nullptr) << "both balloons burst in the lower flame";
    // The missing path shows that no balloon is left; two sounds show that both burst.
    EXPECT_EQ(L.sounds("balloon"), 2);
    auto* low = L.rt.findPath("flameLow/flame")->getComponent<Flame>();
    EXPECT_NEAR(low->length(), 15, 0.01f) << "nothing left in its way";
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
