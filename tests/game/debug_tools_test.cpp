// Shake detection and the debug tools: DetectShake's filter and threshold, the input
// diagnostic's key table, touches and pad, the pad's sticks, the free camera's angle
// clamp, the radar, the level trigger rules and the name label's fade.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gui.h"
#include "engine/replay.h"
#include "engine/space3d.h"
#include "engine/types.h"
#include "tests/game/level_rig.h"
#include "tests/game/sandbox_play.h"
#include "util/free_cam_rain.h"
#include "util/label.h"
#include "util/radar.h"
#include "util/shake_sandbox.h"
#include "util/trigger.h"
#include "util/zeus_input.h"

using eng::GuiDraw;
using eng::GuiKind;
using eng::Vec3;

namespace {

// The reading of a device lying at rest: gravity alone, 1 g along -z.
constexpr Vec3 kFlat{0, 0, -1};

// Records the messages the debug tools send.
class MessageLog : public eng::Component {
public:
    // Holds the names in the order of arrival. `objects` is filled by the enter and exit messages
    // alone, so its indexes match these only when nothing else was received.
    std::vector<std::string> got;
    std::vector<eng::GameObject*> objects;
    void shake() { got.push_back("shake"); }
    void mouseHitBread() { got.push_back("mouseHitBread"); }
    void dropInHole() { got.push_back("dropInHole"); }
    void dropOnCover() { got.push_back("dropOnCover"); }
    void sawed() { got.push_back("sawed"); }
    void enter(eng::GameObject* g) {
        got.push_back("OnTriggerEnter");
        objects.push_back(g);
    }
    void exit(eng::GameObject* g) {
        got.push_back("OnTriggerExit");
        objects.push_back(g);
    }
};
// Messages are found by the names given here, not by the method names: enter() answers to
// "OnTriggerEnter". A new message needs both a method and a line here.
ENG_REGISTER_COMPONENT(MessageLog, "MessageLog") {
    t.message("shake", &MessageLog::shake);
    t.message("mouseHitBread", &MessageLog::mouseHitBread);
    t.message("dropInHole", &MessageLog::dropInHole);
    t.message("dropOnCover", &MessageLog::dropOnCover);
    t.message("sawed", &MessageLog::sawed);
    t.message("OnTriggerEnter", &MessageLog::enter);
    t.message("OnTriggerExit", &MessageLog::exit);
}

struct Tools : rig::Level {
    // Touching the overlay here makes sure that the module exists before draws() looks it up and
    // dereferences it.
    Tools() { eng::guiOverlay(); }
    void step() { rt.frame(0.02); }  // one physics step a frame
    const std::vector<GuiDraw>& draws() { return rt.module<eng::GuiOverlay>()->draws(); }
    // Returns the first match or null. The pointer leads into the overlay's own list, which
    // changes with the frames, so read it before the next step().
    const GuiDraw* drawn(const std::string& text) {
        for (auto& d : draws())
            if (d.text == text) return &d;
        return nullptr;
    }
    // For texts that are drawn more than once, which drawn() cannot tell from a single one.
    int count(const std::string& text) {
        int n = 0;
        for (auto& d : draws()) n += d.text == text;
        return n;
    }
    std::vector<std::string>& messages(const std::string& object) {
        return rt.find(object)->getComponent<MessageLog>()->got;
    }
};

// ---------------- DetectShake ----------------

struct ShakeRig : Tools {
    explicit ShakeRig(bool receiver = true) {
        // Set before the scene loads, so that the detector's filter settles on the resting value
        // and the numbers in the tests can start from a gap of zero.
        rt.input().setAcceleration(kFlat);
        std::string components = R"({"type": "DetectShake"})";
        if (receiver) components += R"(, {"type": "MessageLog"})";
        EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "phone", "components": [)" + components + "]}]}"));
        step();
    }
    // Counts every message the phone received. In these scenes the phone carries nothing but the
    // detector and the log, so they are all shakes.
    int shakes() { return static_cast<int>(messages("phone").size()); }
};

TEST(DetectShake, ADeviceLyingStillNeverShakes) {
    ShakeRig r;
    for (int i = 0; i < 300; ++i) r.step();
    EXPECT_EQ(r.shakes(), 0);
}

TEST(DetectShake, AJoltThatLeavesTheFilteredValueByTwoGShakesOnceAndASmallerOneDoesNot) {
    // The filter moves 1/60 of the way first, so the raw reading must lead it by 2 after that.
    const float twoG = 2.0f / (1 - 1.0f / 60) + 1e-4f;
    struct Case {
        float jolt;
        int shakes;
    } cases[] = {{twoG, 1}, {1.9f, 0}, {-twoG, 1}};
    for (auto c : cases) {
        ShakeRig r;
        r.rt.input().setAcceleration({c.jolt, 0, -1});
        r.step();
        // By now the filter holds only about 0.03 of the jolt, so the return to rest is far too
        // small a gap to count as a second shake. The 60 steps that follow prove it.
        r.rt.input().setAcceleration(kFlat);
        for (int i = 0; i < 60; ++i) r.step();
        EXPECT_EQ(r.shakes(), c.shakes) << "jolt " << c.jolt;
    }
}

TEST(DetectShake, AHeldJoltShakesEveryStepUntilTheFilterCatchesUp) {
    ShakeRig r;
    r.rt.input().setAcceleration({0, 3, -1});
    // After 24 steps the gap is 3 x 0.668 = 2.004, after 25 it is 1.971, so the remaining 35 steps
    // must stay silent.
    for (int i = 0; i < 60; ++i) r.step();
    // 3 x (59/60)^n stays at or above 2 for n = 1 .. 24.
    EXPECT_EQ(r.shakes(), 24);
}

TEST(DetectShake, AShakeWithoutAReceiverIsLoggedAndTheGameGoesOn) {
    ShakeRig r(false);
    r.rt.input().setAcceleration({0, 3, -1});
    r.step();
    EXPECT_TRUE(r.log.containsError("shake"));
}

TEST(ShakeSandbox, TheReplayCountsTwoJoltsWithAClickEach) {
    // The sandbox's receiver counts a jolt once however many steps it lasts.
    Tools t;
    ASSERT_TRUE(t.rt.loadSceneNow("sandbox_shake"));
    // The first jolt comes from the accelerometer and lasts a tenth of a second, several physics
    // steps; the second comes from the space key.
    eng::ReplayPlayer replay(eng::parseReplay("0.5 accel 0 0 -1\n1.0 accel 0 2.5 -1\n1.1 accel 0 0 -1\n"
                                              "2.0 key-down space\n2.1 key-up space\n").events);
    while (t.rt.realTime() < 3) {
        // Events go in before the frame, so the frame that reaches their time already sees them.
        replay.apply(t.rt, t.rt.realTime());
        t.rt.frame(rig::kFrameSec);
    }
    auto* badge = t.rt.find("shaker")->getComponent<ShakeBadge>();
    EXPECT_EQ(badge->jolts(), 2);
    // A held jolt sends one message for each physics step, so there must be more messages than the
    // two jolts counted.
    EXPECT_GT(badge->messages(), 2);
    EXPECT_EQ(t.label("Canvas/txtShakes"), "Shakes: 2");
    EXPECT_EQ(t.sounds("click"), 2);
}

// ---------------- ZeusInput and XperiaInput ----------------

struct PadRig : Tools {
    explicit PadRig(std::optional<int> navigationHidden = std::nullopt) {
        auto host = std::make_unique<eng::RecordingHost>();
        // Without a value the entry is left out altogether, which stands for a device that reports
        // no such setting and is not the same as 0.
        if (navigationHidden) host->configuration["navigationHidden"] = *navigationHidden;
        // The host has to be in place before the scene loads, so that the component meets the
        // right configuration from its first frame.
        rt.setHost(std::move(host));
        EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "inputTest", "components": [{"type": "ZeusInput"}]}]})"));
    }
    void pad(std::vector<eng::Vec2> touches, eng::Vec2 size = {960, 544}) {
        rt.input().setSecondaryPad({true, size, std::move(touches)});
    }
};

TEST(ZeusInput, EveryHeldKeyIsABoxAtItsCornerWithItsLabel) {
    PadRig r;
    r.step();
    // Keys are held one at a time, so a box left over from the previous key would be noticed.
    // Positions in the table are fractions of the 1280 x 720 screen: each box is 256 x 72 pixels.
    for (auto& k : ZeusInput::kKeyBoxes) {
        r.rt.input().queueKey(k.key);
        r.step();
        bool found = false;
        // Every draw is looked at, not just the first with the text, because two boxes can share a
        // label at different places, as the menu key does.
        for (auto& d : r.draws())
            found |= d.kind == GuiKind::Box && d.text == k.label &&
                     d.rect == eng::GuiRect{k.x * 1280, k.y * 720, 0.2f * 1280, 0.1f * 720};
        EXPECT_TRUE(found) << k.label << " at " << k.x << ", " << k.y;
        r.rt.input().queueKeyUp(k.key);
        r.step();
        EXPECT_EQ(r.drawn(k.label), nullptr) << k.label << " after its release";
    }
    r.rt.input().queueKey("menu");
    r.step();
    EXPECT_EQ(r.count("KeyCode.Menu"), 2);  // on the pad sketch and by the pause key
}

TEST(ZeusInput, EveryFingerGetsALabelAboveAndLeftOfIt) {
    PadRig r;
    r.rt.input().queueTouch(eng::InputState::Queued::Type::TouchBegin, {640, 400}, 0);
    r.rt.input().queueTouch(eng::InputState::Queued::Type::TouchBegin, {200, 100}, 1);
    r.step();
    const GuiDraw* first = r.drawn("GetTouch(0)");
    const GuiDraw* second = r.drawn("GetTouch(1)");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->kind, GuiKind::Label);
    // The label starts 120 left of the finger and 85 above it: 640 - 120 = 520 and 400 - 85 = 315.
    // The second finger gives 80 and 15 in the same way.
    EXPECT_EQ(first->rect, (eng::GuiRect{520, 315, 150, 20}));
    EXPECT_EQ(second->rect, (eng::GuiRect{80, 15, 150, 20}));
}

TEST(ZeusInput, ThePadShowsItsStateSizeAndFingers) {
    struct Case {
        std::optional<int> navigationHidden;
        const char* box;  // null: no state box
    } cases[] = {{2, "NAVIGATIONHIDDEN_YES"}, {1, "NAVIGATIONHIDDEN_NO"}, {0, nullptr}, {std::nullopt, nullptr}};
    for (auto c : cases) {
        PadRig r(c.navigationHidden);
        // The finger at (480, 136) on a pad of 960 x 544 lies at the fractions 0.50 and 0.25,
        // which is how the pad's line prints it.
        r.pad({{480, 136}});
        r.step();
        r.step();
        // Both texts are looked for in every case, so showing the wrong state fails as surely as
        // showing none.
        for (const char* state : {"NAVIGATIONHIDDEN_YES", "NAVIGATIONHIDDEN_NO"})
            EXPECT_EQ(r.drawn(state) != nullptr, c.box && std::string(state) == c.box) << state;
        if (c.box) {
            // In fractions of the screen: 0.35 of the width from the left, 0.3 wide and 0.1 high.
            EXPECT_EQ(r.drawn(c.box)->rect, (eng::GuiRect{448, 0, 384, 72}));
        }
        EXPECT_NE(r.drawn("Pad W: 960"), nullptr);
        EXPECT_NE(r.drawn("Pad H: 544"), nullptr);
        const GuiDraw* finger = r.drawn("GetSecondaryTouch (0) : (0.50, 0.25)");
        ASSERT_NE(finger, nullptr);
        EXPECT_EQ(finger->kind, GuiKind::Label);
        const GuiDraw* spot = r.drawn("GetSecondaryTouch (0)");
        ASSERT_NE(spot, nullptr);
        // The pad is sketched over the middle half of the screen, hence the halving and the shift
        // by a quarter. The finger falls on (640, 270), and the usual offset puts the label at
        // (520, 185).
        EXPECT_EQ(spot->rect, (eng::GuiRect{(0.5f * 0.5f + 0.25f) * 1280 - 120, (0.25f * 0.5f + 0.25f) * 720 - 85, 150, 20}));
    }
}

TEST(ZeusInput, NoPadNoPadLines) {
    // The setting that would show a state box is present, so its absence below is due to the
    // missing pad alone.
    PadRig r(2);
    r.step();
    EXPECT_EQ(r.drawn("NAVIGATIONHIDDEN_YES"), nullptr);
    EXPECT_EQ(r.drawn("Pad W: 0"), nullptr);
}

TEST(ZeusInput, ExitLoadsTheFirstSceneOfTheBuildList) {
    PadRig r;
    r.step();
    const GuiDraw* exit = r.drawn("Exit");
    ASSERT_NE(exit, nullptr);
    // The centre is copied out at once, because `exit` points into a draw list that the next frame
    // may rebuild.
    eng::Vec2 centre{exit->rect.x + exit->rect.w / 2, exit->rect.y + exit->rect.h / 2};
    r.rt.input().queuePointerDown(centre);
    r.step();
    // Pressing alone must not leave the scene; the button acts on the release.
    EXPECT_EQ(r.rt.activeSceneName(), "test");
    r.rt.input().queuePointerUp();
    r.step();  // the release on the button: the scene changes at the end of this frame
    EXPECT_EQ(r.rt.activeSceneIndex(), 0);
}

TEST(XperiaInput, ThePadIsTwoSticksWhileTheGamePadIsOut) {
    // The pad is 960 x 544: the left stick is the square 0..544, the right one 416..960.
    struct Case {
        std::optional<int> navigationHidden;
        eng::Vec2 finger;
        // Each stick has a radius of 272 with y pointing up, and reads zero for a finger outside
        // its square. The squares overlap between 416 and 544, so the finger at x 544 moves both:
        // the left stick to its edge at 1, the right one to (544 - 688) / 272 = -0.529.
        eng::Vec2 left, right;
    } cases[] = {
        {1, {272, 272}, {0, 0}, {0, 0}},
        {1, {0, 0}, {-1, 1}, {0, 0}},
        {1, {960, 544}, {0, 0}, {1, -1}},
        {0, {544, 0}, {1, 1}, {-0.5294118f, 1}},
        {2, {272, 272}, {0, 0}, {0, 0}},            // the game pad is slid in
        {std::nullopt, {272, 272}, {0, 0}, {0, 0}},  // no configuration (a desktop)
    };
    for (auto c : cases) {
        PadRig r(c.navigationHidden);
        r.pad({c.finger});
        // The sticks are static and read the pad directly, so no frame has to run first.
        eng::Vec2 left = XperiaInput::LeftStick(), right = XperiaInput::RightStick();
        EXPECT_NEAR(left.x, c.left.x, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(left.y, c.left.y, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(right.x, c.right.x, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(right.y, c.right.y, 1e-4f) << c.finger.x << "," << c.finger.y;
        // Comparing an empty optional with a number gives false, so the case without a
        // configuration expects no keypad.
        EXPECT_EQ(XperiaInput::KeypadAvailable(), c.navigationHidden == 0 || c.navigationHidden == 1);
    }
}

// ---------------- FreeCamRain ----------------

TEST(FreeCamRain, ClampAngleWrapsOnceThenHoldsWithinItsLimits) {
    // At most one full turn is added or taken off, then the limits apply: -400 becomes -40, while
    // 725 becomes 365 and is held at 360. Exactly 360 is not wrapped.
    struct Case {
        float angle, min, max, out;
    } cases[] = {
        {30, -60, 60, 30},   {75, -60, 60, 60},    {-75, -60, 60, -60},   {-400, -360, 360, -40},
        {400, -360, 360, 40}, {-370, -60, 60, -10}, {725, -360, 360, 360}, {360, -360, 360, 360},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(FreeCamRain::ClampAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

TEST(FreeCamRain, TheMouseTurnsItAndTheArrowsMoveItOneWayAFrame) {
    Tools t;
    ASSERT_TRUE(t.rt.loadSceneFromText(
        R"({"objects": [{"name": "cam", "components": [{"type": "Transform3D"}, {"type": "Rigidbody3D"}, {"type": "FreeCamRain"}]}]})"));
    // The first step lets the component set itself up, which is when it freezes the body's
    // rotation.
    t.step();
    auto* cam = t.rt.find("cam")->getComponent<FreeCamRain>();
    EXPECT_TRUE(t.rt.find("cam")->getComponent<eng::Rigidbody3D>()->freezeRotation);
    auto* pose = t.rt.find("cam")->getComponent<eng::Transform3D>();
    // The move is given relative to the current pointer, so that it is 10 pixels wherever the
    // pointer starts.
    t.rt.input().queuePointerMove({t.rt.input().pointerPosition().x + 10, t.rt.input().pointerPosition().y});
    t.step();
    // Ten pixels come to 15 degrees.
    EXPECT_FLOAT_EQ(cam->rotationX, 10 * 0.1f * 15);
    // Up and right held together: forward wins.
    cam->rotationX = 0;
    t.rt.input().queueKey("up");
    t.rt.input().queueKey("right");
    Vec3 before = pose->position();
    t.step();
    Vec3 moved = pose->position() - before;
    EXPECT_NEAR(eng::length(moved), 50 * 0.02f, 1e-4f);
    // The whole unit travelled lies along z. Had the two arrows been combined, part of it would
    // show up in x.
    EXPECT_NEAR(moved.z, 50 * 0.02f, 1e-4f);
}

// ---------------- Radar ----------------

TEST(Radar, WithoutATargetItLogsItsLineAndSwitchesOff) {
    Tools t;
    ASSERT_TRUE(t.rt.loadSceneFromText(R"({"objects": [{"name": "sensor", "components": [{"type": "Radar"}]}]})"));
    t.step();
    EXPECT_TRUE(t.log.containsError("No target set, please correct and restart."));
    // Only the component is switched off; its object can still be found.
    EXPECT_FALSE(t.rt.find("sensor")->getComponent<Radar>()->enabled());
}

TEST(Radar, ItPassesEnterAndExitToTheRootAboveIt) {
    Tools t;
    // The mouse starts a unit from the sensor, inside its radius of 2, so the first step already
    // brings the enter message. At x 9 it is well beyond the 2.5 at which the two spheres part.
    ASSERT_TRUE(t.rt.loadSceneFromText(R"({"objects": [
        {"name": "guard", "components": [{"type": "MessageLog"}], "children": [
            {"name": "sensor", "components": [{"type": "SphereCollider3D", "isTrigger": true, "radius": 2}, {"type": "Radar"}]}]},
        {"name": "mouse", "components": [{"type": "Transform3D", "position": [1, 0, 0]}, {"type": "Rigidbody3D"},
                                          {"type": "SphereCollider3D", "radius": 0.5}]}]})"));
    t.step();
    t.rt.find("mouse")->getComponent<eng::Transform3D>()->localPosition = {9, 0, 0};
    t.step();
    EXPECT_EQ(t.messages("guard"), (std::vector<std::string>{"OnTriggerEnter", "OnTriggerExit"}));
    auto& objects = t.rt.find("guard")->getComponent<MessageLog>()->objects;
    // Both messages must carry the mouse, the object that came and went, and not the sensor that
    // noticed it.
    EXPECT_EQ(objects, (std::vector<eng::GameObject*>{t.rt.find("mouse"), t.rt.find("mouse")}));
}

TEST(Radar, TheOverlaysSandboxFliesTheCameraThroughTheGate) {
    Tools t;
    // The two moments are picked around the flight: at 2.8 seconds the camera is in the gate, at
    // 4.3 it has left it. One click belongs to each crossing.
    ASSERT_TRUE(sandbox::play(t, "sandbox_overlays", 2.8));
    EXPECT_EQ(t.label("Canvas/txtGate"), "flyCam is inside gate");
    t.run(1.5);
    EXPECT_EQ(t.label("Canvas/txtGate"), "flyCam left gate");
    EXPECT_EQ(t.sounds("click"), 2);
    EXPECT_FALSE(t.log.containsError(""));
}

// ---------------- Trigger ----------------

struct TriggerCase {
    const char* scene;
    const char* collider;
    const char* tag;
    const char* message;  // to "gameContainer"; null for none
    // Win is seen by the applause and Fail by the isFail flag and the removal of the entering
    // object. Nothing means neither of these, though a message may still be sent.
    enum Outcome { Nothing, Win, Fail } outcome;
    const char* deactivated;  // the object switched off, if any
};

TEST(Trigger, TheSceneAndTheEnteringVolumeChooseTheRule) {
    using O = TriggerCase::Outcome;
    // The rows come in contrasts: the same "bread" sends a message in level14, wins in level4 and
    // level11, and does nothing in level2 and level5, so the scene's name decides along with the
    // volume.
    const TriggerCase cases[] = {
        {"level2", "mouse", "", "mouseHitBread", O::Nothing, nullptr},
        {"level2", "bread", "", nullptr, O::Nothing, nullptr},
        {"level14", "bread", "", "mouseHitBread", O::Nothing, nullptr},
        {"level16", "hole", "", "dropInHole", O::Nothing, nullptr},
        {"level16", "holecover", "", "dropOnCover", O::Nothing, nullptr},
        {"level11", "bread", "", nullptr, O::Win, "bread"},
        {"level20", "breadcollider", "", nullptr, O::Win, "crumbs"},
        {"level21", "lopen", "", "sawed", O::Nothing, nullptr},
        {"level21", "ropen", "", "sawed", O::Nothing, nullptr},
        {"level4", "rock", "game", nullptr, O::Fail, nullptr},
        {"level4", "bread", "", nullptr, O::Win, "bread"},
        {"level5", "bread", "", nullptr, O::Nothing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " / " + c.collider);
        Tools t;
        // The entering volume rides on "crumbs", so that level20 has a parent to switch off.
        std::string text = R"({"objects": [
            {"name": "gameContainer", "components": [{"type": "GameMain"}, {"type": "MessageLog"}]},
            {"template": "GameUI", "name": "GameUI"},
            {"name": "catcher", "components": [{"type": "BoxCollider3D", "isTrigger": true, "size": [2, 2, 2]}, {"type": "Trigger"}]},
            {"name": "crumbs", "components": [{"type": "Transform3D", "position": [8, 0, 0]}], "children": [
                {"name": ")" + std::string(c.collider) + R"(", "tag": ")" + c.tag + R"(", "components": [
                    {"type": "Transform3D"}, {"type": "Rigidbody3D"}, {"type": "SphereCollider3D", "radius": 0.5}]}]}]})";
        // The scene is loaded under the case's name, because the rule is chosen by the name of the
        // active scene.
        ASSERT_TRUE(t.rt.loadSceneFromText(text, c.scene));
        t.step();
        // Moving the parent carries the volume into the catcher. The step before ran with it 8
        // units away, so the entry happens in the next step and not while loading.
        t.rt.find("crumbs")->getComponent<eng::Transform3D>()->localPosition = {0, 0, 0};
        t.step();
        auto expected = c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        // The lists are compared whole, so an extra or repeated message fails the case too.
        EXPECT_EQ(t.messages("gameContainer"), expected);
        EXPECT_EQ(t.sounds("applaud"), c.outcome == O::Win ? 1 : 0);
        EXPECT_EQ(t.gd().isFail, c.outcome == O::Fail);
        if (c.deactivated) {
            // A plain find passes over inactive objects, so null here means switched off or gone;
            // the search with `true` below tells the two apart.
            EXPECT_EQ(t.rt.find(c.deactivated), nullptr);
        }
        // One more step lets a removal take effect before the object is looked for again.
        t.step();
        if (c.outcome == O::Fail) EXPECT_EQ(t.rt.find(c.collider, true), nullptr);  // removed
        else EXPECT_NE(t.rt.find(c.collider, true), nullptr);
    }
}

TEST(Trigger, Level9CatchesBreadFallingCloseEnoughAndHoldsIt) {
    // Both heights lie inside the trigger, which reaches 2 units up, so the bread enters either
    // way and only its height decides: 0.5 is caught, 1.5 is not.
    for (float height : {0.5f, 1.5f}) {
        SCOPED_TRACE(height);
        Tools t;
        ASSERT_TRUE(t.rt.loadSceneFromText(R"({"objects": [
            {"name": "gameContainer", "components": [{"type": "GameMain"}]},
            {"template": "GameUI", "name": "GameUI"},
            {"name": "plate", "components": [{"type": "BoxCollider3D", "isTrigger": true, "size": [4, 4, 4]}, {"type": "Trigger"}]},
            {"name": "bread", "components": [{"type": "Transform3D", "position": [9, 0, 0]}, {"type": "Rigidbody3D"},
                                             {"type": "SphereCollider3D", "radius": 0.5}]}]})",
                                           "level9"));
        t.step();
        eng::GameObject* bread = t.rt.find("bread");
        bread->getComponent<eng::Transform3D>()->localPosition = {0, height, 0};
        t.step();
        bool caught = height < 1;
        EXPECT_EQ(t.sounds("applaud"), caught ? 1 : 0);
        EXPECT_EQ(bread->getComponent<eng::Rigidbody3D>()->isKinematic, caught);
        // Being caught means hanging on the plate as a child with physics switched off, so that
        // gravity no longer pulls the bread away.
        EXPECT_EQ(bread->parent() == t.rt.find("plate"), caught);
        if (caught) {
            Vec3 p = bread->getComponent<eng::Transform3D>()->position();
            // The caught bread is put at a fixed place on the plate, whatever height it came in
            // at.
            EXPECT_NEAR(p.x, -0.2f, 1e-5f);
            EXPECT_NEAR(p.y, -0.8f, 1e-5f);
        }
    }
}

// ---------------- Label ----------------

TEST(Label, FullUpToTheFadeDistanceFadingToTheHideDistanceThenGone) {
    struct Case {
        Vec3 at;
        // Between 30 and 35 units the label fades evenly: at 32.5 it has (35 - 32.5) / 5 = 0.5
        // left, at 34 it has 0.2. The object at (25, 0, 5) is about 25.5 units away but 79 degrees
        // off the axis, far outside the 30 that are visible.
        float alpha;  // negative: not drawn
    } cases[] = {
        {{0, 0, 20}, 1},   {{0, 0, 30}, 1},     {{0, 0, 32.5f}, 0.5f}, {{0, 0, 34}, 0.2f},
        {{0, 0, 36}, -1},  {{0, 0, -20}, -1},   // behind the camera
        {{25, 0, 5}, -1},  // within reach but beyond the view angle (half of 60 degrees)
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.at.z);
        Tools t;
        // The box is 2 high: its top sits 1 above the object's position.
        std::string at = "[" + std::to_string(c.at.x) + ", " + std::to_string(c.at.y - 1) + ", " + std::to_string(c.at.z) + "]";
        ASSERT_TRUE(t.rt.loadSceneFromText(R"({"objects": [
            {"name": "eye", "components": [{"type": "Transform3D"}, {"type": "Camera3D", "fieldOfView": 60}]},
            {"name": "crate", "components": [{"type": "Transform3D", "position": )" + at + R"(},
                                             {"type": "BoxCollider3D", "size": [2, 2, 2]}, {"type": "Label"}]}]})"));
        t.step();
        const GuiDraw* d = t.drawn("crate");  // no text of its own: the object's name
        if (c.alpha < 0) {
            EXPECT_EQ(d, nullptr);
            // There is nothing drawn to examine in these cases, and the checks below dereference
            // `d`.
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->color.a, c.alpha, 1e-4f);
        EXPECT_TRUE(d->fitToText);
        // The label hangs at the top of the box, which the scene puts at eye level, so with x at 0
        // it must land in the middle of the screen at any distance.
        if (c.at.x == 0) {
            EXPECT_NEAR(d->rect.x, 640, 1e-3f);  // straight ahead: the screen's centre
            EXPECT_NEAR(d->rect.y, 360, 1e-3f);
        }
    }
}

TEST(Label, SetLabelReplacesTheTextAndTheStyleChoosesTheDrawing) {
    Tools t;
    ASSERT_TRUE(t.rt.loadSceneFromText(R"({"objects": [
        {"name": "eye", "components": [{"type": "Transform3D"}, {"type": "Camera3D"}]},
        {"name": "crate", "components": [{"type": "Transform3D", "position": [0, 0, 10]},
                                         {"type": "Label", "labelText": "box", "styleName": "Label"}]}]})"));
    t.step();
    ASSERT_NE(t.drawn("box"), nullptr);
    // The style name picks the kind of drawing, so "Label" gives plain text.
    EXPECT_EQ(t.drawn("box")->kind, GuiKind::Label);
    t.rt.find("crate")->sendMessage("SetLabel", std::string("crate of apples"));
    t.step();
    // The old text has to vanish as well, which shows that the label was changed and not a second
    // one added.
    EXPECT_EQ(t.drawn("box"), nullptr);
    EXPECT_NE(t.drawn("crate of apples"), nullptr);
}

}  // namespace
