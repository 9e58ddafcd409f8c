// Copies of an object tree, with references inside the tree pointing at the copies.
#include "engine/runtime.h"

#include "engine/log.h"
#include "engine/runtime_internal.h"

namespace eng {

// First of two passes: builds the objects and empty components of the copy and records each
// original with its copy in `map`. Field values wait for copyFields, since a field may refer to an
// object that is cloned later in the walk.
std::unique_ptr<GameObject> Runtime::cloneTree(const GameObject& original, std::map<const GameObject*, GameObject*>& map) {
    auto g = std::make_unique<GameObject>(original.name());
    g->activeSelf_ = original.activeSelf_;
    g->tag_ = original.tag_;
    g->transform_.localPosition_ = original.transform_.localPosition_;
    g->transform_.localRotation_ = original.transform_.localRotation_;
    g->transform_.localScale_ = original.transform_.localScale_;
    map[&original] = g.get();
    for (auto& c : original.components_) {
        // copyFields pairs originals with copies by position, so its skip test must match the two
        // here.
        if (c->removalPending()) continue;
        if (!c->type_) {
            log::error("copy of \"" + original.path() + "\": a component of an unregistered type is left out");
            continue;
        }
        auto copy = c->type_->instantiate();
        copy->enabled_ = c->enabled_;
        // Owner, enabled flag and list are written directly, so no attach or enable hook runs
        // while the tree is half built.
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

// Second pass, run once `map` holds the whole tree. References to objects outside the tree keep
// pointing at the originals.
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
        // The index counts down only on a type match. For components A, B, A and the second A as
        // `c`, it starts at 1, drops to 0 at the first A, passes over B and returns the second A.
        for (auto& d : it->second->components())
            if (d->type() == c->type() && sameTypeIndex-- == 0) return d.get();
        return c;
    };
    for (auto& [src, dst] : map) {
        std::size_t di = 0;
        for (auto& c : src->components_) {
            if (c->removalPending() || !c->type_) continue;
            // `di` moves only for components that were cloned: with A, B, C and B pending removal,
            // A takes slot 0 and C takes slot 1.
            Component& d = *dst->components_[di++];
            for (auto& f : c->type_->fields) f.copy(d, *c, cm);
        }
    }
}

namespace {

// Walks up from `g` through its parents, so a tree holds its own root; a null `g` gives false.
bool holds(const GameObject& tree, const GameObject* g) {
    for (; g; g = g->parent())
        if (g == &tree) return true;
    return false;
}

}  // namespace

// Reaching the bound exactly is allowed: with 19990 live, 10 more pass and 11 are refused. Later
// refusals stay silent while `boundTold_` is set.
bool Runtime::roomFor(std::size_t objects, const std::string& what) {
    if (liveObjects_ + objects <= kMaxLiveObjects) return true;
    if (!boundTold_) {
        boundTold_ = true;
        log::error("scene \"" + activeScene_ + "\": " + what + " would make more than " + std::to_string(kMaxLiveObjects) +
                   " live objects (" + std::to_string(liveObjects_) + " now); it is refused, as is every such copy until the next scene");
    }
    return false;
}

// A component that copies, while it wakes or starts, a tree that holds it makes a copy
// that does the same: copies without end. The copy is refused at the first.
bool Runtime::mayCopy(const GameObject& original) {
    // `runningHook_` is null outside those hooks, so a component may copy its own tree from an
    // update. Copying a child of its own object is allowed even in a hook.
    if (runningHook_ && holds(original, runningHook_->gameObject())) {
        log::error("scene \"" + activeScene_ + "\": " + runningHook_->typeName() + " \"" +
                   runningHook_->gameObject()->path() + "\" copies \"" + original.path() +
                   "\", which holds that " + runningHook_->typeName() +
                   " itself: every copy would copy itself again without end; the copy is refused");
        return false;
    }
    return roomFor(runtime_detail::treeSize(original), "copying \"" + original.path() + "\"");
}

// The caller owns the result; neither the recursion check nor the object bound is applied here.
std::unique_ptr<GameObject> Runtime::copyOfTree(const GameObject& original) {
    std::map<const GameObject*, GameObject*> map;
    auto g = cloneTree(original, map);
    copyFields(map);
    return g;
}

GameObject* Runtime::instantiate(const GameObject& original, Transform* parent) {
    if (!mayCopy(original)) return nullptr;
    auto g = copyOfTree(original);
    // Under a parent the local pose is kept as it is. At the root, local and world are the same:
    // an original at local (1, 0) under an unrotated, unscaled parent at (5, 0) gives a copy at
    // (6, 0).
    if (!parent) {
        // A copy at the root keeps the original's world pose.
        g->transform_.localPosition_ = original.transform().position();
        g->transform_.localRotation_ = original.transform().rotation();
        g->transform_.localScale_ = original.transform().lossyScale();
    }
    return attach(std::move(g), parent);
}

GameObject* Runtime::instantiate(const GameObject& original, Vec2 worldPosition, float worldRotation) {
    if (!mayCopy(original)) return nullptr;
    auto g = copyOfTree(original);
    // The pose is set before addRoot, so awake and onEnable already see it. The scale stays the
    // original's local one.
    g->transform_.localPosition_ = worldPosition;
    g->transform_.localRotation_ = worldRotation;
    return addRoot(std::move(g));
}

}  // namespace eng
