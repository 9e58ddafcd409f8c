#pragma once
// The little 3D the debug tools need, beside the 2D world: a 3D pose for an object, box
// and sphere trigger volumes, a rigid-body flag, a perspective camera for placing labels,
// and enter and exit notices delivered like the 2D ones. There is no 3D dynamics: volumes
// only report overlaps.
//
//   {"name": "door", "components": [{"type": "Transform3D", "position": [0, 1, 4]},
//                                   {"type": "BoxCollider3D", "size": [2, 2, 1], "isTrigger": true}]}
//   {"name": "mouse", "components": [{"type": "Transform3D"}, {"type": "Rigidbody3D"},
//                                    {"type": "SphereCollider3D", "radius": 0.5}]}
//
// A pair is checked when one of the two is a trigger and one of them (or an object above
// it) has a Rigidbody3D; onTriggerEnter3D and onTriggerExit3D reach every component of
// both objects after the physics step. Volumes are axis-aligned (rotation is ignored).
//
// Sections: vectors and rotations; Transform3D; bodies and volumes; Camera3D; the module.
#include <vector>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace eng {

// ---------------- vectors and rotations ----------------

inline constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
// The angle between two directions in degrees (0 when either is zero).
float angleBetween(Vec3 a, Vec3 b);

// Axes as the debug tools read them: x right, y up, z forward.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
    static Quat axisAngle(Vec3 axis, float degrees);
    // Turns about z, then x, then y (degrees), as an editor's rotation fields read.
    static Quat euler(Vec3 degrees);
    Quat operator*(Quat o) const;
    Vec3 rotate(Vec3 v) const;
};

// ---------------- Transform3D ----------------

// An object's place in 3D: its position and rotation relative to the nearest Transform3D
// above it in the hierarchy (or the world). Objects without one sit at their 2D world
// position with depth 0.
class Transform3D : public Component {
public:
    Vec3 localPosition;
    Quat localRotation;

    Vec3 position() const;  // world
    Quat rotation() const;  // world
    void setPosition(Vec3 world);
    Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }

private:
    const Transform3D* parentPose() const;
};

// The 3D world position of any object (see Transform3D).
Vec3 worldPosition3D(const GameObject& g);

// ---------------- bodies and volumes ----------------

class Rigidbody3D : public Component {
public:
    bool isKinematic = false;
    bool freezeRotation = false;
};

struct Bounds3D {
    Vec3 center, extents;  // half sizes
    Vec3 max() const { return center + extents; }
    Vec3 min() const { return center - extents; }
};

class Collider3D : public Component {
public:
    bool isTrigger = false;
    Vec3 center;  // offset from the object's 3D position

    void awake() override;  // installs the module
    virtual Bounds3D bounds() const = 0;
    bool overlaps(const Collider3D& other) const;
    // The body that carries this volume: on its object or above it.
    Rigidbody3D* attachedRigidbody() const;

protected:
    virtual float sphereRadius() const { return -1; }  // a sphere's radius, else negative
};

class BoxCollider3D : public Collider3D {
public:
    Vec3 size{1, 1, 1};
    Bounds3D bounds() const override;
};

class SphereCollider3D : public Collider3D {
public:
    float radius = 0.5f;
    Bounds3D bounds() const override;

protected:
    float sphereRadius() const override { return radius; }
};

// ---------------- Camera3D ----------------

// A perspective camera that places 3D points on the reference screen.
class Camera3D : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees

    // The first active 3D camera of the scene, or null.
    static Camera3D* main();
    // Screen pixels (y down) of a world point, and its depth along the view (negative:
    // behind the camera).
    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 position() const;
    Vec3 forward() const;
};

// ---------------- the module ----------------

class Physics3D : public Module {
public:
    void onFixedStep(double stepSec) override;
    void onSceneUnloading() override { touching_.clear(); }
    std::size_t touchingPairs() const { return touching_.size(); }

private:
    struct Contact {
        Ref<Collider3D> a, b;
    };
    std::vector<Contact> touching_;
};

// The runtime's 3D volumes, installed on first use (the first Collider3D installs it).
Physics3D& physics3D();

// Rotations in scene data are three angles in degrees, [x, y, z] (see Quat::euler).
template <>
struct Codec<Quat> {
    static void load(std::function<Quat*()> dest, const Json& j, FieldLoader& loader);
    static void copy(Quat& dst, const Quat& src, const CopyMap&) { dst = src; }
};

template <>
struct Codec<Vec3> {
    static void load(std::function<Vec3*()> dest, const Json& j, FieldLoader& loader);
    static void copy(Vec3& dst, const Vec3& src, const CopyMap&) { dst = src; }
};

}  // namespace eng
