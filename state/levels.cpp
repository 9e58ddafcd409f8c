/*
 * Answers level questions from a table read once from the data file, converts between level
 * numbers and scene names, and records the highest open level. openLevel relies on canOpen for the
 * range check, then updates the stored settings and GameData together so that both agree.
 */
#include "state/levels.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "state/game_data.h"
#include "state/stored_keys.h"

namespace levels {

namespace {

constexpr const char* kLevelsResource = "data/levels";

struct Table {
    int count = 1;
    int defaultPar = 10;
    nlohmann::json pars = nlohmann::json::object();
};

Table read() {
    Table t;
    std::optional<std::string> text = eng::resources::loadText(kLevelsResource);
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    // The tests stop at the first failure, so `get` is reached only for an integer. A missing
    // "parSeconds" passes as an empty object; one of another type rejects the whole file.
    const bool ok = j.is_object() && j.contains("count") && j["count"].is_number_integer() && j["count"].get<int>() >= 1 &&
                    j.contains("defaultParSeconds") && j["defaultParSeconds"].is_number_integer() &&
                    j.value("parSeconds", nlohmann::json::object()).is_object();
    if (!ok) {
        eng::log::error(std::string("levels: ") + kLevelsResource +
                        " needs a whole \"count\" of at least 1, a whole \"defaultParSeconds\" and a \"parSeconds\" "
                        "object; playing one level with a par of 10 s");
        return t;
    }
    t.count = j["count"].get<int>();
    t.defaultPar = j["defaultParSeconds"].get<int>();
    t.pars = j.value("parSeconds", nlohmann::json::object());
    return t;
}

// Read once: the table is part of the build.
const Table& table() {
    static const Table t = read();
    return t;
}

}  // namespace

int count() { return table().count; }

int parSeconds(const std::string& sceneName) {
    const Table& t = table();
    auto it = t.pars.find(sceneName);
    // A par that is not an integer, such as 12.5, gives the default, just like a scene that is not
    // named.
    return it != t.pars.end() && it->is_number_integer() ? it->get<int>() : t.defaultPar;
}

std::string sceneName(int level) { return "level" + std::to_string(level); }

int numberOf(const std::string& sceneName) {
    if (sceneName.size() <= 5) return 0;
    int n = 0;
    for (std::size_t i = 5; i < sceneName.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(sceneName[i]))) return 0;
        // "level12" takes n from 0 to 1 to 12. The limit below keeps n * 10 within int however
        // many digits follow.
        n = n * 10 + (sceneName[i] - '0');
        if (n > 100000) return 0;
    }
    return n;
}

int current() { return numberOf(eng::runtime().activeSceneName()); }

// Levels may be skipped: with 4 as the highest open level and 10 in all, 5 to 10 can be opened,
// while 4 and 11 cannot.
bool canOpen(int level) { return level >= 1 && level <= count() && GameData::getInstance().levelPassed < level; }

bool openLevel(int level) {
    if (!canOpen(level)) return false;
    GameData& gd = GameData::getInstance();
    eng::log::info("saving..");
    eng::Settings& prefs = eng::prefs();
    prefs.setInt(keys::kLevelPassed, level);
    gd.levelPassed = level;
    prefs.setInt(keys::kTipRemain, gd.tipRemain);
    prefs.flush();
    return true;
}

}  // namespace levels
