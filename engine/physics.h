#pragma once
// 2D physics on Box2D: one world for the running game (a scene's bodies leave with it), rigid
// bodies, colliders, constant forces, joints, ray casts and overlap queries, contacts and
// pointer presses delivered to components.
//
// Sections: query results; the world module; Rigidbody; colliders; ConstantForce; joints;
// DragBody; free functions.
//
// How bodies meet the scene:
// - A `Rigidbody` is the body of its object. Before every step, an object moved by code
//   (transform setters, tweens, reparenting, a moving parent) moves its body there: dynamic
//   and static bodies jump, kinematic bodies get the velocity that reaches the target in
//   one step, so they push what they meet on the way (a body that has not stepped yet, and
//   a kinematic jump longer than `kKinematicJumpLimit`, are placed directly). After every
//   step each body's pose is written back to its object (as local values under its parent).
//   Only moves by code are looked for: a step in which no code moved any transform looks at
//   none, and the write-back touches only the bodies that moved.
// - A collider belongs to the nearest Rigidbody on its object or its parents (one compound
//   body); without one it gets a static body of its own. Shapes follow the lossy scale.
//   Collider and body fields are set through setters (the scene loader and the editor go
//   through them too); a change takes effect before the next step or query, and a component
//   whose fields did not change costs the step nothing.
// - Frozen axes are joints to the ground: a line joint for one frozen axis, a pin for both,
//   so contacts push against a body that really holds; what the joint gives is taken out
//   after the step, so a frozen coordinate stays exactly where it was frozen.
// - Solid collisions need a dynamic body on one side. Trigger areas are tracked by overlap
//   after every step: a trigger meets every collider of another body as long as one of the
//   two has a Rigidbody (kinematic and static ones count), so static level geometry never
//   sets off a static trigger. A trigger exit is delivered when the two stop overlapping,
//   when either collider is disabled, deactivated or removed.
// - Contact hooks run after the step, never during it: onCollisionEnter, onTriggerEnter and
//   onTriggerExit go to every component of the collider's object and, when the collider
//   belongs to a Rigidbody on another object, to that object's components too. Both parties
//   are told; `Collision::relativeVelocity` is the other's velocity minus ours at the
//   contact point, and `Collision::gameObject` the object of the other's Rigidbody (its
//   collider's object when it has none). A trigger enter whose collider went away before
//   its turn is dropped for both parties. A party removed, deactivated or (for enters) whose collider was disabled
//   by an earlier delivery gets no later ones. Hooks reach disabled components too, as a
//   disabled behaviour may want to wake up on contact.
// - Pointer: a press goes to the components of the topmost collider's object under the
//   pointer (triggers included); its drags and release follow that object.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/runtime.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2World;

namespace eng {

class Rigidbody;
class Collider;
class Joint;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Ray casts without a length reach this far (the whole level many times over).
constexpr float kUnlimitedRayLength = 10000.0f;
// A kinematic body moved by code further than this in one step is placed, not swept.
constexpr float kKinematicJumpLimit = 4.0f;
// The place of a component that is in none of the world's lists.
constexpr std::size_t kUnlisted = std::numeric_limits<std::size_t>::max();

// ---------------- query results ----------------

struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point;
    Vec2 normal;
    float distance = 0;
    float fraction = 0;  // distance over the cast length (kUnlimitedRayLength when unlimited)
    GameObject* gameObject() const;
    Rigidbody* rigidbody() const;
};

struct QueryFilter {
    std::uint32_t layerMask = 0xFFFFFFFFu;  // bit n: colliders of `layer` n
    bool hitTriggers = true;
};

// ---------------- the world module ----------------

class PhysicsWorld : public Module {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 g);

    // ---- queries (they first bring bodies up to date with code moves) ----
    // The first collider along the ray; colliders that contain the origin are not hit.
    std::optional<RaycastHit> raycast(Vec2 origin, Vec2 direction, float maxDistance = kInfinity,
                                      QueryFilter filter = {});
    // Every collider along the ray, nearest first, one hit per collider.
    std::vector<RaycastHit> raycastAll(Vec2 origin, Vec2 direction, float maxDistance = kInfinity,
                                       QueryFilter filter = {});
    // Colliders overlapping the world-aligned rectangle with these opposite corners.
    std::vector<Collider*> overlapArea(Vec2 cornerA, Vec2 cornerB, QueryFilter filter = {});
    std::vector<Collider*> overlapBox(Vec2 center, Vec2 size, float angleDegrees = 0, QueryFilter filter = {});
    std::vector<Collider*> overlapCircle(Vec2 center, float radius, QueryFilter filter = {});
    std::vector<Collider*> overlapPointAll(Vec2 point, QueryFilter filter = {});
    // The topmost collider containing the point (see colliderAt), or null.
    Collider* overlapPoint(Vec2 point, QueryFilter filter = {});
    // The topmost collider under a world point, triggers included: the one whose object (or
    // nearest parent with a sprite) draws with the highest sorting order; among equals, the
    // most recently created collider.
    Collider* colliderAt(Vec2 point);
    // Larger touch areas: a press that meets no collider goes to a control (as `isControl`
    // tells) whose box, grown `reach` times about its centre, holds the point; the smallest
    // such. A reach of 1 turns it off.
    void setPointerReach(float reach, std::function<bool(const GameObject&)> isControl) {
        pointerReach_ = reach;
        isControl_ = std::move(isControl);
    }
    float pointerReach() const { return pointerReach_; }
    Collider* reachableAt(Vec2 point);

    // Brings bodies, shapes and joints up to date with the scene now (queries do this).
    void syncTransforms();
    // Number of Box2D bodies (every Rigidbody and every lone collider has one).
    int bodyCount() const;
    b2World& box2dWorld() { return *world_; }

    // ---- module hooks ----
    void onFixedStep(double stepSec) override;
    void onComponentRemoved(Component& c) override;
    void onSceneUnloading() override;
    void onSceneLoaded() override;
    bool onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

    // ---- called by the components ----
    // A setter changed a field: the component is brought up to date before the next step.
    void bodyChanged(Rigidbody& rb);
    void colliderChanged(Collider& c);
    void rigidbodyEnabled(Rigidbody& rb);
    void rigidbodyDisabled(Rigidbody& rb);
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void jointEnabled(Joint& j);
    void jointDisabled(Joint& j);
    // Creates what is still waiting to be created (bodies, fixtures, joints).
    void flushStructure();

    // A contact to deliver after the step.
    struct ContactRecord {
        enum class Kind { Collision, TriggerEnter, TriggerExit };
        Kind kind = Kind::Collision;
        Ref<Collider> a, b;
        Vec2 point;
        Vec2 relativeVelocity;  // b's velocity minus a's at the point
    };
    // Two colliders that overlapped after the last step, one of them a trigger.
    struct TriggerPair {
        std::uint64_t lo = 0, hi = 0;  // the colliders' serials, lo < hi
        Ref<Collider> a, b;
        bool entered = false;  // its enter has been delivered
    };
    class Listener;

private:
    float pointerReach_ = 1;
    std::function<bool(const GameObject&)> isControl_;
    // structure
    void makeWorld();
    void renewIfEmptied();
    void createBody(Rigidbody& rb);
    void sortBodiesByDepth();
    void destroyBody(Rigidbody& rb);
    void buildCollider(Collider& c, Rigidbody* carrier);
    void destroyFixtures(Collider& c);
    void buildJoint(Joint& j);
    void destroyJoint(Joint& j);
    void applyBodySettings(Rigidbody& rb);
    void reweigh(Rigidbody& rb);   // weighs it again before the next step
    void refreeze(Rigidbody& rb);  // sets its frozen axes again before the next step
    void settleChanged();
    void applyMass(Rigidbody& rb);
    void applyFreeze(Rigidbody& rb);
    // transforms
    void syncFromTransforms(bool forStep);
    void syncBody(Rigidbody& rb, bool forStep);
    void syncCollider(Collider& c);
    void syncJoint(Joint& j);
    void finishDrives();
    void holdFrozenAxes();
    void writeBack();
    void wakeAround(b2Body* body);
    // contacts
    void checkJointBreaks(double stepSec);
    void trackTriggers();
    void deliverContacts();
    void deliver(const ContactRecord& r);
    void endTriggerPairsOf(Collider& c);
    void jointGone(b2Joint* j);  // Box2D removed it with one of its bodies

    Vec2 gravity_{0, -9.81f};
    std::unique_ptr<b2World> world_;
    b2Body* ground_ = nullptr;
    std::unique_ptr<Listener> listener_;
    // Removals leave a null (each component knows its place), closed up before the lists are
    // next walked: a scene of many bodies leaves in time that grows with its size.
    template <class T>
    void enlist(std::vector<T*>& list, T& item);
    template <class T>
    bool delist(std::vector<T*>& list, T& item);
    template <class T>
    static void closeUp(std::vector<T*>& list);
    template <class T>
    static void sortByPlace(std::vector<T*>& changed);
    void closeGaps();
    std::vector<Rigidbody*> bodies_;    // enabled Rigidbodies, parents before children once built
    // What a step reads and writes of each enabled Rigidbody, side by side in one array
    // (steps_[i] is bodies_[i]'s): the write-back walks it without visiting the components.
    struct BodyStep {
        b2Body* body = nullptr;  // null until its body is made, and once it left
        Transform* transform = nullptr;
        Vec2 writtenPos;         // the pose last written to or taken from the transform
        float writtenAngle = 0;  // radians
        bool nested = false;     // below another object: its local pose follows the parent's
        bool holdsAxes = false;  // a joint holds a frozen axis
        bool stepped = false;    // has been through a step since its body was made
    };
    std::vector<BodyStep> steps_;
    BodyStep& stepOf(const Rigidbody& rb);
    void closeUpBodies();
    std::vector<Rigidbody*> drives_;    // kinematic bodies swept to a code move in this step
    std::vector<Collider*> colliders_;  // enabled colliders
    std::vector<Joint*> joints_;        // enabled joints
    bool listGaps_ = false;
    std::vector<Rigidbody*> changedBodies_;    // fields set (or a rebuild to weigh) since the last step
    std::vector<Collider*> changedColliders_;  // fields set, or moved by code, since the last step
    std::uint64_t seenCodeMoves_ = ~0ull;      // Transform::codeMovesAnywhere() at the last look
    bool drivesPending_ = false;               // a query placed a kinematic body the step will sweep
    double stepSec_ = kFixedStepSec;
    bool structureDirty_ = false;
    bool emptiedBodies_ = false;  // bodies have been destroyed since the world was made
    bool unloading_ = false;
    bool delivering_ = false;
    std::vector<ContactRecord> contacts_;
    std::vector<TriggerPair> triggerPairs_;  // sorted by (lo, hi)
    std::vector<float> scratchKey_;
    Ref<GameObject> pressed_;
};

// ---------------- Rigidbody ----------------

class Rigidbody final : public Component {
public:
    enum class ForceMode { Force, Impulse };

    float mass() const { return mass_; }  // the body's total mass; collider densities only share it out
    float gravityScale() const { return gravityScale_; }
    bool isKinematic() const { return isKinematic_; }
    bool freezePositionX() const { return freezePositionX_; }
    bool freezePositionY() const { return freezePositionY_; }
    bool freezeRotation() const { return freezeRotation_; }
    float linearDamping() const { return linearDamping_; }
    float angularDamping() const { return angularDamping_; }
    bool simulated() const { return simulated_; }
    void setMass(float v) { change(mass_, v); }
    void setGravityScale(float v) { change(gravityScale_, v); }
    void setKinematic(bool v) { change(isKinematic_, v); }
    void setFreezePositionX(bool v) { change(freezePositionX_, v); }
    void setFreezePositionY(bool v) { change(freezePositionY_, v); }
    void setFreezeRotation(bool v) { change(freezeRotation_, v); }
    void setLinearDamping(float v) { change(linearDamping_, v); }
    void setAngularDamping(float v) { change(angularDamping_, v); }
    void setSimulated(bool v) { change(simulated_, v); }

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second, counter-clockwise
    void setAngularVelocity(float degreesPerSec);
    // A force acts during the next step (forces added between steps add up); an impulse
    // changes the velocity at once.
    void addForce(Vec2 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(float torque, ForceMode mode = ForceMode::Force);
    Vec2 position() const;  // world
    float rotation() const; // world, degrees
    // Releases every frozen axis.
    void clearConstraints();
    void wakeUp();
    bool isSleeping() const;
    b2Body* box2dBody() const { return body_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    b2Body* ensureBody() const;
    template <class V>
    void change(V& field, V value) {
        if (field == value) return;
        field = value;
        changed();
    }
    void changed();

    float mass_ = 1;
    float gravityScale_ = 1;
    bool isKinematic_ = false;
    bool freezePositionX_ = false;
    bool freezePositionY_ = false;
    bool freezeRotation_ = false;
    float linearDamping_ = 0;
    float angularDamping_ = 0.05f;
    bool simulated_ = true;

    PhysicsWorld* world_ = nullptr;  // the world whose lists hold it
    std::size_t listSlot_ = kUnlisted;
    bool queued_ = false;            // waits in the world's list of changed bodies
    b2Body* body_ = nullptr;
    b2Joint* freezeJoint_ = nullptr;
    std::vector<Collider*> carried_;  // colliders whose fixtures its body holds
    Vec2 frozenAt_;           // where the frozen axes hold the body
    int depth_ = 0;
    bool massDirty_ = true;
    bool freezeDirty_ = true;
    bool driven_ = false;     // kinematic: carries a code move through this step
    bool hasDriveFrom_ = false;
    Vec2 driveFromPos_;       // where a query found it before placing it at its target
    float driveFromAngle_ = 0;
    Vec2 driveToPos_;
    float driveToAngle_ = 0;  // radians
    Vec2 savedVelocity_;
    float savedAngularVelocity_ = 0;
    // what the body was last set up with
    struct Applied {
        float mass = -1, gravityScale = 1, linearDamping = 0, angularDamping = 0;
        bool isKinematic = false, freezeX = false, freezeY = false, freezeRotation = false, simulated = true;
        bool operator==(const Applied&) const = default;
    } applied_;
    std::uint64_t syncedChain_ = ~0ull;  // chain version when body and transform last agreed
};

// ---------------- colliders ----------------

// A collider's shapes in its object's local space, before scale.
struct LocalShapes {
    std::vector<std::vector<Vec2>> polygons;  // convex, at most 8 points each
    struct Circle {
        Vec2 center;
        float radius;
    };
    std::vector<Circle> circles;
};

class Collider : public Component {
public:
    Collider();

    bool isTrigger() const { return isTrigger_; }
    float density() const { return density_; }
    float friction() const { return friction_; }
    float bounciness() const { return bounciness_; }
    int layer() const { return layer_; }  // 0 to 31, for query layer masks
    // Solid colliders of one layer that all set this pass through one another (snowflakes
    // that should not knock each other out); they still meet everything else.
    bool ignoreSameLayer() const { return ignoreSameLayer_; }
    Vec2 offset() const { return offset_; }
    void setTrigger(bool v) { change(isTrigger_, v); }
    void setDensity(float v) { change(density_, v); }
    void setFriction(float v) { change(friction_, v); }
    void setBounciness(float v) { change(bounciness_, v); }
    void setLayer(int v) { change(layer_, v); }
    void setIgnoreSameLayer(bool v) { change(ignoreSameLayer_, v); }
    void setOffset(Vec2 v) { change(offset_, v); }

    // The Rigidbody whose body carries this collider (this object's or the nearest
    // parent's), or null for a collider on a static body of its own.
    Rigidbody* attachedRigidbody() const;
    // Creation order of colliders; later ones are drawn on top among equals.
    std::uint64_t serial() const { return serial_; }

    void onEnable() override;
    void onDisable() override;

    // For the world: the shapes and the values that decide them.
    virtual void localShapes(LocalShapes& out) const = 0;
    virtual void shapeKey(std::vector<float>& out) const = 0;
    // Whether shapeKey would write exactly these n values (asked every step, so the
    // colliders here answer without building the key).
    virtual bool shapeKeyIs(const float* key, std::size_t n) const;

protected:
    // Sets a field and tells the world, which rebuilds the fixtures before the next step.
    template <class V>
    void change(V& field, V value) {
        if (field == value) return;
        field = std::move(value);
        changed();
    }
    void changed();

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    float density_ = 1;
    float friction_ = 0.4f;
    float bounciness_ = 0;
    int layer_ = 0;
    bool ignoreSameLayer_ = false;
    Vec2 offset_;

    std::uint64_t serial_;
    PhysicsWorld* world_ = nullptr;  // the world whose lists hold it
    std::size_t listSlot_ = kUnlisted;
    bool queued_ = false;            // waits in the world's list of changed colliders
    std::vector<b2Fixture*> fixtures_;
    b2Body* ownBody_ = nullptr;       // static body when no Rigidbody carries it
    Rigidbody* carrier_ = nullptr;    // the Rigidbody whose body holds the fixtures
    bool needsBuild_ = true;
    std::vector<float> key_;          // shape, material and pose the fixtures were built from
    std::uint64_t syncedChain_ = ~0ull;
};

class BoxCollider : public Collider {
public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 v) { change(size_, v); }
    void localShapes(LocalShapes& out) const override;
    void shapeKey(std::vector<float>& out) const override;
    bool shapeKeyIs(const float* key, std::size_t n) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float v) { change(radius_, v); }
    void localShapes(LocalShapes& out) const override;
    void shapeKey(std::vector<float>& out) const override;
    bool shapeKeyIs(const float* key, std::size_t n) const override;

private:
    float radius_ = 0.5f;
};

// A simple polygon (convex or not, either winding); concave ones and those with more
// than eight points are cut into triangles.
class PolygonCollider : public Collider {
public:
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> v) { change(points_, std::move(v)); }
    void localShapes(LocalShapes& out) const override;
    void shapeKey(std::vector<float>& out) const override;
    bool shapeKeyIs(const float* key, std::size_t n) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// ---------------- ConstantForce ----------------

// Pushes the Rigidbody of its object every step.
class ConstantForce : public Component {
public:
    Vec2 force;          // world space
    Vec2 relativeForce;  // in the body's own axes
    float torque = 0;
    void fixedUpdate() override;
};

// ---------------- joints ----------------

// A joint between the Rigidbody of its object and `connectedBody`, or the world when no
// body is connected. Anchors are local points of the two objects (the connected anchor is a
// world point when connected to the world). A joint whose connected body goes away stops
// acting (it never falls back to the world). With a finite `breakForce` the joint breaks
// (and its component is removed) when its reaction force exceeds it.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec2 anchor;
    Vec2 connectedAnchor;
    // Places the connected anchor where the anchor is when the joint is first made.
    bool autoConfigureConnectedAnchor = false;
    bool enableCollision = false;
    float breakForce = kInfinity;

    bool isActive() const { return joint_ != nullptr; }
    bool broken() const { return broken_; }
    Vec2 reactionForce() const;
    b2Joint* box2dJoint() const { return joint_; }

    void onEnable() override;
    void onDisable() override;

    // For the world: makes the Box2D joint between bodies a and b (b may be the ground)
    // whose anchors are at these world points.
    virtual b2Joint* create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) = 0;
    virtual void firstConfigure(Vec2 /*worldAnchor*/, Vec2 /*worldConnectedAnchor*/) {}
    virtual void paramKey(std::vector<float>& out) const = 0;

private:
    friend class PhysicsWorld;
    std::size_t listSlot_ = kUnlisted;
    b2Joint* joint_ = nullptr;
    bool configured_ = false;
    bool wasConnected_ = false;  // connectedBody was set when the joint was first made
    bool broken_ = false;
    bool reportedMissingBody_ = false;
    Rigidbody* builtWith_ = nullptr;  // the connected body the joint was made with
    std::vector<float> key_;
};

// Keeps the two anchors at `distance`; with `maxDistanceOnly` they may come closer (a rope).
class DistanceJoint : public Joint {
public:
    float distance = 1;
    bool autoConfigureDistance = true;  // take the distance at which the joint is first made
    bool maxDistanceOnly = false;
    b2Joint* create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;
    void firstConfigure(Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;
    void paramKey(std::vector<float>& out) const override;
};

// A rope: the anchors stay at most `maxLength` apart.
class RopeJoint : public Joint {
public:
    float maxLength = 1;
    b2Joint* create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;
    void paramKey(std::vector<float>& out) const override;
};

// Pins the anchor to the connected anchor; the bodies turn about it. Angles in degrees.
class HingeJoint : public Joint {
public:
    HingeJoint() { autoConfigureConnectedAnchor = true; }
    bool useLimits = false;
    float lowerAngle = 0;
    float upperAngle = 0;
    bool useMotor = false;
    float motorSpeed = 0;  // degrees per second
    float maxMotorTorque = 10000;
    float jointAngle() const;  // degrees, relative to the angle when made
    b2Joint* create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;
    void paramKey(std::vector<float>& out) const override;
};

// ---------------- DragBody ----------------

// While the pointer holds its object, pulls the grabbed point of its body towards the
// pointer with a velocity proportional to the distance (a spring without overshoot).
// Without a Rigidbody it moves the object itself.
class DragBody : public Component {
public:
    float stiffness = 12;  // per second: speed = stiffness × distance
    float maxSpeed = 30;

    bool held() const { return held_; }
    void onPointerDown(const PointerInfo& p) override;
    void onPointerDrag(const PointerInfo& p) override;
    void onPointerUp(const PointerInfo& p) override;
    void fixedUpdate() override;

private:
    bool held_ = false;
    Vec2 grabLocal_;  // grabbed point in the body's frame (unscaled)
    Vec2 target_;
};

inline PhysicsWorld::BodyStep& PhysicsWorld::stepOf(const Rigidbody& rb) { return steps_[rb.listSlot_]; }

// ---------------- free functions ----------------

// The running world's physics, created on first use.
PhysicsWorld& physics();

}  // namespace eng
