#pragma once
// A component class with one instance per scene: the first one created wins and any later
// copy removes its own scene object. `Instance()` finds the scene's copy when the stored one
// is gone (after a scene change).
#include <string>
#include <typeindex>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/runtime.h"

template <class T>
class Singleton : public eng::Component {
public:
    static T* Instance() {
        if (!instance) instance = eng::findObjectOfType<T>();
        if (!instance)
            eng::log::warn("An instance of " + typeName() + " is needed in the scene, but there is none.");
        return instance.get();
    }
    static bool IsInstance() { return static_cast<bool>(instance); }
    // Forgets the instance, so that the next copy to wake becomes it (a screen that hands
    // the texts over to a level it runs inside itself).
    static void ReleaseInstance() { instance = eng::Ref<T>(); }

    // The creation hook. A subclass that needs awake too calls this first.
    void awake() override {
        T* self = static_cast<T*>(this);
        if (instance && instance.get() != self) {
            eng::destroy(gameObject());
            return;
        }
        instance = self;
    }

protected:
    static inline eng::Ref<T> instance;

private:
    static std::string typeName() {
        const eng::TypeInfo* info = eng::registry::find(std::type_index(typeid(T)));
        return info ? info->name : typeid(T).name();
    }
};
