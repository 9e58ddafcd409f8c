#pragma once
// The component base. Every behaviour of the game is a Component attached to a GameObject.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/message.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
class Collider3D;
struct TypeInfo;

struct Collision {
    Collider* collider = nullptr;       // the other party's collider
    GameObject* gameObject = nullptr;   // the other party's object
    Vec2 relativeVelocity;              // other's velocity minus ours at the contact
    Vec2 point;                         // a contact point in world space
};

struct PointerInfo {
    Vec2 worldPosition;
    Vec2 screenPosition;  // reference pixels, y down
};

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const TypeInfo* type() const { return type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // --- Hooks. None of them may delete an object directly: removals, spawns and scene
    // loads requested inside a hook are queued and applied at the end of the frame
    // (spawned objects are awake at once and start before their first update).
    // awake: once, when the component first sits in an active hierarchy, before onEnable.
    virtual void awake() {}
    // onEnable / onDisable: each time the component becomes active and enabled / stops being so.
    virtual void onEnable() {}
    virtual void onDisable() {}
    // start: once, before the first update of this component, after every awake of the
    // objects loaded with it.
    virtual void start() {}
    // fixedUpdate: every physics step (0.02 s of game time), before the world steps.
    virtual void fixedUpdate() { hooksUnused_ |= kNoFixedUpdate; }
    // update: once a frame. lateUpdate: once a frame after every update, routine and tween.
    virtual void update() { hooksUnused_ |= kNoUpdate; }
    virtual void lateUpdate() { hooksUnused_ |= kNoLateUpdate; }
    // onDestroy: when the removal takes effect, after onDisable. Routines are already stopped.
    virtual void onDestroy() {}
    // Contacts: delivered after the physics step to both parties.
    virtual void onTriggerEnter(Collider& /*other*/) { hooksUnused_ |= kNoTriggerEnter; }
    virtual void onTriggerExit(Collider& /*other*/) { hooksUnused_ |= kNoTriggerExit; }
    virtual void onCollisionEnter(const Collision& /*collision*/) { hooksUnused_ |= kNoCollisionEnter; }
    // 3D trigger volumes (engine/space3d.h): delivered after the physics step to both parties.
    virtual void onTriggerEnter3D(Collider3D& /*other*/) {}
    virtual void onTriggerExit3D(Collider3D& /*other*/) {}
    // onGUI: once a frame after lateUpdate, while the immediate-mode overlay (engine/gui.h)
    // records what to draw above every canvas; the gui:: calls work only in here.
    virtual void onGUI() {}
    // Pointer: a press on the topmost collider of this object, the drag of every frame while
    // the pointer is held, and the release (delivered even if the pointer left the collider).
    virtual void onPointerDown(const PointerInfo& /*p*/) {}
    virtual void onPointerDrag(const PointerInfo& /*p*/) {}
    virtual void onPointerUp(const PointerInfo& /*p*/) {}

    // --- Timed routines owned by this component; they stop when it is removed or its
    // object is deactivated.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    // Runs `fn` after `delaySec` seconds of game time (a routine).
    RoutineId invoke(float delaySec, std::function<void()> fn);

    // The hooks this component's class leaves as they are: the empty ones above mark
    // themselves on their first call, and the frame and the contacts then pass them by.
    enum HookMark : unsigned char {
        kNoFixedUpdate = 1,
        kNoUpdate = 2,
        kNoLateUpdate = 4,
        kNoTriggerEnter = 8,
        kNoTriggerExit = 16,
        kNoCollisionEnter = 32,
    };
    bool leavesEmpty(HookMark hook) const { return (hooksUnused_ & hook) != 0; }

    // --- Helpers that read like the game's own code.
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

private:
    friend class GameObject;
    friend class Runtime;
    friend struct TypeInfo;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable has run and onDisable not since
    std::size_t liveSlot_ = 0;    // where the runtime's list of live components holds it
    unsigned char hooksUnused_ = 0;  // HookMark bits
};

}  // namespace eng
