// Gesture guides: the ghost hand shows each kind of control until a control of that kind is
// used, the kind is then remembered in the stored settings and its guide shows no more; the
// fan switch's gesture goes to the blowing side first; a guide without a proper target says
// so; and the shipped sandbox.
#include <gtest/gtest.h>

#include <functional>

#include "engine/log.h"
#include "machinery_rig.h"
#include "objects/drag_bars.h"
#include "objects/fan_switch.h"
#include "objects/gesture_guide.h"
#include "objects/switchers.h"
#include "objects/triggers.h"
#include "tests/game/sandbox_play.h"

using namespace Brellora;
using machinery::Hand;

namespace {

// Gives null both when the level has no object of that name and when the object carries no guide,
// so one null check covers both. A caller that chains straight into showing() relies on the guide
// being there.
GestureGuide* guideOf(rig::Level& L, const std::string& name) {
    eng::GameObject* g = L.anyAt(name);
    return g ? g->getComponent<GestureGuide>() : nullptr;
}

// One row per kind of control. The control text is spliced into the level's object list with a
// comma after it, so it may hold several JSON objects but must not end in a comma itself.
struct KindRow {
    const char* what;
    GestureKind kind;
    std::string control;                   // the control's object, named "control"
    std::function<void(rig::Level&)> use;  // what the player does with it
};

std::vector<KindRow> kindRows() {
    auto press = [](rig::Level& L) {
        eng::GameObject* c = L.anyAt("control");
        // The press goes to each component of the object in turn, at the object's own position, so
        // the same lambda serves the Switcher row and the TouchableItem row without naming either
        // type.
        for (auto& comp : c->components()) Hand{*comp}.press(c->transform().position());
    };
    // The fan row needs two objects: the switch that is used sits inside the FanRight template,
    // and the object named "control" is only an empty one set aside at (8, 8). The valve row turns
    // the transform itself instead of going through a Hand, so the guide has to notice the use
    // from the valve's rotation during the frames run afterwards.
    return {
        {"fan switch", GestureKind::FanSwitch,
         R"({"template": "FanRight", "name": "fan", "position": [-4, 2]},
            {"name": "control", "position": [8, 8]})",
         [](rig::Level& L) {
             // The switch is pressed first and then dragged one unit to the right at the same
             // height; the press alone is not what this row counts as use.
             auto* fan = L.anyAt("fan/switch")->getComponent<FanSwitch>();
             Hand{*fan}.press({-4, 0.4f});
             Hand{*fan}.drag({-3, 0.4f});
         }},
        {"drag bar", GestureKind::DragBar,
         R"({"name": "control", "components": [{"type": "BoxCollider", "size": [4, 0.5]}, {"type": "DragBar", "lockY": true}]})",
         [](rig::Level& L) {
             auto* bar = L.anyAt("control")->getComponent<DragBar>();
             Hand{*bar}.press({0, 0});
             Hand{*bar}.drag({1, 0});
         }},
        {"valve", GestureKind::Valve,
         R"({"name": "control", "components": [{"type": "CircleCollider", "radius": 1}, {"type": "Valve", "offsetMax": 2}],
             "children": [{"name": "lid", "position": [0, 2]}]})",
         [](rig::Level& L) { L.anyAt("control")->transform().setRotation(-30); }},
        {"switch", GestureKind::Switch,
         R"({"name": "control", "components": [{"type": "BoxCollider"}, {"type": "Switcher"}]})", press},
        {"pressable item", GestureKind::Item,
         R"({"name": "control", "components": [{"type": "BoxCollider"}, {"type": "Animator"}, {"type": "TouchableItem"}]})", press},
    };
}

// The fan's switch is a child object, so it is reached by the path "@fan/switch", while the other
// controls are named directly. No kind is written into the guide, so the kind() checked by the
// test has to come from the target.
std::string guideFor(const KindRow& r) {
    const char* target = r.kind == GestureKind::FanSwitch ? "@fan/switch" : "@control";
    return std::string(R"({"name": "guide", "components": [{"type": "GestureGuide", "target": ")") + target + R"("}]})";
}

TEST(GestureGuides, EachKindShowsOnItsControlUntilAControlOfThatKindIsUsed) {
    for (const KindRow& r : kindRows()) {
        SCOPED_TRACE(r.what);
        {
            rig::Level L;
            ASSERT_TRUE(L.load(2, r.control + "," + guideFor(r)));
            GestureGuide* guide = guideOf(L, "guide");
            ASSERT_NE(guide, nullptr);
            EXPECT_EQ(guide->kind(), r.kind);
            // Half a second falls inside the fade-in. The next run brings the total to 1.7 s, by
            // which time the guide must be up.
            L.run(0.5);
            EXPECT_FALSE(guide->showing()) << "it waits for the level's fade-in";
            L.run(1.2);
            EXPECT_TRUE(guide->showing());
            eng::GameObject* control = L.anyAt(r.kind == GestureKind::FanSwitch ? "fan/switch" : "control");
            // The hand travels during its gesture, so its tip is only required to be within 3
            // units of the control, not on top of it.
            EXPECT_LT(eng::distance(guide->hand().tip(), control->transform().position()), 3.0f) << "the hand works on the control itself";
            // It loops: the same pose a whole loop later.
            const GestureGuide::Pose a = guide->poseAt(0.7), b = guide->poseAt(0.7 + guide->loopSeconds());
            EXPECT_EQ(a.tip, b.tip);
            EXPECT_EQ(a.pressed, b.pressed);

            // The use comes after the guide was seen showing, so its disappearance half a second
            // later is due to the use and not to a guide that never started. Reading the key with
            // a default of 0 makes the 1 proof that it was written.
            r.use(L);
            L.run(0.5);
            EXPECT_FALSE(guide->showing());
            EXPECT_EQ(L.prefs().getInt(GestureGuide::storedKey(r.kind), 0), 1);
        }
    }
}

TEST(GestureGuides, AKindUsedBeforeShowsNoGuideAndOtherKindsStillDo) {
    rig::Level L;
    // Stored before the load, so the level starts with drag bars already known, as it would after
    // an earlier play.
    L.prefs().setInt(GestureGuide::storedKey(GestureKind::DragBar), 1);
    ASSERT_TRUE(L.load(4, R"({"name": "bar", "components": [{"type": "BoxCollider"}, {"type": "DragBar", "lockY": true}]},
        {"name": "switch", "position": [5, 0], "components": [{"type": "BoxCollider"}, {"type": "Switcher"}]},
        {"name": "guideBar", "components": [{"type": "GestureGuide", "target": "@bar"}]},
        {"name": "guideSwitch", "components": [{"type": "GestureGuide", "target": "@switch"}]})"));
    // Two seconds outlast the fade-in. The switch guide showing in the same level proves it, so
    // the bar guide is hidden because its kind is known and not because it is still waiting.
    L.run(2);
    EXPECT_FALSE(guideOf(L, "guideBar")->showing());
    EXPECT_TRUE(guideOf(L, "guideSwitch")->showing());
}

TEST(GestureGuides, AnotherControlOfTheKindTeachesTooAndTheHandStepsBackWhileAFingerIsDown) {
    rig::Level L;
    ASSERT_TRUE(L.load(8, R"({"name": "a", "components": [{"type": "BoxCollider"}, {"type": "Switcher"}]},
        {"name": "b", "position": [5, 0], "components": [{"type": "BoxCollider"}, {"type": "Switcher"}]},
        {"name": "guide", "components": [{"type": "GestureGuide", "target": "@a"}]})"));
    L.run(1.6);
    GestureGuide* guide = guideOf(L, "guide");
    ASSERT_TRUE(guide->showing());
    // A finger far from both switches: it hides the hand without using a control. It is not lifted
    // again in this test, so it is still down when b is pressed.
    L.rt.input().queuePointerDown({-100, -100});
    L.run(0.4);
    EXPECT_FALSE(guide->showing()) << "out of the finger's way";
    // The guide points at a, but b is the one pressed, so the kind is learnt from a control the
    // guide does not target.
    Hand{*L.anyAt("b")->getComponent<Switcher>()}.press({5, 0});
    L.run(0.1);
    // The key is spelled out here instead of built with storedKey, so a changed key, which would
    // forget what players have already learnt, fails the test.
    EXPECT_EQ(L.prefs().getInt("guideUsed_switch", 0), 1);
}

TEST(GestureGuides, TheFanSwitchIsHeldToTheBlowingSideFirstThenToTheSuckingSide) {
    for (const char* fan : {"FanRight", "FanLeft"}) {
        SCOPED_TRACE(fan);
        rig::Level L;
        ASSERT_TRUE(L.load(2, std::string(R"({"template": ")") + fan + R"(", "name": "fan"},
            {"name": "guide", "components": [{"type": "GestureGuide", "target": "@fan/switch"}]})"));
        GestureGuide* guide = guideOf(L, "guide");
        // Turns the switch's flip sign into a direction along x, so one check serves both fans.
        // With the switch at x = 2 and facing = -1, a tip at x = 1 gives side = (1 - 2) * -1 = 1,
        // which counts as the blowing side.
        const float facing = static_cast<float>(-L.anyAt("fan/switch")->getComponent<FanSwitch>()->flipSign());
        const float sw = L.anyAt("fan/switch")->transform().position().x;
        int firstWind = 0;
        bool blew = false, sucked = false;
        // Poses are asked for by time in steps of 0.05 s without running a frame, so the whole
        // loop is examined whatever the guide is showing at the moment.
        for (double t = 0; t < guide->loopSeconds(); t += 0.05) {
            const GestureGuide::Pose p = guide->poseAt(t);
            // Poses without wind, such as the hand on its way, say nothing about a side. Leaving
            // them out also makes firstWind the first real push of the loop.
            if (p.wind == 0) continue;
            if (firstWind == 0) firstWind = p.wind;
            EXPECT_TRUE(p.pressed);
            const float side = (p.tip.x - sw) * facing;
            // Each flag stays set once a single sample lies more than half a unit to the proper
            // side, so the samples where the hand is still near the switch do no harm.
            if (p.wind > 0) blew = blew || side > 0.5f;
            if (p.wind < 0) sucked = sucked || side < -0.5f;
        }
        EXPECT_EQ(firstWind, 1);
        EXPECT_TRUE(blew) << "held towards the side the fan faces: it blows";
        EXPECT_TRUE(sucked) << "held the other way: it sucks";
    }
}

TEST(GestureGuides, AGuideWithoutAControlToShowSaysSoAndShowsNothing) {
    struct Row {
        const char* what;
        const char* target;
        const char* logged;
    };
    // The target is pasted into the JSON as it stands, so null goes in bare while "@rock" brings
    // its own quotes. Rock is an object without components: the name resolves, yet there is no
    // control on it.
    for (const Row& r : {Row{"no target", "null", "no target control"}, Row{"not a control", "\"@rock\"", "is no fan switch"}}) {
        SCOPED_TRACE(r.what);
        rig::Level L;
        ASSERT_TRUE(L.load(2, std::string(R"({"name": "rock"}, {"name": "guide", "components": [{"type": "GestureGuide", "target": )") +
                                  r.target + "}]}"));
        L.run(2);
        EXPECT_TRUE(L.log.containsError(r.logged));
        EXPECT_FALSE(guideOf(L, "guide")->showing());
    }
}

TEST(GestureGuideSandbox, TheBarAndSwitchGuidesGoOnceUsedAndTheOthersKeepShowing) {
    rig::Level L;
    ASSERT_TRUE(sandbox::play(L, "sandbox_guide", 8));
    EXPECT_EQ(L.prefs().getInt("guideUsed_dragBar", 0), 1);
    EXPECT_EQ(L.prefs().getInt("guideUsed_switch", 0), 1);
    // The fan switch was not used during the play, which is why its guide is expected among those
    // still showing below.
    EXPECT_EQ(L.prefs().getInt("guideUsed_fanSwitch", 0), 0);
    EXPECT_FALSE(guideOf(L, "guideBar")->showing());
    EXPECT_FALSE(guideOf(L, "guideSwitch")->showing());
    // Somewhere in a loop each of the others shows its hand.
    for (const char* name : {"guideFan", "guideValve", "guideCrate"}) {
        bool seen = false;
        // A guide may be between two showings at any one frame, so up to 360 frames are tried and
        // the first sighting ends the search. The three searches share one running level, each
        // starting where the last one stopped.
        for (int i = 0; i < 360 && !seen; ++i) {
            L.rt.frame(rig::kFrameSec);
            seen = guideOf(L, name)->showing();
        }
        EXPECT_TRUE(seen) << name;
    }
    EXPECT_FALSE(L.log.containsError(""));
}

}  // namespace

namespace {

// The first level that brings each kind of control shows its gesture.
TEST(GestureGuideLevels, TheFirstLevelOfEachKindOfControlHoldsItsGuide) {
    struct Row {
        int level;
        GestureKind kind;
    };
    for (const Row& r : {Row{2, GestureKind::FanSwitch}, Row{4, GestureKind::DragBar}, Row{7, GestureKind::Valve},
                         Row{8, GestureKind::Switch}, Row{14, GestureKind::Item}}) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        rig::Level L;
        ASSERT_TRUE(L.rt.loadSceneNow("level" + std::to_string(r.level)));
        L.run(2);
        auto guides = eng::findObjectsOfType<GestureGuide>();
        // This must stop the test on a wrong count, because the lines below read the first entry.
        // It also means that a level holds no second guide.
        ASSERT_EQ(guides.size(), 1u);
        EXPECT_EQ(guides[0]->kind(), r.kind);
        EXPECT_TRUE(guides[0]->showing());
        EXPECT_FALSE(L.log.containsError(""));
    }
}

}  // namespace
