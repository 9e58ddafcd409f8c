#pragma once
// What the physics source files share: conversions to and from Box2D, and a few scene walks.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/gameobject.h"
#include "engine/physics.h"

namespace eng::physics_detail {

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }

// Box2D checks its input with assertions that stop the program: only finite values go in.
inline bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool finite(float f) { return std::isfinite(f); }

// The area of a simple polygon, positive when its points run counter-clockwise.
template <class Point>
float signedArea(const std::vector<Point>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& u = p[i];
        const Point& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

inline Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

// Sum of the code versions of the transforms from the object up to its root: it changes
// whenever code touches the object's transform or any ancestor's (versions only grow), and
// not when the physics step writes a pose back.
inline std::uint64_t chainVersion(const GameObject& g) {
    std::uint64_t sum = 0;
    for (const GameObject* o = &g; o; o = o->parent()) sum += o->transform().codeVersion() + 1;
    return sum;
}

inline int depthOf(const GameObject& g) {
    int d = 0;
    for (const GameObject* o = g.parent(); o; o = o->parent()) ++d;
    return d;
}

// The object or an ancestor is about to be removed.
inline bool isGoing(const GameObject* g) {
    for (; g; g = g->parent())
        if (g->removalPending()) return true;
    return false;
}

// Can this object still take part in contacts and presses?
inline bool reachable(const GameObject* g) { return g && !isGoing(g) && g->activeInHierarchy(); }

// The nearest Rigidbody on the object or its parents that has a body.
// Asked for every collider on every step: it walks the components in place rather than
// collecting them.
inline Rigidbody* carrierFor(const GameObject& g) {
    for (const GameObject* o = &g; o; o = o->parent())
        for (const auto& c : o->components())
            // Rigidbody is final, so its exact type is enough: far cheaper than a dynamic_cast.
            if (const Component* comp = c.get(); comp && typeid(*comp) == typeid(Rigidbody)) {
                auto* rb = static_cast<Rigidbody*>(c.get());
                if (!c->removalPending() && rb->box2dBody()) return rb;
            }
    return nullptr;
}

// The running world's physics if it exists (never creates it: used on the way out).
inline PhysicsWorld* runningPhysics() {
    Runtime* rt = Runtime::current();
    return rt ? rt->module<PhysicsWorld>() : nullptr;
}

}  // namespace eng::physics_detail
