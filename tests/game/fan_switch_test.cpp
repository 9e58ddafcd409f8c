// The fan switch: which way it pushes and streams for each facing and switch side, its three
// positions and its sound, walls shielding bodies, and the rest position following the fan.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/sprite.h"
#include "machinery_rig.h"
#include "objects/fan_switch.h"
#include "tests/game/sandbox_play.h"

using Brellora::FanSwitch;
using machinery::Hand;

namespace {

// Kept apart from the test fixture so that a table test can build a fresh rig for each row. The
// lookups do not check for null, so a fan must be loaded under the given name before they are
// called.
struct FanRig {
    void load(const std::string& objects) { ASSERT_TRUE(L.load(2, objects)); }
    FanSwitch& fan(const std::string& name = "fan") { return *L.anyAt(name + "/switch")->getComponent<FanSwitch>(); }
    Hand hand(const std::string& name = "fan") { return {fan(name)}; }
    eng::Vec2 switchAt(const std::string& name = "fan") { return L.anyAt(name + "/switch")->transform().position(); }
    eng::Vec2 velocityOf(const std::string& name) { return L.anyAt(name)->getComponent<eng::Rigidbody>()->velocity(); }
    // The air particles under the fan now, each with its position.
    std::vector<eng::GameObject*> particles(const std::string& name = "fan") {
        // These are plain pointers, good only until the level next runs, since particles vanish on
        // arrival. Wrap them in eng::Ref to keep them across a run.
        std::vector<eng::GameObject*> out;
        for (auto& child : L.anyAt(name)->children())
            if (child->name() == "stoneCrisp") out.push_back(child.get());
        return out;
    }
    // Sounds playing now besides the level's music.
    int liveSounds() const { return static_cast<int>(L.audio->live.size()) - 1; }
    rig::Level L;
};

struct Fans : ::testing::Test, FanRig {};

TEST_F(Fans, EachFacingAndSwitchSideBlowsOrSucksAndItsParticlesFollow) {
    struct Row {
        const char* what;
        bool flipped;
        float dragBy;       // the pointer's move from the switch
        float pushX;        // the sign of the body's push along x
        bool outward;       // the particles run away from the fan
    };
    const Row rows[] = {
        {"facing left, held left: blows towards -x", false, -1, -1, true},
        {"facing left, held right: sucks towards the fan", false, 1, 1, false},
        {"facing right, held right: blows towards +x", true, 1, 1, true},
        {"facing right, held left: sucks towards the fan", true, -1, -1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FanRig t;
        // The body goes on the side the fan faces, five units away, because the rays reach only
        // that way.
        float bodyX = r.flipped ? 5.0f : -5.0f;
        t.load(machinery::fan("fan", 0, 0, r.flipped) + "," + machinery::body("box", bodyX, 0, 2));  // in every ray
        eng::Vec2 s = t.switchAt();
        Hand h = t.hand();
        h.press(s);
        h.drag(s + eng::Vec2{r.dragBy, 0});
        // Blowing or sucking depends on the product of both signs. Facing right has a flipSign of
        // -1, so the switch held right gives 1 * -1 = -1, which blows, as does -1 * 1 for a
        // left-facing fan held left.
        EXPECT_EQ(t.fan().switchDir() * t.fan().flipSign(), r.outward ? -1 : 1);
        // Just past 0.2 s, so exactly one round of particles has been made.
        t.L.run(0.21);
        EXPECT_GT(t.velocityOf("box").x * r.pushX, 0.1f);
        EXPECT_NEAR(t.velocityOf("box").y, 0, 1e-3);

        // Weak handles are needed here: a particle that arrives during the next frame is
        // destroyed, and its handle then tests false.
        std::vector<eng::Ref<eng::GameObject>> made;
        for (auto* p : t.particles()) made.emplace_back(p);
        ASSERT_EQ(made.size(), 10u) << "ten particles, one a ray, every 0.2 s";
        std::vector<float> before;
        // The fan stands at x 0, so the absolute x is the distance from it, and one comparison
        // serves both facings.
        for (auto& p : made) before.push_back(std::abs(p->transform().position().x));
        t.L.run(1.0 / 60);
        int away = 0, towards = 0;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (!made[i]) continue;  // a quick one may have arrived already
            float now = std::abs(made[i]->transform().position().x);
            if (now > before[i] + 1e-4f) ++away;
            if (now < before[i] - 1e-4f) ++towards;
        }
        // One particle moving the right way is enough, but a single one moving the wrong way fails
        // the row.
        EXPECT_GT(r.outward ? away : towards, 0);
        EXPECT_EQ(r.outward ? towards : away, 0);
    }
}

TEST_F(Fans, TheSwitchHasThreePositionsAndKeepsItsSoundAcrossTheMiddle) {
    load(machinery::fan("fan", 0, 0, false) + "," + machinery::body("box", -5, 0));
    const eng::Vec2 rest = switchAt();
    Hand h = hand();
    h.press(rest + eng::Vec2{0.1f, 0});
    h.drag(rest + eng::Vec2{0.15f, 0});  // a little right is all the way right
    EXPECT_EQ(fan().switchDir(), 1);
    EXPECT_FLOAT_EQ(switchAt().x, rest.x + 0.2f);
    EXPECT_EQ(L.sounds("fan"), 1);
    // The switch stops 0.2 from rest however far the pointer goes, so -3 and -0.15 would put it in
    // the same place.
    h.drag(rest + eng::Vec2{-3, 0});
    EXPECT_EQ(fan().switchDir(), -1);
    EXPECT_FLOAT_EQ(switchAt().x, rest.x - 0.2f);
    h.drag(rest + eng::Vec2{4, 0});
    EXPECT_EQ(L.sounds("fan"), 1) << "crossing the middle keeps the one sound";
    EXPECT_EQ(liveSounds(), 1);

    h.release();
    EXPECT_EQ(fan().switchDir(), 0);
    EXPECT_EQ(switchAt(), rest);
    EXPECT_EQ(liveSounds(), 0);
    // Gives particles already in flight time to arrive. New ones would still be found here if
    // releasing the switch did not stop them.
    L.run(0.6);
    EXPECT_TRUE(particles().empty()) << "the last particles have arrived and no new ones come";
    // The box may already be moving, so its velocity is compared before and after instead of with
    // zero.
    const eng::Vec2 still = velocityOf("box");
    L.run(0.5);
    EXPECT_EQ(velocityOf("box"), still) << "at rest the rays add no force";
}

TEST_F(Fans, APointerExactlyAtRestStopsOnlyThisFansSoundAndTheNextSideStartsItAgain) {
    load(machinery::fan("fan", 0, 0, false) + "," + machinery::fan("other", 0, 5, false));
    Hand other = hand("other");
    other.press(switchAt("other"));
    other.drag(switchAt("other") + eng::Vec2{1, 0});
    ASSERT_EQ(liveSounds(), 1);

    const eng::Vec2 rest = switchAt();
    Hand h = hand();
    h.press(rest);
    // A pointer exactly at rest is on neither side, so the direction is 0 and nothing starts to
    // sound, though the switch is held.
    h.drag(rest);  // held still where it was pressed
    EXPECT_EQ(fan().switchDir(), 0);
    EXPECT_EQ(liveSounds(), 1) << "the other fan still sounds";

    h.drag(rest + eng::Vec2{1, 0});
    const eng::Vec2 held = switchAt();
    EXPECT_EQ(liveSounds(), 2);
    // Unlike a release, dragging back to rest stops the blowing and the sound but leaves the
    // switch at its stop, 0.2 to the right.
    h.drag(rest);
    EXPECT_EQ(fan().switchDir(), 0);
    EXPECT_EQ(switchAt(), held) << "the switch is not moved";
    EXPECT_EQ(liveSounds(), 1);
    h.drag(rest + eng::Vec2{1, 0});
    EXPECT_EQ(liveSounds(), 2) << "blowing again sounds again";
}

TEST_F(Fans, AWallShieldsWhatLiesBehindItAndARayThatNeverHitEndsAtTheOrigin) {
    // The wall covers every ray; the box behind it stays where it is.
    load(machinery::fan("fan", 0, 0, false) + "," + machinery::wall("wall", -3, 0) + "," +
         machinery::body("box", -6, 0) + "," + machinery::fan("lonely", 0, 20, true));
    Hand h = hand();
    h.press(switchAt());
    h.drag(switchAt() + eng::Vec2{-1, 0});
    L.run(1.0);
    EXPECT_EQ(velocityOf("box"), eng::Vec2{});
    // Every ray ends on the wall's near face, 0.25 in front of its centre at x -3, so none gets
    // through to the box at -6.
    for (auto& r : fan().forceRays) EXPECT_NEAR(r.endPos.x, -2.75f, 1e-3);

    // This fan stands at y 20 with nothing before it, yet its end points are (0, 0) in the world,
    // not a place near the fan. Code that reads endPos must not take that for a hit.
    for (auto& r : fan("lonely").forceRays) EXPECT_EQ(r.endPos, eng::Vec2{});
}

TEST_F(Fans, TheRestFollowsAMovedFanOnReleaseButTheStopsStay) {
    load(machinery::fan("fan", 0, 0, false));
    const eng::Vec2 rest = switchAt();
    Hand h = hand();
    // The move comes after the load, when the stops are already fixed. The next drag therefore
    // takes the switch back to the old right stop, while the release works out rest anew from the
    // fan's position, 3 across and 1 up.
    L.anyAt("fan")->transform().setPosition({3, 1});
    h.press(switchAt());
    h.drag(switchAt() + eng::Vec2{1, 0});
    EXPECT_FLOAT_EQ(switchAt().x, rest.x + 0.2f) << "the right stop was fixed at the start";
    h.release();
    EXPECT_EQ(switchAt(), (rest + eng::Vec2{3, 1}));
}

TEST_F(Fans, TheRaysSpreadOverTheFanAndTheBladesFollowTheSwitch) {
    load(machinery::fan("fan", 0, 0, true));
    // Ray k lies 0.1 * k from the middle, above it for even k and below for odd, so ray 4 is at
    // 0.4 and ray 5 at -0.5. The fan stands at y 0, so world heights equal these offsets.
    const float offsets[] = {0, -0.1f, 0.2f, -0.3f, 0.4f, -0.5f, 0.6f, -0.7f, 0.8f, -0.9f};
    ASSERT_EQ(fan().forceRays.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        eng::GameObject* ray = fan().forceRays[k].ray.get();
        ASSERT_NE(ray, nullptr);
        // As children of the fan, the rays move along with it.
        EXPECT_EQ(ray->parent(), L.anyAt("fan"));
        EXPECT_NEAR(ray->transform().position().y, offsets[k], 1e-5) << "ray " << k;
    }
    auto* blades = L.anyAt("fan/fan")->getComponent<eng::Animator>();
    Hand h = hand();
    h.press(switchAt());
    h.drag(switchAt() + eng::Vec2{1, 0});  // facing right, held right: blowing
    // The blades get the switch direction times the facing sign, here 1 * -1, so blowing is -1
    // whichever way the fan faces.
    EXPECT_EQ(blades->getFloat("fanDir"), -1);
    h.release();
    EXPECT_EQ(blades->getFloat("fanDir"), 0);
}

}  // namespace

namespace {

TEST(FanSandbox, TheBlowingFanAndThenTheSuckingOneCarryThePairAcrossTheLine) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_fan", 9));
    int balloons = 0;
    // Every child of the hero must have crossed, not only the balloons. The balloons are counted
    // as well, because one that had burst would be missing from the children and so escape the
    // position check.
    for (auto& child : L.at("hero")->children()) {
        if (child->name() == "balloon") ++balloons;
        EXPECT_GT(child->transform().position().x, 6) << child->path() << " crossed the line at x 6";
    }
    EXPECT_EQ(balloons, 2) << "no balloon burst";
    EXPECT_EQ(L.sounds("fan"), 2) << "each fan sounded while held";
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
