/*
 * Parses "key = text" files into one table per language, keeps one table current and notifies
 * subscribers when a language is set. SetLanguage has the files parsed on first use, selects the
 * table by file name and raises the event; GetString chooses language 0 if none was set.
 * TextLocalizer components subscribe in awake and fetch their text again on that event and
 * whenever they are enabled.
 */
#include "state/localization.h"

#include <algorithm>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_render.h"
#include "engine/types.h"

// The order of `languages` matters: SetLanguage takes an index into this list.
ENG_REGISTER_COMPONENT(Localization, "Localization") { t.field("languages", &Localization::languages); }

ENG_REGISTER_COMPONENT(TextLocalizer, "TextLocalizer") { t.field("key", &TextLocalizer::key); }

namespace {

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n\v\f";
    auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string withLineBreaks(std::string s) {
    // A text occupies one line of the file, so a break inside it is written as a backslash and an
    // n. Those two characters become one newline, and the search resumes behind it.
    for (auto at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1)) s.replace(at, 2, "\n");
    return s;
}

std::string withoutByteOrderMark(const std::string& text) {
    // Left in place, the mark would become part of the first key and look-ups of that key would
    // fail.
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

// UTF-8 without NUL bytes: what a language file written in any editor holds. Malformed
// bytes decode to U+FFFD, so there are more of those than the text spells out.
bool isText(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return false;
    const std::string replacement = "\xEF\xBF\xBD";
    std::size_t spelled = 0;
    for (auto at = bytes.find(replacement); at != std::string::npos; at = bytes.find(replacement, at + 3)) ++spelled;
    auto decoded = eng::decodeUtf8(bytes);
    return static_cast<std::size_t>(std::count(decoded.begin(), decoded.end(), U'\uFFFD')) == spelled;
}

}  // namespace

LanguageTable parseLanguageFile(const std::string& text, const std::string& fileLabel) {
    LanguageTable table;
    std::map<std::string, int> firstLine;
    const std::string body = withoutByteOrderMark(text);
    int lineNumber = 0;
    std::size_t start = 0;
    // The last line needs no newline: `end` is then the body's size and `start` moves one past it,
    // which ends the loop. An empty body passes once and yields nothing.
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // The first "=" splits the line, so "sum = a=b" gives the key "sum" and the text "a=b".
        // Trimming also removes the carriage return of Windows line ends.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, eq));
        if (auto seen = firstLine.find(key); seen != firstLine.end()) {
            eng::log::error(fileLabel + ": line " + std::to_string(lineNumber) + ": the key \"" + key +
                            "\" is defined again; the text of line " + std::to_string(seen->second) + " is kept");
            continue;
        }
        firstLine[key] = lineNumber;
        table[key] = withLineBreaks(trimmed(line.substr(eq + 1)));
    }
    return table;
}

std::string languageNameOf(const std::string& resourceName) {
    // Both kinds of slash count: "text/English" and "text\English" give "English", which is the
    // key into the parsed tables.
    auto slash = resourceName.find_last_of("/\\");
    return slash == std::string::npos ? resourceName : resourceName.substr(slash + 1);
}

// ---------------- Localization ----------------

std::string Localization::Get(const std::string& key) {
    Localization* loc = Instance();
    return loc ? loc->GetString(key) : std::string();
}

std::string Localization::GetString(const std::string& key) {
    if (!currentData_) SetLanguage(0);
    // Still unset when the file list is empty. The key itself is then returned, as it is for a key
    // the table lacks.
    if (!currentData_) return key;
    auto it = currentData_->find(key);
    return it == currentData_->end() ? key : it->second;
}

void Localization::SetLanguage(int language) {
    if (!data_) Generate();
    if (language < 0 || language >= static_cast<int>(languages.size())) {
        eng::log::warn("Localization: there is no language file at index " + std::to_string(language) + " (" +
                       std::to_string(languages.size()) + " files); the language stays");
        return;
    }
    const std::string name = languageNameOf(languages[static_cast<std::size_t>(language)]);
    // A file list changed since the parse is read again rather than looked up blindly.
    if (!data_->count(name)) Generate();
    // Points into data_, so it has to be set after any Generate above, which replaces the tables.
    currentData_ = &data_->at(name);
    // Raised after the table is chosen, because handlers call GetString, which would otherwise
    // read the old language or try to set one itself.
    raiseOnLocalize();
}

void Localization::Generate() {
    // Discards the old tables; a currentData_ taken from them is invalid until it is set again.
    data_.emplace();
    for (const std::string& file : languages) {
        std::string name = languageNameOf(file);
        if (data_->count(name)) {
            eng::log::error("Localization: language file \"" + file + "\" names the language \"" + name +
                            "\" a second time; the first file is kept");
            continue;
        }
        auto text = eng::resources::loadText(file);
        if (!text) eng::log::error("Localization: language file \"" + file + "\" is missing; its texts show their keys");
        // A missing file still gets an empty table, so SetLanguage finds its name and the texts
        // fall back to their keys.
        LanguageTable table = text ? parseLanguageFile(*text, file) : LanguageTable{};
        if (text && table.empty())
            eng::log::error("Localization: language file \"" + file + "\" holds no texts (no \"key = text\" lines)" +
                            (isText(*text) ? "" : ", and it is not UTF-8 text") + "; its texts show their keys");
        else if (text && !isText(*text))
            eng::log::warn("Localization: language file \"" + file + "\" holds bytes that are not UTF-8 text");
        (*data_)[name] = std::move(table);
    }
}

int Localization::subscribeOnLocalize(std::function<void()> handler) {
    onLocalize_.emplace_back(nextToken_, std::move(handler));
    // Returns the number just stored with the handler, then advances, so a later subscriber gets a
    // different token.
    return nextToken_++;
}

void Localization::unsubscribeOnLocalize(int token) {
    std::erase_if(onLocalize_, [token](const auto& entry) { return entry.first == token; });
}

void Localization::raiseOnLocalize() {
    // A handler may subscribe or unsubscribe while the event runs.
    auto handlers = onLocalize_;
    // Because the loop runs over the copy, a handler removed by an earlier one is still called in
    // this round, and a new one waits for the next.
    for (auto& [token, handler] : handlers)
        if (handler) handler();
}

// ---------------- TextLocalizer ----------------

void TextLocalizer::awake() {
    text_ = getComponent<eng::Text>();
    if (!text_ || key.empty()) eng::destroy(this);
    if (Localization* loc = Localization::Instance()) {
        // Remembers the object subscribed to, so that onDestroy unsubscribes from that one even if
        // Instance() has changed since.
        subscribedTo_ = loc;
        token_ = loc->subscribeOnLocalize([this] { refresh(); });
    }
}

void TextLocalizer::onEnable() { refresh(); }

void TextLocalizer::onDestroy() {
    if (Localization* loc = subscribedTo_.get()) loc->unsubscribeOnLocalize(token_);
}

void TextLocalizer::refresh() {
    // A component due for removal can still be called through its subscription, and one without a
    // text has nothing to fill.
    if (removalPending() || !text_) return;
    if (Localization* loc = Localization::Instance()) text_->text = loc->GetString(key);
}
