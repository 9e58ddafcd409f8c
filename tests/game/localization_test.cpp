// Texts by key: the language-file rules, selecting a language, the one-per-scene instance,
// labels that follow the language, and the game's own two language files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "state/levels.h"
#include "state/localization.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// ---------------- the file rules ----------------

TEST(LanguageFile, LinesBecomeTrimmedEntries) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    // The split is at the first equals sign, so "a = b" survives as a value. A carriage return is
    // trimmed like a space, a backslash followed by n becomes a real line break, and a key with
    // nothing after the sign still makes an entry.
    const Case cases[] = {
        {"  btnStart   =   Start  ", "btnStart", "Start"},
        {"\tbtnOK\t=\tOK\t\r", "btnOK", "OK"},
        {"formula = a = b", "formula", "a = b"},
        {"two = first\\nsecond", "two", "first\nsecond"},
        {"empty =", "empty", ""},
    };
    for (const auto& c : cases) {
        LanguageTable t = parseLanguageFile(c.line, "case");
        // This has to be an ASSERT: the next lines dereference begin(), which an empty table does
        // not allow.
        ASSERT_EQ(t.size(), 1u) << c.line;
        EXPECT_EQ(t.begin()->first, c.key) << c.line;
        EXPECT_EQ(t.begin()->second, c.value) << c.line;
    }
}

TEST(LanguageFile, LinesWithoutEqualsAndABomAreIgnored) {
    // The literal is broken after the byte order mark because a hex escape swallows every hex
    // digit that follows, and the "a" of the first key is one. The last line also shows that
    // neither spaces nor a final line break are required.
    LanguageTable t = parseLanguageFile("\xEF\xBB\xBF" "a = 1\r\n# a comment\r\n\r\njust words\nb=2", "f");
    EXPECT_EQ(t, (LanguageTable{{"a", "1"}, {"b", "2"}}));
}

TEST(LanguageFile, ARepeatedKeyKeepsItsFirstTextAndParsingGoesOn) {
    LogCapture log;
    // The repeated key is indented, so keys have to be compared after trimming. Line numbers in
    // the message count from 1.
    LanguageTable t = parseLanguageFile("a = first\nb = 2\n a = second\nc = 3\n", "lang/xx");
    EXPECT_EQ(t, (LanguageTable{{"a", "first"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_TRUE(log.containsError("lang/xx: line 3: the key \"a\" is defined again; the text of line 1 is kept"));
}

// ---------------- the component ----------------

// A runtime whose asset folder is a fresh temporary directory with language files.
struct LocalizationTest : ::testing::Test {
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for tests within one process. Removing the folder first clears what an aborted run with the
    // same id may have left.
    static std::string freshRoot() {
        static int n = 0;
        fs::path root = fs::path(::testing::TempDir()) / ("zephlume_lang_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(++n));
        fs::remove_all(root);
        fs::create_directories(root / "lang");
        return root.string();
    }
    static RuntimeOptions withAssetRoot(const std::string& root) {
        RuntimeOptions options;
        options.assetRoot = root;
        return options;
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next line reads it. Writing a name again replaces the old contents.
    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(fs::path(root) / "lang" / (name + ".txt")) << text;
    }
    // One Localization on the object "loc" with the given files.
    Localization* sceneWith(const std::string& languagesJson) {
        // An ASSERT cannot be used in a function that returns a value. Loading replaces the
        // current scene, so pointers to components from an earlier call must not be used
        // afterwards.
        EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "loc", "components": [
            {"type": "Localization", "languages": )" + languagesJson + "}]}]}"));
        return rt.find("loc")->getComponent<Localization>();
    }
    // A label with a TextLocalizer; the key is set before the object wakes up.
    Text* labelWith(const std::string& key, bool withText = true) {
        GameObject* g = rt.createObject("label_" + key);
        // A TextLocalizer that wakes without a key removes itself, so adding it to an active
        // object would lose it before the key is assigned.
        g->setActive(false);
        Text* text = withText ? g->addComponent<Text>() : nullptr;
        g->addComponent<TextLocalizer>()->key = key;
        g->setActive(true);
        return text;
    }
    void TearDown() override { fs::remove_all(root); }

    // Members are built in this order: the folder must exist before the runtime takes its path,
    // and the log is already capturing when the runtime starts.
    std::string root = freshRoot();
    LogCapture log;
    Runtime rt{withAssetRoot(root)};
};

TEST_F(LocalizationTest, LooksUpTheFirstLanguageUntilOneIsSelected) {
    writeFile("en", "hello = Hello\n");
    writeFile("cn", "hello = 你好\n");
    Localization* loc = sceneWith(R"(["lang/en", "lang/cn"])");
    // No language has been selected yet, so this lookup falls back to index 0. An unknown key
    // comes back as its own text.
    EXPECT_EQ(loc->GetString("hello"), "Hello");
    EXPECT_EQ(loc->GetString("nowhere"), "nowhere");
    loc->SetLanguage(1);
    EXPECT_EQ(Localization::Get("hello"), "你好");
    EXPECT_EQ(Localization::Get("nowhere"), "nowhere");
}

TEST_F(LocalizationTest, AnIndexOutsideTheFilesChangesNothingAndRaisesNoEvent) {
    writeFile("en", "hello = Hello\n");
    Localization* loc = sceneWith(R"(["lang/en"])");
    // Language 0 is selected before the listener is added, so this valid change is not counted
    // among the raised events.
    loc->SetLanguage(0);
    int raised = 0;
    loc->subscribeOnLocalize([&] { ++raised; });
    // The indices cover the first one past the end, one far past it and a negative one.
    for (int index : {1, 7, -1}) {
        loc->SetLanguage(index);
        EXPECT_EQ(loc->GetString("hello"), "Hello") << index;
    }
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(log.contains("no language file at index 1 (1 files)"));
}

TEST_F(LocalizationTest, AFileAddedAfterTheParseIsReadWhenSelected) {
    writeFile("en", "hello = Hello\n");
    writeFile("cn", "hello = 你好\n");
    Localization* loc = sceneWith(R"(["lang/en"])");
    // This lookup makes sure the listed files have been parsed before the list grows; index 1 then
    // has no table yet and must be read on selection.
    EXPECT_EQ(loc->GetString("hello"), "Hello");
    loc->languages.push_back("lang/cn");
    loc->SetLanguage(1);
    EXPECT_EQ(loc->GetString("hello"), "你好");
}

TEST_F(LocalizationTest, ARepeatedKeyDoesNotCostTheLaterLanguages) {
    writeFile("en", "a = one\na = again\nb = two\n");
    writeFile("cn", "a = 一\n");
    Localization* loc = sceneWith(R"(["lang/en", "lang/cn"])");
    EXPECT_EQ(loc->GetString("a"), "one");
    // The key b stands after the repeated line and cn is a later file, so finding both shows that
    // the error stops neither the file nor the list.
    EXPECT_EQ(loc->GetString("b"), "two");
    loc->SetLanguage(1);
    EXPECT_EQ(loc->GetString("a"), "一");
    EXPECT_TRUE(log.containsError("lang/en: line 2: the key \"a\""));
}

TEST_F(LocalizationTest, AMissingFileShowsKeysAndIsLogged) {
    Localization* loc = sceneWith(R"(["lang/gone"])");
    EXPECT_EQ(loc->GetString("btnStart"), "btnStart");
    EXPECT_TRUE(log.containsError("language file \"lang/gone\" is missing"));
}

TEST_F(LocalizationTest, AnEmptyOrGarbledFileIsLoggedAndItsTextsShowTheirKeys) {
    struct Case {
        std::string bytes;
        const char* logged;
        std::string hello;  // what "hello" shows
    };
    // The third case passes its length of 12 because a string built from the bare literal would
    // end at the first zero byte. In the last case the bad bytes sit in another entry, so "hello"
    // still gets its text.
    const Case cases[] = {
        {"", "holds no texts (no \"key = text\" lines); its texts show their keys", "hello"},
        {"# only a comment\n\n", "holds no texts", "hello"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12), "holds no texts (no \"key = text\" lines), and it is not UTF-8", "hello"},
        {"hello = Hi\nbye = \xff\xfe\n", "holds bytes that are not UTF-8 text", "Hi"},
    };
    for (const Case& c : cases) {
        // Messages of the previous case have to go, since "holds no texts" would also match the
        // one logged for the empty file.
        log.clear();
        writeFile("en", c.bytes);
        Localization* loc = sceneWith(R"(["lang/en"])");
        EXPECT_EQ(loc->GetString("hello"), c.hello);
        EXPECT_TRUE(log.contains(std::string("language file \"lang/en\" ") + c.logged)) << c.logged;
    }
    log.clear();
    writeFile("en", "hello = Hi � there\n");  // a replacement character spelled out is text
    EXPECT_EQ(sceneWith(R"(["lang/en"])")->GetString("hello"), "Hi � there");
    // The text after << is evaluated only when the check fails, so lines()[0] is not read from an
    // empty log.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
}

TEST_F(LocalizationTest, WithoutAnInstanceTheLookupWarnsAndGivesNoText) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "empty"}]})"));
    // Without an instance the result is an empty string, unlike an unknown key in a loaded table,
    // which shows itself.
    EXPECT_EQ(Localization::Get("btnStart"), "");
    EXPECT_TRUE(log.contains("An instance of Localization is needed in the scene, but there is none."));
}

TEST_F(LocalizationTest, TheFirstInstanceWinsAndASecondRemovesItsObject) {
    writeFile("en", "hello = Hello\n");
    Localization* first = sceneWith(R"(["lang/en"])");
    GameObject* second = rt.createObject("second");
    second->addComponent<Localization>();
    // The removal is checked after a frame, which gives the engine the chance to carry it out.
    rt.frame(1.0 / 60);
    EXPECT_EQ(rt.find("second"), nullptr);
    EXPECT_EQ(Localization::Instance(), first);
}

TEST_F(LocalizationTest, TextLocalizerRemovesItselfWithoutALabelOrAKey) {
    writeFile("en", "hello = Hello\n");
    sceneWith(R"(["lang/en"])");
    labelWith("hello", /*withText=*/false);
    Text* unkeyed = labelWith("", true);
    unkeyed->text = "kept";
    rt.frame(1.0 / 60);
    // Both label objects must still be found here: what goes is the TextLocalizer, not the object
    // that carries it.
    EXPECT_EQ(rt.find("label_hello")->getComponent<TextLocalizer>(), nullptr);
    EXPECT_EQ(rt.find("label_")->getComponent<TextLocalizer>(), nullptr);
    EXPECT_EQ(unkeyed->text, "kept");
}

TEST_F(LocalizationTest, LabelsAreWrittenWhenEnabledAndFollowEveryLanguageChange) {
    writeFile("en", "a = Apple\nb = Bread\n");
    writeFile("cn", "a = 苹果\nb = 面包\n");
    Localization* loc = sceneWith(R"(["lang/en", "lang/cn"])");
    Text* a = labelWith("a");
    Text* b = labelWith("b");
    // No frame has run since the label was made, so activating the object is enough to write its
    // text.
    EXPECT_EQ(a->text, "Apple");
    EXPECT_EQ(b->text, "Bread");

    loc->SetLanguage(1);
    EXPECT_EQ(a->text, "苹果");
    EXPECT_EQ(b->text, "面包");

    // A removed label no longer listens.
    rt.destroy(rt.find("label_a"));
    // Once this frame has run, the pointer a must not be used. The language change that follows
    // would reach into the destroyed label if its listener were still registered.
    rt.frame(1.0 / 60);
    loc->SetLanguage(0);
    EXPECT_EQ(b->text, "Bread");
}

TEST_F(LocalizationTest, ALabelFollowsTheNewScenesTableAfterALoad) {
    writeFile("en", "a = Apple\n");
    sceneWith(R"(["lang/en"])");
    Text* a = labelWith("a");
    ASSERT_EQ(a->text, "Apple");
    writeFile("cn", "a = 苹果\n");
    Localization* next = sceneWith(R"(["lang/cn"])");  // the label's object goes with the old scene
    // The old scene's instance has to give up its place during the load; otherwise the rule that
    // the first instance wins would remove the new one.
    EXPECT_EQ(Localization::Instance(), next);
    EXPECT_EQ(next->GetString("a"), "苹果");
}

// ---------------- the game's language files ----------------

std::vector<std::string> keysTheGameLooksUp() {
    // This list is kept by hand, so a key newly used by the game has to be added here to be
    // checked. The entries levelScore and levelscore differ in case and are not duplicates.
    std::vector<std::string> keys = {
        "btnStart", "btnContinue", "btnMore", "btnReview", "titlePic", "levelScore",
        "wintitle", "levelscore", "btnNext", "btnTitle", "failtitle", "btnRetry",
        "askTipTitle", "askTipHit", "btnYes", "btnCancel", "tipTitle", "btnClose",
        "instruction", "btnOK", "askSkipTitle", "askSkipHit", "notEnoughTitle", "notEnoughHit",
        "btnBuy", "titleShop", "freeCoin", "adsNotReady"};
    // Names and hints follow levels::count(), so a level added there needs levelnameN and
    // levelNtip in both files.
    for (int n = 1; n <= levels::count(); ++n) {
        keys.push_back("levelname" + std::to_string(n));
        keys.push_back("level" + std::to_string(n) + "tip");
    }
    for (int n = 1; n <= 3; ++n) {
        keys.push_back("price" + std::to_string(n));
        keys.push_back("price" + std::to_string(n) + "tip");
    }
    return keys;
}

// Lead bytes 0xE3 to 0xEF start at U+3000. For example, 你 is E4 BD A0 and matches, while an
// ellipsis, E2 80 A6, does not; continuation bytes stop at 0xBF. The loop variable must be
// unsigned, because with a signed char these bytes are negative and no comparison would hold.
bool hasChineseCharacter(const std::string& s) {
    // Every CJK ideograph and full-width sign of the file is a three-byte UTF-8 sequence.
    for (unsigned char c : s)
        if (c >= 0xE3 && c <= 0xEF) return true;
    return false;
}

TEST(GameLanguageFiles, HoldEveryKeyTheGameLooksUpWithARealText) {
    Runtime rt;  // the game's own asset folder
    // The capture starts after the runtime does, so the final check concerns what is logged while
    // the two files are loaded and parsed.
    LogCapture log;
    struct File {
        const char* resource;
        const char* titlePic;
        bool chinese;
    };
    for (const File& f : {File{"lang/en", "en", false}, File{"lang/cn", "cn", true}}) {
        auto text = resources::loadText(f.resource);
        ASSERT_TRUE(text) << f.resource;
        LanguageTable table = parseLanguageFile(*text, f.resource);
        for (const std::string& key : keysTheGameLooksUp()) {
            auto it = table.find(key);
            ASSERT_NE(it, table.end()) << f.resource << " lacks " << key;
            EXPECT_FALSE(it->second.empty()) << f.resource << ": " << key;
            // Its value is the plain word en or cn, even in the Chinese file, so the script check
            // does not apply; it is compared exactly after the loop.
            if (key == "titlePic") continue;
            // The comparison works both ways: an untranslated text in cn fails, and so does a
            // Chinese text in en.
            EXPECT_EQ(hasChineseCharacter(it->second), f.chinese) << f.resource << ": " << key << " = " << it->second;
        }
        EXPECT_EQ(table["titlePic"], f.titlePic);
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

// Comparing whole key sets also catches an entry that just one file has and that the hand-kept
// list does not mention.
TEST(GameLanguageFiles, DefineTheSameKeys) {
    Runtime rt;
    auto keysOf = [](const char* resource) {
        std::set<std::string> keys;
        for (const auto& entry : parseLanguageFile(*resources::loadText(resource), resource)) keys.insert(entry.first);
        return keys;
    };
    EXPECT_EQ(keysOf("lang/en"), keysOf("lang/cn"));
}

// Hints are told apart without their level numbers, so a stand-in text that only changes
// the number ("Hint for level 7") counts as the same text.
TEST(GameLanguageFiles, LevelNamesAndHintsAreDistinct) {
    Runtime rt;
    auto withoutDigits = [](std::string s) {
        // With digits removed, "Hint for level 7" and "Hint for level 8" become the same string
        // and fill one place in the set, so the size falls short of the level count.
        std::erase_if(s, [](char c) { return c >= '0' && c <= '9'; });
        return s;
    };
    for (const char* resource : {"lang/en", "lang/cn"}) {
        LanguageTable table = parseLanguageFile(*resources::loadText(resource), resource);
        std::set<std::string> names, hints;
        for (int n = 1; n <= levels::count(); ++n) {
            // Indexing a missing key yields an empty text, so one gap would still count as
            // distinct; that every key exists is checked by
            // HoldEveryKeyTheGameLooksUpWithARealText.
            names.insert(table["levelname" + std::to_string(n)]);
            hints.insert(withoutDigits(table["level" + std::to_string(n) + "tip"]));
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(levels::count())) << resource;
        EXPECT_EQ(hints.size(), static_cast<std::size_t>(levels::count())) << resource;
    }
}

}  // namespace
