#pragma once
// The sensitive-word filter: a list of words read once per run from the text resource
// "BadWord" (words separated by "、", "," or line feeds), and three tests against it.
// Every test creates the persistent "BadWordTestManager" when there is none.
//
//   BadWordTest::HaveBadWord(nickname)   // true when any listed word is inside it
//   BadWordTest::IsBadWord(word)         // true when it is exactly a listed word
//
// Pieces between two separators in a row, or after a final line feed, are empty words; an
// empty word is inside every text, so a list with one makes HaveBadWord true for all.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

class BadWordTest : public eng::Component {
public:
    static constexpr const char* kObjectName = "BadWordTestManager";
    static constexpr const char* kResource = "BadWord";

    std::string badWordText;  // the loaded resource's text
    bool badWordTextLoaded = false;
    std::vector<std::string> BadWordList;

    static BadWordTest* instance() { return instance_.get(); }

    static bool HaveBadWord(const std::string& str);
    static bool IsBadWord(const std::string& str);
    static bool IsNotBadWord(const std::string& str) { return !IsBadWord(str); }
    static void CreateBadWordTestManager();
    static void CreateBadWordTestInstance();
    static void LoadBadWordText();
    static void BuildBadWordList();

    // The pieces of `text` between separators, empty ones kept.
    static std::vector<std::string> splitWords(const std::string& text);

    void Reset();
    void awake() override;
    void onDestroy() override;

private:
    static inline eng::Ref<BadWordTest> instance_;
};
