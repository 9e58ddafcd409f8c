// The animator: triggers, float parameters and the clips declared in scene data.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/sprite.h"

using namespace eng;

namespace {

// Each test loads a scene with one object, "thing", whose Animator gets the clip list as raw JSON.
// The helpers look the object up on every call because a test may load a new scene. `log` is
// declared before `rt`, so it is there before the runtime and outlives it.
struct AnimatorTest : ::testing::Test {
    Animator& load(const std::string& clips, bool unscaled = false) {
        std::string json = R"({"objects": [{"name": "thing", "components": [
            {"type": "SpriteRenderer", "sprite": "white"},
            {"type": "Animator", "unscaledTime": )" + std::string(unscaled ? "true" : "false") +
                           R"(, "clips": )" + clips + "}]}]}";
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(rt.loadSceneFromText(json));
        return *rt.find("thing")->getComponent<Animator>();
    }
    Transform& tr() { return rt.find("thing")->transform(); }
    float alpha() { return rt.find("thing")->getComponent<SpriteRenderer>()->tint.a; }

    LogCapture log;
    Runtime rt;
};

TEST_F(AnimatorTest, BurstTriggerScalesUpAndFadesOutOnce) {
    Animator& a = load(R"([{"trigger": "explode", "kind": "scaleFade", "seconds": 0.5, "toScale": 2}])");
    rt.runFor(1.0);
    EXPECT_FLOAT_EQ(tr().localScale().x, 1.0f);  // nothing before the trigger
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    a.setTrigger("explode");
    // Half of the 0.5 s: alpha is halfway from 1 to 0, and the scale is on its way from 1 to 2.
    rt.runFor(0.25);
    EXPECT_GT(tr().localScale().x, 1.2f);
    EXPECT_NEAR(alpha(), 0.5f, 0.05f);
    // This goes well past the end of the clip; the end values must hold instead of starting over.
    rt.runFor(1.0);
    EXPECT_NEAR(tr().localScale().x, 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
}

TEST_F(AnimatorTest, SpinSpeedFollowsItsFloat) {
    Animator& a = load(R"([{"float": "speed", "kind": "spin", "degreesPerSec": 90}])");
    rt.runFor(1.0);
    EXPECT_FLOAT_EQ(tr().localRotation(), 0.0f);  // the float is 0 until set
    a.setFloat("speed", 2);
    rt.runFor(1.0);
    // The float multiplies the clip's rate: 90 degrees per second times 2 for one second is 180.
    // The value -1 below then turns it back by 90.
    EXPECT_NEAR(tr().localRotation(), 180.0f, 0.5f);
    a.setFloat("speed", -1);
    rt.runFor(1.0);
    EXPECT_NEAR(tr().localRotation(), 90.0f, 0.5f);
}

TEST_F(AnimatorTest, UnscaledAnimatorsMoveWhileTheGameIsPaused) {
    for (bool unscaled : {false, true}) {
        load(R"([{"kind": "spin", "degreesPerSec": 90}])", unscaled);
        rt.setTimeScale(0);
        rt.runFor(1.0);
        EXPECT_NEAR(tr().localRotation(), unscaled ? 90.0f : 0.0f, 0.5f) << unscaled;
        // Both passes share one runtime, so the time scale is restored before the next scene
        // loads.
        rt.setTimeScale(1);
    }
}

TEST_F(AnimatorTest, FramesTriggerRunsOnceAndStaysOnItsLastFrame) {
    Animator& a = load(R"([{"trigger": "flip", "kind": "frames", "seconds": 0.1, "frames": ["switch_off", "switch_on"]}])");
    auto* sprite = rt.find("thing")->getComponent<SpriteRenderer>();
    // This sprite is not among the clip's frames, so any change made before the trigger would
    // show.
    sprite->sprite = "balloon_red";
    rt.runFor(0.5);
    EXPECT_EQ(sprite->sprite, "balloon_red") << "the clip showed before its trigger";
    a.setTrigger("flip");
    rt.runFor(1.0);
    EXPECT_EQ(rt.find("thing")->getComponent<SpriteRenderer>()->sprite, "switch_on");
}

TEST_F(AnimatorTest, BadClipDataIsRefusedWithTheFieldNamed) {
    struct Case {
        const char* clips;
        const char* logged;
    };
    // Each entry breaks one rule of the clip format. The last number, 1e39, is beyond the largest
    // float, about 3.4e38.
    const Case cases[] = {
        {R"([{"kind": "wobble"}])", "unknown kind \"wobble\""},
        {R"([{"kind": "spin", "speed": 3}])", "unknown key \"speed\""},
        {R"([{"kind": "frames"}])", "needs a list \"frames\""},
        {R"([{"trigger": "a", "float": "b", "kind": "spin"}])", "not both"},
        {R"({"kind": "spin"})", "expects a list"},
        {R"([{"kind": "spin", "degreesPerSec": 1e39}])", "clip \"degreesPerSec\" expects a number from"},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, so that an error logged for an earlier case cannot satisfy the
        // checks of this one.
        log.clear();
        std::string json = R"({"objects": [{"name": "thing", "components": [{"type": "Animator", "clips": )" +
                           std::string(c.clips) + "}]}]}";
        EXPECT_FALSE(rt.loadSceneFromText(json)) << c.clips;
        EXPECT_TRUE(log.containsError(c.logged)) << c.clips;
        EXPECT_TRUE(log.containsError("field \"clips\"")) << c.clips;
    }
}

}  // namespace
