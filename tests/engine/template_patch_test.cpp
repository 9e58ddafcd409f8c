// Template instances patched by the scene that places them: "set" changes fields of the
// instance's own components, "overrides" patches its descendants by path, a template may
// itself be a patched instance of another, and a reference inside a template leads to the
// template's own objects whatever the instance renames them to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"

using namespace eng;

namespace {

// A small component that exists for these tests, so that a patch can be checked on a number, a
// string and an object reference without leaning on a real component's behaviour. The defaults
// matter: Card sets count to 2 and leaves label alone, so reading 2 and "plain" shows which values
// came from the template and which from here.
class Pointer : public Component {
public:
    int count = 1;
    std::string label = "plain";
    Ref<GameObject> target;
};
// Scene and template text must use the registered string, not the class name. The field names
// bound below are the ones "set" may patch; any other, such as "colour", makes the load fail.
ENG_REGISTER_COMPONENT(Pointer, "TemplatePatchPointer") {
    t.field("count", &Pointer::count);
    t.field("label", &Pointer::label);
    t.field("target", &Pointer::target);
}

namespace fs = std::filesystem;

// A folder of templates, removed at the end: "Card" (a pointer aimed at its own root and a
// child "face" with a text), "BigCard" (a Card patched by another template).
struct Templates : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's folders.
    // Tests within one process share the path, so TearDown has to remove it, or files such as
    // Tall.json would still be there for the next test.
    fs::path root = fs::path(::testing::TempDir()) / ("zephlume_template_patch_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(root / "templates");
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before a Runtime reads it.
        std::ofstream(root / "templates" / "Card.json") << R"({"name": "Card", "position": [1, 2],
            "components": [{"type": "TemplatePatchPointer", "count": 2, "target": "@Card"}],
            "children": [{"name": "face", "position": [0, 3],
                          "components": [{"type": "Text", "text": "card", "fontSize": 20}]}]})";
        // Changes one field at each level: count goes from Card's 2 to 5 and the face's fontSize
        // from 20 to 40. Text, label and positions must come through from Card.
        std::ofstream(root / "templates" / "BigCard.json") << R"({"template": "Card",
            "set": {"TemplatePatchPointer": {"count": 5}},
            "overrides": {"face": {"set": {"Text": {"fontSize": 40}}}}})";
    }
    void TearDown() override { fs::remove_all(root); }
    RuntimeOptions options() const {
        RuntimeOptions o;
        o.assetRoot = root.string();
        return o;
    }
};

// Gives null both when the path leads nowhere and when the object lacks the component, so callers
// assert the result before using it.
Pointer* pointerOf(Runtime& rt, const std::string& path) {
    GameObject* g = rt.findPath(path, true);
    return g ? g->getComponent<Pointer>() : nullptr;
}
Text* textOf(Runtime& rt, const std::string& path) {
    GameObject* g = rt.findPath(path, true);
    return g ? g->getComponent<Text>() : nullptr;
}

}  // namespace

TEST_F(Templates, SetAndOverridesPatchOnlyWhatTheyNameAndEachInstanceOnItsOwn) {
    struct Case {
        const char* what;
        const char* entry;  // the instance, named "c"
        int count;
        // The face's path is part of each row because an override finds the child by its template
        // name, "face", but may rename it; afterwards it is found only as "c/back".
        std::string label, text, facePath;
        int fontSize;
        Vec2 position, facePosition;
    };
    // Patches apply from the inside out. In the last row count goes 2 in Card, 5 in BigCard, 9 in
    // the scene, and fontSize 20, 40, 60.
    const Case cases[] = {
        {"the template as it is", R"({"template": "Card", "name": "c"})", 2, "plain", "card", "c/face", 20, {1, 2}, {0, 3}},
        {"set changes the named field and keeps the others",
         R"({"template": "Card", "name": "c", "set": {"TemplatePatchPointer": {"label": "set"}}})", 2, "set", "card",
         "c/face", 20, {1, 2}, {0, 3}},
        {"the instance's own keys move and rename the root", R"({"template": "Card", "name": "c", "position": [7, 8]})", 2,
         "plain", "card", "c/face", 20, {7, 8}, {0, 3}},
        {"an override patches a descendant by path",
         R"({"template": "Card", "name": "c", "overrides": {"face": {"name": "back", "position": [0, 9],
                                                                      "set": {"Text": {"text": "turned"}}}}})",
         2, "plain", "turned", "c/back", 20, {1, 2}, {0, 9}},
        {"a template built on a patched template", R"({"template": "BigCard", "name": "c"})", 5, "plain", "card",
         "c/face", 40, {1, 2}, {0, 3}},
        {"the placing scene patches last",
         R"({"template": "BigCard", "name": "c", "set": {"TemplatePatchPointer": {"count": 9}},
             "overrides": {"face": {"set": {"Text": {"fontSize": 60}}}}})",
         9, "plain", "card", "c/face", 60, {1, 2}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt(options());
        LogCapture log;
        // A second, unpatched copy beside it shows that a patch stays with its instance.
        const std::string scene = std::string(R"({"objects": [)") + c.entry + R"(, {"template": "Card", "name": "other"}]})";
        ASSERT_TRUE(rt.loadSceneFromText(scene, "patches"));
        EXPECT_FALSE(log.containsError("")) << "an error line";
        Pointer* p = pointerOf(rt, "c");
        Text* face = textOf(rt, c.facePath);
        // Stops the row here if either is missing, since the lines below dereference both, and the
        // objects at the same two paths.
        ASSERT_TRUE(p && face);
        EXPECT_EQ(p->count, c.count);
        EXPECT_EQ(p->label, c.label);
        EXPECT_EQ(face->text, c.text);
        EXPECT_EQ(face->fontSize, c.fontSize);
        EXPECT_EQ(rt.findPath("c", true)->transform().localPosition(), c.position);
        EXPECT_EQ(rt.findPath(c.facePath, true)->transform().localPosition(), c.facePosition);
        // The template's reference to its own root leads to the renamed instance.
        EXPECT_EQ(p->target.get(), rt.findPath("c", true));

        // This copy stands after the patched one in the scene, so a patch written into the shared
        // template rather than the instance would show here, for example as a count of 9 instead
        // of 2.
        Pointer* other = pointerOf(rt, "other");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->count, 2);
        EXPECT_EQ(other->label, "plain");
        EXPECT_EQ(other->target.get(), rt.findPath("other", true));
        EXPECT_EQ(textOf(rt, "other/face")->text, "card");
        EXPECT_EQ(textOf(rt, "other/face")->fontSize, 20);
    }
}

TEST_F(Templates, APatchThatMissesIsRefusedNamingWhatIsNotThere) {
    // Each entry pairs an instance with part of the error it must cause. The misses are, in order,
    // a path, a component, a field and a key that an override does not accept.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"template": "Card", "name": "c", "overrides": {"nose": {"active": false}}})",
         "override path \"nose\" is not below \"c\""},
        {R"({"template": "Card", "name": "c", "set": {"Image": {"sprite": "x"}}})",
         "\"set\": the object has no component \"Image\""},
        {R"({"template": "Card", "name": "c", "set": {"TemplatePatchPointer": {"colour": 1}}})", "unknown field \"colour\""},
        {R"({"template": "Card", "name": "c", "overrides": {"face": {"template": "Card"}}})",
         "override \"face\": unknown key \"template\""},
    };
    for (const auto& [entry, problem] : cases) {
        SCOPED_TRACE(entry);
        Runtime rt(options());
        LogCapture log;
        // One bad patch must fail the whole load; logging it and carrying on is not enough.
        EXPECT_FALSE(rt.loadSceneFromText(std::string(R"({"objects": [)") + entry + "]}", "misses"));
        EXPECT_TRUE(log.containsError(problem));
    }
}

// "@beacon" names nothing inside the template, so it has to be found among the world's objects.
// Two beacons in turn carry the name: a target resolved for the first instance and kept with the
// template would give the second instance the destroyed one.
TEST_F(Templates, AReferenceIntoTheRunningWorldIsLookedUpForEachInstance) {
    std::ofstream(root / "templates" / "Aimed.json")
        << R"({"name": "Aimed", "components": [{"type": "TemplatePatchPointer", "target": "@beacon"}]})";
    Runtime rt(options());
    GameObject* first = rt.createObject("beacon");
    GameObject* a = rt.instantiateTemplate("Aimed");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getComponent<Pointer>()->target.get(), first);
    rt.destroy(first);
    rt.frame(1.0 / 60);
    GameObject* second = rt.createObject("beacon");
    GameObject* b = rt.instantiateTemplate("Aimed");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getComponent<Pointer>()->target.get(), second);
}

TEST_F(Templates, ACopyThatWouldNestTooDeepIsRefusedAsTheFileIs) {
    // "Tall" is ten objects deep; placed under 55 more it passes the limit of 64.
    std::string tall = R"({"name": "t0"})";
    // Wraps from the inside out: t0 is the innermost object and t9, added last, the root.
    for (int i = 1; i < 10; ++i) tall = R"({"name": "t)" + std::to_string(i) + R"(", "children": [)" + tall + "]}";
    std::ofstream(root / "templates" / "Tall.json") << tall;
    std::string placed = R"({"template": "Tall"})";
    // The 55 wrappers plus the template's ten levels put t0 at level 65, one past the limit,
    // though neither part exceeds it alone.
    for (int i = 0; i < 55; ++i) placed = R"({"name": "n", "children": [)" + placed + "]}";
    // The depth must be counted from where the template is placed, both when it is first built and
    // when it has been built before in the same Runtime.
    for (bool builtBefore : {false, true}) {
        SCOPED_TRACE(builtBefore ? "a copy of the first build" : "the first build");
        Runtime rt(options());
        if (builtBefore) {
            // On its own the template is only ten deep, so this must succeed.
            ASSERT_TRUE(rt.instantiateTemplate("Tall"));
        }
        LogCapture log;
        EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [)" + placed + "]}", "deep"));
        EXPECT_TRUE(log.containsError("objects nest more than 64 deep"));
    }
}
