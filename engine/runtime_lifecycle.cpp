// Objects going live, and components awoken, enabled and disabled with their objects.
#include "engine/runtime.h"

#include "engine/runtime_internal.h"

namespace eng {

using runtime_detail::collectTree;

// Takes trees of objects through listing, awake, enable and disable, with flags on each component
// that keep hooks from repeating: awoken_ is set with awake, and enabledCalled_ pairs an onEnable
// with one onDisable. A tree going live is listed whole, then awoken object by object, and only
// then announced to the modules. Attaching or enabling a component later joins the same path
// through callEnable.
void Runtime::goLive(GameObject* root) {
    std::vector<GameObject*> all;
    collectTree(*root, all);
    for (GameObject* g : all) {
        if (g->live_) continue;
        g->live_ = true;
        ++liveObjects_;
        for (auto& c : g->components_) listLive(*c);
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
        // Handles are copied because a hook may add or remove components, which would invalidate
        // iterators into the object's own list.
        for (auto& c : g->components_) comps.emplace_back(c.get());
        for (auto& r : comps)
            if (Component* c = r.get(); c && !c->awoken_) {
                c->awoken_ = true;
                runHook(*c, [c] { c->awake(); });
            }
        // A second pass, so that the object's components have all had awake before the first
        // onEnable runs.
        for (auto& r : comps)
            if (Component* c = r.get()) callEnable(*c);
    }
}

void Runtime::listLive(Component& c) {
    // The slot lets unlinkComponent find the entry without searching the list.
    c.liveSlot_ = components_.size();
    components_.push_back(&c);
}

void Runtime::componentAttached(Component& c) {
    listLive(c);
    if (!c.owner_->activeInHierarchy()) return;
    c.awoken_ = true;
    runHook(c, [&c] { c.awake(); });
    callEnable(c);
}

void Runtime::callEnable(Component& c) {
    if (c.enabledCalled_ || !c.isActiveAndEnabled()) return;
    // Set before the hook runs, so an onEnable that leads back here does not call itself again.
    c.enabledCalled_ = true;
    runHook(c, [&c] { c.onEnable(); });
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
            runHook(c, [&c] { c.awake(); });
        }
        callEnable(c);
    } else {
        callDisable(c);
    }
}

}  // namespace eng
