#pragma once
// The build's configured values: the store and policy addresses, the customer-service mail
// domain and the answers of the simulated host. They live in the data file "data/config"
// (assets/data/config.json); a stored string setting under the same key overrides an entry,
// so a run can change one with --pref-string KEY=VALUE.
#include <string>

namespace config {

// The value of `key`; empty (and a log line naming the key) when it is configured nowhere.
std::string get(const std::string& key);
// The value of `key` as a whole number; `fallback` (logged) when missing or not a number.
int getInt(const std::string& key, int fallback);

}  // namespace config
