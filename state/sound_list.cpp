/*
 * Reads the sound names from a JSON resource on the first look-up and answers later ones from the
 * list kept in memory.
 */
#include "state/sound_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"

namespace sounds {

namespace {

constexpr const char* kListResource = "data/sounds";

std::vector<std::string> read() {
    std::vector<std::string> out;
    std::optional<std::string> text = eng::resources::loadText(kListResource);
    // With exceptions off, bad JSON gives a discarded value and a missing file gives null; neither
    // is an object, so the check below catches both.
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_object() || !j.contains("sounds") || !j["sounds"].is_array()) {
        eng::log::error(std::string("sounds: ") + kListResource + " needs a \"sounds\" list; no sound plays");
        return out;
    }
    for (const auto& entry : j["sounds"]) {
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            out.push_back(entry["name"].get<std::string>());
        else
            eng::log::error(std::string("sounds: an entry of ") + kListResource + " has no \"name\": " + entry.dump());
    }
    return out;
}

}  // namespace

const std::vector<std::string>& names() {
    // Read once: an empty list after a failure is kept too, so the error is not logged again on
    // each look-up.
    static const std::vector<std::string> list = read();
    return list;
}

bool listed(const std::string& name) { return std::find(names().begin(), names().end(), name) != names().end(); }

}  // namespace sounds
