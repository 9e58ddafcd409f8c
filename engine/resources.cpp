#include "engine/resources.h"

#include <SDL.h>

#include <filesystem>
#include <sstream>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"

#ifndef ZEPHLUME_INSTALLED_ASSETS
#define ZEPHLUME_INSTALLED_ASSETS "../share/zephlume/assets"
#endif

namespace eng::resources {

std::optional<std::string> normalizeName(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.empty() || n[0] == '/' || n.find(':') != std::string::npos) return std::nullopt;
    std::stringstream parts(n);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (n.back() == '/') return std::nullopt;
    return n;
}

#ifndef __ANDROID__
namespace {

bool holdsScenes(const std::string& root) { return files::isFile(files::join(root, "scenes/build.json")); }

// "/opt/game/bin/../share/zephlume/assets" -> "/opt/game/share/zephlume/assets", for the log.
std::string tidy(const std::string& folder) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(folder, ec);
    return ec ? folder : p.string();
}

// The folder the running binary is in, ending in '/'; empty when the system does not say.
std::string binaryFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return "";
    std::string out = base;
    SDL_free(base);
    return out;
}

}  // namespace
#endif

namespace {

// The game's own asset folders, by where the binary is:
//  - on Android, the application package's own assets;
//  - an installed game: <prefix>/share/zephlume/assets beside <prefix>/bin/zephlume;
//  - a game unpacked in one folder: assets/ beside the binary;
//  - a build folder: the source tree's assets/ up to three folders above the binary, then the
//    build folder's own assets/ (the sounds the build made).
std::vector<std::string> gameAssetRoots() {
#ifdef __ANDROID__
    return {""};
#else
    const std::string base = binaryFolder();
    if (base.empty()) return {"assets"};
    const std::string installed = base + ZEPHLUME_INSTALLED_ASSETS;
    if (holdsScenes(installed)) return {tidy(installed)};
    const std::string beside = base + "assets";
    if (holdsScenes(beside)) return {beside};
    std::string up = base;
    for (int level = 0; level < 3; ++level) {
        up += "../";
        if (holdsScenes(up + "assets")) return {tidy(up + "assets"), beside};
    }
    return {tidy(installed), beside};
#endif
}

}  // namespace

// $ZEPHLUME_ASSETS, when set, comes first: its files (scenes, sprites, sounds, any kind) are
// taken before the game's own, and its scene list is the game's.
std::vector<std::string> findAssetRoots() {
    std::vector<std::string> out;
    if (const char* env = SDL_getenv("ZEPHLUME_ASSETS"); env && *env) out.push_back(env);
    for (auto& root : gameAssetRoots()) out.push_back(root);
    return out;
}

std::vector<std::string> roots() {
    if (Runtime* rt = Runtime::current()) return rt->assetRoots();
    return findAssetRoots();
}

std::optional<std::string> find(const std::string& name, const std::vector<std::string>& extensions) {
    auto n = normalizeName(name);
    if (!n) {
        log::error("resource name refused (it would leave the asset folder): \"" + name + "\"");
        return std::nullopt;
    }
    return findIn(roots(), *n, extensions);
}

std::optional<std::string> findIn(const std::vector<std::string>& roots, const std::string& name,
                                  const std::vector<std::string>& extensions) {
    for (auto& root : roots)
        for (auto& ext : extensions) {
            std::string p = files::join(root, name + ext);
            if (files::isFile(p)) return p;
        }
    return std::nullopt;
}

std::optional<std::string> loadText(const std::string& name) {
    auto p = find(name, {"", ".txt", ".json"});
    if (!p) {
        log::warn("text resource not found: \"" + name + "\"");
        return std::nullopt;
    }
    files::ReadResult r = files::read(*p);
    if (!r.ok()) {
        log::warn("text resource " + *p + ": " + r.error());
        return std::nullopt;
    }
    return std::move(r.bytes);
}

}  // namespace eng::resources
