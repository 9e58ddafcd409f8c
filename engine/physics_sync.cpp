// Transforms in and out: scene transforms copied to the bodies before the step, and the
// bodies' poses written back after it.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics_internal.h"

namespace eng {

using namespace physics_detail;

namespace {

float wrapAngle(float radians) { return std::remainder(radians, 2.0f * kPi); }

}  // namespace

void PhysicsWorld::syncTransforms() { syncFromTransforms(false); }

// Only what changed is looked at: bodies and colliders when code moved a transform
// somewhere, the colliders and bodies whose fields were set, and kinematic bodies a query
// placed (the step sweeps them from where they were).
void PhysicsWorld::syncFromTransforms(bool forStep) {
    flushStructure();
    const bool codeMoved = Transform::codeMovesAnywhere() != seenCodeMoves_;
    seenCodeMoves_ = Transform::codeMovesAnywhere();
    if (codeMoved || (forStep && drivesPending_))
        for (Rigidbody* rb : bodies_)
            if (rb->body_) syncBody(*rb, forStep);
    if (forStep) drivesPending_ = false;
    if (codeMoved)
        for (Collider* c : colliders_)
            if (!c->queued_ && chainVersion(*c->gameObject()) != c->syncedChain_) colliderChanged(*c);
    settleChanged();
    for (Joint* j : joints_) syncJoint(*j);
}

// In the order of the world's lists, as a pass over all of them would go.
template <class T>
void PhysicsWorld::sortByPlace(std::vector<T*>& changed) {
    if (changed.size() > 1)
        std::sort(changed.begin(), changed.end(), [](const T* a, const T* b) { return a->listSlot_ < b->listSlot_; });
}

void PhysicsWorld::settleChanged() {
    sortByPlace(changedColliders_);
    for (std::size_t i = 0; i < changedColliders_.size(); ++i) {  // a rebuild may add to the list
        Collider* c = changedColliders_[i];
        c->queued_ = false;
        syncCollider(*c);
    }
    changedColliders_.clear();
    sortByPlace(changedBodies_);
    for (std::size_t i = 0; i < changedBodies_.size(); ++i) {
        Rigidbody* rb = changedBodies_[i];
        rb->queued_ = false;
        applyBodySettings(*rb);
    }
    changedBodies_.clear();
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

    BodyStep& step = stepOf(rb);
    if (b->GetType() == b2_kinematicBody && step.stepped) {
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
                drives_.push_back(&rb);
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
                drivesPending_ = true;
            }
            return;
        }
    }
    rb.hasDriveFrom_ = false;
    b->SetTransform(target, targetAngle);
    b->SetAwake(true);
    wakeAround(b);
    if (rb.freezePositionX() || rb.freezePositionY()) refreeze(rb);  // hold it where it was put
    step.writtenPos = fromB2(target);
    step.writtenAngle = targetAngle;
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
    for (Rigidbody* rb : drives_) {
        if (!rb->driven_ || !rb->body_) continue;
        rb->driven_ = false;
        rb->body_->SetTransform(toB2(rb->driveToPos_), rb->driveToAngle_);
        rb->body_->SetLinearVelocity(toB2(rb->savedVelocity_));
        rb->body_->SetAngularVelocity(rb->savedAngularVelocity_);
        stepOf(*rb).writtenPos = rb->driveToPos_;
        stepOf(*rb).writtenAngle = rb->driveToAngle_;
    }
    drives_.clear();
}

// The joints hold frozen axes firmly but not exactly; the last bit is taken out here.
void PhysicsWorld::holdFrozenAxes() {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        b2Body* b = steps_[i].body;
        if (!b || !steps_[i].holdsAxes) continue;
        Rigidbody* rb = bodies_[i];
        b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
        bool off = false;
        if (rb->freezePositionX() && p.x != rb->frozenAt_.x) {
            p.x = rb->frozenAt_.x;
            v.x = 0;
            off = true;
        }
        if (rb->freezePositionY() && p.y != rb->frozenAt_.y) {
            p.y = rb->frozenAt_.y;
            v.y = 0;
            off = true;
        }
        if (!off) continue;
        b->SetTransform(p, b->GetAngle());
        b->SetLinearVelocity(v);
    }
}

// The write-back is no move by code: it leaves the code versions as they are, so the next
// step finds nothing to bring over from it.
void PhysicsWorld::writeBack() {
    for (BodyStep& s : steps_) {  // parents first, so children are placed under their new poses
        if (!s.body) continue;
        s.stepped = true;
        Vec2 p = fromB2(s.body->GetPosition());
        float a = s.body->GetAngle();
        // A body below another follows its parent's new pose even where it did not move itself.
        if (p == s.writtenPos && a == s.writtenAngle && !s.nested) continue;
        s.transform->placeFromPhysics(p, a * kRadToDeg);
        s.writtenPos = p;
        s.writtenAngle = a;
    }
}

}  // namespace eng
