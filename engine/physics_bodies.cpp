// Rigid bodies, colliders, constant forces and dragging: what the components do between
// steps. The world (physics_world.cpp and its physics_*.cpp roles) builds and moves the Box2D side.
//
// Sections: registration; query results; Rigidbody; colliders and polygon pieces;
// ConstantForce; DragBody.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics_internal.h"
#include "engine/types.h"

namespace eng {

using namespace physics_detail;

// ---------------- registration ----------------

ENG_REGISTER_COMPONENT(Rigidbody, "Rigidbody") {
    t.field("mass", &Rigidbody::mass, &Rigidbody::setMass);
    t.field("gravityScale", &Rigidbody::gravityScale, &Rigidbody::setGravityScale);
    t.field("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setKinematic);
    t.field("freezePositionX", &Rigidbody::freezePositionX, &Rigidbody::setFreezePositionX);
    t.field("freezePositionY", &Rigidbody::freezePositionY, &Rigidbody::setFreezePositionY);
    t.field("freezeRotation", &Rigidbody::freezeRotation, &Rigidbody::setFreezeRotation);
    t.field("linearDamping", &Rigidbody::linearDamping, &Rigidbody::setLinearDamping);
    t.field("angularDamping", &Rigidbody::angularDamping, &Rigidbody::setAngularDamping);
    t.field("simulated", &Rigidbody::simulated, &Rigidbody::setSimulated);
}

namespace {
// A template because each collider type has its own TypeBuilder; a property shared by the three
// colliders is added here once.
template <class T>
void colliderFields(TypeBuilder<T>& t) {
    t.field("isTrigger", &Collider::isTrigger, &Collider::setTrigger);
    t.field("density", &Collider::density, &Collider::setDensity);
    t.field("friction", &Collider::friction, &Collider::setFriction);
    t.field("bounciness", &Collider::bounciness, &Collider::setBounciness);
    t.field("layer", &Collider::layer, &Collider::setLayer);
    t.field("ignoreSameLayer", &Collider::ignoreSameLayer, &Collider::setIgnoreSameLayer);
    t.field("offset", &Collider::offset, &Collider::setOffset);
}
}  // namespace

ENG_REGISTER_COMPONENT(BoxCollider, "BoxCollider") {
    colliderFields(t);
    t.field("size", &BoxCollider::size, &BoxCollider::setSize);
}

ENG_REGISTER_COMPONENT(CircleCollider, "CircleCollider") {
    colliderFields(t);
    t.field("radius", &CircleCollider::radius, &CircleCollider::setRadius);
}

ENG_REGISTER_COMPONENT(PolygonCollider, "PolygonCollider") {
    colliderFields(t);
    t.field("points", &PolygonCollider::points, &PolygonCollider::setPoints);
}

ENG_REGISTER_COMPONENT(ConstantForce, "ConstantForce") {
    // Plain members with no setter: fixedUpdate reads them afresh on each step, so a new value
    // needs no notice to the world.
    t.field("force", &ConstantForce::force);
    t.field("relativeForce", &ConstantForce::relativeForce);
    t.field("torque", &ConstantForce::torque);
}

ENG_REGISTER_COMPONENT(DragBody, "DragBody") {
    t.field("stiffness", &DragBody::stiffness);
    t.field("maxSpeed", &DragBody::maxSpeed);
}

// ---------------- query results ----------------

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---------------- Rigidbody ----------------

namespace {
// Box2D stops the program on values that are not numbers; the game's are checked here.
bool usable(const Rigidbody& rb, bool ok, const char* what) {
    // Callers return on false, so a bad value drops the whole call and the body keeps its former
    // state.
    if (!ok) log::error("Rigidbody on \"" + rb.gameObject()->path() + "\": " + what + " that is not a number is ignored");
    return ok;
}
}  // namespace

// The Box2D body may not exist yet while structure changes wait, so a missing one is asked for by
// flushing them. The result can still be null, for a disabled component or with no running world,
// and callers must test it.
b2Body* Rigidbody::ensureBody() const {
    if (!body_ && isActiveAndEnabled())
        if (PhysicsWorld* w = runningPhysics()) w->flushStructure();
    return body_;
}

void Rigidbody::onEnable() { physics().rigidbodyEnabled(*this); }

void Rigidbody::onDisable() {
    // The world may already be gone when a component is disabled; then there is nothing to tell.
    if (PhysicsWorld* w = runningPhysics()) w->rigidbodyDisabled(*this);
}

Vec2 Rigidbody::velocity() const {
    b2Body* b = ensureBody();
    return b ? fromB2(b->GetLinearVelocity()) : Vec2{};
}

void Rigidbody::setVelocity(Vec2 v) {
    if (!usable(*this, finite(v), "a velocity")) return;
    if (b2Body* b = ensureBody()) {
        b->SetLinearVelocity(toB2(v));
        // Setting zero stops a moving body but leaves a sleeping one asleep.
        if (v != Vec2{}) b->SetAwake(true);
    }
}

float Rigidbody::angularVelocity() const {
    b2Body* b = ensureBody();
    return b ? b->GetAngularVelocity() * kRadToDeg : 0;
}

void Rigidbody::setAngularVelocity(float degreesPerSec) {
    if (!usable(*this, finite(degreesPerSec), "an angular velocity")) return;
    if (b2Body* b = ensureBody()) {
        // Box2D counts in radians, the component in degrees: 180 degrees per second is handed over
        // as about 3.14.
        b->SetAngularVelocity(degreesPerSec * kDegToRad);
        if (degreesPerSec != 0) b->SetAwake(true);
    }
}

void Rigidbody::addForce(Vec2 force, ForceMode mode) {
    if (!usable(*this, finite(force), "a force")) return;
    b2Body* b = ensureBody();
    if (!b || force == Vec2{}) return;  // a zero push must not wake a sleeping body
    // An impulse changes the velocity at once, while a force is gathered by Box2D and acts over
    // the coming step.
    if (mode == ForceMode::Impulse) b->ApplyLinearImpulseToCenter(toB2(force), true);
    else b->ApplyForceToCenter(toB2(force), true);
}

void Rigidbody::addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode) {
    if (!usable(*this, finite(force) && finite(worldPoint), "a force")) return;
    b2Body* b = ensureBody();
    if (!b || force == Vec2{}) return;
    // Away from the centre of mass the push also turns the body, which is why the point must be a
    // number too.
    if (mode == ForceMode::Impulse) b->ApplyLinearImpulse(toB2(force), toB2(worldPoint), true);
    else b->ApplyForce(toB2(force), toB2(worldPoint), true);
}

void Rigidbody::addTorque(float torque, ForceMode mode) {
    if (!usable(*this, finite(torque), "a torque")) return;
    b2Body* b = ensureBody();
    if (!b || torque == 0) return;
    if (mode == ForceMode::Impulse) b->ApplyAngularImpulse(torque, true);
    else b->ApplyTorque(torque, true);
}

Vec2 Rigidbody::position() const {
    b2Body* b = ensureBody();
    // Without a body the transform answers, so the call is also usable on a disabled component.
    return b ? fromB2(b->GetPosition()) : transform().position();
}

float Rigidbody::rotation() const {
    b2Body* b = ensureBody();
    return b ? b->GetAngle() * kRadToDeg : transform().rotation();
}

void Rigidbody::clearConstraints() {
    setFreezePositionX(false);
    setFreezePositionY(false);
    setFreezeRotation(false);
}

void Rigidbody::changed() {
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::wakeUp() {
    if (b2Body* b = ensureBody()) b->SetAwake(true);
}

bool Rigidbody::isSleeping() const {
    b2Body* b = ensureBody();
    // No body counts as not sleeping.
    return b && !b->IsAwake();
}

// ---------------- colliders ----------------

namespace {
// Serials start at 1 and grow in order of construction. Trigger pairs are keyed and sorted by
// them, so the order of events does not hang on memory addresses.
std::uint64_t gNextColliderSerial = 0;

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a. With o (0,0), a (1,0), b (0,1) it gives 1; three points in line give 0.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool isConvex(const std::vector<Vec2>& p) {  // counter-clockwise
    // Each run of three corners, wrapping past the end, must turn left or go straight on; one
    // right turn is enough to fail.
    for (std::size_t i = 0; i < p.size(); ++i)
        if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < 0) return false;
    return true;
}

// Needs a, b, c counter-clockwise. A point on an edge or a corner counts as inside.
bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Cuts a simple polygon into convex pieces Box2D takes: itself when it is convex with at
// most eight points, otherwise triangles (ear clipping).
std::vector<std::vector<Vec2>> convexPieces(std::vector<Vec2> pts) {
    // Repeated points would make edges of no length. Neighbours go first, then an end that repeats
    // the start: (0,0), (1,0), (1,0), (1,1), (0,0) comes down to three points.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    // Too few points give no pieces, so the collider then has no polygon.
    if (pts.size() < 3) return {};
    // The convexity, ear and triangle tests below all take counter-clockwise order for granted.
    if (signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
    if (pts.size() <= b2_maxPolygonVertices && isConvex(pts)) return {pts};
    std::vector<std::vector<Vec2>> out;
    std::vector<Vec2> ring = pts;
    // Each pass cuts one corner or gives up, so the loop ends. A ring of five loses two ears and
    // leaves a last triangle: three pieces.
    while (ring.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < ring.size() && !cut; ++i) {
            // Adding size - 1 instead of subtracting 1 keeps the unsigned index from wrapping
            // below zero: at i = 0 in a ring of five, ip is 4.
            std::size_t ip = (i + ring.size() - 1) % ring.size(), in = (i + 1) % ring.size();
            Vec2 a = ring[ip], b = ring[i], c = ring[in];
            if (cross(a, b, c) <= 0) continue;  // a reflex corner is no ear
            bool blocked = false;
            // The ear's own corners are skipped by index, not by value, so another corner at the
            // same place still blocks the cut.
            for (std::size_t k = 0; k < ring.size() && !blocked; ++k)
                if (k != ip && k != i && k != in && insideTriangle(ring[k], a, b, c)) blocked = true;
            if (blocked) continue;
            out.push_back({a, b, c});
            // The corner b is now cut off, and a and c become neighbours. Setting cut ends the
            // scan, since the indices no longer fit the shorter ring.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) break;  // self-touching outline: keep what was cut
    }
    // Reached with more than three corners only when no ear was found; that rest is dropped, as is
    // a last triangle with no area.
    if (ring.size() == 3 && cross(ring[0], ring[1], ring[2]) > 0) out.push_back(ring);
    return out;
}
}  // namespace

Collider::Collider() : serial_(++gNextColliderSerial) {}

// A carrier already set wins. Otherwise the nearest active Rigidbody counts, from the own object
// up through its parents; null marks the collider as scenery for trackTriggers.
Rigidbody* Collider::attachedRigidbody() const {
    if (carrier_) return carrier_;
    for (const GameObject* g = gameObject(); g; g = g->parent())
        for (Rigidbody* rb : g->getComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// The general way builds the key anew and compares it exactly; the shapes below compare in place,
// without a temporary vector. Each must test the same values in the same order as its shapeKey.
bool Collider::shapeKeyIs(const float* key, std::size_t n) const {
    std::vector<float> own;
    shapeKey(own);
    return own.size() == n && std::equal(own.begin(), own.end(), key);
}

void Collider::changed() {
    if (world_) world_->colliderChanged(*this);
}

void Collider::onEnable() { physics().colliderEnabled(*this); }

void Collider::onDisable() {
    if (PhysicsWorld* w = runningPhysics()) w->colliderDisabled(*this);
}

void BoxCollider::localShapes(LocalShapes& out) const {
    // Half sizes are taken without sign so that the corners stay counter-clockwise: size (-2, 4)
    // with no offset gives (-1,-2), (1,-2), (1,2), (-1,2).
    const Vec2 h{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f}, o = offset();
    out.polygons.push_back({o + Vec2{-h.x, -h.y}, o + Vec2{h.x, -h.y}, o + Vec2{h.x, h.y}, o + Vec2{-h.x, h.y}});
}

// The size goes in as set, sign included; the offset is not part of the key.
void BoxCollider::shapeKey(std::vector<float>& out) const { out.insert(out.end(), {size_.x, size_.y}); }
bool BoxCollider::shapeKeyIs(const float* key, std::size_t n) const { return n == 2 && key[0] == size_.x && key[1] == size_.y; }

void CircleCollider::localShapes(LocalShapes& out) const { out.circles.push_back({offset(), std::fabs(radius_)}); }

void CircleCollider::shapeKey(std::vector<float>& out) const { out.push_back(radius_); }
bool CircleCollider::shapeKeyIs(const float* key, std::size_t n) const { return n == 1 && key[0] == radius_; }

void PolygonCollider::localShapes(LocalShapes& out) const {
    std::vector<Vec2> moved;
    for (Vec2 p : points_) moved.push_back(p + offset());
    // The offset is added before cutting, so the pieces need no further shift. This replaces the
    // polygons in out, where the box appends to them.
    out.polygons = convexPieces(std::move(moved));
}

void PolygonCollider::shapeKey(std::vector<float>& out) const {
    // The count leads, followed by x and y of each point: three points make seven floats.
    out.push_back(static_cast<float>(points_.size()));
    for (Vec2 p : points_) out.insert(out.end(), {p.x, p.y});
}

bool PolygonCollider::shapeKeyIs(const float* key, std::size_t n) const {
    // The length is tested first, which keeps the reads of key within bounds: with three points n
    // must be 7, and the last read is key[6].
    if (n != 1 + 2 * points_.size() || key[0] != static_cast<float>(points_.size())) return false;
    for (std::size_t i = 0; i < points_.size(); ++i)
        if (key[1 + 2 * i] != points_[i].x || key[2 + 2 * i] != points_[i].y) return false;
    return true;
}

// ---------------- ConstantForce ----------------

void ConstantForce::fixedUpdate() {
    // Only a Rigidbody on the same object is pushed, not one on a parent.
    Rigidbody* rb = getComponent<Rigidbody>();
    if (!rb || !rb->isActiveAndEnabled()) return;
    rb->addForce(force);
    // Turned by the body's present rotation on each step, so the push follows the body as it
    // turns.
    if (relativeForce != Vec2{}) rb->addForce(rotate(relativeForce, rb->rotation()));
    rb->addTorque(torque);
}

// ---------------- DragBody ----------------

void DragBody::onPointerDown(const PointerInfo& p) {
    held_ = true;
    target_ = p.worldPosition;
    Rigidbody* rb = getComponentInParent<Rigidbody>();
    // The grabbed point is kept in the body's own frame, so it stays the same spot while the body
    // moves and turns. Without a body the transform's position and rotation serve as that frame.
    if (b2Body* b = rb ? rb->box2dBody() : nullptr) grabLocal_ = fromB2(b->GetLocalPoint(toB2(p.worldPosition)));
    else grabLocal_ = rotate(p.worldPosition - transform().position(), -transform().rotation());
}

// Only the target moves here; the pulling is left to fixedUpdate.
void DragBody::onPointerDrag(const PointerInfo& p) { target_ = p.worldPosition; }

void DragBody::onPointerUp(const PointerInfo&) { held_ = false; }

void DragBody::fixedUpdate() {
    if (!held_) return;
    // Speed grows with the distance to the target, up to maxSpeed: 2 units away with stiffness 10
    // and maxSpeed 5, the speed of 20 is scaled by 0.25. The test for speed above 0 prevents a
    // division by zero when maxSpeed is negative.
    auto pull = [this](Vec2 grabbed) {
        Vec2 v = (target_ - grabbed) * stiffness;
        float speed = v.length();
        return speed > maxSpeed && speed > 0 ? v * (maxSpeed / speed) : v;
    };
    Rigidbody* rb = getComponentInParent<Rigidbody>();
    if (b2Body* b = rb ? rb->box2dBody() : nullptr) {
        b2Vec2 grabbed = b->GetWorldPoint(toB2(grabLocal_));
        b2Vec2 arm = grabbed - b->GetWorldCenter();
        // Spin alone moves the grabbed point by w across the arm: w = 2 and arm (1,0) give (0,2).
        // Taking that off the pull leaves the velocity the centre needs.
        float w = b->GetAngularVelocity();
        // The grabbed point (not the centre) moves at the pull; the body may swing about it.
        Vec2 v = pull(fromB2(grabbed)) - Vec2{-w * arm.y, w * arm.x};
        b->SetLinearVelocity(toB2(v));
        // A zero velocity would not wake the body, so a held one is woken explicitly.
        b->SetAwake(true);
        return;
    }
    Vec2 grabbed = transform().position() + rotate(grabLocal_, transform().rotation());
    // With no body to carry a velocity, the pull is turned into the distance for one fixed step.
    transform().setPosition(transform().position() + pull(grabbed) * static_cast<float>(kFixedStepSec));
}

}  // namespace eng
