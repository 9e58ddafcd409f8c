// The runtime's frame and bookkeeping.
// Sections: construction; the frame; lifecycle (live, enable, disable); objects and
// removal; copying; routines; scenes; input routing; free functions.
#include "engine/runtime.h"

#include <algorithm>
#include <cstdlib>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/scene_loader.h"

namespace eng {

namespace {
Runtime* gCurrent = nullptr;

void collectTree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto& c : g.children()) collectTree(*c, out);
}
}  // namespace

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("a routine stopped on an error: ") + e.what());
    } catch (...) {
        log::error("a routine stopped on an unknown error");
    }
}

// ---------------- construction ----------------

Runtime::Runtime(RuntimeOptions options)
    : settings_(std::move(options.settings)),
      platform_(std::move(options.platform)),
      host_(std::move(options.host)),
      random_(options.seed),
      assetRoot_(std::move(options.assetRoot)),
      loader_(std::make_unique<SceneLoader>()) {
    if (!settings_) settings_ = std::make_unique<MemorySettings>();
    if (!platform_) platform_ = std::make_unique<TestPlatform>();
    if (!host_) host_ = std::make_unique<DesktopHost>();
    if (assetRoot_.empty()) {
        const char* env = std::getenv("ZEPHLUME_ASSETS");
        assetRoot_ = env && *env ? env : ZEPHLUME_SOURCE_ASSETS;
    }
    gCurrent = this;

    auto path = std::filesystem::path(assetRoot_) / "scenes" / "build.json";
    if (auto text = resources::readFile(path)) {
        if (auto doc = SceneLoader::parse(*text, path.string())) {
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
            if (ok) setBuildList(std::move(list));
            else log::error(path.string() + ": expects {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
        }
    }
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

// ---------------- the frame ----------------

void Runtime::frame(double realSec) {
    if (realSec < 0) realSec = 0;
    ++frameCount_;
    unscaledDeltaTime_ = realSec;
    realTime_ += realSec;
    // A long stall counts as at most a quarter second of game time.
    deltaTime_ = std::min(realSec, 0.25) * timeScale_;
    gameTime_ += deltaTime_;

    runInput();
    runStarts();
    runFixedSteps();
    runStarts();
    runUpdates(&Component::update);
    runRoutines(false);
    tweens_.update(deltaTime_, unscaledDeltaTime_);
    runUpdates(&Component::lateUpdate);
    for (Module* m : moduleSnapshot()) m->onFrameEnd();
    runRoutines(true);
    applyRemovals();
    updateAsyncLoads();
    applySceneLoad();
}

void Runtime::frames(int count, double realSec) {
    for (int i = 0; i < count; ++i) frame(realSec);
}

void Runtime::runFor(double seconds, double realSec) {
    double target = realTime_ + seconds - 1e-9;
    while (realTime_ < target) frame(realSec);
}

void Runtime::runFixedSteps() {
    int steps = clock_.advance(deltaTime_);
    for (int s = 0; s < steps; ++s) {
        inFixedStep_ = true;
        runUpdates(&Component::fixedUpdate);
        for (Module* m : moduleSnapshot()) m->onFixedStep(kFixedStepSec);
        inFixedStep_ = false;
    }
}

void Runtime::runStarts() {
    // Starts may spawn objects that need starting too: keep going until none are left.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c || c->started_) continue;
            if (!c->isActiveAndEnabled()) {
                continue;  // re-queued when it is enabled
            }
            c->started_ = true;
            c->start();
        }
    }
}

void Runtime::runUpdates(void (Component::*hook)()) {
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
        (c->*hook)();
    }
}

// ---------------- lifecycle ----------------

void Runtime::goLive(GameObject* root) {
    std::vector<GameObject*> all;
    collectTree(*root, all);
    for (GameObject* g : all) {
        if (g->live_) continue;
        g->live_ = true;
        for (auto& c : g->components_) components_.push_back(c.get());
    }
    awakeAndEnable(all);
    for (GameObject* g : all)
        for (Module* m : moduleSnapshot()) m->onObjectLive(*g);
}

// Awake (once) and enable every component of the active objects, an object at a time; a
// component removed by an earlier one's hook is skipped.
void Runtime::awakeAndEnable(const std::vector<GameObject*>& objects) {
    for (GameObject* g : objects) {
        if (!g->activeInHierarchy()) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : g->components_) comps.emplace_back(c.get());
        for (auto& r : comps)
            if (Component* c = r.get(); c && !c->awoken_) {
                c->awoken_ = true;
                c->awake();
            }
        for (auto& r : comps)
            if (Component* c = r.get()) callEnable(*c);
    }
}

void Runtime::componentAttached(Component& c) {
    components_.push_back(&c);
    if (!c.owner_->activeInHierarchy()) return;
    c.awoken_ = true;
    c.awake();
    callEnable(c);
}

void Runtime::callEnable(Component& c) {
    if (c.enabledCalled_ || !c.isActiveAndEnabled()) return;
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_) pendingStart_.emplace_back(&c);
}

void Runtime::callDisable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.onDisable();
}

void Runtime::activationChanged(GameObject& g) {
    if (g.activeInHierarchy()) enableTree(g);
    else disableTree(g);
}

void Runtime::enableTree(GameObject& root) {
    std::vector<GameObject*> all;
    collectTree(root, all);
    awakeAndEnable(all);
}

void Runtime::disableTree(GameObject& root) {
    std::vector<GameObject*> all;
    collectTree(root, all);
    for (GameObject* g : all) {
        stopRoutinesOfObject(*g);
        for (auto& c : g->components_) callDisable(*c);
    }
}

void Runtime::componentEnabledChanged(Component& c) {
    if (c.isActiveAndEnabled()) {
        if (!c.awoken_) {
            c.awoken_ = true;
            c.awake();
        }
        callEnable(c);
    } else {
        callDisable(c);
    }
}

// ---------------- objects and removal ----------------

GameObject* Runtime::addRoot(std::unique_ptr<GameObject> g) {
    GameObject* raw = g.get();
    roots_.push_back(std::move(g));
    goLive(raw);
    return raw;
}

std::unique_ptr<GameObject> Runtime::detachRoot(GameObject* g) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == g) {
            auto owned = std::move(*it);
            roots_.erase(it);
            return owned;
        }
    return nullptr;
}

// Puts a new object under `parent` (live if the parent is) or makes it a root object.
GameObject* Runtime::attach(std::unique_ptr<GameObject> g, Transform* parent) {
    GameObject* raw = g.get();
    if (!parent) return addRoot(std::move(g));
    GameObject& p = parent->gameObject();
    raw->parent_ = &p;
    p.children_.push_back(std::move(g));
    if (p.live_) goLive(raw);
    return raw;
}

GameObject* Runtime::createObject(const std::string& name, Transform* parent) {
    auto g = std::make_unique<GameObject>(name);
    return attach(std::move(g), parent);
}

GameObject* Runtime::instantiateTemplate(const std::string& name, Transform* parent) {
    auto g = loader_->buildTemplate(name);
    if (!g) return nullptr;
    return attach(std::move(g), parent);
}

void Runtime::dontDestroyOnLoad(GameObject* g) {
    if (!g) return;
    while (g->parent_) g = g->parent_;
    g->persistent_ = true;
}

void Runtime::destroy(GameObject* g, double delaySec) {
    if (!g) return;
    if (delaySec <= 0) g->removalPending_ = true;
    removals_.push_back({g->lifeToken(), g, true, gameTime_ + std::max(0.0, delaySec)});
}

void Runtime::destroy(Component* c, double delaySec) {
    if (!c) return;
    if (delaySec <= 0) c->removalPending_ = true;
    removals_.push_back({c->lifeToken(), c, false, gameTime_ + std::max(0.0, delaySec)});
}

void Runtime::applyRemovals() {
    // Removals asked for by onDestroy hooks are applied in the same pass.
    bool any = true;
    while (any) {
        any = false;
        std::vector<PendingRemoval> due;
        for (auto it = removals_.begin(); it != removals_.end();) {
            if (it->life.expired()) {
                it = removals_.erase(it);
            } else if (it->dueGameTime <= gameTime_ + 1e-9) {
                due.push_back(*it);
                it = removals_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& r : due) {
            if (r.life.expired()) continue;
            any = true;
            if (r.isObject) removeNow(static_cast<GameObject*>(r.target));
            else removeNow(static_cast<Component*>(r.target));
        }
    }
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
}

void Runtime::unlinkComponent(Component& c) {
    for (auto& slot : components_)
        if (slot == &c) {
            slot = nullptr;
            break;
        }
}

void Runtime::removeNow(Component* c) {
    c->removalPending_ = true;
    callDisable(*c);
    stopRoutinesOf(*c);
    if (c->awoken_) c->onDestroy();
    for (Module* m : moduleSnapshot()) m->onComponentRemoved(*c);
    unlinkComponent(*c);
    auto& list = c->owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            list.erase(it);
            break;
        }
}

void Runtime::removeNow(GameObject* g) {
    std::vector<GameObject*> all;
    collectTree(*g, all);
    std::vector<Component*> comps;
    for (GameObject* o : all) {
        o->removalPending_ = true;
        for (auto& c : o->components_) comps.push_back(c.get());
    }
    for (Component* c : comps) {
        c->removalPending_ = true;
        callDisable(*c);
    }
    for (Component* c : comps) {
        stopRoutinesOf(*c);
        if (c->awoken_) c->onDestroy();
    }
    for (Component* c : comps) {
        for (Module* m : moduleSnapshot()) m->onComponentRemoved(*c);
        unlinkComponent(*c);
    }
    std::unique_ptr<GameObject> owned;
    if (g->parent_) {
        auto& siblings = g->parent_->children_;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == g) {
                owned = std::move(*it);
                siblings.erase(it);
                break;
            }
    } else {
        owned = detachRoot(g);
    }
    // `owned` going out of scope frees the hierarchy; weak handles now report it gone.
}

GameObject* Runtime::find(const std::string& name, bool includeInactive) const {
    GameObject* found = nullptr;
    std::function<void(GameObject&)> visit = [&](GameObject& g) {
        if (found || g.removalPending() || (!includeInactive && !g.activeSelf())) return;
        if (g.name() == name) {
            found = &g;
            return;
        }
        for (auto& c : g.children()) visit(*c);
    };
    for (auto& r : roots_) {
        visit(*r);
        if (found) break;
    }
    return found;
}

GameObject* Runtime::findPath(const std::string& path, bool includeInactive) const {
    auto slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || r->removalPending()) continue;
        GameObject* g = r.get();
        if (slash != std::string::npos) {
            Transform* t = r->transform().find(path.substr(slash + 1));
            if (!t) continue;
            g = &t->gameObject();
        }
        if (!includeInactive && !g->activeInHierarchy()) continue;
        return g;
    }
    return nullptr;
}

void Runtime::forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
    std::vector<GameObject*> all;
    for (auto& r : roots_) collectTree(*r, all);
    for (GameObject* g : all)
        if (!g->removalPending() && (includeInactive || g->activeInHierarchy())) fn(*g);
}

// ---------------- copying ----------------

std::unique_ptr<GameObject> Runtime::cloneTree(const GameObject& original, std::map<const GameObject*, GameObject*>& map) {
    auto g = std::make_unique<GameObject>(original.name());
    g->activeSelf_ = original.activeSelf_;
    g->transform_.localPosition_ = original.transform_.localPosition_;
    g->transform_.localRotation_ = original.transform_.localRotation_;
    g->transform_.localScale_ = original.transform_.localScale_;
    map[&original] = g.get();
    for (auto& c : original.components_) {
        if (c->removalPending()) continue;
        if (!c->type_) {
            log::error("copy of \"" + original.path() + "\": a component of an unregistered type is left out");
            continue;
        }
        auto copy = c->type_->instantiate();
        copy->enabled_ = c->enabled_;
        copy->owner_ = g.get();
        g->components_.push_back(std::move(copy));
    }
    for (auto& child : original.children_) {
        if (child->removalPending()) continue;
        auto cc = cloneTree(*child, map);
        cc->parent_ = g.get();
        g->children_.push_back(std::move(cc));
    }
    return g;
}

void Runtime::copyFields(const std::map<const GameObject*, GameObject*>& map) {
    CopyMap cm;
    cm.object = [&map](GameObject* o) -> GameObject* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    cm.component = [&map](Component* c) -> Component* {
        auto it = map.find(c->gameObject());
        if (it == map.end()) return c;
        // The copy sits at the same place among the copied object's components of its type.
        const auto& src = c->gameObject()->components();
        std::size_t sameTypeIndex = 0;
        for (auto& s : src) {
            if (s.get() == c) break;
            if (s->type() == c->type()) ++sameTypeIndex;
        }
        for (auto& d : it->second->components())
            if (d->type() == c->type() && sameTypeIndex-- == 0) return d.get();
        return c;
    };
    for (auto& [src, dst] : map) {
        std::size_t di = 0;
        for (auto& c : src->components_) {
            if (c->removalPending() || !c->type_) continue;
            Component& d = *dst->components_[di++];
            for (auto& f : c->type_->fields) f.copy(d, *c, cm);
        }
    }
}

GameObject* Runtime::instantiate(const GameObject& original, Transform* parent) {
    std::map<const GameObject*, GameObject*> map;
    auto g = cloneTree(original, map);
    copyFields(map);
    if (!parent) {
        // A copy at the root keeps the original's world pose.
        g->transform_.localPosition_ = original.transform().position();
        g->transform_.localRotation_ = original.transform().rotation();
        g->transform_.localScale_ = original.transform().lossyScale();
    }
    return attach(std::move(g), parent);
}

GameObject* Runtime::instantiate(const GameObject& original, Vec2 worldPosition, float worldRotation) {
    std::map<const GameObject*, GameObject*> map;
    auto g = cloneTree(original, map);
    copyFields(map);
    g->transform_.localPosition_ = worldPosition;
    g->transform_.localRotation_ = worldRotation;
    return addRoot(std::move(g));
}

// ---------------- routines ----------------

RoutineId Runtime::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    if (owner.removalPending() || !owner.owner_ || !owner.owner_->activeInHierarchy()) {
        // Routines never start on an inactive object.
        h.destroy();
        return 0;
    }
    RoutineEntry e{nextRoutineId_++, &owner, owner.lifeToken(), h};
    h.resume();
    if (h.done()) {
        h.destroy();
        return e.id;
    }
    armWait(e);
    routines_.push_back(std::move(e));
    return routines_.back().id;
}

void Runtime::armWait(RoutineEntry& e) {
    WaitState& w = e.handle.promise().wait;
    e.armedFrame = frameCount_;
    if (w.kind == WaitKind::GameSeconds) w.deadline = gameTime_ + w.seconds;
    else if (w.kind == WaitKind::RealSeconds) w.deadline = realTime_ + w.seconds;
}

void Runtime::stopRoutine(RoutineId id) {
    for (auto& e : routines_)
        if (e.id == id) e.finished = true;
}

void Runtime::stopRoutinesOf(const Component& owner) {
    for (auto& e : routines_)
        if (e.owner == &owner) e.finished = true;
}

void Runtime::stopRoutinesOfObject(GameObject& g) {
    for (auto& c : g.components_) stopRoutinesOf(*c);
}

void Runtime::runRoutines(bool endOfFrame) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].finished) continue;
        if (routines_[i].ownerLife.expired()) {
            routines_[i].finished = true;
            continue;
        }
        Routine::Handle h = routines_[i].handle;
        WaitState& w = h.promise().wait;
        bool ready = false;
        if (endOfFrame) {
            ready = w.kind == WaitKind::EndOfFrame;
        } else {
            switch (w.kind) {
                case WaitKind::GameSeconds: ready = gameTime_ + 1e-9 >= w.deadline; break;
                case WaitKind::RealSeconds: ready = realTime_ + 1e-9 >= w.deadline; break;
                case WaitKind::NextFrame:
                case WaitKind::None: ready = frameCount_ > routines_[i].armedFrame; break;
                case WaitKind::Until: ready = !w.until || w.until(); break;
                case WaitKind::EndOfFrame: break;
            }
        }
        if (!ready) continue;
        h.resume();
        // The list may have grown while the routine ran; index i is still this entry.
        if (h.done()) routines_[i].finished = true;
        else if (!routines_[i].finished) armWait(routines_[i]);
    }
    for (auto& e : routines_)
        if (e.finished && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& e) { return !e.handle; }),
                    routines_.end());
}

// ---------------- scenes ----------------

void Runtime::setBuildList(std::vector<SceneEntry> scenes) { buildList_ = std::move(scenes); }

int Runtime::buildIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Runtime::stageScene(int buildIndex, std::vector<std::unique_ptr<GameObject>>& out) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log::error("scene build index " + std::to_string(buildIndex) + " is not in the build list; the current scene stays");
        return false;
    }
    const SceneEntry& entry = buildList_[static_cast<std::size_t>(buildIndex)];
    auto rel = resources::normalizeName(entry.file);
    if (!rel || rel->size() < 5 || rel->substr(rel->size() - 5) != ".json") {
        log::error("scene \"" + entry.name + "\": its file \"" + entry.file + "\" is not a .json file under assets/scenes");
        return false;
    }
    auto path = std::filesystem::path(assetRoot_) / "scenes" / *rel;
    auto text = resources::readFile(path);
    if (!text) {
        log::error("scene \"" + entry.name + "\": cannot read " + path.string() + "; the current scene stays");
        return false;
    }
    auto doc = SceneLoader::parse(*text, path.string());
    if (!doc || !loader_->buildScene(*doc, path.string(), out)) {
        log::error("scene \"" + entry.name + "\" refused; the current scene stays");
        out.clear();
        return false;
    }
    return true;
}

bool Runtime::loadScene(const std::string& name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("scene \"" + name + "\" is not in the build list; the current scene stays");
        return false;
    }
    return loadScene(idx);
}

bool Runtime::loadScene(int buildIndex) {
    std::vector<std::unique_ptr<GameObject>> staged;
    if (!stageScene(buildIndex, staged)) return false;
    stagedScene_ = std::move(staged);
    pendingScene_ = buildIndex;
    return true;
}

bool Runtime::loadSceneNow(const std::string& name) {
    if (!loadScene(name)) return false;
    applySceneLoad();
    return true;
}

std::shared_ptr<AsyncSceneLoad> Runtime::loadSceneAsync(const std::string& name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("scene \"" + name + "\" is not in the build list; the current scene stays");
        return nullptr;
    }
    return loadSceneAsync(idx);
}

std::shared_ptr<AsyncSceneLoad> Runtime::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncSceneLoad>();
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
            op->progress_ = 0.9f * static_cast<float>(3 - op->framesLeft) / 3.0f;
        } else if (op->allowSceneActivation && pendingScene_ < 0) {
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
    for (Module* m : moduleSnapshot()) m->onSceneUnloading();
    std::vector<GameObject*> leaving;
    for (auto& r : roots_)
        if (!r->persistent_) leaving.push_back(r.get());
    for (GameObject* g : leaving) removeNow(g);
    applyRemovals();
    if (pointerOwner_) pointerOwner_ = nullptr;
    clock_.reset();
    activeIndex_ = buildIndex;
    activeScene_ = buildList_[static_cast<std::size_t>(buildIndex)].name;
    std::vector<GameObject*> added;
    for (auto& g : objects) {
        added.push_back(g.get());
        roots_.push_back(std::move(g));
    }
    for (GameObject* g : added) goLive(g);
    for (Module* m : moduleSnapshot()) m->onSceneLoaded();
}

bool Runtime::loadSceneFromText(const std::string& json, const std::string& sceneName) {
    auto doc = SceneLoader::parse(json, sceneName);
    std::vector<std::unique_ptr<GameObject>> built;
    if (!doc || !loader_->buildScene(*doc, sceneName, built)) return false;
    int idx = buildIndexOf(sceneName);
    if (idx < 0) {
        buildList_.push_back({sceneName, sceneName + ".json"});
        idx = static_cast<int>(buildList_.size()) - 1;
    }
    commitScene(idx, std::move(built));
    return true;
}

// ---------------- input routing ----------------

void Runtime::routePointer(PointerEvent::Kind kind, Vec2 screen) {
    PointerEvent e{kind, screen, screenToWorld(screen)};
    switch (kind) {
        case PointerEvent::Kind::Down:
            pointerOwner_ = nullptr;
            for (Module* m : moduleSnapshot())
                if (m->onPointerDown(e)) {
                    pointerOwner_ = m;
                    break;
                }
            break;
        case PointerEvent::Kind::Drag:
            if (pointerOwner_) pointerOwner_->onPointerDrag(e);
            break;
        case PointerEvent::Kind::Up:
            if (pointerOwner_) pointerOwner_->onPointerUp(e);
            pointerOwner_ = nullptr;
            break;
    }
}

// The first finger works the pointer as the mouse does, so presses on colliders and
// buttons behave alike on a touch screen.
bool Runtime::emulatePointerWithTouch(const InputState::Queued& q) {
    using T = InputState::Queued::Type;
    InputState::Queued p = q;
    switch (q.type) {
        case T::TouchBegin:
            p.type = T::PointerDown;
            input_.applyPointer(p);
            routePointer(PointerEvent::Kind::Down, q.position);
            return true;
        case T::TouchMove:
            p.type = T::PointerMove;
            input_.applyPointer(p);
            return false;
        case T::TouchEnd:
        case T::TouchCancel:
            p.type = T::PointerUp;
            if (q.type == T::TouchCancel) p.position = input_.pointerPosition();
            input_.applyPointer(p);
            routePointer(PointerEvent::Kind::Up, p.position);
            return false;
        default: return false;
    }
}

void Runtime::runInput() {
    using T = InputState::Queued::Type;
    bool pressedNow = false;
    for (auto& q : input_.beginFrame()) {
        switch (q.type) {
            case T::PointerDown:
                input_.applyPointer(q);
                routePointer(PointerEvent::Kind::Down, q.position);
                pressedNow = true;
                break;
            case T::PointerMove: input_.applyPointer(q); break;
            case T::PointerUp:
                input_.applyPointer(q);
                routePointer(PointerEvent::Kind::Up, q.position);
                break;
            case T::Key: input_.applyKey(q.key); break;
            default:
                input_.applyTouch(q);
                if (q.finger == 0) pressedNow |= emulatePointerWithTouch(q);
                break;
        }
    }
    if (input_.pointerHeld() && !pressedNow) routePointer(PointerEvent::Kind::Drag, input_.pointerPosition());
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
