// The runtime's contract: lifecycle order, routines and time, removal, messages, copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"

using namespace eng;

namespace {

// Shared log of lifecycle calls in the order they happened. Recorder's hooks append to it and
// RuntimeTest clears it in SetUp, so a test outside that fixture would inherit whatever an earlier
// one left.
std::vector<std::string> gEvents;

// Writes each lifecycle hook to gEvents as tag plus hook name, and counts message deliveries in
// `handled`. Two recorders in one test need different tags if their lines are to be told apart.
class Recorder : public Component {
public:
    std::string tag = "r";
    int handled = 0;
    Ref<GameObject> other;
    void awake() override { gEvents.push_back(tag + ".awake"); }
    void onEnable() override { gEvents.push_back(tag + ".enable"); }
    void start() override { gEvents.push_back(tag + ".start"); }
    void update() override {
        // Only the first update is logged, so the expected event list stays the same however many
        // frames a test runs.
        if (firstUpdate) gEvents.push_back(tag + ".update");
        firstUpdate = false;
    }
    void onDisable() override { gEvents.push_back(tag + ".disable"); }
    void onDestroy() override { gEvents.push_back(tag + ".destroy"); }
    void ping() { ++handled; }
    // Adds the argument rather than counting the call, so `handled` shows both that the message
    // came and that its value arrived intact.
    void take(int v) { handled += v; }
    bool firstUpdate = true;
};

// Scene text can set only the names given here, and sendMessage finds handlers by these strings.
// `handled` is left out, so only messages change it.
ENG_REGISTER_COMPONENT(Recorder, "Recorder") {
    t.field("tag", &Recorder::tag);
    t.field("other", &Recorder::other);
    t.message("ping", &Recorder::ping);
    t.message("take", &Recorder::take);
}

// Runs two routines side by side that differ only in the clock they wait on. Each counter goes
// from 0 to 1 once its own two seconds have passed.
class Waiter : public Component {
public:
    int gameTicks = 0, realTicks = 0;
    void start() override {
        startRoutine(game());
        startRoutine(real());
    }
    Routine game() {
        co_await waitSeconds(2.0);
        ++gameTicks;
    }
    Routine real() {
        co_await waitRealSeconds(2.0);
        ++realTicks;
    }
};
ENG_REGISTER_COMPONENT(Waiter, "Waiter") {}

struct Counts : Component {
    // The defaults are values no accepted row of the integer test expects, so a field that loading
    // silently skipped would show up as a mismatch.
    int count = -7;
    unsigned char small = 7;
    float weight = 1;
    Vec2 at;
};
ENG_REGISTER_COMPONENT(Counts, "Counts") {
    t.field("count", &Counts::count);
    t.field("small", &Counts::small);
    t.field("weight", &Counts::weight);
    t.field("at", &Counts::at);
}

// Copies `model` in start (or, with `everyFrame`, in every update) under its own parent.
struct Copier : Component {
    Ref<GameObject> model;
    bool everyFrame = false;
    void start() override {
        if (!everyFrame) copy();
    }
    void update() override {
        if (everyFrame) copy();
    }
    void copy() {
        // An empty or dead reference makes this a no-op, which lets a scene load with no model and
        // have the test set it later. The copy becomes a sibling of the copier: for "fan/ray" it
        // would go under "fan".
        if (GameObject* m = model.get()) runtime().instantiate(*m, gameObject()->transform().parent());
    }
};
ENG_REGISTER_COMPONENT(Copier, "Copier") {
    // Registered with copiedField rather than field: this is what subjects the reference to the
    // load check for a model that holds its own Copier.
    t.copiedField("model", &Copier::model);
    t.field("everyFrame", &Copier::everyFrame);
}

struct RuntimeTest : ::testing::Test {
    void SetUp() override { gEvents.clear(); }
    // The runtime is built before the capture and outlives it, so `log` holds neither what the
    // runtime's constructor logs nor what its destructor does.
    Runtime rt;
    LogCapture log;
};

}  // namespace

TEST_F(RuntimeTest, StartRunsAfterEveryAwakeAndBeforeTheFirstUpdate) {
    // Awake and enable run as a pair per object, in scene order. Start waits until both objects
    // are awake, so a start may rely on any object of its scene having been set up.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "a", "components": [{"type": "Recorder", "tag": "a"}]},
        {"name": "b", "components": [{"type": "Recorder", "tag": "b"}]}]})"));
    rt.frame(1.0 / 60);
    std::vector<std::string> expected = {"a.awake", "a.enable", "b.awake", "b.enable",
                                         "a.start", "b.start", "a.update", "b.update"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(RuntimeTest, GameTimeWaitsFreezeAtTimeScaleZeroButRealTimeWaitsRunOn) {
    GameObject* g = rt.createObject("w");
    auto* w = g->addComponent<Waiter>();
    rt.setTimeScale(0);
    // Three unscaled seconds pass the two-second real wait, while game time gains nothing. The
    // later 2.1 scaled seconds then complete the game wait with a little to spare for frame
    // rounding.
    rt.runFor(3.0);
    EXPECT_EQ(w->gameTicks, 0);
    EXPECT_EQ(w->realTicks, 1);
    rt.setTimeScale(1);
    rt.runFor(2.1);
    EXPECT_EQ(w->gameTicks, 1);
}

TEST_F(RuntimeTest, DelayedRemovalHappensAtTheRightFrameAndTheHandleReportsItGone) {
    GameObject* g = rt.createObject("doomed");
    g->addComponent<Recorder>();
    Ref<GameObject> handle(g);
    // One frame before the removal is asked for, so the 0.5 s delay is counted from a runtime
    // already under way. Four more frames of 0.1 reach 0.4 s and the fifth reaches 0.5 s.
    rt.frame(0.1);
    rt.destroy(g, 0.5);
    rt.frames(4, 0.1);  // 0.4 s later: still there
    EXPECT_TRUE(handle);
    rt.frame(0.1);
    // The handle must be tested instead of `g`, which may dangle once the object is removed.
    EXPECT_FALSE(handle);
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "r.destroy"), gEvents.end());
}

TEST_F(RuntimeTest, MessagesReachEveryHandlerAndAMissingOptionalReceiverIsSilent) {
    GameObject* g = rt.createObject("target");
    auto* a = g->addComponent<Recorder>();
    auto* b = g->addComponent<Recorder>();
    GameObject* child = rt.createObject("child", &g->transform());
    auto* c = child->addComponent<Recorder>();
    // The return value is the number of handlers reached. Sending stays on the object itself and
    // finds its two recorders; broadcasting also goes down to the child and finds three.
    EXPECT_EQ(g->sendMessage("ping"), 2);
    EXPECT_EQ(g->broadcastMessage("take", 3), 3);
    // One ping adds 1 and take adds 3, giving 4 on the target's recorders. The child heard only
    // the broadcast and has 3.
    EXPECT_EQ(a->handled, 4);
    EXPECT_EQ(b->handled, 4);
    EXPECT_EQ(c->handled, 3);
    EXPECT_EQ(g->sendMessage("nobody"), 0);
    // Has to come before the RequireReceiver call, which sends the same unknown message but does
    // log an error.
    EXPECT_TRUE(log.lines().empty());
    g->sendMessage("nobody", {}, SendOptions::RequireReceiver);
    EXPECT_TRUE(log.containsError("nobody"));
}

// A slider sends its float value; one past an int's range is held at the range's ends.
TEST(MessageArguments, FloatsBecomeIntegersWithinTheIntegersRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is cut off, not rounded: 2.9 becomes 2.
    EXPECT_EQ(messageArgAs<int>(MessageArg(2.9f)), 2);
    EXPECT_EQ(messageArgAs<int>(MessageArg(3e38f)), std::numeric_limits<int>::max());
    EXPECT_EQ(messageArgAs<int>(MessageArg(-3e38f)), std::numeric_limits<int>::min());
    // NaN lies at neither end of the range, so clamping alone cannot place it; it is given the
    // fixed result 0.
    EXPECT_EQ(messageArgAs<int>(MessageArg(nan)), 0);
    // The range is that of the target type: -5 fits an int but is held at 0 for an unsigned char.
    // For bool, any large value is simply true.
    EXPECT_EQ(messageArgAs<unsigned char>(MessageArg(-5.0f)), 0);
    EXPECT_TRUE(messageArgAs<bool>(MessageArg(3e38f)));
}

TEST_F(RuntimeTest, UnscaledTweensRunAtTimeScaleZero) {
    GameObject* g = rt.createObject("panel");
    g->transform().setLocalPosition({0, 500});
    bool done = false;
    // The callback holds `done` by reference, so the flag has to outlive the tween. The panel goes
    // from 500 to 40 in one real second, inside the 1.2 s run below.
    tween::moveLocalY(g, 40, 1.0).ignoreTimeScale().onComplete([&] { done = true; });
    GameObject* h = rt.createObject("scaled");
    tween::moveLocalY(h, 40, 1.0);
    rt.setTimeScale(0);
    rt.runFor(1.2);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(g->transform().localPosition().y, 40);
    // The scaled twin is the control: had the time scale been ignored for all tweens, it would
    // have reached 40 as well.
    EXPECT_FLOAT_EQ(h->transform().localPosition().y, 0);
}

TEST_F(RuntimeTest, CopiesRepointReferencesInsideTheCopy) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "outside"},
        {"name": "group", "children": [
            {"name": "a", "components": [{"type": "Recorder", "other": "@group/b"}]},
            {"name": "b", "components": [{"type": "Recorder", "other": "@outside"}]}]}]})"));
    GameObject* group = rt.find("group");
    GameObject* copy = rt.instantiate(*group);
    // Looked up through the copy's own transform, because a search of the whole runtime by the
    // name "a" could just as well return the original.
    auto* a2 = copy->transform().find("a")->gameObject().getComponent<Recorder>();
    auto* b2 = copy->transform().find("b")->gameObject().getComponent<Recorder>();
    // In the source, a points at its sibling b and b points outside the group. The copy's a must
    // follow to the copied b, while the copy's b keeps the outside object, since that was not
    // copied.
    EXPECT_EQ(a2->other.get(), b2->gameObject());
    EXPECT_EQ(b2->other.get(), rt.find("outside"));
}

// Data whose objects copy themselves would fill the memory without end: a copy made while
// it wakes or starts of a tree that holds the copier, a field naming an object above its
// component to copy, and copies made frame after frame all stop with a line.
TEST_F(RuntimeTest, ObjectsThatCopyThemselvesAreStoppedWithALineNamingSceneAndObject) {
    // `line` is the text the log must contain, with the scene's name and the object's path in it,
    // so a change of wording in the runtime has to be made here too.
    struct Case {
        const char* name;
        const char* scene;
        const char* line;
    };
    const Case cases[] = {
        // Found by name at start: the runtime refuses the copy of its own tree.
        {"start", R"({"objects": [{"name": "fan", "children": [{"name": "ray", "components": [{"type": "Copier"}]}]}]})",
         "scene \"start\": Copier \"fan/ray\" copies \"fan\", which holds that Copier itself"},
        // A copied field naming an ancestor: the load check clears it.
        {"field", R"({"objects": [{"name": "Canvas", "children": [{"name": "menu",
            "components": [{"type": "Copier", "model": "@Canvas"}]}]}]})",
         "scene \"field\": Copier \"Canvas/menu\": \"model\" names \"Canvas\", which holds this Copier"},
        // A copy a frame: the bound on live objects stops it.
        {"frames", R"({"objects": [{"name": "pile", "children": [{"name": "seed",
            "components": [{"type": "Copier", "everyFrame": true}]}]}]})",
         "scene \"frames\": copying \"pile/seed\" would make more than 20000 live objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Loading succeeds even for the scene whose field is cleared; the bad reference is
        // reported but does not refuse the scene. Start has not run yet, which leaves time to set
        // models before the first frame.
        ASSERT_TRUE(rt.loadSceneFromText(c.scene, c.name));
        // Set by code, as a component that finds its model by name does.
        if (std::string(c.name) == "start") rt.find("ray")->getComponent<Copier>()->model = rt.find("fan");
        // Each copy's model is the copy itself: the copies double every frame.
        if (GameObject* seed = rt.find("seed")) seed->getComponent<Copier>()->model = seed;
        // Enough frames for doubling to meet the bound: one seed passes 20000 at about the
        // fifteenth doubling (2^14 is 16384, 2^15 is 32768). Unchecked, twenty would give over a
        // million.
        rt.frames(20);
        EXPECT_TRUE(log.containsError(c.line));
        EXPECT_LE(rt.liveObjectCount(), Runtime::kMaxLiveObjects);
    }
    // The next scene starts again from few.
    EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "one"}]})", "after"));
    // Shows that loading replaces the previous scene and that its thousands of objects no longer
    // count towards the limit.
    EXPECT_EQ(rt.liveObjectCount(), 1u);
}

// The log is not cleared between these attempts, so each expected line must be one that no earlier
// attempt could have produced.
TEST_F(RuntimeTest, BrokenSceneTextIsRefusedWithFileObjectAndField) {
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "nope": 1}]}]})", "bad"));
    EXPECT_TRUE(log.containsError("bad: object \"x\": component \"Recorder\": unknown field \"nope\""));
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})", "bad2"));
    EXPECT_TRUE(log.containsError("unknown component type \"Nope\""));
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "x", "components": [{"type": "Recorder", "other": "@missing"}]}]})", "bad3"));
    EXPECT_TRUE(log.containsError("reference \"@missing\" leads to no object"));
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [)", "bad4"));
    EXPECT_TRUE(log.containsError("bad4: malformed JSON"));
    // 1e3001 is too large even for a double, so it fails as JSON. A number such as 1e300 parses
    // and is refused later, by the float range check.
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "x", "rotation": 1e3001}]})", "bad5"));
    EXPECT_TRUE(log.containsError("bad5: malformed JSON"));
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": 7}, {"name": ["x"]}]})", "bad6"));
    EXPECT_TRUE(log.containsError("bad6: \"name\" must be a string"));
}

TEST_F(RuntimeTest, AHierarchyDeeperThanAnySceneNeedsIsRefusedBeforeItRunsTheStackOut) {
    // Builds a single chain: depth - 1 wrappers around one leaf. nested(1) is the leaf alone and
    // nested(2) is one "n" holding it, so the argument equals the number of levels.
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth - 1; ++i) open += R"({"name": "n", "children": [)", close += "]}";
        return R"({"objects": [)" + open + R"({"name": "leaf"})" + close + "]}";
    };
    // 64 and 65 pin the limit from both sides. The 100000 case then needs only to come back
    // refused instead of overflowing the stack.
    EXPECT_TRUE(rt.loadSceneFromText(nested(64), "deep"));
    EXPECT_FALSE(rt.loadSceneFromText(nested(65), "deeper"));
    EXPECT_TRUE(log.containsError("objects nest more than 64 deep"));
    EXPECT_FALSE(rt.loadSceneFromText(nested(100000), "deepest"));
}

TEST_F(RuntimeTest, IntegerFieldsTakeWholeNumbersInTheirRangeAndRefuseTheRest) {
    struct Case {
        const char* fields;
        int count;  // -7: refused, the field keeps its default
        int small;
    };
    // Rows sit on and just past the limits of int and unsigned char. A fraction is cut (2.9 gives
    // 2) and true counts as 1. 18446744073709551615 is 2^64 - 1, which would pass as -1 if it were
    // wrapped to a signed number.
    const Case cases[] = {
        {R"("count": 2147483647, "small": 255)", 2147483647, 255},
        {R"("count": -2147483648, "small": 0)", -2147483648, 0},
        {R"("count": 2.9, "small": true)", 2, 1},
        {R"("count": 2147483648)", -7, 7},
        {R"("count": -2147483649)", -7, 7},
        {R"("count": 1e300)", -7, 7},
        {R"("count": -3.5e38)", -7, 7},
        {R"("count": 18446744073709551615)", -7, 7},
        {R"("small": 256)", -7, 7},
        {R"("small": -1)", -7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        log.clear();
        // -7 doubles as the mark of a refused row, so no accepted row may expect that count.
        bool accepted = c.count != -7;
        // The row's text is pasted in after a comma, so it must hold at least one field or the
        // JSON breaks.
        std::string text = std::string(R"({"objects": [{"name": "n", "components": [{"type": "Counts", )") +
                           c.fields + "}]}]}";
        ASSERT_EQ(rt.loadSceneFromText(text, "counts"), accepted);
        if (!accepted) {
            EXPECT_TRUE(log.containsError("counts: object \"n\": component \"Counts\": field")) << text;
            EXPECT_TRUE(log.contains("expects an integer from ")) << text;
            // The checks below read a loaded component, which a refused row does not provide.
            continue;
        }
        auto* counts = rt.find("n")->getComponent<Counts>();
        EXPECT_EQ(counts->count, c.count);
        EXPECT_EQ(counts->small, c.small);
    }
}

// Built without end before: three copies of itself in every copy.
TEST(RuntimeTemplates, ATemplateThatIncludesItselfIsRefusedWithItsChain) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directories.
    fs::path root = fs::path(::testing::TempDir()) / ("zephlume_templates_" + std::to_string(::getpid()));
    fs::create_directories(root / "templates");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the runtime reads it.
    std::ofstream(root / "templates" / "Loop.json") << R"({"name": "Loop", "children": [
        {"template": "Loop"}, {"template": "Loop"}, {"template": "Loop"}]})";
    std::ofstream(root / "templates" / "A.json") << R"({"name": "A", "children": [{"template": "B"}]})";
    std::ofstream(root / "templates" / "B.json") << R"({"name": "B", "children": [{"template": "A"}]})";
    RuntimeOptions options;
    options.assetRoot = root.string();
    Runtime rt(std::move(options));
    LogCapture log;
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"template": "Loop"}]})", "loop"));
    EXPECT_TRUE(log.containsError("template \"Loop\" includes itself (Loop > Loop)"));
    // Here the loop takes two templates to close. The chain lists each one entered and ends with
    // the name met again: A > B > A.
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"template": "A"}]})", "ab"));
    EXPECT_TRUE(log.containsError("template \"A\" includes itself (A > B > A)"));
    // Spawning from code meets the same loop from the other end and yields null, with no scene
    // load to refuse it.
    EXPECT_EQ(rt.instantiateTemplate("B"), nullptr);
    fs::remove_all(root);
}

// A missing build list used to leave only "the scenes are: (empty)" to guess from.
TEST(RuntimeBuildList, AMissingOrDamagedListIsNamedWhenASceneIsAskedFor) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / ("zephlume_build_list_" + std::to_string(::getpid()));
    struct Case {
        const char* json;  // null: no build.json
        std::string problem;
    };
    // Three separate failures: no file, text that does not parse, and valid JSON whose "scenes"
    // has the wrong type. Each has its own wording and names the path.
    const Case cases[] = {
        {nullptr, "there is no build list: build.json not found in " + (root / "scenes").string()},
        {"{\"scenes\": [", "there is no build list: " + (root / "scenes" / "build.json").string() + " is not JSON"},
        {"{\"scenes\": 3}", "there is no build list: " + (root / "scenes" / "build.json").string() + " is malformed"},
    };
    for (const Case& c : cases) {
        // Starting from an empty directory keeps one row's build.json from being found by the
        // next.
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        if (c.json) std::ofstream(root / "scenes" / "build.json") << c.json;
        RuntimeOptions options;
        options.assetRoot = root.string();
        Runtime rt(std::move(options));
        // The problem is known as soon as the runtime is built, before any scene is asked for.
        EXPECT_EQ(rt.buildListProblem(), c.problem);
        // Captured from here on, so the error checked below comes from asking for the scene and
        // not from construction.
        LogCapture log;
        EXPECT_FALSE(rt.loadSceneNow("level1"));
        EXPECT_TRUE(log.containsError("scene \"level1\" is not in the build list (" + c.problem + ")"))
            << (log.lines().empty() ? "" : log.lines()[0].text);
    }
    fs::remove_all(root);
}

// A float would hold them as infinity.
TEST_F(RuntimeTest, NumbersBeyondAFloatsRangeAreRefusedWhereFloatsAreRead) {
    // The largest float is about 3.4028e38. The rows put a larger number in every place floats are
    // read here: a plain field, a vector written as array and as object, and the object's
    // position, rotation and scale.
    const char* cases[] = {
        R"({"name": "n", "components": [{"type": "Counts", "weight": 3.5e38}]})",
        R"({"name": "n", "components": [{"type": "Counts", "weight": -1e300}]})",
        R"({"name": "n", "components": [{"type": "Counts", "at": [0, 1e39]}]})",
        R"({"name": "n", "components": [{"type": "Counts", "at": {"x": -1e39, "y": 0}}]})",
        R"({"name": "n", "position": [1e39, 0]})",
        R"({"name": "n", "rotation": 1e300})",
        R"({"name": "n", "scale": 1e39})",
    };
    for (const char* object : cases) {
        log.clear();
        EXPECT_FALSE(rt.loadSceneFromText(std::string(R"({"objects": [)") + object + "]}", "far")) << object;
        EXPECT_TRUE(log.containsError("far: object \"n\"")) << object;
    }
    // Values just inside the range must still load, with either sign. 1e-45 is near the smallest
    // float above zero, so being tiny is no reason for refusal.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "n", "rotation": 3.4e38,
        "components": [{"type": "Counts", "weight": -3.4e38, "at": [3.4e38, 1e-45]}]}]})"));
    auto* counts = rt.find("n")->getComponent<Counts>();
    EXPECT_FLOAT_EQ(counts->weight, -3.4e38f);
    EXPECT_FLOAT_EQ(counts->at.x, 3.4e38f);
}

// A module made by another module's hook (the physics world on a first body spawned from a
// frame-end hook) joins the walk from the next hook on, without upsetting the current one.
struct SpawningModule : Module {
    int ends = 0;
    int spawnedEnds = 0;  // frame ends heard by the modules it made
    struct Spawned : Module {
        // Holds a reference to the spawner's counter, so the spawner must stay alive for as long
        // as these modules hear frame ends.
        explicit Spawned(int& heard) : heard_(heard) {}
        void onFrameEnd() override { ++heard_; }
        int& heard_;
    };
    void onFrameEnd() override {
        // Only the first frame end adds modules, so the count of listeners stays at 16 and the
        // totals can be predicted.
        if (ends++ == 0)
            for (int i = 0; i < 16; ++i) Runtime::current()->addModule<Spawned>(spawnedEnds);
    }
};

TEST_F(RuntimeTest, AModuleAddedDuringAHookWalkJoinsTheNextWalk) {
    auto* spawner = rt.addModule<SpawningModule>();
    rt.frame(1.0 / 60);
    // The new modules must not hear the frame end that made them. In the second frame each hears
    // one, giving 16.
    EXPECT_EQ(spawner->spawnedEnds, 0);
    rt.frame(1.0 / 60);
    EXPECT_EQ(spawner->ends, 2);
    EXPECT_EQ(spawner->spawnedEnds, 16);
}

TEST(StepClock, TurnsFrameTimesIntoFixedSteps) {
    struct Case { double frame; int steps; };
    // One clock serves all the rows, because time left over from one frame counts towards the
    // next; the rows cannot be reordered.
    StepClock clock;
    // With a step of 0.02, two frames of 0.01 make one step, and 0.05 makes two with 0.01 left
    // over. The last frame would hold 50 steps but yields 10, so a long stall is not caught up in
    // full.
    for (auto c : std::vector<Case>{{0.01, 0}, {0.01, 1}, {0.02, 1}, {0.05, 2}, {0.0, 0}, {1.0, 10}}) {
        EXPECT_EQ(clock.advance(c.frame), c.steps) << "frame " << c.frame;
    }
}
