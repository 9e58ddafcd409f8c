// The runtime: construction, the build list, the module list and the free functions.
// Runtime's other roles have a file each: runtime_frame.cpp (the frame), runtime_lifecycle.cpp
// (live, enable, disable), runtime_objects.cpp (objects and removal), runtime_copying.cpp,
// runtime_routines.cpp, runtime_scenes.cpp (scenes and background loads), runtime_input.cpp
// (input routing).
#include "engine/runtime.h"

#include <algorithm>
#include <cstdlib>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/scene_loader.h"

namespace eng {

namespace {
Runtime* gCurrent = nullptr;
}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : settings_(std::move(options.settings)),
      platform_(std::move(options.platform)),
      host_(std::move(options.host)),
      random_(options.seed),
      assetRoots_(resources::findAssetRoots()),
      loader_(std::make_unique<SceneLoader>()) {
    if (!settings_) settings_ = std::make_unique<MemorySettings>();
    if (!platform_) platform_ = std::make_unique<TestPlatform>();
    if (!host_) host_ = std::make_unique<DesktopHost>();
    if (!options.assetRoot.empty()) assetRoots_.insert(assetRoots_.begin(), options.assetRoot);
    gCurrent = this;

    readBuildList();
}

// A missing list is not an error by itself (tests and tools build scenes from text); the
// problem is told when a scene is asked for by name.
void Runtime::readBuildList() {
    const std::string folder = files::join(assetRoots_.front(), "scenes");
    const std::string path = files::join(folder, "build.json");
    if (!files::isFile(path)) {
        buildListProblem_ = "there is no build list: build.json not found in " + folder;
        return;
    }
    files::ReadResult text = files::read(path);
    if (!text.ok()) {
        buildListProblem_ = "there is no build list: " + path + " " + text.error();
        log::error(buildListProblem_);
        return;
    }
    auto doc = SceneLoader::parse(text.bytes, path);
    if (!doc) {
        buildListProblem_ = "there is no build list: " + path + " is not JSON";
        return;
    }
    std::vector<SceneEntry> list;
    bool ok = doc->is_object() && (*doc)["scenes"].is_array();
    if (ok)
        for (auto& e : (*doc)["scenes"]) {
            if (!e.is_object() || !e["name"].is_string() || !e["file"].is_string()) {
                ok = false;
                break;
            }
            list.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
        }
    if (ok) {
        setBuildList(std::move(list));
        return;
    }
    log::error(path + ": expects {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
    buildListProblem_ = "there is no build list: " + path + " is malformed";
}

Runtime::~Runtime() {
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    tweens_.clear();
    for (Module* m : moduleSnapshot()) m->onSceneUnloading();
    while (!roots_.empty()) removeNow(roots_.back().get());
    modules_.clear();
    moduleIndex_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

Runtime* Runtime::current() { return gCurrent; }

Runtime& runtime() {
    if (!gCurrent) {
        log::error("the game asked for the runtime before one was created");
        std::abort();
    }
    return *gCurrent;
}

void Runtime::sortModules() {
    std::stable_sort(modules_.begin(), modules_.end(),
                     [](auto& a, auto& b) { return a->inputPriority() > b->inputPriority(); });
}

// Hooks walk a copy, so that a module created by a hook (the physics world on the first
// body a button spawns) does not move the list under the walk.
std::vector<Module*> Runtime::moduleSnapshot() const {
    std::vector<Module*> out;
    out.reserve(modules_.size());
    for (auto& m : modules_) out.push_back(m.get());
    return out;
}

// ---------------- free functions ----------------

float randomRange(float lo, float hi) {
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(runtime().random());
}

int randomRangeInt(int lo, int hi) {
    if (hi <= lo + 1) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(runtime().random());
}

}  // namespace eng
