#pragma once
// Texts by key, per language. `Localization` (one per scene that shows text) holds one text
// file per language, parses them on first use and answers look-ups in the selected
// language; a key without a text answers itself. `TextLocalizer` keeps one label of its
// object on a fixed key and rewrites it whenever the language changes.
//
// Language file: one entry per line, "key = value"; the key ends at the first "=", both
// sides are trimmed, "\n" in a value becomes a line break, lines without "=" are ignored.
// A key defined twice keeps its first text; the repeat is logged with file and line.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui.h"
#include "state/singleton.h"

using LanguageTable = std::map<std::string, std::string>;

// Parses the text of one language file; `fileLabel` names it in log lines.
LanguageTable parseLanguageFile(const std::string& text, const std::string& fileLabel);

// The language a file stands for: the last part of its resource name ("lang/cn" -> "cn").
std::string languageNameOf(const std::string& resourceName);

class Localization : public Singleton<Localization> {
public:
    // Text resources, one per language (index 0: any non-Chinese device, 1: Chinese).
    std::vector<std::string> languages;

    // GetString on the scene's instance; empty when the scene has none (logged).
    static std::string Get(const std::string& key);
    std::string GetString(const std::string& key);
    // Selects the language at `language` in `languages` and tells the listeners; an index
    // outside the list changes nothing.
    void SetLanguage(int language);

    // onLocalize: raised after every language change.
    int subscribeOnLocalize(std::function<void()> handler);
    void unsubscribeOnLocalize(int token);

    const LanguageTable* CurrentData() const { return currentData_; }

private:
    void Generate();
    void raiseOnLocalize();

    std::vector<std::pair<int, std::function<void()>>> onLocalize_;
    int nextToken_ = 1;
    std::optional<std::map<std::string, LanguageTable>> data_;
    const LanguageTable* currentData_ = nullptr;
};

class TextLocalizer : public eng::Component {
public:
    std::string key;

    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void refresh();

    eng::Ref<eng::Text> text_;
    eng::Ref<Localization> subscribedTo_;
    int token_ = 0;
};
