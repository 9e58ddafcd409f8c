#pragma once
// Resources by name from the asset folders: "sound\click" and "sound/click" alike. Names
// that would leave the asset folders (absolute, "..", empty parts) are refused.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng::resources {

// "sound\\click" -> "sound/click"; nothing for a name that would leave the asset folder.
std::optional<std::string> normalizeName(const std::string& name);

// The asset folders searched in order: the runtime's asset root, then the build's
// generated assets (synthesized sounds).
std::vector<std::filesystem::path> roots();

// Finds the file for `name`, trying each extension in turn ("" = as given).
std::optional<std::filesystem::path> find(const std::string& name, const std::vector<std::string>& extensions);

// Text resource: NAME, NAME.txt or NAME.json. Logs and returns nothing when missing.
std::optional<std::string> loadText(const std::string& name);

// Reads a whole file; nothing if it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace eng::resources
