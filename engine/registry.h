#pragma once
// The component type registry as the rest of the runtime sees it: type names, fields and
// message handlers, and addComponent<T>. It needs no JSON parser: the field readers and
// ENG_REGISTER_COMPONENT live in engine/types.h, included only where types are registered.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/message.h"

namespace eng {

using Json = nlohmann::json;

// What a field needs from the loader while it reads its value.
class FieldLoader {
public:
    virtual ~FieldLoader() = default;
    virtual void error(const std::string& message) = 0;
    // Resolves an object reference ("@path") once every object of the file exists.
    virtual void resolveObject(const std::string& reference, std::function<void(GameObject*)> assign) = 0;
};

// Maps originals to their copies while an object is copied.
struct CopyMap {
    std::function<GameObject*(GameObject*)> object;
    std::function<Component*(Component*)> component;
};

// What a field holds, as an editor shows it.
enum class FieldKind { Bool, Int, Float, String, Vec2, Color, Reference, List, Other };

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Other;
    // The field's value as scene data ("@path" for a reference, null when unset); null for
    // values scene data writes some other way (Other kinds).
    std::function<Json(const Component&)> save;
    std::function<void(Component&, const Json&, FieldLoader&)> load;
    std::function<void(Component& dst, const Component& src, const CopyMap&)> copy;
    // Set for a field naming an object that the component copies (a template placed in the
    // scene): the load check refuses one that names the component's own object or one
    // above it.
    std::function<Ref<GameObject>*(Component&)> copiedObject;
};

struct MessageInfo {
    std::function<void(Component&, const MessageArg&)> call;
    // The handler takes a scene object (`void h(GameObject*)`): user-interface controls
    // then pass their own object rather than their value.
    bool takesObject = false;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::map<std::string, MessageInfo> messages;
    std::vector<std::type_index> bases;  // merged into fields and messages on first use

    const FieldInfo* findField(const std::string& n) const;
    const MessageInfo* findMessage(const std::string& n) const;
    std::unique_ptr<Component> instantiate() const;
};

namespace registry {
void add(std::type_index cls, std::unique_ptr<TypeInfo> info);
const TypeInfo* find(const std::string& typeName);
const TypeInfo* find(std::type_index cls);
std::vector<std::string> names();
}  // namespace registry

// Reads a field value of type F from scene data (engine/types.h); a header may declare a
// specialization for its own enum, defined next to the component's registration.
template <class F>
struct Codec;

// Creates a component of class T with its registry entry attached.
template <class T>
std::unique_ptr<T> createComponent() {
    const TypeInfo* info = registry::find(std::type_index(typeid(T)));
    std::unique_ptr<Component> c = info ? info->instantiate() : std::unique_ptr<Component>(new T());
    return std::unique_ptr<T>(static_cast<T*>(c.release()));
}

template <class T>
T* GameObject::addComponent() {
    auto c = createComponent<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
}

}  // namespace eng

// A registration needs the field readers: a source file that registers a component
// includes engine/types.h.
#ifndef ENG_REGISTER_COMPONENT
#define ENG_REGISTER_COMPONENT(CLS, NAME) \
    static_assert(false, "a source file that registers a component includes engine/types.h");
#endif
