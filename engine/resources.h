#pragma once
// Resources by name from the asset folders: "sound\click" and "sound/click" alike. Names
// that would leave the asset folders (absolute, "..", empty parts) are refused.
#include <optional>
#include <string>
#include <vector>

namespace eng::resources {

// "sound\\click" -> "sound/click"; nothing for a name that would leave the asset folder.
std::optional<std::string> normalizeName(const std::string& name);

// The asset folders of this run, searched in order: $ZEPHLUME_ASSETS when it is set, then
// the game's own, found at run time from where the binary is (see resources.cpp). The scene
// list is read from the first. An empty folder stands for the application package's assets.
std::vector<std::string> findAssetRoots();
// The asset folders searched: the runtime's, or those found at run time without one.
std::vector<std::string> roots();

// Finds the file for `name` in roots(), trying each extension in turn ("" = as given).
std::optional<std::string> find(const std::string& name, const std::vector<std::string>& extensions);
// The same in the given folders, for a name already normalized.
std::optional<std::string> findIn(const std::vector<std::string>& roots, const std::string& name,
                                  const std::vector<std::string>& extensions = {""});

// Text resource: NAME, NAME.txt or NAME.json. Logs and returns nothing when missing.
std::optional<std::string> loadText(const std::string& name);

}  // namespace eng::resources
