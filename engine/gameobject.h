#pragma once
// Scene objects: a name, an active flag, a transform with parent and ordered children, and
// the components attached to it. Objects own their children and their components.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/message.h"
#include "engine/object.h"

namespace eng {

class GameObject;

// Position, rotation (degrees, counter-clockwise) and scale relative to the parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Vec2 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec2 localScale() const { return localScale_; }
    void setLocalPosition(Vec2 p);
    void setLocalRotation(float degrees);
    void setLocalScale(Vec2 s);

    Vec2 position() const;  // world
    float rotation() const; // world, degrees
    Vec2 lossyScale() const;
    void setPosition(Vec2 world);
    void setRotation(float worldDegrees);
    void translate(Vec2 worldDelta) { setPosition(position() + worldDelta); }

    // Converts between this transform's local space and world space.
    Vec2 transformPoint(Vec2 local) const;
    Vec2 inverseTransformPoint(Vec2 world) const;
    Vec2 transformDirection(Vec2 local) const;  // rotation only
    Vec2 up() const { return transformDirection({0, 1}); }
    Vec2 right() const { return transformDirection({1, 0}); }

    Transform* parent() const;
    // Moves the object under `newParent` (null: a root object). With `keepWorldPose` the
    // world position, rotation and scale stay; otherwise the local values stay.
    void setParent(Transform* newParent, bool keepWorldPose = true);
    int childCount() const;
    Transform* child(int index) const;
    // Finds a descendant by a path of names separated by '/' ("panel/btnNext").
    Transform* find(const std::string& path) const;
    int siblingIndex() const;
    bool isChildOf(const Transform& ancestor) const;

    // Bumped whenever this transform changes.
    unsigned version() const { return version_; }
    // Bumped whenever anything but the physics write-back changes it: physics uses it to
    // notice moves by code. `codeMovesAnywhere` counts those moves over every transform.
    unsigned codeVersion() const { return codeVersion_; }
    static std::uint64_t codeMovesAnywhere() { return codeMovesAnywhere_; }

private:
    friend class GameObject;
    friend class Runtime;
    friend class PhysicsWorld;
    void touched() {
        ++version_;
        ++codeVersion_;
        ++codeMovesAnywhere_;
    }
    // Where the physics step put the object (world pose); the local values change, and the
    // version with them, only where they differ.
    void placeFromPhysics(Vec2 world, float worldDegrees);
    GameObject& owner_;
    Vec2 localPosition_;
    float localRotation_ = 0;
    Vec2 localScale_{1, 1};
    unsigned version_ = 0;
    unsigned codeVersion_ = 0;
    static inline std::uint64_t codeMovesAnywhere_ = 0;
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // A word that groups objects across names ("tag" in scene data); empty by default.
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(const std::string& t) const { return tag_ == t; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activation runs onEnable/onDisable (and a first awake) over the whole subtree.
    void setActive(bool active);

    // The path of names from the root ("GameUI/panelWin/panel").
    std::string path() const;

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component of a registered type (the registry knows its fields and messages).
    template <class T>
    T* addComponent();
    Component* addComponent(const std::string& typeName);

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    Component* getComponent(const std::string& typeName) const;

    // Messages: every component of this object that handles `name` receives it.
    // Returns the number of receivers.
    int sendMessage(const std::string& name, const MessageArg& arg = {},
                    SendOptions options = SendOptions::DontRequireReceiver);
    // The same to this object and every descendant.
    int broadcastMessage(const std::string& name, const MessageArg& arg = {},
                         SendOptions options = SendOptions::DontRequireReceiver);

    bool isPersistent() const { return persistent_; }

private:
    friend class Transform;
    friend class Runtime;
    friend class Component;
    friend class LoaderAccess;
    void attach(std::unique_ptr<Component> c);
    int deliverMessage(const std::string& name, const MessageArg& arg);
    void collectComponents(std::vector<Component*>& out, bool includeInactive) const;

    std::string name_;
    std::string tag_;
    Transform transform_;
    bool activeSelf_ = true;
    bool persistent_ = false;
    bool live_ = false;  // part of the running world (hooks are called)
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- template definitions ----

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removalPending()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removalPending()) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<Component*> all;
    collectComponents(all, includeInactive);
    for (auto* c : all)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<Component*> all;
    collectComponents(all, includeInactive);
    std::vector<T*> out;
    for (auto* c : all)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (auto* t = g->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const { return owner_->getComponentInParent<T>(); }

}  // namespace eng

// The component registry and addComponent<T>.
#include "engine/registry.h"
