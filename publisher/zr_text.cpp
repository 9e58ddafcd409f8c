#include "publisher/zr_text.h"

#include "engine/runtime.h"
#include "state/game_data.h"
#include "state/localization.h"

namespace zr {

namespace {
// The scene's text table in the device's language; null when the scene has none.
Localization* table() {
    auto* loc = eng::findObjectOfType<Localization>();
    if (loc && !loc->CurrentData()) loc->SetLanguage(GameData::GetSystemLaguage() ? 1 : 0);
    return loc;
}
}  // namespace

std::string tr(const std::string& text) {
    Localization* loc = table();
    return loc ? loc->GetString(text) : text;
}

std::string trFormat(const std::string& key, const std::string& fallback, const std::string& value) {
    Localization* loc = table();
    std::string format = loc ? loc->GetString(key) : key;
    auto at = format.find("{0}");
    if (format == key || at == std::string::npos) return fallback + value;
    return format.replace(at, 3, value);
}

}  // namespace zr
