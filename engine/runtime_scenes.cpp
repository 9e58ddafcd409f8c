// Scenes: the build list, staged loads, background loads and the switch at the end of the frame.
#include "engine/runtime.h"

#include <algorithm>
#include <unordered_set>

#include "engine/files.h"
#include "engine/load_check.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime_internal.h"
#include "engine/scene_loader.h"

namespace eng {

// Loads a scene in two steps: stageScene reads and builds its objects outside the tree, and
// commitScene swaps them in, so a scene that fails to build leaves the current one in place.
// loadScene parks the result in stagedScene_ and pendingScene_ for applySceneLoad, while a
// background load keeps its own objects until updateAsyncLoads moves them to those fields. A
// negative pendingScene_ means that no switch is waiting. Loading from text skips the parking and
// commits at once.
void Runtime::setBuildList(std::vector<SceneEntry> scenes) {
    buildList_ = std::move(scenes);
    buildListProblem_.clear();
}

namespace {
// "; the current scene stays", after why there is no build list when there is none.
std::string sceneStays(const std::string& buildListProblem) {
    return (buildListProblem.empty() ? "" : " (" + buildListProblem + ")") + "; the current scene stays";
}
}  // namespace

// The first entry wins when two share a name, and -1 stands for not found.
int Runtime::buildIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

// A scene of more objects than the runtime keeps alive is refused whole.
bool Runtime::fitsTheBound(const std::vector<std::unique_ptr<GameObject>>& objects, const std::string& scene) {
    std::size_t count = 0;
    for (auto& g : objects) count += runtime_detail::treeSize(*g);
    if (count <= kMaxLiveObjects) return true;
    log::error("scene \"" + scene + "\": " + std::to_string(count) + " objects, more than the " +
               std::to_string(kMaxLiveObjects) + " the game keeps alive at once");
    return false;
}

std::optional<std::string> Runtime::sceneFilePath(const SceneEntry& entry) const {
    auto rel = resources::normalizeName(entry.file);
    // The length test keeps size() - 5 from wrapping around. For "cave.json", 9 characters long,
    // the tail starts at index 4 and is ".json".
    if (!rel || rel->size() < 5 || rel->substr(rel->size() - 5) != ".json") return std::nullopt;
    // When no root holds the file, the path under the first root is returned, so the failed read
    // can be logged with a full path. The fallback is computed even when the file is found, so
    // assetRoots_ must not be empty.
    return resources::findIn(assetRoots_, "scenes/" + *rel).value_or(files::join(assetRoots_.front(), "scenes/" + *rel));
}

std::optional<std::string> Runtime::sceneFilePath(const std::string& name) const {
    int index = buildIndexOf(name);
    if (index < 0) return std::nullopt;
    return sceneFilePath(buildList_[static_cast<std::size_t>(index)]);
}

bool Runtime::stageScene(int buildIndex, std::vector<std::unique_ptr<GameObject>>& out) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log::error("scene build index " + std::to_string(buildIndex) + " is not in the build list" +
                   sceneStays(buildListProblem_));
        return false;
    }
    const SceneEntry& entry = buildList_[static_cast<std::size_t>(buildIndex)];
    auto file = sceneFilePath(entry);
    if (!file) {
        log::error("scene \"" + entry.name + "\": its file \"" + entry.file + "\" is not a .json file under assets/scenes");
        return false;
    }
    const std::string& path = *file;
    auto text = files::readAll(path);
    if (!text) {
        log::error("scene \"" + entry.name + "\": cannot read " + path + "; the current scene stays");
        return false;
    }
    auto doc = SceneLoader::parse(*text, path);
    if (!doc || !loader_->buildScene(*doc, path, out) || !fitsTheBound(out, entry.name)) {
        log::error("scene \"" + entry.name + "\" refused; the current scene stays");
        // The build may have succeeded and only the object bound refused it, so the objects
        // already in the list are freed here.
        out.clear();
        return false;
    }
    return true;
}

bool Runtime::loadScene(const std::string& name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("scene \"" + name + "\" is not in the build list" + sceneStays(buildListProblem_));
        return false;
    }
    return loadScene(idx);
}

bool Runtime::loadScene(int buildIndex) {
    std::vector<std::unique_ptr<GameObject>> staged;
    if (!stageScene(buildIndex, staged)) return false;
    // A newer request replaces a waiting one and frees the objects staged for it; a request that
    // failed above leaves the waiting one as it was.
    stagedScene_ = std::move(staged);
    pendingScene_ = buildIndex;
    return true;
}

bool Runtime::loadSceneNow(const std::string& name) {
    if (!loadScene(name)) return false;
    // The switch happens inside this call, so pointers to the old scene's objects are dead on
    // return, except for those under persistent roots.
    applySceneLoad();
    return true;
}

std::shared_ptr<AsyncSceneLoad> Runtime::loadSceneAsync(const std::string& name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("scene \"" + name + "\" is not in the build list" + sceneStays(buildListProblem_));
        return nullptr;
    }
    return loadSceneAsync(idx);
}

std::shared_ptr<AsyncSceneLoad> Runtime::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncSceneLoad>();
    // Reading and building are done within this call, and a failure shows at once as a null
    // result. Only the switch is left to later frames.
    if (!stageScene(buildIndex, op->staged)) return nullptr;
    op->buildIndex = buildIndex;
    op->framesLeft = 3;
    asyncLoads_.push_back(op);
    return op;
}

void Runtime::updateAsyncLoads() {
    for (auto& op : asyncLoads_) {
        if (op->framesLeft > 0) {
            --op->framesLeft;
            // With framesLeft going 2, 1, 0 the progress reads 0.3, 0.6 and 0.9; it reaches 1 only
            // when the scene is handed over.
            op->progress_ = 0.9f * static_cast<float>(3 - op->framesLeft) / 3.0f;
        } else if (op->allowSceneActivation && pendingScene_ < 0) {
            // Reached on the fourth update at the earliest. One load at a time can take the
            // pending slot, and the others stay at 0.9 until it is free again.
            stagedScene_ = std::move(op->staged);
            pendingScene_ = op->buildIndex;
            op->progress_ = 1.0f;
            op->done_ = true;
        }
    }
    asyncLoads_.erase(std::remove_if(asyncLoads_.begin(), asyncLoads_.end(), [](auto& o) { return o->done_; }),
                      asyncLoads_.end());
}

void Runtime::applySceneLoad() {
    if (pendingScene_ < 0) return;
    int idx = pendingScene_;
    pendingScene_ = -1;
    commitScene(idx, std::move(stagedScene_));
    stagedScene_.clear();
}

void Runtime::commitScene(int buildIndex, std::vector<std::unique_ptr<GameObject>> objects) {
    boundTold_ = false;
    // The modules hear of the unloading while the old objects are still whole and in the tree.
    for (Module* m : moduleSnapshot()) m->onSceneUnloading();
    std::vector<GameObject*> leaving;
    for (auto& r : roots_)
        if (!r->persistent_) leaving.push_back(r.get());
    removeLeavingScene(leaving);
    // Removals that the leaving hooks asked for, along with others already due, are applied before
    // the new objects join.
    applyRemovals();
    // Without this, a press begun in the old scene would send its drags and release to its module
    // in the new one.
    if (pointerOwner_) pointerOwner_ = nullptr;
    clock_.reset();
    activeIndex_ = buildIndex;
    activeScene_ = buildList_[static_cast<std::size_t>(buildIndex)].name;
    std::vector<GameObject*> added;
    for (auto& g : objects) {
        added.push_back(g.get());
        roots_.push_back(std::move(g));
    }
    // Starts only once the new roots are all in roots_, so an awake hook can find objects that
    // come later in the scene.
    for (GameObject* g : added) goLive(g);
    checkLoadedObjects(added, "scene \"" + activeScene_ + "\"");
    for (Module* m : moduleSnapshot()) m->onSceneLoaded();
}

// The scene's objects leave in order, each hierarchy's hooks run in turn; then the root list
// is closed up in one pass, so that a scene of many objects leaves in time that grows with
// its size (not with its square, as removing the roots one by one would).
void Runtime::removeLeavingScene(const std::vector<GameObject*>& leaving) {
    for (GameObject* g : leaving) tearDown(g);
    std::vector<std::unique_ptr<GameObject>> gone;
    // A hook may have moved a leaving object under another; it leaves from there.
    for (GameObject* g : leaving)
        if (g->parent_) gone.push_back(detachChild(g));
    // A set makes the test for each root cheap, where searching the leaving list each time would
    // bring back the square.
    std::unordered_set<const GameObject*> leavingRoots(leaving.begin(), leaving.end());
    // The stable form keeps the staying roots in their order, which is the order find and findPath
    // search them in.
    auto stays = std::stable_partition(roots_.begin(), roots_.end(), [&](const std::unique_ptr<GameObject>& r) {
        return !leavingRoots.count(r.get());
    });
    // Moved out first, so roots_ is already in its final state when the objects are destroyed.
    for (auto it = stays; it != roots_.end(); ++it) gone.push_back(std::move(*it));
    roots_.erase(stays, roots_.end());
    // `gone` going out of scope frees the hierarchies; weak handles now report them gone.
}

bool Runtime::loadSceneFromText(const std::string& json, const std::string& sceneName) {
    auto doc = SceneLoader::parse(json, sceneName);
    std::vector<std::unique_ptr<GameObject>> built;
    if (!doc || !loader_->buildScene(*doc, sceneName, built) || !fitsTheBound(built, sceneName)) return false;
    int idx = buildIndexOf(sceneName);
    if (idx < 0) {
        // commitScene takes the scene's name from the build list, so a name not listed yet is
        // given an entry. This comes after the checks, so refused text adds nothing.
        buildList_.push_back({sceneName, sceneName + ".json"});
        idx = static_cast<int>(buildList_.size()) - 1;
    }
    commitScene(idx, std::move(built));
    return true;
}

// Adds to the running scene without a switch: nothing leaves, and the new roots go at the next
// switch like the others unless made persistent. The label serves the loading and checking steps
// and is not stored here; text that fails to parse or build gives an empty list.
std::vector<GameObject*> Runtime::addSceneObjects(const std::string& json, const std::string& label) {
    auto doc = SceneLoader::parse(json, label);
    std::vector<std::unique_ptr<GameObject>> built;
    if (!doc || !loader_->buildScene(*doc, label, built)) return {};
    std::vector<GameObject*> added;
    for (auto& g : built) {
        added.push_back(g.get());
        roots_.push_back(std::move(g));
    }
    for (GameObject* g : added) goLive(g);
    checkLoadedObjects(added, label);
    return added;
}

}  // namespace eng
