/*
 * Keeps player-made levels as .json files in one folder and holds the values screens pass to each
 * other. The folder, the launch and the session are function-local statics handed out by
 * reference, so callers share one copy made on first use. pathFor turns a level name into a path,
 * writeAtomically stores text at a path, and list finds the files again by their extension.
 */
#include "state/user_levels.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace userlevels {

namespace {

constexpr std::uintmax_t kMaxLevelBytes = 4u * 1024 * 1024;

std::string defaultFolder() {
    char* base = SDL_GetPrefPath("Zephlume", "Zephlume");
    if (!base) return {};
    // SDL_GetPrefPath ends its result with a separator, so "levels" is appended directly. The
    // caller owns that string and returns it through SDL_free.
    std::string path = std::string(base) + "levels";
    SDL_free(base);
    return path;
}

std::string& folderSetting() {
    // The default is worked out on the first call, even when that call is setFolder, which then
    // overwrites it.
    static std::string value = defaultFolder();
    return value;
}

bool syncFile(const std::string& path) {
    // An ofstream gives no descriptor to sync, so the file is opened again by its path.
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolder(const std::string& folder) {
    // A rename changes the folder, so the folder needs its own sync for the new name to survive a
    // power cut.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

const std::string& folder() { return folderSetting(); }

void setFolder(const std::string& path) { folderSetting() = path; }

std::vector<SavedLevel> list() {
    std::vector<SavedLevel> out;
    std::error_code ec;
    if (folder().empty() || !fs::is_directory(folder(), ec)) return out;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) {
        // A temporary file left by a crash ends in ".saving", so it is not listed.
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".json") continue;
        out.push_back({entry.path().stem().string(), entry.path().string()});
    }
    std::sort(out.begin(), out.end(), [](const SavedLevel& a, const SavedLevel& b) { return a.name < b.name; });
    return out;
}

std::string pathFor(const std::string& name) {
    std::string safe;
    // isalnum needs a value in the range of unsigned char. "My level" becomes "My-level".
    for (unsigned char c : name) safe += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '-';
    while (!safe.empty() && safe.front() == '-') safe.erase(safe.begin());
    if (safe.empty()) safe = "my-level";
    return (fs::path(folder()) / (safe + ".json")).string();
}

bool writeAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::path target(path);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(dir, ec);
    fs::path temp = dir / ("." + target.filename().string() + ".saving");
    {
        // The inner scope closes the stream before the sync, and the flush brings out write errors
        // before the state is tested.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            fs::remove(temp, ec);
            return false;
        }
    }
    if (!syncFile(temp.string())) {
        error = "cannot sync " + temp.string();
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot move the level into place at " + target.string() + " (" + ec.message() + ")";
        fs::remove(temp, ec);
        return false;
    }
    syncFolder(dir.string());
    return true;
}

std::optional<std::string> read(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        eng::log::error("level file " + path + ": not found or not a file");
        return std::nullopt;
    }
    // On an error file_size returns the largest possible value, so such a file is refused here as
    // well.
    if (fs::file_size(path, ec) > kMaxLevelBytes) {
        eng::log::error("level file " + path + ": larger than a level can be (" + std::to_string(kMaxLevelBytes) + " bytes)");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open shows here. An empty file sets the fail bit on `text` only, so it is returned
    // as an empty string.
    if (!in) {
        eng::log::error("level file " + path + ": cannot be read");
        return std::nullopt;
    }
    return text.str();
}

Launch& launch() {
    static Launch value;
    return value;
}

Session& session() {
    static Session value;
    return value;
}

}  // namespace userlevels
