#pragma once
// Levels players make: the folder they are saved in, the atomic save, the list the "My
// levels" screen shows, and the session of one such level running under the level
// controller (no level number, nothing stored: the editor or the "My levels" screen decides
// what the end panels' buttons do).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace userlevels {

// The folder levels are saved in: set by --user-dir, else "levels/" in the user's data
// folder; empty when there is none (nothing can be saved).
const std::string& folder();
void setFolder(const std::string& path);

struct SavedLevel {
    std::string name;  // the file name without ".json"
    std::string path;
};
// The levels in the folder, by name.
std::vector<SavedLevel> list();

// Writes `text` to `path` through a temporary file in the same folder that is synced and
// then renamed over it, so a crash leaves the old file or the new, never half of one.
// False (with `error` saying why) when it cannot.
bool writeAtomically(const std::string& path, const std::string& text, std::string& error);
// A file name in the folder for a level called `name` (letters, digits, '-' and '_' kept,
// the rest made '-'), "my-level" when nothing is left.
std::string pathFor(const std::string& name);
// The whole file, or nothing (logged) when it cannot be read or is larger than a level can be.
std::optional<std::string> read(const std::string& path);

// The level file the "UserLevel" scene plays next, and the one the editor opens first.
struct Launch {
    std::string playPath;
    std::string editPath;
};
Launch& launch();

// A level made by a player, playing now.
struct Session {
    bool active = false;
    std::string title;
    std::function<void()> retry;  // the end panels' Retry
    std::function<void()> leave;  // their Next, Menu and level-select buttons
};
Session& session();

}  // namespace userlevels
