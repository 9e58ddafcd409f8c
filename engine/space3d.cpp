// The 3D volumes: vector and rotation maths, poses, overlap tests, the camera's
// projection, and the module that finds entering and leaving pairs after each step.
// Sections: maths; poses; volumes; camera; the module; registration.
#include "engine/space3d.h"

#include <algorithm>
#include <cmath>

#include "engine/types.h"

namespace eng {

// ---------------- maths ----------------

float angleBetween(Vec3 a, Vec3 b) {
    // Lengths are measured first because the cosine below divides by their product, and a
    // direction of almost no length has no angle.
    float la = length(a), lb = length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    // Rounding can push the cosine of two parallel directions just past 1, where acos gives NaN,
    // hence the clamp.
    float c = std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

// The axis need not be unit length, as s divides by its length. For axis (0, 2, 0) and 90 degrees,
// half is 45 degrees and s is 0.707 / 2, giving w = 0.707 and y = 0.707. A zero axis gives the
// identity.
Quat Quat::axisAngle(Vec3 axis, float degrees) {
    float l = length(axis);
    if (l < 1e-9f) return {};
    float half = degrees * kDegToRad / 2, s = std::sin(half) / l;
    return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

Quat Quat::euler(Vec3 d) {
    // In a product the right-hand rotation acts first, so the order of these factors is what makes
    // z turn first and y last.
    return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Quat Quat::operator*(Quat o) const {
    return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

// Holds only for a unit quaternion. With w = y = 0.707 (90 degrees about y), (0, 0, 1) gives t =
// (1.414, 0, 0) and the result (1, 0, 0), so a positive turn about y takes forward to right.
Vec3 Quat::rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

namespace {
Quat inverse(Quat q) { return {q.w, -q.x, -q.y, -q.z}; }  // unit quaternions
}  // namespace

// ---------------- poses ----------------

const Transform3D* Transform3D::parentPose() const {
    // The search starts at the parent object, otherwise a pose would find itself and position()
    // would recurse without end.
    Transform* p = transform().parent();
    return p ? p->gameObject().getComponentInParent<Transform3D>() : nullptr;
}

Vec3 Transform3D::position() const {
    const Transform3D* p = parentPose();
    // Recurses up to the topmost pose. The offset is turned by the parent's world rotation before
    // being added, and no scale is applied.
    return p ? p->position() + p->rotation().rotate(localPosition) : localPosition;
}

Quat Transform3D::rotation() const {
    const Transform3D* p = parentPose();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform3D::setPosition(Vec3 world) {
    const Transform3D* p = parentPose();
    // Undoes position(): subtract the parent's position, then turn back. Under a parent at (0, 0,
    // 5) turned 90 degrees about y, world (1, 0, 5) becomes local (0, 0, 1).
    localPosition = p ? inverse(p->rotation()).rotate(world - p->position()) : world;
}

Vec3 worldPosition3D(const GameObject& g) {
    // Only the object's own pose counts here. A child without one uses its 2D position even when
    // an object above it has a Transform3D.
    if (auto* t = g.getComponent<Transform3D>()) return t->position();
    Vec2 p = g.transform().position();
    return {p.x, p.y, 0};
}

// ---------------- volumes ----------------

void Collider3D::awake() { physics3D(); }

Rigidbody3D* Collider3D::attachedRigidbody() const { return gameObject()->getComponentInParent<Rigidbody3D>(); }

Bounds3D BoxCollider3D::bounds() const {
    // Absolute sizes keep min() at or below max(), which the clamps in squaredDistance require.
    return {worldPosition3D(*gameObject()) + center, {std::abs(size.x) / 2, std::abs(size.y) / 2, std::abs(size.z) / 2}};
}

Bounds3D SphereCollider3D::bounds() const {
    float r = std::abs(radius);
    return {worldPosition3D(*gameObject()) + center, {r, r, r}};
}

namespace {
// The squared distance from a point to a box.
float squaredDistance(Vec3 p, const Bounds3D& box) {
    Vec3 lo = box.min(), hi = box.max();
    // q is the point of the box nearest to p. It equals p when p is inside, making the distance 0.
    Vec3 q{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
    return dot(p - q, p - q);
}
}  // namespace

// A negative sphereRadius() marks a box, which selects sphere against sphere, sphere against box,
// or box against box. Touching counts as overlapping: two spheres of radius 0.5 whose centres are
// 1 apart overlap.
bool Collider3D::overlaps(const Collider3D& other) const {
    Bounds3D a = bounds(), b = other.bounds();
    float ra = sphereRadius(), rb = other.sphereRadius();
    if (ra >= 0 && rb >= 0) return distance(a.center, b.center) <= ra + rb;
    if (ra >= 0) return squaredDistance(a.center, b) <= ra * ra;
    if (rb >= 0) return squaredDistance(b.center, a) <= rb * rb;
    Vec3 d = a.center - b.center, e = a.extents + b.extents;
    return std::abs(d.x) <= e.x && std::abs(d.y) <= e.y && std::abs(d.z) <= e.z;
}

// ---------------- camera ----------------

Camera3D* Camera3D::main() { return findObjectOfType<Camera3D>(); }

Vec3 Camera3D::position() const { return worldPosition3D(*gameObject()); }

Vec3 Camera3D::forward() const {
    auto* t = gameObject()->getComponent<Transform3D>();
    return t ? t->forward() : Vec3{0, 0, 1};
}

Vec3 Camera3D::worldToScreenPoint(Vec3 world) const {
    auto* t = gameObject()->getComponent<Transform3D>();
    Quat toView = inverse(t ? t->rotation() : Quat{});
    Vec3 v = toView.rotate(world - position());
    // The clamp keeps the tangent away from zero and from its blow-up at 90 degrees. At 90 degrees
    // of view the focal length is half the screen height, so a point with v.y equal to v.z lands
    // on the top edge.
    float focal = (kReferenceHeight / 2) / std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad / 2);
    // Avoids dividing by zero in the camera's plane. The returned z stays the true depth, and
    // callers need its sign, since points behind the camera also get screen coordinates, mirrored.
    float depth = std::abs(v.z) < 1e-6f ? 1e-6f : v.z;
    return {kReferenceWidth / 2 + v.x / depth * focal, kReferenceHeight / 2 - v.y / depth * focal, v.z};
}

// ---------------- the module ----------------

Physics3D& physics3D() {
    Runtime& rt = runtime();
    if (auto* p = rt.module<Physics3D>()) return *p;
    return *rt.addModule<Physics3D>();
}

namespace {
bool pairCounts(const Collider3D& a, const Collider3D& b) {
    if (!a.isTrigger && !b.isTrigger) return false;
    if (a.gameObject() == b.gameObject()) return false;
    return a.attachedRigidbody() || b.attachedRigidbody();
}

// Each side's handlers receive the other side's volume. The enabled test runs just before each
// call, so a handler can silence those after it.
void tellBoth(Collider3D& a, Collider3D& b, void (Component::*hook)(Collider3D&)) {
    for (Component* c : a.gameObject()->getComponents<Component>())
        if (c->isActiveAndEnabled()) (c->*hook)(b);
    if (!b.isActiveAndEnabled()) return;  // a's handler may have switched b off
    for (Component* c : b.gameObject()->getComponents<Component>())
        if (c->isActiveAndEnabled()) (c->*hook)(a);
}
}  // namespace

void Physics3D::onFixedStep(double) {
    std::vector<Collider3D*> live = findObjectsOfType<Collider3D>();
    std::vector<Contact> now;
    // Starting j after i visits each pair once and never pairs a volume with itself.
    for (std::size_t i = 0; i < live.size(); ++i)
        for (std::size_t j = i + 1; j < live.size(); ++j) {
            Collider3D &a = *live[i], &b = *live[j];
            if (a.isActiveAndEnabled() && b.isActiveAndEnabled() && pairCounts(a, b) && a.overlaps(b))
                now.push_back({&a, &b});
        }
    // Ignores order within a pair, so a pair found the other way round in the next step is still
    // the same contact.
    auto contains = [](const std::vector<Contact>& list, const Contact& c) {
        return std::any_of(list.begin(), list.end(), [&](const Contact& o) {
            return (o.a == c.a.get() && o.b == c.b.get()) || (o.a == c.b.get() && o.b == c.a.get());
        });
    };
    // The new list is stored before any handler runs, and the loops below walk local copies, so a
    // handler that leads to touching_ being cleared cannot disturb them.
    std::vector<Contact> before = std::move(touching_);
    touching_ = now;
    // Removed or switched-off volumes leave without a notice, as in 2D.
    for (auto& c : before)
        if (c.a && c.b && c.a->isActiveAndEnabled() && c.b->isActiveAndEnabled() && !contains(now, c))
            tellBoth(*c.a, *c.b, &Component::onTriggerExit3D);
    // Enters follow all exits. The volumes are tested again because handlers called since the
    // overlap pass may have removed or disabled them.
    for (auto& c : now)
        if (!contains(before, c) && c.a && c.b && c.a->isActiveAndEnabled() && c.b->isActiveAndEnabled())
            tellBoth(*c.a, *c.b, &Component::onTriggerEnter3D);
}

// ---------------- registration ----------------

void Codec<Vec3>::load(std::function<Vec3*()> dest, const Json& j, FieldLoader& loader) {
    if (!j.is_array() || j.size() != 3) {
        loader.error("expects three numbers [x, y, z]");
        return;
    }
    // Gathered here first, so a bad third number leaves the destination untouched.
    float v[3];
    for (int i = 0; i < 3; ++i) {
        auto f = j[i].is_number() ? floatFromJson(j[i]) : std::nullopt;
        if (!f) {
            loader.error("expects three numbers [x, y, z]");
            return;
        }
        v[i] = *f;
    }
    *dest() = {v[0], v[1], v[2]};
}

void Codec<Quat>::load(std::function<Quat*()> dest, const Json& j, FieldLoader& loader) {
    Vec3 degrees;
    bool ok = true;
    // Passes errors on with a note about the unit and records that one occurred, since
    // Codec<Vec3>::load returns nothing to show failure.
    struct Check : FieldLoader {
        FieldLoader& inner;
        bool& ok;
        Check(FieldLoader& l, bool& o) : inner(l), ok(o) {}
        void error(const std::string& m) override {
            ok = false;
            inner.error(m + " (angles in degrees)");
        }
        void resolveObject(const std::string& r, std::function<void(GameObject*)> a) override { inner.resolveObject(r, a); }
    } check(loader, ok);
    Codec<Vec3>::load([&degrees] { return &degrees; }, j, check);
    // On failure the rotation keeps its earlier value.
    if (ok) *dest() = Quat::euler(degrees);
}

}  // namespace eng

using namespace eng;

ENG_REGISTER_COMPONENT(Transform3D, "Transform3D") {
    // Scene data sets the local pose, relative to the nearest Transform3D above.
    t.field("position", &Transform3D::localPosition);
    t.field("rotation", &Transform3D::localRotation);
}

ENG_REGISTER_COMPONENT(Rigidbody3D, "Rigidbody3D") {
    t.field("isKinematic", &Rigidbody3D::isKinematic);
    t.field("freezeRotation", &Rigidbody3D::freezeRotation);
}

ENG_REGISTER_COMPONENT(BoxCollider3D, "BoxCollider3D") {
    t.field("isTrigger", &BoxCollider3D::isTrigger);
    t.field("center", &BoxCollider3D::center);
    t.field("size", &BoxCollider3D::size);
}

ENG_REGISTER_COMPONENT(SphereCollider3D, "SphereCollider3D") {
    t.field("isTrigger", &SphereCollider3D::isTrigger);
    t.field("center", &SphereCollider3D::center);
    t.field("radius", &SphereCollider3D::radius);
}

ENG_REGISTER_COMPONENT(Camera3D, "Camera3D") { t.field("fieldOfView", &Camera3D::fieldOfView); }
