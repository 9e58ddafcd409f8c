/*
 * Turns parsed JSON into trees of GameObjects, for whole scenes and for reusable templates. For
 * each file a Builder walks the entries recursively and creates objects, while a FileBuild gathers
 * errors and the references that fields ask for. References are resolved only after the walk, when
 * every object of the file exists, and one error anywhere makes the whole file fail. A template
 * inside a file is built through SceneLoader::buildTemplate with a FileBuild of its own, so it is
 * finished and resolved before the including entry patches it. The loader's depth count, its list
 * of open templates and its count of world references are shared by all these nested builds.
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/log.h"
#include "engine/files.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace eng {

namespace {

// A reference waiting for resolve(). The location text is stored with it because the builder has
// moved on to other objects by the time a failure can be reported.
struct PendingRef {
    std::string path;
    std::function<void(GameObject*)> assign;
    GameObject* scope;  // object being built when the field was read
    std::string where;  // "object O, field F" for the error message
};

// Collects errors and references while one file is built.
class FileBuild : public FieldLoader {
public:
    // `worldReferences` counts the references that were found in the running world.
    FileBuild(std::string label, int& worldReferences) : label_(std::move(label)), worldReferences_(worldReferences) {}

    // Logs and marks the file as failed but does not throw, so the build goes on and one load can
    // report several mistakes.
    void error(const std::string& message) override {
        ok = false;
        log::error(label_ + ": " + where() + message);
    }
    // Nothing is looked up here, since the target may come later in the file. The callback runs in
    // resolve(), so what it writes to must still exist then.
    void resolveObject(const std::string& reference, std::function<void(GameObject*)> assign) override {
        refs_.push_back({reference, std::move(assign), scope, where()});
    }

    // Empty parts are left out. With all three set the result reads like: object "hero": component
    // "Rigidbody": field "mass": and the message follows directly.
    std::string where() const {
        std::string w;
        if (!objectPath.empty()) w += "object \"" + objectPath + "\": ";
        if (!component.empty()) w += "component \"" + component + "\": ";
        if (!field.empty()) w += "field \"" + field + "\": ";
        return w;
    }

    // Resolves every collected reference against the built objects.
    void resolve(const std::vector<GameObject*>& fileRoots) {
        // Must run after the whole tree is built: lookup climbs parent pointers, and those of
        // nested objects are final only once each child has been attached for good.
        for (auto& r : refs_) {
            GameObject* g = lookup(r.path, r.scope, fileRoots);
            if (!g) {
                ok = false;
                log::error(label_ + ": " + r.where + "reference \"@" + r.path + "\" leads to no object");
                continue;
            }
            r.assign(g);
        }
        refs_.clear();
    }

    // Goes from true to false and never back; buildScene and buildTemplate read it after resolve()
    // to decide whether the result may be used.
    bool ok = true;
    // The builder's current position, used by where(). The builder sets and restores these as it
    // enters and leaves objects, components and fields; a stale value would put the wrong place in
    // a message.
    std::string objectPath, component, field;
    GameObject* scope = nullptr;

private:
    // The first path segment must be the root's own name. For "hud/panel/btn" the root has to be
    // called "hud" and "panel/btn" is searched below it; plain "hud" gives the root itself.
    static GameObject* byPath(GameObject* root, const std::string& path) {
        auto slash = path.find('/');
        std::string first = path.substr(0, slash);
        if (root->name() != first) return nullptr;
        if (slash == std::string::npos) return root;
        Transform* t = root->transform().find(path.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    GameObject* lookup(const std::string& path, GameObject* scope, const std::vector<GameObject*>& roots) {
        // Below the scope and its ancestors, nearest first.
        for (GameObject* s = scope; s; s = s->parent()) {
            if (Transform* t = s->transform().find(path)) return &t->gameObject();
        }
        // Roots are tried in file order, so of two roots that both match, the first one wins.
        for (GameObject* r : roots)
            if (GameObject* g = byPath(r, path)) return g;
        if (Runtime* rt = Runtime::current())
            if (GameObject* g = rt->findPath(path, true)) {
                // buildTemplate compares this count before and after a build to learn whether the
                // template depends on the running world and so must not be kept for copying.
                ++worldReferences_;
                return g;
            }
        return nullptr;
    }

    std::string label_;
    int& worldReferences_;
    std::vector<PendingRef> refs_;
};

// A key newly handled in buildObject or applyPatch must be added here as well, otherwise its use
// is reported as unknown and the file is refused.
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                           "components", "children", "template", "set", "overrides"};
// An override changes an object that already exists, so "template" and "overrides" are not
// accepted; applyPatch reads neither.
const std::set<std::string> kPatchKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                          "components", "children", "set"};

// Objects are built (and later woken, walked and removed) recursively: a hierarchy much
// deeper than any scene needs would run the stack out.
constexpr int kMaxObjectDepth = 64;

// Works for one file: the FileBuild is that file's own, while the loader and the depth count are
// shared with the builds of templates nested in it.
class Builder {
public:
    // `depth` counts the objects being built, one inside the other, across templates.
    Builder(SceneLoader& loader, FileBuild& file, int& depth) : loader_(loader), file_(file), depth_(depth) {}

    // Returns the finished object detached, even when a parent is given; attaching it for good is
    // the caller's job. Every null result has been reported through file_.error first.
    std::unique_ptr<GameObject> object(const Json& j, GameObject* parent) {
        if (!j.is_object()) {
            file_.error("an object entry must be a JSON object");
            return nullptr;
        }
        // With 64 objects already open, the 65th is refused. The count belongs to the loader, so a
        // template's objects continue from the depth of the entry that includes it.
        if (depth_ >= kMaxObjectDepth) {
            file_.error("objects nest more than " + std::to_string(kMaxObjectDepth) + " deep");
            return nullptr;
        }
        ++depth_;
        auto g = buildObject(j, parent);
        --depth_;
        return g;
    }

private:
    std::unique_ptr<GameObject> buildObject(const Json& j, GameObject* parent) {
        // An unknown key only marks the file as failed; the entry is still built so that errors
        // further in are found too.
        for (auto& [k, v] : j.items())
            if (!kObjectKeys.count(k)) file_.error("unknown key \"" + k + "\"");

        std::unique_ptr<GameObject> g;
        if (j.contains("template")) {
            if (!j["template"].is_string()) {
                file_.error("\"template\" must be a template name");
                return nullptr;
            }
            std::string name = j["template"].get<std::string>();
            // The template logs its own errors under its own label. The error below is still
            // needed, because it makes the including file fail as well.
            g = loader_.buildTemplate(name);
            if (!g) {
                file_.error("template \"" + name + "\" could not be built");
                return nullptr;
            }
        } else {
            // A name that is not a string is reported by applyPatch below.
            bool named = j.contains("name") && j["name"].is_string();
            g = std::make_unique<GameObject>(named ? j["name"].get<std::string>() : std::string("GameObject"));
        }
        GameObject* raw = g.get();
        if (parent) attachChild(*parent, g);  // temporarily, so paths read well in errors
        applyPatch(*raw, j);
        // Overrides come after the entry's own patch, so their paths see the children it added.
        if (j.contains("overrides")) {
            if (!j["overrides"].is_object()) file_.error("\"overrides\" must map paths to patches");
            else
                for (auto& [path, patch] : j["overrides"].items()) {
                    Transform* t = raw->transform().find(path);
                    if (!t) {
                        file_.error("override path \"" + path + "\" is not below \"" + raw->name() + "\"");
                        continue;
                    }
                    if (!patch.is_object()) {
                        file_.error("override \"" + path + "\" must be an object");
                        continue;
                    }
                    for (auto& [k, v] : patch.items())
                        if (!kPatchKeys.count(k)) file_.error("override \"" + path + "\": unknown key \"" + k + "\"");
                    applyPatch(t->gameObject(), patch);
                }
        }
        // g has been empty since attachChild took it. The object is still the parent's last child,
        // because everything built in between was attached to it or below it, so taking the last
        // one gives it back.
        if (parent) g = detachChild(*parent);
        return g;
    }

    static void attachChild(GameObject& parent, std::unique_ptr<GameObject>& g);
    static std::unique_ptr<GameObject> detachChild(GameObject& parent);

    // Used for new objects, template instances and override targets alike. It changes only what
    // the keys name: components and children are added to those already there. Path and scope are
    // saved because children recurse into this method, and the outer object must get its own back.
    void applyPatch(GameObject& g, const Json& j) {
        std::string savedPath = file_.objectPath;
        GameObject* savedScope = file_.scope;
        if (j.contains("name")) {
            if (j["name"].is_string()) g.setName(j["name"].get<std::string>());
            else file_.error("\"name\" must be a string");
        }
        // Set after the name, so messages carry the new one. The scope makes references in this
        // patch start their search at this object, also when it came out of a template.
        file_.objectPath = g.path();
        file_.scope = &g;
        if (j.contains("tag")) {
            if (j["tag"].is_string()) g.setTag(j["tag"].get<std::string>());
            else file_.error("\"tag\" must be a string");
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean()) g.setActive(j["active"].get<bool>());
            else file_.error("\"active\" must be true or false");
        }
        if (j.contains("position")) g.transform().setLocalPosition(vec2FromJson(j["position"], file_));
        if (j.contains("rotation")) {
            if (auto degrees = floatFromJson(j["rotation"])) g.transform().setLocalRotation(*degrees);
            else file_.error("\"rotation\" must be a number of degrees within a float's range");
        }
        if (j.contains("scale")) {
            // A single number scales both axes: 2 becomes {2, 2}. Anything else is read as a
            // vector.
            if (j["scale"].is_number()) {
                auto s = floatFromJson(j["scale"]);
                if (!s) file_.error("\"scale\" " + std::string(kFloatRangeError));
                else g.transform().setLocalScale({*s, *s});
            } else {
                g.transform().setLocalScale(vec2FromJson(j["scale"], file_));
            }
        }
        if (j.contains("components")) {
            if (!j["components"].is_array()) file_.error("\"components\" must be a list");
            else
                for (auto& c : j["components"]) addComponent(g, c);
        }
        // Runs after "components", so it can also reach a component this same entry has just
        // added.
        if (j.contains("set")) {
            if (!j["set"].is_object()) file_.error("\"set\" must map component types to fields");
            else
                for (auto& [type, fields] : j["set"].items()) {
                    Component* c = g.getComponent(type);
                    if (!c) {
                        file_.error("\"set\": the object has no component \"" + type + "\"");
                        continue;
                    }
                    setFields(*c, fields, false);
                }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) file_.error("\"children\" must be a list");
            else
                for (auto& cj : j["children"]) {
                    // The child was under g only while it was being built and comes back detached;
                    // here it is attached for good, in file order. A null child is skipped, its
                    // error already recorded.
                    auto child = object(cj, &g);
                    if (child) {
                        file_.objectPath = g.path();
                        std::unique_ptr<GameObject> owned = std::move(child);
                        attachChild(g, owned);
                    }
                }
        }
        file_.objectPath = savedPath;
        file_.scope = savedScope;
    }

    void addComponent(GameObject& g, const Json& c) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            file_.error("a component needs a \"type\"");
            return;
        }
        std::string type = c["type"].get<std::string>();
        const TypeInfo* info = registry::find(type);
        if (!info) {
            file_.error("unknown component type \"" + type + "\"");
            return;
        }
        Component* comp = g.addComponent(type);
        if (comp) setFields(*comp, c, true);
    }

    // In a "components" entry the key "type" chose the component and is skipped. Under "set" the
    // type is the outer key, so a "type" inside is looked up as an ordinary field.
    void setFields(Component& comp, const Json& fields, bool skipType) {
        file_.component = comp.typeName();
        if (!fields.is_object()) {
            file_.error("fields must be a JSON object");
        } else {
            for (auto& [k, v] : fields.items()) {
                if (skipType && k == "type") continue;
                // Handled before the field lookup, so a component field that is itself called
                // "enabled" cannot be set from a file.
                if (k == "enabled") {
                    if (v.is_boolean()) comp.setEnabled(v.get<bool>());
                    else file_.error("\"enabled\" must be true or false");
                    continue;
                }
                const FieldInfo* f = comp.type() ? comp.type()->findField(k) : nullptr;
                if (!f) {
                    file_.error("unknown field \"" + k + "\"");
                    continue;
                }
                // Set only around the load, so that an error or a reference recorded during it
                // names this field and later messages do not.
                file_.field = k;
                f->load(comp, v, file_);
                file_.field.clear();
            }
        }
        file_.component.clear();
    }

    SceneLoader& loader_;
    FileBuild& file_;
    int& depth_;
};

}  // namespace

// Children are owned by their parent; the builder needs to hang them in and out while it
// works, through GameObject's private list (the loader is the runtime's own code).
}  // namespace eng

namespace eng {
// Changes GameObject's private child list and parent pointer together; a tree where the two
// disagree would break walks up (lookup) or down (treeHeight).
class LoaderAccess {
public:
    // The raw pointer is taken first because the move leaves g empty.
    static void attach(GameObject& parent, std::unique_ptr<GameObject>& g) {
        GameObject* raw = g.get();
        parent.children_.push_back(std::move(g));
        setParentPointer(*raw, &parent);
    }
    // The parent must have at least one child. The object leaves as a root, with no parent pointer
    // to the object it was under.
    static std::unique_ptr<GameObject> detachLast(GameObject& parent) {
        auto g = std::move(parent.children_.back());
        parent.children_.pop_back();
        setParentPointer(*g, nullptr);
        return g;
    }
    static void setParentPointer(GameObject& g, GameObject* p) { g.parent_ = p; }
};

namespace {
// Defined here because LoaderAccess must be complete, and it comes after Builder.
void Builder::attachChild(GameObject& parent, std::unique_ptr<GameObject>& g) { LoaderAccess::attach(parent, g); }
std::unique_ptr<GameObject> Builder::detachChild(GameObject& parent) { return LoaderAccess::detachLast(parent); }
}  // namespace

std::optional<Json> SceneLoader::parse(const std::string& text, const std::string& label) {
    try {
        // Exceptions of the JSON library become a log line and an empty result; others pass
        // through to the caller.
        return Json::parse(text);
    } catch (const Json::exception& e) {
        // Not only syntax errors: a number too large for a double throws out_of_range.
        log::error(label + ": malformed JSON: " + e.what());
        return std::nullopt;
    }
}

// Appends to out only after the whole file has succeeded. On failure out is untouched and the
// objects built so far are destroyed with the local list.
bool SceneLoader::buildScene(const Json& doc, const std::string& label, std::vector<std::unique_ptr<GameObject>>& out) {
    FileBuild file(label, worldReferences_);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        file.error("a scene file must be an object with a list \"objects\"");
        return false;
    }
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "comment") file.error("unknown key \"" + k + "\"");
    Builder builder(*this, file, objectDepth_);
    std::vector<std::unique_ptr<GameObject>> built;
    for (auto& j : doc["objects"]) {
        // A failed entry does not end the loop, so later entries are checked in the same load.
        auto g = builder.object(j, nullptr);
        if (g) built.push_back(std::move(g));
    }
    std::vector<GameObject*> rootPtrs;
    for (auto& g : built) rootPtrs.push_back(g.get());
    // All roots exist by now, so an object may refer to a root that comes after it in the file.
    file.resolve(rootPtrs);
    if (!file.ok) return false;
    for (auto& g : built) out.push_back(std::move(g));
    return true;
}

namespace {

// A lone object has height 1, a root with one child 2. This matches the builder's depth count,
// which goes up by one per nested object.
int treeHeight(const GameObject& g) {
    int below = 0;
    for (const auto& child : g.children()) below = std::max(below, treeHeight(*child));
    return below + 1;
}

}  // namespace

const Json* SceneLoader::templateDoc(const std::string& name) {
    // Only successes are cached: a missing or malformed template is looked for, and logged, again
    // at each use, while a parsed one is not read from its file again.
    auto it = templateCache_.find(name);
    if (it != templateCache_.end()) return &it->second;
    auto path = resources::find("templates/" + name, {".json"});
    if (!path) {
        log::error("template \"" + name + "\" not found under assets/templates");
        return nullptr;
    }
    files::ReadResult text = files::read(*path);
    if (!text.ok()) {
        log::error("template \"" + name + "\" unreadable: " + *path + " " + text.error());
        return nullptr;
    }
    auto doc = parse(text.bytes, *path);
    if (!doc) return nullptr;
    // Map entries stay where they are, so the document is read in place by every use.
    return &(templateCache_[name] = std::move(*doc));
}

std::unique_ptr<GameObject> SceneLoader::buildTemplate(const std::string& name) {
    // A template that includes itself, even once, would be built without end: a copy of
    // itself in each copy, and more than one copy a level multiplies them.
    if (std::find(building_.begin(), building_.end(), name) != building_.end()) {
        // With "a" and "b" open and "a" asked for again, the message shows (a > b > a).
        std::string chain;
        for (const std::string& t : building_) chain += t + " > ";
        log::error("template \"" + name + "\" includes itself (" + chain + name + ")");
        return nullptr;
    }
    if (building_.size() > 16) {
        log::error("template \"" + name + "\": templates nest more than 16 deep");
        return nullptr;
    }
    // A copy too deep for where it goes is built from the file, which says so.
    auto kept = prototypes_.find(name);
    // At depth 60 a tree of height 4 ends exactly at 64 and is copied; one of height 5 would reach
    // 65 and goes the long way, where the builder refuses it.
    if (kept != prototypes_.end() && objectDepth_ + kept->second.height <= kMaxObjectDepth)
        return Runtime::copyOfTree(*kept->second.tree);
    const Json* doc = templateDoc(name);
    if (!doc) return nullptr;
    FileBuild file("template \"" + name + "\"", worldReferences_);
    Builder builder(*this, file, objectDepth_);
    const int worldReferencesBefore = worldReferences_;
    building_.push_back(name);
    // Built without a parent, so lookups climbing from its objects stop at the template's root and
    // cannot find objects of the including file.
    auto g = builder.object(*doc, nullptr);
    building_.pop_back();
    // Resolved before the caller patches the instance, so the template's references use its own
    // names and hold even if the instance is renamed.
    if (g) file.resolve({g.get()});
    // Past this line g is not null, since the builder reports an error for every null it returns.
    if (!file.ok) return nullptr;
    // Templates inside it count too: their world references were made during this build.
    if (worldReferences_ == worldReferencesBefore) prototypes_[name] = {Runtime::copyOfTree(*g), treeHeight(*g)};
    // The kept prototype is a separate copy, so the patches the caller now applies to g do not
    // show up in later instances.
    return g;
}

}  // namespace eng
