/*
 * Gives the engine a callback that picks the language when it is called, not when it is installed,
 * and keeps each text it has read in a static map.
 */
#include "frontend/save_notice.h"

#include <map>
#include <string>

#include "engine/files.h"
#include "engine/resources.h"
#include "engine/settings.h"
#include "state/localization.h"
#include "state/game_data.h"

namespace {

// A missing file, an unreadable one and a missing key all give an empty string, which the caller's
// map keeps like any other text.
std::string noticeIn(const std::string& language) {
    auto path = eng::resources::find("lang/" + language, {".txt"});
    auto text = path ? eng::files::readAll(*path) : std::nullopt;
    if (!text) return {};
    LanguageTable table = parseLanguageFile(*text, *path);
    auto it = table.find("cannotSave");
    return it == table.end() ? std::string() : it->second;
}

}  // namespace

void installSaveNoticeText() {
    eng::setCannotSaveNotice([] {
        static std::map<std::string, std::string> read;
        const std::string language = GameData::GetSystemLaguage() ? "cn" : "en";
        auto it = read.find(language);
        if (it == read.end()) it = read.emplace(language, noticeIn(language)).first;
        return it->second;
    });
}
