#include "engine/resources.h"

#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/runtime.h"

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

std::vector<std::filesystem::path> roots() {
    std::vector<std::filesystem::path> out;
    if (Runtime* rt = Runtime::current()) out.emplace_back(rt->assetRoot());
    else out.emplace_back(ZEPHLUME_SOURCE_ASSETS);
    out.emplace_back(ZEPHLUME_BUILD_ASSETS);
    return out;
}

std::optional<std::filesystem::path> find(const std::string& name, const std::vector<std::string>& extensions) {
    auto n = normalizeName(name);
    if (!n) {
        log::error("resource name refused (it would leave the asset folder): \"" + name + "\"");
        return std::nullopt;
    }
    std::error_code ec;
    for (auto& root : roots())
        for (auto& ext : extensions) {
            std::filesystem::path p = root / (*n + ext);
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
    return std::nullopt;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> loadText(const std::string& name) {
    auto p = find(name, {"", ".txt", ".json"});
    if (!p) {
        log::warn("text resource not found: \"" + name + "\"");
        return std::nullopt;
    }
    auto text = readFile(*p);
    if (!text) log::warn("text resource unreadable: " + p->string());
    return text;
}

}  // namespace eng::resources
