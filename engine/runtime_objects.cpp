// Objects created, attached, found and removed (removal is deferred to the end of the frame).
#include "engine/runtime.h"

#include <algorithm>

#include "engine/load_check.h"
#include "engine/runtime_internal.h"
#include "engine/scene_loader.h"

namespace eng {

using runtime_detail::collectTree;

// Keeps the object tree, where a unique_ptr in roots_ or in the parent's child list owns each
// object. New objects are linked first and go live second, so their hooks find them in place. A
// destroy call only queues an entry; applyRemovals later runs the leaving hooks while the target
// is still linked, then detaches and frees it.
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
    // Under a parent that is not live the object just waits; a later goLive on the tree that holds
    // it takes it along.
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
    // Counted before attaching, so a refused template is freed here without ever having joined the
    // tree.
    if (!roomFor(runtime_detail::treeSize(*g), "template \"" + name + "\"")) return nullptr;
    GameObject* raw = attach(std::move(g), parent);
    checkLoadedObjects({raw}, "template \"" + name + "\"");
    return raw;
}

void Runtime::dontDestroyOnLoad(GameObject* g) {
    if (!g) return;
    while (g->parent_) g = g->parent_;
    // The flag goes on the root because a scene switch looks at roots only, and so the whole
    // hierarchy stays.
    g->persistent_ = true;
}

void Runtime::destroy(GameObject* g, double delaySec) {
    if (!g) return;
    // An immediate request marks the object at once, so find passes over it for the rest of the
    // frame; a delayed one leaves it in normal use until it is due.
    if (delaySec <= 0) g->removalPending_ = true;
    // The life token shows whether the raw pointer may still be used when the entry comes due. A
    // negative delay counts as zero: at game time 10, a delay of 2 is due at 12 and a delay of -1
    // at 10.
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
        // Due entries are moved out before any is applied, because the hooks may call destroy and
        // grow removals_, which would invalidate the iterator of the loop below.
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
            // An earlier removal of this batch may have freed the target, as when a parent and its
            // child are both due or one object was queued twice.
            if (r.life.expired()) continue;
            any = true;
            if (r.isObject) removeNow(static_cast<GameObject*>(r.target));
            else removeNow(static_cast<Component*>(r.target));
        }
    }
    closeComponentGaps();
}

void Runtime::unlinkComponent(Component& c) {
    // The slot counts only while the list holds this very component there, so one that was never
    // listed or is already unlinked changes nothing.
    if (c.liveSlot_ < components_.size() && components_[c.liveSlot_] == &c) {
        components_[c.liveSlot_] = nullptr;
        componentGaps_ = true;
    }
}

// Removed components leave a null in the live list (so that a removal costs the same
// however long the list); the list closes up once the removals of the frame are done.
void Runtime::closeComponentGaps() {
    if (!componentGaps_) return;
    componentGaps_ = false;
    // The write position never passes the read position, so entries slide down in order: a, null,
    // b becomes a, b, and the slot of b goes from 2 to 1.
    std::size_t kept = 0;
    for (Component* c : components_)
        if (c) {
            c->liveSlot_ = kept;
            components_[kept++] = c;
        }
    components_.resize(kept);
}

// The hooks and the modules' notice need the component alive and linked to its owner. Erasing it
// from the owner's list frees it, so that comes last.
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
    tearDown(g);
    // The parent is read after the hooks have run, since one of them may have moved the object.
    std::unique_ptr<GameObject> owned = g->parent_ ? detachChild(g) : detachRoot(g);
    // `owned` going out of scope frees the hierarchy; weak handles now report it gone.
}

std::unique_ptr<GameObject> Runtime::detachChild(GameObject* g) {
    auto& siblings = g->parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == g) {
            auto owned = std::move(*it);
            siblings.erase(it);
            return owned;
        }
    return nullptr;
}

// Every hook of the leaving hierarchy runs; the objects stay where they are, marked gone.
void Runtime::tearDown(GameObject* g) {
    std::vector<GameObject*> all;
    collectTree(*g, all);
    std::vector<Component*> comps;
    for (GameObject* o : all) {
        o->removalPending_ = true;
        for (auto& c : o->components_) comps.push_back(c.get());
    }
    // Separate passes over the whole hierarchy: each component is disabled before the first
    // onDestroy, and each onDestroy is done before the modules hear of a removal.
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
    for (GameObject* o : all)
        if (o->live_) --liveObjects_;
}

// Searches depth first, a parent before its children, and returns the first match. An object
// skipped as inactive or leaving hides everything under it, which is why activeSelf is enough
// here: the walk has already passed the parents.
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

// For "A/B/C", roots named "A" are asked for "B/C"; without a slash the root itself is the result.
// A root that fails a test does not end the search, as a later one may have the same name.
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
    // Collected up front, so objects that fn adds don't disturb the walk and are not visited.
    std::vector<GameObject*> all;
    for (auto& r : roots_) collectTree(*r, all);
    for (GameObject* g : all)
        if (!g->removalPending() && (includeInactive || g->activeInHierarchy())) fn(*g);
}

}  // namespace eng
