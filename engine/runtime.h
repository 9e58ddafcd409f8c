#pragma once
// The runtime: owns the scene objects, runs the frame, the fixed steps, routines, tweens,
// removals and scene loads, and holds the platform services.
//
// Sections: modules; the runtime class (frame, objects, scenes, services, input);
// free functions the game uses.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/gameobject.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/tween.h"

namespace eng {

class Runtime;
class SceneLoader;

// ---------------- modules ----------------
// Parts of the runtime that hook into the frame (physics, drawing, user interface, audio).
// Input routing asks the modules in order of `inputPriority` (highest first); the module
// that takes a press also receives its drags and release.
class Module {
public:
    virtual ~Module() = default;
    virtual int inputPriority() const { return 0; }
    virtual void onFixedStep(double /*stepSec*/) {}  // after every component's fixedUpdate
    virtual void onFrameEnd() {}                     // after lateUpdate: draw, play
    virtual void onObjectLive(GameObject& /*g*/) {}  // an object joined the running world
    virtual void onComponentRemoved(Component& /*c*/) {}
    virtual void onSceneUnloading() {}
    virtual void onSceneLoaded() {}
    virtual bool onPointerDown(const PointerEvent& /*e*/) { return false; }
    virtual void onPointerDrag(const PointerEvent& /*e*/) {}
    virtual void onPointerUp(const PointerEvent& /*e*/) {}
};

struct SceneEntry {
    std::string name;
    std::string file;  // relative to assets/scenes
};

class AsyncSceneLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Runtime;
    float progress_ = 0;
    bool done_ = false;
    int buildIndex = -1;
    int framesLeft = 0;
    std::vector<std::unique_ptr<GameObject>> staged;
};

struct RuntimeOptions {
    std::unique_ptr<Settings> settings;      // default: MemorySettings
    std::unique_ptr<Platform> platform;      // default: TestPlatform
    std::unique_ptr<HostBridge> host;        // default: DesktopHost
    unsigned seed = 20261223;
    std::string assetRoot;                   // an asset folder searched first (its scene list is read)
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* current();

    // ---- frame ----
    // Runs one frame of `realSec` seconds of real time.
    void frame(double realSec);
    void frames(int count, double realSec = 1.0 / 60.0);
    // Runs frames of `realSec` until `seconds` of real time have passed.
    void runFor(double seconds, double realSec = 1.0 / 60.0);

    // ---- objects ----
    GameObject* createObject(const std::string& name, Transform* parent = nullptr);
    // A copy of `original` with its children, references inside it pointing at the copies.
    // Null, with an error line naming the scene and the objects, when the copy is made by
    // a component's awake, onEnable or start from inside `original` (every copy would
    // copy itself again without end), or when it would pass kMaxLiveObjects.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec2 worldPosition, float worldRotation);
    // The copy itself, not yet live and under no parent: its children, its components and
    // their fields, references inside it pointing at the copies.
    static std::unique_ptr<GameObject> copyOfTree(const GameObject& original);
    // Builds an object from the template assets/templates/NAME.json; null (logged) if it is
    // missing or would pass kMaxLiveObjects.
    GameObject* instantiateTemplate(const std::string& name, Transform* parent = nullptr);
    // The most objects alive at once: far above any scene of the game (a few hundred) and
    // the benchmarks' piles, so that data that makes objects without end is stopped with a
    // line long before it takes the memory. Copies, templates and scene loads past it are
    // refused.
    static constexpr std::size_t kMaxLiveObjects = 20000;
    std::size_t liveObjectCount() const { return liveObjects_; }
    void destroy(GameObject* g, double delaySec = 0);
    void destroy(Component* c, double delaySec = 0);
    void dontDestroyOnLoad(GameObject* g);
    // First active object with that name, in scene order (depth first).
    GameObject* find(const std::string& name, bool includeInactive = false) const;
    // By a path of names from a root object: "GameUI/panelWin/panel".
    GameObject* findPath(const std::string& path, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    void forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = false) const;
    // Takes ownership of a root object built outside the world and makes it live
    // (awake and onEnable over its hierarchy).
    GameObject* addRoot(std::unique_ptr<GameObject> g);
    // Ownership moves of live roots (reparenting).
    void adoptRoot(std::unique_ptr<GameObject> g) { roots_.push_back(std::move(g)); }
    std::unique_ptr<GameObject> detachRoot(GameObject* g);

    // ---- scenes ----
    void setBuildList(std::vector<SceneEntry> scenes);
    const std::vector<SceneEntry>& buildList() const { return buildList_; }
    int buildIndexOf(const std::string& name) const;  // -1 when not in the build list
    // The file a scene of the build list loads from; nothing when the name is not in the
    // list or its file is not a .json file under assets/scenes.
    std::optional<std::string> sceneFilePath(const std::string& name) const;
    // Why there is no build list (assets/scenes/build.json missing, unreadable or malformed,
    // naming the file and the folder looked in); empty when it was read. Told with every
    // scene name that cannot be found.
    const std::string& buildListProblem() const { return buildListProblem_; }
    // Loads at the end of the frame. Unknown names and broken files are refused with a log
    // line and the current scene stays. Returns false when refused.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    // Loads now (used at start-up and by tests).
    bool loadSceneNow(const std::string& name);
    std::shared_ptr<AsyncSceneLoad> loadSceneAsync(const std::string& name);
    std::shared_ptr<AsyncSceneLoad> loadSceneAsync(int buildIndex);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneIndex() const { return activeIndex_; }
    // Builds objects from scene JSON text (a scene file's content) into the world now;
    // for tests. Returns false (and builds nothing) if the text is refused.
    bool loadSceneFromText(const std::string& json, const std::string& sceneName = "test");
    // Builds the objects of scene JSON text and adds them, live, to the running scene (a
    // level made in the editor). The added roots; none (logged under `label`) if refused.
    std::vector<GameObject*> addSceneObjects(const std::string& json, const std::string& label);

    // ---- services ----
    Settings& settings() { return *settings_; }
    Platform& platform() { return *platform_; }
    HostBridge& host() { return *host_; }
    void setHost(std::unique_ptr<HostBridge> host) { host_ = std::move(host); }
    std::mt19937& random() { return random_; }
    // The asset folders searched in order (resources::findAssetRoots).
    const std::vector<std::string>& assetRoots() const { return assetRoots_; }
    TweenManager& tweens() { return tweens_; }
    InputState& input() { return input_; }

    // ---- modules ----
    template <class M>
    M* module() const {
        auto it = moduleIndex_.find(std::type_index(typeid(M)));
        return it == moduleIndex_.end() ? nullptr : static_cast<M*>(it->second);
    }
    template <class M, class... Args>
    M* addModule(Args&&... args) {
        auto m = std::make_unique<M>(std::forward<Args>(args)...);
        M* raw = m.get();
        moduleIndex_[std::type_index(typeid(M))] = raw;
        modules_.push_back(std::move(m));
        sortModules();
        return raw;
    }
    const std::vector<std::unique_ptr<Module>>& modules() const { return modules_; }

    // ---- time (read through eng::Time) ----
    double deltaTime() const { return inFixedStep_ ? kFixedStepSec : deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double gameTime() const { return gameTime_; }
    double realTime() const { return realTime_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    // The speed game time runs at on top of the time scale (a slower game for players who
    // need more time); panels that set the time scale back to 1 leave it as it is.
    double playSpeed() const { return playSpeed_; }
    void setPlaySpeed(double s) { playSpeed_ = s <= 0 ? 1 : s; }
    long long frameCount() const { return frameCount_; }

    // ---- routines (through Component) ----
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutinesOf(const Component& owner);
    void stopRoutinesOfObject(GameObject& g);
    std::size_t routineCount() const { return routines_.size(); }

    // Calls `fn` on every started, active and enabled component, in creation order, as
    // the frame's hooks are called (the overlay's pass runs onGUI this way).
    void forEachRunningComponent(const std::function<void(Component&)>& fn);

    // ---- components (called by GameObject) ----
    void componentAttached(Component& c);
    void activationChanged(GameObject& g);
    void componentEnabledChanged(Component& c);

private:
    void readBuildList();
    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        std::weak_ptr<char> ownerLife;
        Routine::Handle handle;
        long long armedFrame = 0;
        bool finished = false;
    };
    struct PendingRemoval {
        std::weak_ptr<char> life;
        Object* target;
        bool isObject;
        double dueGameTime;
    };

    void sortModules();
    std::vector<Module*> moduleSnapshot() const;
    void runInput();
    void runFixedSteps();
    void runStarts();
    void runUpdates(void (Component::*hook)(), unsigned char unused);
    void runRoutines(bool endOfFrame);
    bool resumeRoutine(RoutineEntry& e);
    void armWait(RoutineEntry& e);
    void applyRemovals();
    void applySceneLoad();
    void removeNow(GameObject* g);
    void removeNow(Component* c);
    void tearDown(GameObject* g);
    void removeLeavingScene(const std::vector<GameObject*>& leaving);
    std::unique_ptr<GameObject> detachChild(GameObject* g);
    void listLive(Component& c);
    void unlinkComponent(Component& c);
    void closeComponentGaps();
    void enableTree(GameObject& g);
    void awakeAndEnable(const std::vector<GameObject*>& objects);
    void disableTree(GameObject& g);
    void callEnable(Component& c);
    void callDisable(Component& c);
    bool stageScene(int buildIndex, std::vector<std::unique_ptr<GameObject>>& out);
    std::optional<std::string> sceneFilePath(const SceneEntry& entry) const;
    void commitScene(int buildIndex, std::vector<std::unique_ptr<GameObject>> objects);
    void goLive(GameObject* g);
    GameObject* attach(std::unique_ptr<GameObject> g, Transform* parent);
    void routePointer(PointerEvent::Kind kind, Vec2 screen);
    bool emulatePointerWithTouch(const InputState::Queued& q);
    void updateAsyncLoads();
    static std::unique_ptr<GameObject> cloneTree(const GameObject& original,
                                                 std::map<const GameObject*, GameObject*>& map);
    bool mayCopy(const GameObject& original);
    bool fitsTheBound(const std::vector<std::unique_ptr<GameObject>>& objects, const std::string& scene);
    bool roomFor(std::size_t objects, const std::string& what);
    // Runs `hook` of `c` as the component whose copies instantiate checks.
    template <class Hook>
    void runHook(Component& c, Hook&& hook) {
        Component* outer = runningHook_;
        runningHook_ = &c;
        hook();
        runningHook_ = outer;
    }
    static void copyFields(const std::map<const GameObject*, GameObject*>& map);
    std::vector<Ref<Component>> pendingStart_;

    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<HostBridge> host_;
    std::mt19937 random_;
    std::vector<std::string> assetRoots_;
    std::unique_ptr<SceneLoader> loader_;

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;  // live components in creation order; null = removed
    bool componentGaps_ = false;          // components_ holds nulls
    std::vector<PendingRemoval> removals_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::map<std::type_index, Module*> moduleIndex_;

    std::vector<SceneEntry> buildList_;
    std::string buildListProblem_;
    std::string activeScene_;
    int activeIndex_ = -1;
    int pendingScene_ = -1;
    std::vector<std::unique_ptr<GameObject>> stagedScene_;
    std::vector<std::shared_ptr<AsyncSceneLoad>> asyncLoads_;

    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    TweenManager tweens_;
    InputState input_;
    Module* pointerOwner_ = nullptr;

    StepClock clock_;
    double deltaTime_ = 0, unscaledDeltaTime_ = 0, gameTime_ = 0, realTime_ = 0;
    double timeScale_ = 1;
    double playSpeed_ = 1;
    long long frameCount_ = 0;
    bool inFixedStep_ = false;
    std::size_t liveObjects_ = 0;
    Component* runningHook_ = nullptr;  // in awake, onEnable or start
    bool boundTold_ = false;            // the bound's line is given once a scene
};

// ---------------- free functions for the game ----------------
Runtime& runtime();
inline GameObject* find(const std::string& name) { return runtime().find(name); }
inline GameObject* findIncludingInactive(const std::string& name) { return runtime().find(name, true); }
inline void destroy(GameObject* g, double delaySec = 0) { runtime().destroy(g, delaySec); }
inline void destroy(Component* c, double delaySec = 0) { runtime().destroy(c, delaySec); }
inline Settings& prefs() { return runtime().settings(); }
inline std::mt19937& random() { return runtime().random(); }
// A uniform float in [lo, hi) and an int in [lo, hi), from the game's one random source.
float randomRange(float lo, float hi);
int randomRangeInt(int lo, int hi);

template <class T>
T* findObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    runtime().forEachObject([&](GameObject& g) {
        if (!found) found = g.getComponent<T>();
    }, includeInactive);
    return found;
}

template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    runtime().forEachObject([&](GameObject& g) {
        for (T* c : g.getComponents<T>()) out.push_back(c);
    }, includeInactive);
    return out;
}

}  // namespace eng
