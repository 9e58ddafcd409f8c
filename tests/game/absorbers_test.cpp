// Absorbers: the area they pull from (their box grown by a unit), the sibling rule, the glide
// to the centre at 10 units a second and the removal 0.2 s later, swallowing the whole hero
// (whose watch then reports the level lost), and the shipped sandbox.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "level_rig.h"
#include "objects/absorbers.h"
#include "objects/balloons.h"
#include "tests/game/sandbox_play.h"

using Brellora::Absorber;

namespace {

std::string body(const char* name, float x, float y) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.2}]})";
}

TEST(Absorbers, PullFromTheirBoxGrownByAUnitOnEverySide) {
    rig::Level L;
    ASSERT_TRUE(L.load(15, R"({"name": "hero"},
        {"name": "absorber", "position": [3, 4], "scale": [2, 2], "components": [
            {"type": "BoxCollider", "isTrigger": true, "offset": [0.5, 0], "size": [2, 1]}, {"type": "Absorber"}]})"));
    auto* a = L.anyAt("absorber")->getComponent<Absorber>();
    // Local corners (0.5 - 1 - 1, 0.5 + 1) and (0.5 + 1 + 1, -0.5 - 1), scaled by 2 about (3, 4).
    EXPECT_EQ(a->areaCorner1(), (eng::Vec2{0, 7}));
    EXPECT_EQ(a->areaCorner2(), (eng::Vec2{8, 1}));
}

// An absorber at the origin (box 1 x 1, so it pulls from -1.5 to 1.5), under `parent` when
// given, and bodies near it: a top-level one, one in a group and one beside the absorber.
std::string scene(bool underMachine) {
    std::string absorber = R"({"name": "absorber", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [1, 1]}, {"type": "Absorber"}]})";
    std::string s = R"({"name": "hero", "position": [50, 50]}, )" + body("loose", 1.2f, 0) + R"(,
        {"name": "rocks", "children": [)" + body("rock", -1.2f, 0) + "]}";
    if (underMachine) return s + R"(, {"name": "machine", "children": [)" + absorber + ", " + body("part", 0, 1.2f) + "]}";
    return s + ", " + absorber + ", " + body("part", 0, 1.2f);
}

TEST(Absorbers, SpareTheirSiblingsAndTakeEveryOtherBody) {
    struct Row {
        const char* what;
        bool underMachine;
        bool takesLoose, takesRock, takesPart;
    };
    const Row rows[] = {
        {"at the top of the scene, top-level bodies are its siblings", false, false, true, false},
        {"inside a machine, its parts are its siblings", true, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(15, scene(r.underMachine)));
        L.run(0.25);
        EXPECT_EQ(L.rt.find("loose") == nullptr, r.takesLoose);
        EXPECT_EQ(L.rt.find("rock") == nullptr, r.takesRock);
        EXPECT_EQ(L.rt.find("part") == nullptr, r.takesPart);
        EXPECT_GE(L.sounds("swallow"), 1);
    }
}

TEST(Absorbers, ATakenBodyGlidesInAtTenUnitsASecondAndGoesAfterAFifthOfASecond) {
    rig::Level L;
    ASSERT_TRUE(L.load(15, R"({"name": "hero", "position": [50, 50]},
        {"name": "absorber", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4]}, {"type": "Absorber"}]},
        {"name": "rocks", "children": [)" + body("rock", 3, 0) + "]}"));
    eng::Ref<eng::GameObject> rock = L.rt.find("rock");
    ASSERT_TRUE(rock);
    EXPECT_FLOAT_EQ(rock->getComponent<eng::Rigidbody>()->mass(), 0.1f);
    L.run(0.1);
    ASSERT_TRUE(rock);
    EXPECT_NEAR(rock->transform().position().x, 2, 0.2f) << "a third of the 0.3 s glide";
    L.run(0.06);  // caught in the first frame: 0.18 s ago
    EXPECT_TRUE(rock);
    L.run(0.04);
    EXPECT_FALSE(rock) << "taken 0.2 s after it was caught, before it arrived";
    EXPECT_EQ(L.sounds("swallow"), 1) << "taken once, not once a frame";
}

TEST(Absorbers, AHeroPartInTheTriggerBurstsTheBalloonsTakesTheWholeHeroAndTheLevelIsLost) {
    rig::Level L;
    ASSERT_TRUE(L.load(15, R"({"name": "hero", "components": [{"type": "Hero"}], "children": [
            {"name": "balloon", "position": [0.2, 0], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.3}, {"type": "Balloon"}]},
            {"name": "balloon", "position": [-8, 0], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "CircleCollider", "radius": 0.3}, {"type": "Balloon"}]},
            {"name": "torso", "position": [-8, -6], "components": [
                {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
            {"name": "label"}]},
        {"name": "absorber", "position": [30, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [1, 1]}, {"type": "Absorber"}]})"));
    // The absorber arrives over the first balloon: its trigger meets it.
    L.anyAt("absorber")->transform().setPosition({0, 0});
    L.rt.frame(rig::kFrameSec);
    L.rt.frame(rig::kFrameSec);
    for (auto* b : L.anyAt("hero")->getComponentsInChildren<Brellora::Balloon>()) EXPECT_TRUE(b->burst());
    EXPECT_EQ(L.sounds("balloon"), 2);
    EXPECT_FLOAT_EQ(L.anyAt("hero/torso")->getComponent<eng::Rigidbody>()->mass(), 0.1f);
    EXPECT_FALSE(L.gd().isFail) << "the absorber itself reports nothing";
    L.run(0.25);
    EXPECT_TRUE(L.anyAt("hero")->children().empty()) << "every child of the hero is gone";
    EXPECT_TRUE(L.gd().isFail) << "the hero's watch sees the torso gone";
    EXPECT_FALSE(L.log.containsError(""));
}

// The drawn-in balloon used to be held back by its rope every step, never reached the trigger
// that takes the hero, and went alone, leaving the hero stranded on the ledge.
TEST(Absorbers, AOneBalloonHeroRisingUnderTheTemplateIsSwallowedAndTheLevelLost) {
    rig::Level L;
    ASSERT_TRUE(L.load(15, R"({"name": "ledge", "position": [0, -7.15], "components": [{"type": "BoxCollider", "size": [6, 0.6]}]},
        {"template": "HeroSingle", "name": "hero", "position": [0, -6]},
        {"template": "Absorber", "name": "absorber", "position": [0, 3]})"));
    L.anyAt("hero/balloon")->getComponent<eng::Rigidbody>()->clearConstraints();  // the hero let go
    for (int i = 0; i < 600 && !L.gd().isFail; ++i) L.rt.frame(rig::kFrameSec);
    EXPECT_EQ(L.anyAt("hero/torso"), nullptr) << "the whole hero went in";
    EXPECT_TRUE(L.gd().isFail);
    L.run(1.1);
    EXPECT_TRUE(L.shown("GameUI/panelFail"));
    EXPECT_GE(L.sounds("balloon"), 1) << "the balloon burst as it went";
}

TEST(AbsorberSandbox, TakesTheFallingStoneSparesItsSiblingCrateAndSwallowsTheHero) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_absorber", 6));
    EXPECT_EQ(L.rt.find("stone"), nullptr);
    eng::GameObject* crate = L.rt.find("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->transform().position().x, 2.6f, 0.05f);
    EXPECT_TRUE(L.rt.find("hero")->children().empty());
    EXPECT_TRUE(L.gd().isFail);
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace
