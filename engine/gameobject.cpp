/*
 * Implements the scene tree: transforms that derive world poses from their parents, objects that
 * own children and components, and the messages sent through them. World values are computed on
 * demand by walking up the parent links, so a change to a parent shows in its descendants at once.
 * Each parent owns its children, while roots are held by the runtime, and reparenting moves that
 * ownership between the two. Objects marked live report changes in activation, components and
 * enabled state to the runtime, after their own state has been updated. Removal can be pending, so
 * lookups pass over such entries.
 */
#include "engine/gameobject.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"

namespace eng {

// ---------------- Transform ----------------

void Transform::setLocalPosition(Vec2 p) {
    localPosition_ = p;
    touched();
}
void Transform::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    touched();
}
void Transform::setLocalScale(Vec2 s) {
    localScale_ = s;
    touched();
}

// Converts the world pose to local values through the parent: a world rotation of 50 under a
// parent at 30 is stored as 20. It raises only version_ and does not call touched(), because
// physics would otherwise take its own write-back for a move made by code.
void Transform::placeFromPhysics(Vec2 world, float worldDegrees) {
    Transform* p = parent();
    Vec2 local = p ? p->inverseTransformPoint(world) : world;
    float localDegrees = p ? worldDegrees - p->rotation() : worldDegrees;
    if (local == localPosition_ && localDegrees == localRotation_) return;
    localPosition_ = local;
    localRotation_ = localDegrees;
    ++version_;
}

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }

Vec2 Transform::position() const {
    Transform* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
}

float Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() + localRotation_ : localRotation_;
}

// Multiplies the scales along the parent chain axis by axis and leaves rotation out: (2, 2) over a
// local (3, 1) gives (6, 2).
Vec2 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? eng::scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vec2 world) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setRotation(float worldDegrees) {
    Transform* p = parent();
    setLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

// The order is scale, rotate, then move. With position (10, 0), rotation 90 and scale (2, 2), the
// local point (1, 0) becomes (2, 0), then (0, 2), then (10, 2). inverseTransformPoint undoes these
// steps in reverse, so the two must change together.
Vec2 Transform::transformPoint(Vec2 local) const {
    return position() + eng::rotate(eng::scale(local, lossyScale()), rotation());
}

Vec2 Transform::inverseTransformPoint(Vec2 world) const {
    Vec2 v = eng::rotate(world - position(), -rotation());
    Vec2 s = lossyScale();
    // An axis scaled to zero has no inverse; it yields 0 instead of dividing by zero.
    return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0};
}

Vec2 Transform::transformDirection(Vec2 local) const { return eng::rotate(local, rotation()); }

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &owner_.children_[static_cast<std::size_t>(index)]->transform_;
}

// Walks down one name at a time, taking the first matching child that is not pending removal. It
// does not go back to try a later sibling of the same name if the rest of the path fails. Empty
// parts are skipped, so "a//b" equals "a/b" and an empty path returns this transform.
Transform* Transform::find(const std::string& path) const {
    const GameObject* at = &owner_;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const GameObject* next = nullptr;
            for (auto& c : at->children_)
                if (c->name() == part && !c->removalPending()) {
                    next = c.get();
                    break;
                }
            if (!next) return nullptr;
            at = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(&at->transform_);
}

int Transform::siblingIndex() const {
    GameObject* p = owner_.parent_;
    if (!p) {
        auto& roots = runtime().roots();
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == &owner_) return static_cast<int>(i);
        return 0;
    }
    for (std::size_t i = 0; i < p->children_.size(); ++i)
        if (p->children_[i].get() == &owner_) return static_cast<int>(i);
    return 0;
}

// The walk starts at the object itself, so a transform counts as a child of itself. setParent
// relies on this to refuse an object as its own parent.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const GameObject* g = &owner_; g; g = g->parent_)
        if (&g->transform_ == &ancestor) return true;
    return false;
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
    GameObject* np = newParent ? &newParent->owner_ : nullptr;
    if (np == owner_.parent_) return;
    if (np && newParent->isChildOf(*this)) {
        log::error("setParent: \"" + owner_.path() + "\" cannot become a child of its own descendant");
        return;
    }
    // The world pose and activity depend on the parent chain, so they are taken before the object
    // is unlinked.
    Vec2 worldPos = position();
    float worldRot = rotation();
    Vec2 worldScale = lossyScale();
    bool wasActive = owner_.activeInHierarchy();

    // Holds ownership between the two lists. Erasing the entry without moving it out first would
    // destroy the object whose transform is running this code.
    std::unique_ptr<GameObject> self;
    auto takeFrom = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == &owner_) {
                self = std::move(*it);
                list.erase(it);
                return;
            }
    };
    if (owner_.parent_) takeFrom(owner_.parent_->children_);
    else if (Runtime* rt = Runtime::current()) self = rt->detachRoot(&owner_);
    if (!self) {
        log::error("setParent: \"" + owner_.name() + "\" is not owned by the scene");
        return;
    }
    // The link is changed only once ownership is in hand, so the failure return above leaves the
    // parent as it was.
    owner_.parent_ = np;
    if (np) np->children_.push_back(std::move(self));
    else runtime().adoptRoot(std::move(self));

    if (keepWorldPose) {
        // Divides the parent's scale out: a world scale of 6 under a parent of 2 is stored as 3.
        // Where the parent's scale is 0, the world value itself becomes the local one.
        Vec2 ps = newParent ? newParent->lossyScale() : Vec2{1, 1};
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y};
        setRotation(worldRot);
        setPosition(worldPos);
    }
    // Also needed when the local values were kept, since the world pose can differ under the new
    // parent.
    touched();
    if (owner_.live_ && wasActive != owner_.activeInHierarchy()) runtime().activationChanged(owner_);
}

// ---------------- GameObject ----------------

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    // Compared before and after, because the own flag may not matter: switching a child on under
    // an inactive parent changes nothing in the hierarchy and sends no notice.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    if (live_ && was != activeInHierarchy()) runtime().activationChanged(*this);
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

Component* GameObject::addComponent(const std::string& typeName) {
    const TypeInfo* info = registry::find(typeName);
    if (!info) {
        log::error("addComponent: unknown component type \"" + typeName + "\" on \"" + path() + "\"");
        return nullptr;
    }
    auto c = info->instantiate();
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

Component* GameObject::getComponent(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->removalPending() && c->typeName() == typeName) return c.get();
    return nullptr;
}

// The owner is set and the component stored before the runtime hears of it, so code run from that
// notice can already reach its object. On an object that is not live, the component is only
// stored.
void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (live_) runtime().componentAttached(*raw);
}

// An inactive object receives nothing and counts 0. The receivers are gathered before the first
// call, because a handler may add or remove components and so upset a loop over components_. Each
// reference is asked again before its call and skipped if it gives null.
int GameObject::deliverMessage(const std::string& name, const MessageArg& arg) {
    if (!activeInHierarchy()) return 0;
    std::vector<Ref<Component>> targets;
    for (auto& c : components_)
        if (!c->removalPending() && c->type() && c->type()->findMessage(name)) targets.emplace_back(c.get());
    int count = 0;
    for (auto& t : targets)
        if (Component* c = t.get()) {
            c->type()->findMessage(name)->call(*c, arg);
            ++count;
        }
    return count;
}

int GameObject::sendMessage(const std::string& name, const MessageArg& arg, SendOptions options) {
    int n = deliverMessage(name, arg);
    if (n == 0 && options == SendOptions::RequireReceiver)
        log::error("message \"" + name + "\" has no receiver on \"" + path() + "\"");
    return n;
}

// Lists the subtree before sending, so handlers may change the tree. Children are pushed in
// reverse to be popped in order: A with children B and C, and D under B, gives A, B, D, C.
// Inactive objects are listed too, but deliverMessage turns them away.
int GameObject::broadcastMessage(const std::string& name, const MessageArg& arg, SendOptions options) {
    std::vector<Ref<GameObject>> all;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        all.emplace_back(g);
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(it->get());
    }
    int n = 0;
    for (auto& r : all)
        if (GameObject* g = r.get()) n += g->deliverMessage(name, arg);
    if (n == 0 && options == SendOptions::RequireReceiver)
        log::error("message \"" + name + "\" has no receiver under \"" + path() + "\"");
    return n;
}

// Goes parent first, then children in order. Without includeInactive, an object switched off hides
// its whole subtree. Only flags from the starting object downwards are tested, so an inactive
// ancestor above it has no effect.
void GameObject::collectComponents(std::vector<Component*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf_) return;
    for (auto& c : components_)
        if (!c->removalPending()) out.push_back(c.get());
    for (auto& child : children_)
        if (!child->removalPending()) child->collectComponents(out, includeInactive);
}

// ---------------- Component ----------------

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

const std::string& Component::typeName() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string unnamed = "Component";
    return type_ ? type_->name : unnamed;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->live_) runtime().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->live_ && owner_->activeInHierarchy() && !removalPending();
}

RoutineId Component::startRoutine(Routine routine) { return runtime().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { runtime().stopRoutine(id); }
void Component::stopAllRoutines() { runtime().stopRoutinesOf(*this); }

namespace {
// Both parameters are taken by value so that the coroutine keeps its own copies; references could
// dangle once it is suspended in the wait.
Routine delayedCall(double delaySec, std::function<void()> fn) {
    co_await waitSeconds(delaySec);
    fn();
}
}  // namespace

// The call runs as a routine of this component, so the returned id can be given to stopRoutine to
// cancel it before the delay ends.
RoutineId Component::invoke(float delaySec, std::function<void()> fn) {
    return startRoutine(delayedCall(delaySec, std::move(fn)));
}

}  // namespace eng
