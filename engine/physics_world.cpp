// The physics world: Box2D bodies kept in step with the scene, contacts delivered after the step.
//
// Sections: helpers; the listener; construction and module hooks; structure (bodies,
// fixtures, joints); transforms in and out; the step; contacts and trigger areas; queries;
// pointer; physics().
#include <box2d/box2d.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/log.h"
#include "engine/physics_internal.h"
#include "engine/sprite.h"

namespace eng {

using namespace physics_detail;

// ---------------- helpers ----------------

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Convex pieces smaller than this (world units squared) are left out rather than handed to Box2D.
constexpr float kMinPieceArea = 1e-5f;

float wrapAngle(float radians) { return std::remainder(radians, 2.0f * kPi); }

// Can this object still take part in contacts and presses?
bool reachable(const GameObject* g) { return g && !isGoing(g) && g->activeInHierarchy(); }

bool passes(const Collider* c, const QueryFilter& f) {
    if (!c || (c->isTrigger && !f.hitTriggers)) return false;
    return ((f.layerMask >> (static_cast<unsigned>(c->layer) & 31u)) & 1u) != 0;
}

// A pose within the frame of an ancestor (or the object itself): position and rotation in
// that object's unscaled axes, and the object's lossy scale.
struct Pose {
    Vec2 pos;
    float rotDeg = 0;
    Vec2 scale{1, 1};
    Vec2 apply(Vec2 local) const { return pos + rotate(eng::scale(local, scale), rotDeg); }
};

// Built from local values only, so an unchanged hierarchy gives bit-for-bit the same pose.
Pose poseIn(const GameObject& g, const GameObject& frame) {
    if (&g == &frame || !g.parent()) return {{0, 0}, 0, g.transform().lossyScale()};
    Pose p = poseIn(*g.parent(), frame);
    const Transform& t = g.transform();
    return {p.apply(t.localPosition()), p.rotDeg + t.localRotation(), eng::scale(p.scale, t.localScale())};
}

// Merges points closer than Box2D's own welding distance, as it would.
std::vector<b2Vec2> welded(const std::vector<b2Vec2>& pts) {
    constexpr float kWeld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> out;
    for (const b2Vec2& p : pts)
        if (std::none_of(out.begin(), out.end(), [&](const b2Vec2& q) { return b2DistanceSquared(p, q) < kWeld * kWeld; }))
            out.push_back(p);
    return out;
}

float convexArea(const std::vector<b2Vec2>& pts) { return std::fabs(signedArea(pts)); }

// The sorting order a collider is drawn with: its object's sprite or the nearest parent's.
int drawOrderOf(const Collider& c) {
    for (const GameObject* g = c.gameObject(); g; g = g->parent())
        if (auto* s = g->getComponent<SpriteRenderer>()) return s->sortingOrder;
    return 0;
}

Collider* topmost(const std::vector<Collider*>& found) {
    Collider* best = nullptr;
    int bestOrder = INT_MIN;
    for (Collider* c : found) {
        int order = drawOrderOf(*c);
        if (!best || order > bestOrder || (order == bestOrder && c->serial() > best->serial())) {
            best = c;
            bestOrder = order;
        }
    }
    return best;
}

void sortBySerial(std::vector<Collider*>& v) {
    std::sort(v.begin(), v.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Every collider whose shape overlaps `shape` placed at `xf`.
std::vector<Collider*> overlapShape(b2World& world, const b2Shape& shape, const b2Transform& xf, const QueryFilter& filter) {
    struct Query : b2QueryCallback {
        const b2Shape* shape;
        b2Transform xf;
        QueryFilter filter;
        std::vector<Collider*> found;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (passes(c, filter) && b2TestOverlap(shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform()))
                found.push_back(c);
            return true;
        }
    } q;
    q.shape = &shape;
    q.xf = xf;
    q.filter = filter;
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    world.QueryAABB(&q, box);
    sortBySerial(q.found);
    return q.found;
}

}  // namespace

// ---------------- the listener ----------------

// Records solid contacts as they begin (delivered after the step) and hears of joints that
// Box2D removes along with a body.
class PhysicsWorld::Listener : public b2ContactListener, public b2DestructionListener {
public:
    explicit Listener(PhysicsWorld& w) : world_(w) {}

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) return;  // trigger areas are tracked by overlap
        Collider* a = colliderOf(fa);
        Collider* b = colliderOf(fb);
        if (!a || !b) return;
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        int n = contact->GetManifold()->pointCount;
        b2Vec2 p = n >= 2 ? 0.5f * (m.points[0] + m.points[1])
                 : n == 1 ? m.points[0]
                          : 0.5f * (fa->GetBody()->GetWorldCenter() + fb->GetBody()->GetWorldCenter());
        b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(p);
        b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
        world_.contacts_.push_back({ContactRecord::Kind::Collision, a, b, fromB2(p), fromB2(vb - va)});
    }

    void SayGoodbye(b2Joint* joint) override { world_.jointGone(joint); }
    void SayGoodbye(b2Fixture*) override {}

private:
    PhysicsWorld& world_;
};

// ---------------- construction and module hooks ----------------

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(toB2(gravity_))), listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
    world_->SetDestructionListener(listener_.get());
    b2BodyDef def;
    ground_ = world_->CreateBody(&def);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world forget what it made for them.
    for (Rigidbody* rb : bodies_) {
        rb->body_ = nullptr;
        rb->freezeJoint_ = nullptr;
    }
    for (Collider* c : colliders_) {
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
        c->carrier_ = nullptr;
    }
    for (Joint* j : joints_) j->joint_ = nullptr;
    world_->SetDestructionListener(nullptr);
    world_->SetContactListener(nullptr);
    world_.reset();
}

void PhysicsWorld::setGravity(Vec2 g) {
    if (!finite(g)) {
        log::error("physics: a gravity that is not a number is ignored");
        return;
    }
    gravity_ = g;
    world_->SetGravity(toB2(g));
    for (Rigidbody* rb : bodies_)
        if (rb->body_) rb->body_->SetAwake(true);
}

int PhysicsWorld::bodyCount() const { return world_->GetBodyCount() - 1; }  // the ground is ours

void PhysicsWorld::onComponentRemoved(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) colliderDisabled(*col);
    else if (auto* rb = dynamic_cast<Rigidbody*>(&c)) rigidbodyDisabled(*rb);
    else if (auto* j = dynamic_cast<Joint*>(&c)) jointDisabled(*j);
}

void PhysicsWorld::onSceneUnloading() {
    unloading_ = true;
    pressed_.reset();
    contacts_.clear();
}

void PhysicsWorld::onSceneLoaded() { unloading_ = false; }

// ---------------- structure ----------------

void PhysicsWorld::rigidbodyEnabled(Rigidbody& rb) {
    if (std::find(bodies_.begin(), bodies_.end(), &rb) == bodies_.end()) bodies_.push_back(&rb);
    structureDirty_ = true;
}

void PhysicsWorld::rigidbodyDisabled(Rigidbody& rb) {
    auto it = std::find(bodies_.begin(), bodies_.end(), &rb);
    if (it == bodies_.end()) return;
    bodies_.erase(it);
    destroyBody(rb);
    structureDirty_ = true;
}

void PhysicsWorld::colliderEnabled(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end()) colliders_.push_back(&c);
    c.needsBuild_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), &c);
    if (it == colliders_.end()) return;
    colliders_.erase(it);
    endTriggerPairsOf(c);
    destroyFixtures(c);
}

void PhysicsWorld::jointEnabled(Joint& j) {
    if (std::find(joints_.begin(), joints_.end(), &j) == joints_.end()) joints_.push_back(&j);
    structureDirty_ = true;
}

void PhysicsWorld::jointDisabled(Joint& j) {
    auto it = std::find(joints_.begin(), joints_.end(), &j);
    if (it == joints_.end()) return;
    joints_.erase(it);
    destroyJoint(j);
}

void PhysicsWorld::flushStructure() {
    if (!structureDirty_) return;
    structureDirty_ = false;
    for (Rigidbody* rb : bodies_) {
        rb->depth_ = depthOf(*rb->gameObject());
        if (!rb->body_) createBody(*rb);
    }
    std::stable_sort(bodies_.begin(), bodies_.end(), [](Rigidbody* a, Rigidbody* b) { return a->depth_ < b->depth_; });
    for (Collider* c : colliders_) syncCollider(*c);
    for (Rigidbody* rb : bodies_) applyBodySettings(*rb);
    for (Joint* j : joints_) syncJoint(*j);
}

void PhysicsWorld::createBody(Rigidbody& rb) {
    const Transform& t = rb.gameObject()->transform();
    b2BodyDef def;
    def.type = rb.isKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.position = toB2(t.position());
    def.angle = t.rotation() * kDegToRad;
    if (!finite(fromB2(def.position)) || !finite(def.angle)) {
        log::error("Rigidbody on \"" + rb.gameObject()->path() + "\": its pose is not a number; the body starts at the origin");
        def.position.SetZero();
        def.angle = 0;
    }
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
    rb.body_ = world_->CreateBody(&def);
    rb.applied_ = {};
    rb.stepped_ = false;
    rb.massDirty_ = rb.freezeDirty_ = true;
    rb.driven_ = rb.hasDriveFrom_ = false;
    rb.syncedChain_ = chainVersion(*rb.gameObject());
    rb.writtenPos_ = fromB2(def.position);
    rb.writtenAngle_ = def.angle;
}

void PhysicsWorld::destroyBody(Rigidbody& rb) {
    if (!rb.body_) return;
    for (Collider* c : colliders_)
        if (c->carrier_ == &rb) {
            c->fixtures_.clear();  // they go with the body
            c->carrier_ = nullptr;
            c->needsBuild_ = true;
        }
    b2Body* body = rb.body_;
    rb.body_ = nullptr;
    rb.freezeJoint_ = nullptr;
    world_->DestroyBody(body);  // its joints say goodbye through the listener
    rb.driven_ = rb.hasDriveFrom_ = false;
}

void PhysicsWorld::applyBodySettings(Rigidbody& rb) {
    b2Body* b = rb.body_;
    if (!b) return;
    Rigidbody::Applied want{rb.mass,           rb.gravityScale,    rb.linearDamping,   rb.angularDamping, rb.isKinematic,
                            rb.freezePositionX, rb.freezePositionY, rb.freezeRotation, rb.simulated};
    if (!(want == rb.applied_)) {
        b2BodyType type = rb.isKinematic ? b2_kinematicBody : b2_dynamicBody;
        if (b->GetType() != type) {
            b->SetType(type);
            rb.massDirty_ = rb.freezeDirty_ = true;
        }
        b->SetGravityScale(rb.gravityScale);
        b->SetLinearDamping(std::max(0.0f, rb.linearDamping));
        b->SetAngularDamping(std::max(0.0f, rb.angularDamping));
        if (b->IsEnabled() != rb.simulated) b->SetEnabled(rb.simulated);
        if (want.freezeX != rb.applied_.freezeX || want.freezeY != rb.applied_.freezeY ||
            want.freezeRotation != rb.applied_.freezeRotation)
            rb.freezeDirty_ = true;
        if (want.mass != rb.applied_.mass) rb.massDirty_ = true;
        rb.applied_ = want;
    }
    if (rb.freezeDirty_) applyFreeze(rb);
    if (rb.massDirty_) applyMass(rb);
}

namespace {
// The density a fixture weighs with: its collider's (Box2D's own is kept at zero, see
// buildCollider).
float densityOf(b2Fixture* f) {
    auto* c = reinterpret_cast<const Collider*>(f->GetUserData().pointer);
    return c ? std::max(0.0f, c->density) : 0.0f;
}

bool finiteMass(const b2MassData& md) { return finite(md.mass) && finite(md.I) && finite(fromB2(md.center)); }
}  // namespace

void PhysicsWorld::applyMass(Rigidbody& rb) {
    rb.massDirty_ = false;
    b2Body* b = rb.body_;
    if (b->GetType() != b2_dynamicBody) return;
    // The shapes share the body's mass out by their densities (equally when all are zero).
    bool anyDensity = false;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) anyDensity |= densityOf(f) > 0;
    float mass = 0, inertia = 0;
    b2Vec2 center(0, 0);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        float density = anyDensity ? densityOf(f) : 1.0f;
        if (density <= 0) continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, density);
        mass += md.mass;
        center += md.mass * md.center;
        inertia += md.I;
    }
    float target = rb.mass > 0 ? rb.mass : 1e-4f;
    if (!finite(target)) {
        log::error("Rigidbody on \"" + rb.gameObject()->path() + "\": a mass that is not a number is ignored");
        target = 1;
    }
    b2MassData out;
    out.mass = target;
    out.center.SetZero();
    out.I = 0;  // nothing to turn about: no rotation
    if (mass > 0 && finite(mass) && finite(inertia) && finite(fromB2(center))) {
        out.center = (1.0f / mass) * center;
        float aboutCenter = (inertia - mass * b2Dot(out.center, out.center)) * (target / mass);
        out.I = aboutCenter > 0 ? aboutCenter + target * b2Dot(out.center, out.center) : 0;
        // Box2D takes the same square off again and stops on anything left that is not
        // above zero: shapes far from the body's origin lose it all to rounding.
        if (!finite(out.I) || !(out.I - target * b2Dot(out.center, out.center) > 0)) out.I = 0;
    } else if (mass > 0) {
        log::error("Rigidbody on \"" + rb.gameObject()->path() +
                   "\": its shapes together are too heavy to weigh; it turns about its origin without rotating");
    }
    b->SetMassData(&out);
}

void PhysicsWorld::applyFreeze(Rigidbody& rb) {
    rb.freezeDirty_ = false;
    b2Body* b = rb.body_;
    if (rb.freezeJoint_) {
        world_->DestroyJoint(rb.freezeJoint_);
        rb.freezeJoint_ = nullptr;
    }
    bool dynamic = b->GetType() == b2_dynamicBody;
    bool fixedRotation = dynamic && rb.freezeRotation;
    if (b->IsFixedRotation() != fixedRotation) {
        b->SetFixedRotation(fixedRotation);
        rb.massDirty_ = true;  // Box2D recomputes the mass on this change
    }
    if (!dynamic || !(rb.freezePositionX || rb.freezePositionY)) return;
    rb.frozenAt_ = fromB2(b->GetPosition());
    if (rb.freezePositionX && rb.freezePositionY) {
        b2RevoluteJointDef def;
        def.Initialize(ground_, b, b->GetPosition());
        rb.freezeJoint_ = world_->CreateJoint(&def);
    } else {
        b2WheelJointDef def;  // a line: free along the axis, held across it
        def.Initialize(ground_, b, b->GetPosition(), rb.freezePositionX ? b2Vec2(0, 1) : b2Vec2(1, 0));
        rb.freezeJoint_ = world_->CreateJoint(&def);
    }
}

void PhysicsWorld::jointGone(b2Joint* j) {
    if (auto* jc = reinterpret_cast<Joint*>(j->GetUserData().pointer)) {
        jc->joint_ = nullptr;
        structureDirty_ = true;
        return;
    }
    for (b2Body* b : {j->GetBodyA(), j->GetBodyB()})
        if (auto* rb = reinterpret_cast<Rigidbody*>(b->GetUserData().pointer); rb && rb->freezeJoint_ == j) {
            rb->freezeJoint_ = nullptr;
            rb->freezeDirty_ = true;
        }
}

void PhysicsWorld::syncCollider(Collider& c) {
    GameObject& g = *c.gameObject();
    Rigidbody* carrier = carrierFor(g);
    const GameObject& frame = carrier ? *carrier->gameObject() : g;
    Pose pose = poseIn(g, frame);
    scratchKey_.clear();
    c.shapeKey(scratchKey_);
    scratchKey_.insert(scratchKey_.end(), {c.isTrigger ? 1.0f : 0.0f, c.density, c.friction, c.bounciness, c.offset.x,
                                           c.offset.y, pose.pos.x, pose.pos.y, pose.rotDeg, pose.scale.x, pose.scale.y});
    if (c.needsBuild_ || carrier != c.carrier_ || scratchKey_ != c.key_) {
        buildCollider(c, carrier);
        c.key_ = scratchKey_;
    }
    if (!carrier && c.ownBody_) {
        std::uint64_t chain = chainVersion(g);
        Vec2 at = g.transform().position();
        float angle = g.transform().rotation() * kDegToRad;
        if (chain != c.syncedChain_ && finite(at) && finite(angle)) {
            c.syncedChain_ = chain;
            c.ownBody_->SetTransform(toB2(at), angle);
            wakeAround(c.ownBody_);
        }
    }
}

void PhysicsWorld::destroyFixtures(Collider& c) {
    if (c.ownBody_) {
        world_->DestroyBody(c.ownBody_);
    } else if (c.carrier_ && c.carrier_->body_) {
        for (b2Fixture* f : c.fixtures_) c.carrier_->body_->DestroyFixture(f);
        c.carrier_->massDirty_ = true;
        c.carrier_->body_->SetAwake(true);
    }
    c.fixtures_.clear();
    c.ownBody_ = nullptr;
    c.carrier_ = nullptr;
    c.needsBuild_ = true;
}

void PhysicsWorld::buildCollider(Collider& c, Rigidbody* carrier) {
    destroyFixtures(c);
    GameObject& g = *c.gameObject();
    b2Body* body;
    if (carrier) {
        body = carrier->body_;
        carrier->massDirty_ = true;
    } else {
        b2BodyDef def;
        def.position = toB2(g.transform().position());
        def.angle = g.transform().rotation() * kDegToRad;
        if (!finite(fromB2(def.position)) || !finite(def.angle)) {
            def.position.SetZero();
            def.angle = 0;
        }
        c.ownBody_ = world_->CreateBody(&def);
        c.syncedChain_ = chainVersion(g);
        body = c.ownBody_;
    }
    c.carrier_ = carrier;
    c.needsBuild_ = false;
    Pose pose = poseIn(g, carrier ? *carrier->gameObject() : g);

    b2FixtureDef fd;
    // Box2D weighs bodies itself whenever a fixture with a density comes or goes, and stops
    // on masses it cannot turn (far off or huge shapes). applyMass weighs them instead.
    fd.density = 0;
    const float weighDensity = c.density > 0 ? c.density : 1.0f;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.isSensor = c.isTrigger;
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);

    LocalShapes shapes;
    c.localShapes(shapes);
    bool skipped = false, tooHeavy = false;
    auto weighable = [&](const b2Shape& shape) {
        b2MassData md;
        shape.ComputeMass(&md, weighDensity);
        if (finiteMass(md)) return true;
        tooHeavy = true;
        return false;
    };
    for (auto& poly : shapes.polygons) {
        std::vector<b2Vec2> pts;
        for (Vec2 p : poly) pts.push_back(toB2(pose.apply(p)));
        pts = welded(pts);
        bool allFinite = std::all_of(pts.begin(), pts.end(), [](const b2Vec2& p) { return finite(fromB2(p)); });
        if (!allFinite || pts.size() < 3 || pts.size() > b2_maxPolygonVertices || !(convexArea(pts) >= kMinPieceArea)) {
            skipped = true;
            continue;
        }
        b2PolygonShape shape;
        shape.Set(pts.data(), static_cast<int>(pts.size()));
        if (!weighable(shape)) continue;
        fd.shape = &shape;
        c.fixtures_.push_back(body->CreateFixture(&fd));
    }
    for (auto& circle : shapes.circles) {
        float r = circle.radius * std::max(std::fabs(pose.scale.x), std::fabs(pose.scale.y));
        if (!(r > b2_linearSlop * 0.5f) || !finite(r) || !finite(pose.apply(circle.center))) {
            skipped = true;
            continue;
        }
        b2CircleShape shape;
        shape.m_p = toB2(pose.apply(circle.center));
        shape.m_radius = r;
        if (!weighable(shape)) continue;
        fd.shape = &shape;
        c.fixtures_.push_back(body->CreateFixture(&fd));
    }
    if (skipped) log::warn("collider on \"" + g.path() + "\": a shape with no area (or not a number) is left out");
    if (tooHeavy) log::warn("collider on \"" + g.path() + "\": a shape too large or too dense to weigh is left out");
    body->SetAwake(true);
}

void PhysicsWorld::destroyJoint(Joint& j) {
    if (!j.joint_) return;
    world_->DestroyJoint(j.joint_);
    j.joint_ = nullptr;
}

void PhysicsWorld::buildJoint(Joint& j) {
    GameObject& g = *j.gameObject();
    Rigidbody* own = g.getComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody.get();
    Vec2 worldAnchor = g.transform().transformPoint(j.anchor);
    Vec2 worldConnected = other ? other->gameObject()->transform().transformPoint(j.connectedAnchor) : j.connectedAnchor;
    j.joint_ = j.create(*world_, own->body_, other ? other->body_ : ground_, worldAnchor, worldConnected);
    if (j.joint_) j.joint_->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(&j);
    j.builtWith_ = other;
    j.key_ = scratchKey_;
}

void PhysicsWorld::syncJoint(Joint& j) {
    if (j.broken_) return;
    GameObject& g = *j.gameObject();
    Rigidbody* own = g.getComponent<Rigidbody>();
    if (!own || !own->isActiveAndEnabled()) {
        if (!j.reportedMissingBody_) log::error("joint on \"" + g.path() + "\" has no Rigidbody on its object; it does nothing");
        j.reportedMissingBody_ = true;
        destroyJoint(j);
        return;
    }
    Rigidbody* other = j.connectedBody.get();
    // A joint whose connected body went away, or is switched off, holds nothing.
    if (!own->body_ || (j.configured_ && j.wasConnected_ && !other) || (other && !other->body_) || other == own) {
        destroyJoint(j);
        return;
    }
    if (!j.configured_) {
        j.configured_ = true;
        j.wasConnected_ = other != nullptr;
        Vec2 worldAnchor = g.transform().transformPoint(j.anchor);
        if (j.autoConfigureConnectedAnchor)
            j.connectedAnchor = other ? other->gameObject()->transform().inverseTransformPoint(worldAnchor) : worldAnchor;
        Vec2 worldConnected = other ? other->gameObject()->transform().transformPoint(j.connectedAnchor) : j.connectedAnchor;
        j.firstConfigure(worldAnchor, worldConnected);
    }
    scratchKey_.clear();
    j.paramKey(scratchKey_);
    scratchKey_.insert(scratchKey_.end(), {j.anchor.x, j.anchor.y, j.connectedAnchor.x, j.connectedAnchor.y,
                                           j.enableCollision ? 1.0f : 0.0f});
    if (j.joint_ && j.builtWith_ == other && scratchKey_ == j.key_) return;
    destroyJoint(j);
    buildJoint(j);
}

// ---------------- transforms in and out ----------------

void PhysicsWorld::syncTransforms() { syncFromTransforms(false); }

void PhysicsWorld::syncFromTransforms(bool forStep) {
    flushStructure();
    for (Rigidbody* rb : bodies_)
        if (rb->body_) syncBody(*rb, forStep);
    for (Collider* c : colliders_) syncCollider(*c);
    for (Rigidbody* rb : bodies_) applyBodySettings(*rb);
    for (Joint* j : joints_) syncJoint(*j);
}

void PhysicsWorld::syncBody(Rigidbody& rb, bool forStep) {
    b2Body* b = rb.body_;
    GameObject& g = *rb.gameObject();
    std::uint64_t chain = chainVersion(g);
    bool moved = chain != rb.syncedChain_;
    if (!moved && !(forStep && rb.hasDriveFrom_)) return;
    rb.syncedChain_ = chain;
    b2Vec2 target = moved ? toB2(g.transform().position()) : toB2(rb.driveToPos_);
    float targetAngle = moved ? g.transform().rotation() * kDegToRad : rb.driveToAngle_;
    if (!finite(fromB2(target)) || !finite(targetAngle)) {
        log::error("Rigidbody on \"" + g.path() + "\": moved to a pose that is not a number; the body stays");
        return;
    }

    if (b->GetType() == b2_kinematicBody && rb.stepped_) {
        b2Vec2 from = rb.hasDriveFrom_ ? toB2(rb.driveFromPos_) : b->GetPosition();
        float fromAngle = rb.hasDriveFrom_ ? rb.driveFromAngle_ : b->GetAngle();
        if ((target - from).Length() <= kKinematicJumpLimit) {
            float turn = wrapAngle(targetAngle - fromAngle);
            if (forStep) {
                // Sweep: the velocity that reaches the target in this step pushes what is in the way.
                rb.savedVelocity_ = fromB2(b->GetLinearVelocity());
                rb.savedAngularVelocity_ = b->GetAngularVelocity();
                float inv = static_cast<float>(1.0 / stepSec_);
                b->SetTransform(from, fromAngle);
                b->SetLinearVelocity(inv * (target - from));
                b->SetAngularVelocity(turn * inv);
                rb.driven_ = true;
                rb.hasDriveFrom_ = false;
                rb.driveToPos_ = fromB2(target);
                rb.driveToAngle_ = fromAngle + turn;
            } else {
                // A query wants it where the code put it; the step still sweeps from here.
                if (!rb.hasDriveFrom_) {
                    rb.hasDriveFrom_ = true;
                    rb.driveFromPos_ = fromB2(from);
                    rb.driveFromAngle_ = fromAngle;
                }
                rb.driveToPos_ = fromB2(target);
                rb.driveToAngle_ = fromAngle + turn;
                b->SetTransform(target, fromAngle + turn);
            }
            return;
        }
    }
    rb.hasDriveFrom_ = false;
    b->SetTransform(target, targetAngle);
    b->SetAwake(true);
    wakeAround(b);
    if (rb.freezePositionX || rb.freezePositionY) rb.freezeDirty_ = true;  // hold it where it was put
    rb.writtenPos_ = fromB2(target);
    rb.writtenAngle_ = targetAngle;
}

void PhysicsWorld::wakeAround(b2Body* body) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
    struct Waker : b2QueryCallback {
        b2Body* self;
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody() != self) f->GetBody()->SetAwake(true);
            return true;
        }
    } waker;
    waker.self = body;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
        world_->QueryAABB(&waker, box);
    }
}

void PhysicsWorld::finishDrives() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->driven_ || !rb->body_) continue;
        rb->driven_ = false;
        rb->body_->SetTransform(toB2(rb->driveToPos_), rb->driveToAngle_);
        rb->body_->SetLinearVelocity(toB2(rb->savedVelocity_));
        rb->body_->SetAngularVelocity(rb->savedAngularVelocity_);
        rb->writtenPos_ = rb->driveToPos_;
        rb->writtenAngle_ = rb->driveToAngle_;
    }
}

// The joints hold frozen axes firmly but not exactly; the last bit is taken out here.
void PhysicsWorld::holdFrozenAxes() {
    for (Rigidbody* rb : bodies_) {
        b2Body* b = rb->body_;
        if (!b || !rb->freezeJoint_) continue;
        b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
        bool off = false;
        if (rb->freezePositionX && p.x != rb->frozenAt_.x) {
            p.x = rb->frozenAt_.x;
            v.x = 0;
            off = true;
        }
        if (rb->freezePositionY && p.y != rb->frozenAt_.y) {
            p.y = rb->frozenAt_.y;
            v.y = 0;
            off = true;
        }
        if (!off) continue;
        b->SetTransform(p, b->GetAngle());
        b->SetLinearVelocity(v);
    }
}

void PhysicsWorld::writeBack() {
    for (Rigidbody* rb : bodies_) {  // parents first, so children are placed under their new poses
        b2Body* b = rb->body_;
        if (!b) continue;
        GameObject& g = *rb->gameObject();
        Vec2 p = fromB2(b->GetPosition());
        float a = b->GetAngle();
        bool bodyMoved = p != rb->writtenPos_ || a != rb->writtenAngle_;
        if (bodyMoved || chainVersion(g) != rb->syncedChain_) {
            g.transform().setRotation(a * kRadToDeg);
            g.transform().setPosition(p);
            rb->writtenPos_ = p;
            rb->writtenAngle_ = a;
        }
        rb->syncedChain_ = chainVersion(g);
        rb->stepped_ = true;
    }
}

// ---------------- the step ----------------

void PhysicsWorld::onFixedStep(double stepSec) {
    stepSec_ = stepSec;
    syncFromTransforms(true);
    contacts_.clear();
    world_->Step(static_cast<float>(stepSec), kVelocityIterations, kPositionIterations);
    finishDrives();
    holdFrozenAxes();
    writeBack();
    checkJointBreaks(stepSec);
    trackTriggers();
    deliverContacts();
}

void PhysicsWorld::checkJointBreaks(double stepSec) {
    std::vector<Joint*> breaking;
    for (Joint* j : joints_)
        if (j->joint_ && std::isfinite(j->breakForce) &&
            j->joint_->GetReactionForce(static_cast<float>(1.0 / stepSec)).Length() > j->breakForce)
            breaking.push_back(j);
    for (Joint* j : breaking) {
        destroyJoint(*j);
        j->broken_ = true;
        runtime().destroy(j);
    }
}

// ---------------- contacts and trigger areas ----------------

void PhysicsWorld::trackTriggers() {
    struct Finder : b2QueryCallback {
        Collider* trigger;
        b2Fixture* fixture;
        std::vector<TriggerPair>* out;
        bool ReportFixture(b2Fixture* f) override {
            Collider* other = colliderOf(f);
            b2Body* mine = fixture->GetBody();
            if (!other || other == trigger || f->GetBody() == mine) return true;
            if (!trigger->attachedRigidbody() && !other->attachedRigidbody()) return true;  // two parts of the scenery
            if (!b2TestOverlap(fixture->GetShape(), 0, f->GetShape(), 0, mine->GetTransform(), f->GetBody()->GetTransform()))
                return true;
            bool mineFirst = trigger->serial() < other->serial();
            TriggerPair p;
            p.lo = mineFirst ? trigger->serial() : other->serial();
            p.hi = mineFirst ? other->serial() : trigger->serial();
            p.a = mineFirst ? trigger : other;
            p.b = mineFirst ? other : trigger;
            out->push_back(std::move(p));
            return true;
        }
    };
    std::vector<TriggerPair> now;
    Finder finder;
    finder.out = &now;
    for (Collider* t : colliders_) {
        if (!t->isTrigger) continue;
        finder.trigger = t;
        for (b2Fixture* f : t->fixtures_) {
            if (!f->GetBody()->IsEnabled()) continue;
            finder.fixture = f;
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
            world_->QueryAABB(&finder, box);
        }
    }
    auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; };
    auto same = [](const TriggerPair& x, const TriggerPair& y) { return x.lo == y.lo && x.hi == y.hi; };
    std::sort(now.begin(), now.end(), byKey);
    now.erase(std::unique(now.begin(), now.end(), same), now.end());

    std::vector<TriggerPair> kept;
    kept.reserve(now.size());
    std::size_t i = 0, k = 0;
    while (i < triggerPairs_.size() || k < now.size()) {
        if (k == now.size() || (i < triggerPairs_.size() && byKey(triggerPairs_[i], now[k]))) {
            TriggerPair& gone = triggerPairs_[i++];
            if (gone.entered) contacts_.push_back({ContactRecord::Kind::TriggerExit, gone.a, gone.b, {}, {}});
        } else if (i == triggerPairs_.size() || byKey(now[k], triggerPairs_[i])) {
            contacts_.push_back({ContactRecord::Kind::TriggerEnter, now[k].a, now[k].b, {}, {}});
            kept.push_back(std::move(now[k++]));
        } else {
            kept.push_back(std::move(triggerPairs_[i++]));
            ++k;
        }
    }
    triggerPairs_ = std::move(kept);
}

void PhysicsWorld::endTriggerPairsOf(Collider& c) {
    std::vector<ContactRecord> exits;
    auto it = std::remove_if(triggerPairs_.begin(), triggerPairs_.end(), [&](const TriggerPair& p) {
        if (p.lo != c.serial() && p.hi != c.serial()) return false;
        if (p.entered) exits.push_back({ContactRecord::Kind::TriggerExit, p.a, p.b, {}, {}});
        return true;
    });
    triggerPairs_.erase(it, triggerPairs_.end());
    if (unloading_) return;
    if (delivering_) {
        contacts_.insert(contacts_.end(), exits.begin(), exits.end());
        return;
    }
    for (auto& r : exits) deliver(r);
}

void PhysicsWorld::deliverContacts() {
    if (unloading_) {
        contacts_.clear();
        return;
    }
    delivering_ = true;
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        ContactRecord r = contacts_[i];  // deliveries may add exits to the list
        deliver(r);
    }
    contacts_.clear();
    delivering_ = false;
}

namespace {

using Kind = PhysicsWorld::ContactRecord::Kind;

void tellParty(Collider& self, Collider& other, Kind kind, Vec2 point, Vec2 relativeVelocity) {
    GameObject* g = self.gameObject();
    if (!reachable(g) || self.removalPending()) return;
    if (kind != Kind::TriggerExit && !self.enabled()) return;
    Rigidbody* otherBody = other.attachedRigidbody();
    Collision collision{&other, otherBody ? otherBody->gameObject() : other.gameObject(), relativeVelocity, point};
    std::vector<GameObject*> targets{g};
    if (Rigidbody* rb = self.attachedRigidbody(); rb && rb->gameObject() != g) targets.push_back(rb->gameObject());
    for (GameObject* t : targets) {
        std::vector<Ref<Component>> comps;
        for (auto& c : t->components()) comps.emplace_back(c.get());
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c || c->removalPending() || !reachable(t)) continue;
            switch (kind) {
                case Kind::Collision: c->onCollisionEnter(collision); break;
                case Kind::TriggerEnter: c->onTriggerEnter(other); break;
                case Kind::TriggerExit: c->onTriggerExit(other); break;
            }
        }
    }
}

}  // namespace

void PhysicsWorld::deliver(const ContactRecord& r) {
    Collider* a = r.a.get();
    Collider* b = r.b.get();
    if (!a || !b) return;
    if (r.kind == ContactRecord::Kind::TriggerEnter) {
        // Dropped when a collider went away meanwhile (its pair ended without an exit to match).
        auto it = std::find_if(triggerPairs_.begin(), triggerPairs_.end(), [&](const TriggerPair& p) {
            return p.lo == std::min(a->serial(), b->serial()) && p.hi == std::max(a->serial(), b->serial());
        });
        if (it == triggerPairs_.end()) return;
        it->entered = true;
    }
    tellParty(*a, *b, r.kind, r.point, r.relativeVelocity);
    tellParty(*b, *a, r.kind, r.point, -r.relativeVelocity);
}

// ---------------- queries ----------------

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec2 origin, Vec2 direction, float maxDistance, QueryFilter filter) {
    syncTransforms();
    Vec2 dir = direction.normalized();
    float length = std::isfinite(maxDistance) ? maxDistance : kUnlimitedRayLength;
    if (dir == Vec2{} || !finite(origin) || !finite(dir) || !(length > 1e-6f)) return {};
    struct Cast : b2RayCastCallback {
        QueryFilter filter;
        float length = 0;
        bool firstOnly = false;
        std::vector<RaycastHit> hits;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
            Collider* c = colliderOf(f);
            if (!passes(c, filter)) return -1;
            hits.push_back({c, fromB2(p), fromB2(n), fraction * length, fraction});
            return firstOnly ? fraction : 1;
        }
    } cast;
    cast.filter = filter;
    cast.length = length;
    world_->RayCast(&cast, toB2(origin), toB2(origin + dir * length));
    std::stable_sort(cast.hits.begin(), cast.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
    std::vector<RaycastHit> out;
    for (auto& h : cast.hits)  // one hit per collider, its nearest
        if (std::none_of(out.begin(), out.end(), [&](auto& o) { return o.collider == h.collider; })) out.push_back(h);
    return out;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float maxDistance, QueryFilter filter) {
    auto hits = raycastAll(origin, direction, maxDistance, filter);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<Collider*> PhysicsWorld::overlapArea(Vec2 cornerA, Vec2 cornerB, QueryFilter filter) {
    Vec2 lo{std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y)};
    Vec2 hi{std::max(cornerA.x, cornerB.x), std::max(cornerA.y, cornerB.y)};
    return overlapBox((lo + hi) * 0.5f, hi - lo, 0, filter);
}

std::vector<Collider*> PhysicsWorld::overlapBox(Vec2 center, Vec2 size, float angleDegrees, QueryFilter filter) {
    if (!finite(center) || !finite(size) || !finite(angleDegrees)) return {};
    syncTransforms();
    constexpr float kThinnest = 1e-4f;  // a zero-width box still finds what it touches
    b2PolygonShape box;
    box.SetAsBox(std::max(std::fabs(size.x) * 0.5f, kThinnest), std::max(std::fabs(size.y) * 0.5f, kThinnest));
    return overlapShape(*world_, box, b2Transform(toB2(center), b2Rot(angleDegrees * kDegToRad)), filter);
}

std::vector<Collider*> PhysicsWorld::overlapCircle(Vec2 center, float radius, QueryFilter filter) {
    if (!finite(center) || !finite(radius)) return {};
    syncTransforms();
    b2CircleShape circle;
    circle.m_radius = std::max(radius, 1e-4f);
    return overlapShape(*world_, circle, b2Transform(toB2(center), b2Rot(0)), filter);
}

std::vector<Collider*> PhysicsWorld::overlapPointAll(Vec2 point, QueryFilter filter) {
    if (!finite(point)) return {};
    syncTransforms();
    struct Query : b2QueryCallback {
        b2Vec2 point;
        QueryFilter filter;
        std::vector<Collider*> found;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (passes(c, filter) && f->TestPoint(point)) found.push_back(c);
            return true;
        }
    } q;
    q.point = toB2(point);
    q.filter = filter;
    b2AABB box;
    box.lowerBound = q.point - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.point + b2Vec2(1e-4f, 1e-4f);
    world_->QueryAABB(&q, box);
    sortBySerial(q.found);
    return q.found;
}

Collider* PhysicsWorld::overlapPoint(Vec2 point, QueryFilter filter) { return topmost(overlapPointAll(point, filter)); }

Collider* PhysicsWorld::colliderAt(Vec2 point) { return topmost(overlapPointAll(point, QueryFilter{})); }

// ---------------- pointer ----------------

namespace {
void tellPointer(GameObject* g, void (Component::*hook)(const PointerInfo&), const PointerEvent& e) {
    if (!reachable(g)) return;
    PointerInfo info{e.world, e.screen};
    std::vector<Ref<Component>> comps;
    for (auto& c : g->components()) comps.emplace_back(c.get());
    for (auto& ref : comps)
        if (Component* c = ref.get(); c && !c->removalPending() && c->isActiveAndEnabled()) (c->*hook)(info);
}
}  // namespace

bool PhysicsWorld::onPointerDown(const PointerEvent& e) {
    pressed_.reset();
    Collider* c = colliderAt(e.world);
    if (!c) return false;
    pressed_ = c->gameObject();
    tellPointer(pressed_.get(), &Component::onPointerDown, e);
    return true;
}

void PhysicsWorld::onPointerDrag(const PointerEvent& e) { tellPointer(pressed_.get(), &Component::onPointerDrag, e); }

void PhysicsWorld::onPointerUp(const PointerEvent& e) {
    GameObject* g = pressed_.get();
    pressed_.reset();
    tellPointer(g, &Component::onPointerUp, e);
}

// ---------------- physics() ----------------

PhysicsWorld& physics() {
    Runtime& rt = runtime();
    if (auto* w = rt.module<PhysicsWorld>()) return *w;
    return *rt.addModule<PhysicsWorld>();
}

}  // namespace eng
