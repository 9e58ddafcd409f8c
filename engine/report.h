#pragma once
// What a run leaves behind for scripts and tests: the run report (one JSON object), the
// scene tree dump and a hash of every rigid body's motion.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Runtime;

// FNV-1a over every simulated rigid body's position and velocity, in scene order. Two runs
// that played out alike give the same hash.
std::uint64_t bodiesHash(const Runtime& rt);

// {"scene", "frames", "real_time", "game_time", "prefs": {key: int or string}, "bodies_hash"}
nlohmann::json runReport(Runtime& rt);

// Every object (inactive ones too), depth first: path, name, active, world position,
// component type names and the text of a text label.
nlohmann::json sceneDump(const Runtime& rt);

}  // namespace eng
