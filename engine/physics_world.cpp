// The physics world: Box2D bodies kept in step with the scene, contacts delivered after the step.
//
// Sections: the listener; construction and module hooks; the step; pointer; physics().
// The world's other roles have a file each: physics_structure.cpp (bodies, fixtures, joints),
// physics_sync.cpp (transforms in and out), physics_contacts.cpp (contacts and trigger areas),
// physics_queries.cpp (rays and overlaps).
#include <box2d/box2d.h>

#include "engine/log.h"
#include "engine/physics_internal.h"

namespace eng {

using namespace physics_detail;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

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

PhysicsWorld::PhysicsWorld() : listener_(std::make_unique<Listener>(*this)) { makeWorld(); }

void PhysicsWorld::makeWorld() {
    world_ = std::make_unique<b2World>(toB2(gravity_));
    world_->SetContactListener(listener_.get());
    world_->SetDestructionListener(listener_.get());
    b2BodyDef def;
    ground_ = world_->CreateBody(&def);
    emptiedBodies_ = false;
}

// Box2D hands freed bodies, fixtures, contacts and tree nodes out again in the order they
// were freed, so a world that has seen a scene leave steps the next one from memory strewn
// all over: a world left with nothing but the ground is made anew before bodies come.
void PhysicsWorld::renewIfEmptied() {
    if (!emptiedBodies_ || world_->GetBodyCount() != 1 || world_->GetJointCount() != 0) return;
    world_->SetDestructionListener(nullptr);
    world_->SetContactListener(nullptr);
    world_.reset();
    makeWorld();
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world forget what it made for them.
    closeGaps();
    for (Rigidbody* rb : bodies_) {
        rb->body_ = nullptr;
        rb->freezeJoint_ = nullptr;
        rb->carried_.clear();
        rb->listSlot_ = kUnlisted;
    }
    for (Collider* c : colliders_) {
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
        c->carrier_ = nullptr;
        c->listSlot_ = kUnlisted;
    }
    for (Joint* j : joints_) {
        j->joint_ = nullptr;
        j->listSlot_ = kUnlisted;
    }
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
    closeGaps();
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
    if (!c) c = reachableAt(e.world);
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
