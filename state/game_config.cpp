/*
 * Looks a key up as a non-empty stored setting first and as a string entry of the JSON data file
 * second; the integer form converts whatever that look-up returns. A malformed file or an entry of
 * the wrong type is logged and treated like a missing one, so callers get an empty string or their
 * fallback.
 */
#include "state/game_config.h"

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace config {

namespace {

constexpr const char* kConfigResource = "data/config";

// Read on every look-up: the values are asked for on rare presses, and a test or a
// maintainer who edits the file sees the change at once.
std::string fromFile(const std::string& key, bool& found) {
    found = false;
    std::optional<std::string> text = eng::resources::loadText(kConfigResource);
    if (!text) return {};
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test catches.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        eng::log::error(std::string("config: ") + kConfigResource + " is not a JSON object; no configured values");
        return {};
    }
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (!it->is_string()) {
        eng::log::error(std::string("config: \"") + key + "\" in " + kConfigResource + " is not a string");
        return {};
    }
    found = true;
    return it->get<std::string>();
}

}  // namespace

std::string get(const std::string& key) {
    eng::Settings& prefs = eng::runtime().settings();
    if (prefs.hasKey(key)) {
        std::string stored = prefs.getString(key);
        // An empty stored string counts as not set, so the file's entry still applies.
        if (!stored.empty()) return stored;
    }
    bool found = false;
    std::string value = fromFile(key, found);
    if (!found) eng::log::warn("config: no value for \"" + key + "\"");
    return value;
}

int getInt(const std::string& key, int fallback) {
    const std::string text = get(key);
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        // stoi stops at the first character it cannot use: "12px" gives 12 with used = 2, which is
        // not the size 4, so the fallback is returned. Empty or out-of-range text throws and ends
        // there too.
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    eng::log::warn("config: \"" + key + "\" is not a whole number (\"" + text + "\"); using " + std::to_string(fallback));
    return fallback;
}

}  // namespace config
