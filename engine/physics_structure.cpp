// The physics world's structure: Box2D bodies, fixtures and joints made, rebuilt and
// destroyed as components come and go.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/physics_internal.h"

namespace eng {

using namespace physics_detail;

namespace {

// Convex pieces smaller than this (world units squared) are left out rather than handed to Box2D.
constexpr float kMinPieceArea = 1e-5f;

// A pose within the frame of an ancestor (or the object itself): position and rotation in
// that object's unscaled axes, and the object's lossy scale.
struct Pose {
    Vec2 pos;
    float rotDeg = 0;
    Vec2 scale{1, 1};
    // The order is scale, rotation, then shift. Without rotation, local (1,1) at scale (2,3) and
    // position (5,0) lands on (7,3).
    Vec2 apply(Vec2 local) const { return pos + rotate(eng::scale(local, scale), rotDeg); }
};

// Built from local values only, so an unchanged hierarchy gives bit-for-bit the same pose.
Pose poseIn(const GameObject& g, const GameObject& frame) {
    // The frame's position and rotation are left at zero because the body carries them. Its scale
    // is kept, since Box2D bodies have none and it must go into the shape points.
    if (&g == &frame || !g.parent()) return {{0, 0}, 0, g.transform().lossyScale()};
    Pose p = poseIn(*g.parent(), frame);
    const Transform& t = g.transform();
    // The parent's pose places the child: under a frame of scale 2, a child at local (3,0) sits at
    // (6,0), and its local scale of 0.5 gives a total of 1.
    return {p.apply(t.localPosition()), p.rotDeg + t.localRotation(), eng::scale(p.scale, t.localScale())};
}

// Merges points closer than Box2D's own welding distance, as it would.
std::vector<b2Vec2> welded(const std::vector<b2Vec2>& pts) {
    // Welding here first means the point count and area are checked on the points that
    // b2PolygonShape::Set will keep. Set stops the program when fewer than three remain.
    constexpr float kWeld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> out;
    for (const b2Vec2& p : pts)
        if (std::none_of(out.begin(), out.end(), [&](const b2Vec2& q) { return b2DistanceSquared(p, q) < kWeld * kWeld; }))
            out.push_back(p);
    return out;
}

// A mirrored scale turns the winding round and makes the signed area negative, hence the absolute
// value.
float convexArea(const std::vector<b2Vec2>& pts) { return std::fabs(signedArea(pts)); }

}  // namespace

// listSlot_ remembers the item's place, so joining and leaving need no search. The slot is
// believed only if the list holds this item there, which makes a second call do nothing.
template <class T>
void PhysicsWorld::enlist(std::vector<T*>& list, T& item) {
    if (item.listSlot_ < list.size() && list[item.listSlot_] == &item) return;
    item.listSlot_ = list.size();
    list.push_back(&item);
}

// Leaves a null in place instead of erasing, so the slots of the other items stay right until
// closeGaps. False means the item was not in the list.
template <class T>
bool PhysicsWorld::delist(std::vector<T*>& list, T& item) {
    if (!(item.listSlot_ < list.size() && list[item.listSlot_] == &item)) return false;
    list[item.listSlot_] = nullptr;
    item.listSlot_ = kUnlisted;
    listGaps_ = true;
    return true;
}

// Keeps the order while moving items down: A, null, C becomes A in slot 0 and C in slot 1. The
// write position never passes the read position, so nothing unread is overwritten.
template <class T>
void PhysicsWorld::closeUp(std::vector<T*>& list) {
    std::size_t kept = 0;
    for (T* item : list)
        if (item) {
            item->listSlot_ = kept;
            list[kept++] = item;
        }
    list.resize(kept);
}

// The bodies and their step records close up together.
void PhysicsWorld::closeUpBodies() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        if (Rigidbody* rb = bodies_[i]) {
            rb->listSlot_ = kept;
            bodies_[kept] = rb;
            // steps_[i] belongs to bodies_[i], so both must move in the same pass.
            steps_[kept++] = steps_[i];
        }
    bodies_.resize(kept);
    steps_.resize(kept);
}

void PhysicsWorld::closeGaps() {
    if (!listGaps_) return;
    listGaps_ = false;
    closeUpBodies();
    closeUp(colliders_);
    closeUp(joints_);
}

void PhysicsWorld::rigidbodyEnabled(Rigidbody& rb) {
    const std::size_t before = bodies_.size();
    enlist(bodies_, rb);
    // A step record is added only when enlist really appended; otherwise a second enable would
    // make steps_ longer than bodies_.
    if (bodies_.size() > before) {
        steps_.emplace_back();
        steps_.back().transform = &rb.gameObject()->transform();
    }
    rb.world_ = this;
    structureDirty_ = true;
}

void PhysicsWorld::rigidbodyDisabled(Rigidbody& rb) {
    // Must come before delist, which empties the slot this line finds the record by.
    if (rb.listSlot_ < steps_.size() && bodies_[rb.listSlot_] == &rb) steps_[rb.listSlot_] = {};
    if (!delist(bodies_, rb)) return;
    rb.world_ = nullptr;
    // The queue holds plain pointers, so a body that leaves must be taken out of it.
    if (rb.queued_) std::erase(changedBodies_, &rb);
    rb.queued_ = false;
    destroyBody(rb);
    structureDirty_ = true;
}

void PhysicsWorld::colliderEnabled(Collider& c) {
    enlist(colliders_, c);
    c.world_ = this;
    c.needsBuild_ = true;
    structureDirty_ = true;
}

// No structureDirty_ here: a collider that leaves changes no other collider's carrier, and
// destroyFixtures queues the carrier to be weighed again.
void PhysicsWorld::colliderDisabled(Collider& c) {
    if (!delist(colliders_, c)) return;
    c.world_ = nullptr;
    if (c.queued_) std::erase(changedColliders_, &c);
    c.queued_ = false;
    endTriggerPairsOf(c);
    destroyFixtures(c);
}

// The queued_ flag keeps a body in the queue once, however many settings change. Unlisted bodies
// are skipped: enabling one marks the structure dirty, and flushStructure then applies all its
// settings.
void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    if (rb.queued_ || rb.listSlot_ == kUnlisted) return;
    rb.queued_ = true;
    changedBodies_.push_back(&rb);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (c.queued_ || c.listSlot_ == kUnlisted) return;
    c.queued_ = true;
    changedColliders_.push_back(&c);
}

// The flag says what to redo and the queue says for which body; applyBodySettings does the work
// later, so several shape changes cost one weighing.
void PhysicsWorld::reweigh(Rigidbody& rb) {
    rb.massDirty_ = true;
    bodyChanged(rb);
}

void PhysicsWorld::refreeze(Rigidbody& rb) {
    rb.freezeDirty_ = true;
    bodyChanged(rb);
}

void PhysicsWorld::jointEnabled(Joint& j) {
    enlist(joints_, j);
    structureDirty_ = true;
}

void PhysicsWorld::jointDisabled(Joint& j) {
    if (!delist(joints_, j)) return;
    destroyJoint(j);
}

// The order matters. Bodies come first because colliders attach to them, settings follow because
// the mass is worked out from the fixtures, and joints come last because they need the bodies at
// both ends.
void PhysicsWorld::flushStructure() {
    // The loops below use each entry without a null check, so the gaps must be closed first.
    closeGaps();
    if (!structureDirty_) return;
    // Cleared before the work, so anything below that sets it again gets another pass.
    structureDirty_ = false;
    renewIfEmptied();
    for (Rigidbody* rb : bodies_) {
        rb->depth_ = depthOf(*rb->gameObject());
        stepOf(*rb).nested = rb->depth_ > 0;
        if (!rb->body_) createBody(*rb);
    }
    sortBodiesByDepth();
    // A new part of the structure may change any collider's carrier: all are looked at.
    for (Collider* c : colliders_) syncCollider(*c);
    // The loop above has looked at all listed colliders, so the queue has nothing left to add. The
    // flags are reset with it, or later changes would never be queued.
    for (Collider* c : changedColliders_) c->queued_ = false;
    changedColliders_.clear();
    for (Rigidbody* rb : bodies_) applyBodySettings(*rb);
    // Emptied after the settings, not before: rebuilding colliders has queued their carriers for
    // weighing, and the loop above has just dealt with them.
    for (Rigidbody* rb : changedBodies_) rb->queued_ = false;
    changedBodies_.clear();
    for (Joint* j : joints_) syncJoint(*j);
}

// Puts parents before their children: depths 2, 0, 1 become 0, 1, 2, and bodies of equal depth
// keep their order. Each step record travels with its body, and the slots are written anew.
void PhysicsWorld::sortBodiesByDepth() {
    std::vector<std::pair<Rigidbody*, BodyStep>> both;
    both.reserve(bodies_.size());
    for (std::size_t i = 0; i < bodies_.size(); ++i) both.emplace_back(bodies_[i], steps_[i]);
    std::stable_sort(both.begin(), both.end(), [](const auto& a, const auto& b) { return a.first->depth_ < b.first->depth_; });
    for (std::size_t i = 0; i < both.size(); ++i) {
        bodies_[i] = both[i].first;
        steps_[i] = both[i].second;
        bodies_[i]->listSlot_ = i;
    }
}

void PhysicsWorld::createBody(Rigidbody& rb) {
    const Transform& t = rb.gameObject()->transform();
    b2BodyDef def;
    def.type = rb.isKinematic() ? b2_kinematicBody : b2_dynamicBody;
    def.position = toB2(t.position());
    def.angle = t.rotation() * kDegToRad;
    // Box2D stops the program on a position or angle that is not finite, so such a pose is
    // replaced before CreateBody sees it.
    if (!finite(fromB2(def.position)) || !finite(def.angle)) {
        log::error("Rigidbody on \"" + rb.gameObject()->path() + "\": its pose is not a number; the body starts at the origin");
        def.position.SetZero();
        def.angle = 0;
    }
    // The way back from a Box2D body to its component; jointGone depends on it.
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
    rb.body_ = world_->CreateBody(&def);
    rb.applied_ = {};
    // Both flags are raised by hand because settings that happen to equal the blank record would
    // otherwise skip the mass and the freeze.
    rb.massDirty_ = rb.freezeDirty_ = true;
    rb.driven_ = rb.hasDriveFrom_ = false;
    // Notes which transform versions the pose above was read from.
    rb.syncedChain_ = chainVersion(*rb.gameObject());
    BodyStep& step = stepOf(rb);
    step.body = rb.body_;
    step.stepped = false;
    step.holdsAxes = false;
    // Taken from the definition, not the transform, so the record is right even when a bad pose
    // was replaced by the origin.
    step.writtenPos = fromB2(def.position);
    step.writtenAngle = def.angle;
}

void PhysicsWorld::destroyBody(Rigidbody& rb) {
    if (!rb.body_) return;
    // Destroying the body frees its fixtures, so each carried collider must forget its pointers
    // and be marked for building on whatever carrier it finds next.
    for (Collider* c : rb.carried_) {
        c->fixtures_.clear();  // they go with the body
        c->carrier_ = nullptr;
        c->needsBuild_ = true;
    }
    rb.carried_.clear();
    b2Body* body = rb.body_;
    rb.body_ = nullptr;
    // Cleared before DestroyBody, which reports the lost joints while it runs: jointGone would
    // otherwise recognise the freeze joint and queue a body that is going away.
    rb.freezeJoint_ = nullptr;
    world_->DestroyBody(body);  // its joints say goodbye through the listener
    emptiedBodies_ = true;
    rb.driven_ = rb.hasDriveFrom_ = false;
}

void PhysicsWorld::applyBodySettings(Rigidbody& rb) {
    b2Body* b = rb.body_;
    if (!b) return;
    Rigidbody::Applied want{rb.mass(),           rb.gravityScale(),    rb.linearDamping(),  rb.angularDamping(),
                            rb.isKinematic(),    rb.freezePositionX(), rb.freezePositionY(), rb.freezeRotation(),
                            rb.simulated()};
    // The record of what was last applied spares Box2D the calls when nothing changed. The dirty
    // flags are looked at separately, since shapes can change the mass while the settings stay the
    // same.
    if (!(want == rb.applied_)) {
        b2BodyType type = rb.isKinematic() ? b2_kinematicBody : b2_dynamicBody;
        if (b->GetType() != type) {
            b->SetType(type);
            // SetType makes Box2D work out the mass afresh from fixtures of zero density, and the
            // freeze joints depend on the type, so both are redone.
            rb.massDirty_ = rb.freezeDirty_ = true;
        }
        b->SetGravityScale(rb.gravityScale());
        b->SetLinearDamping(std::max(0.0f, rb.linearDamping()));
        b->SetAngularDamping(std::max(0.0f, rb.angularDamping()));
        if (b->IsEnabled() != rb.simulated()) b->SetEnabled(rb.simulated());
        if (want.freezeX != rb.applied_.freezeX || want.freezeY != rb.applied_.freezeY ||
            want.freezeRotation != rb.applied_.freezeRotation)
            rb.freezeDirty_ = true;
        if (want.mass != rb.applied_.mass) rb.massDirty_ = true;
        rb.applied_ = want;
    }
    // Freeze goes before mass: changing fixed rotation upsets the mass and raises massDirty_,
    // which the next line then picks up.
    if (rb.freezeDirty_) applyFreeze(rb);
    if (rb.massDirty_) applyMass(rb);
}

namespace {
// The density a fixture weighs with: its collider's (Box2D's own is kept at zero, see
// buildCollider).
float densityOf(b2Fixture* f) {
    auto* c = reinterpret_cast<const Collider*>(f->GetUserData().pointer);
    return c ? std::max(0.0f, c->density()) : 0.0f;
}

bool finiteMass(const b2MassData& md) { return finite(md.mass) && finite(md.I) && finite(fromB2(md.center)); }
}  // namespace

void PhysicsWorld::applyMass(Rigidbody& rb) {
    rb.massDirty_ = false;
    b2Body* b = rb.body_;
    // Box2D gives mass to dynamic bodies only. A later change of type raises massDirty_ again, so
    // nothing is lost by leaving here.
    if (b->GetType() != b2_dynamicBody) return;
    // The shapes share the body's mass out by their densities (equally when all are zero).
    bool anyDensity = false;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) anyDensity |= densityOf(f) > 0;
    float mass = 0, inertia = 0;
    b2Vec2 center(0, 0);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        // When at least one shape has density, those with none weigh nothing. When all are zero
        // each counts with density 1, so they share by area.
        float density = anyDensity ? densityOf(f) : 1.0f;
        if (density <= 0) continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, density);
        mass += md.mass;
        // A mass-weighted sum for now; the division by the total mass follows below. ComputeMass
        // gives each inertia about the body's origin, so these can simply be added.
        center += md.mass * md.center;
        inertia += md.I;
    }
    // Zero and negative masses become 1e-4, because Box2D would put 1 in their place.
    float target = rb.mass() > 0 ? rb.mass() : 1e-4f;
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
        // Moves the inertia to the centre of mass and scales it to the wanted mass. With mass 2,
        // inertia 10 and centre (2,0) it is 10 - 2*4 = 2; a target of 6 makes that 6, and back
        // about the origin 6 + 6*4 = 30.
        float aboutCenter = (inertia - mass * b2Dot(out.center, out.center)) * (target / mass);
        out.I = aboutCenter > 0 ? aboutCenter + target * b2Dot(out.center, out.center) : 0;
        // Box2D takes the same square off again and stops on anything left that is not
        // above zero: shapes far from the body's origin lose it all to rounding.
        if (!finite(out.I) || !(out.I - target * b2Dot(out.center, out.center) > 0)) out.I = 0;
    } else if (mass > 0) {
        log::error("Rigidbody on \"" + rb.gameObject()->path() +
                   "\": its shapes together are too heavy to weigh; it turns about its origin without rotating");
    }
    // SetMassData expects the inertia about the body's origin, and leaves it out by itself when
    // the rotation is fixed.
    b->SetMassData(&out);
}

void PhysicsWorld::applyFreeze(Rigidbody& rb) {
    rb.freezeDirty_ = false;
    b2Body* b = rb.body_;
    // The old joint goes first, as it may hold other axes or an old position. DestroyJoint does
    // not call the listener, so the pointer is cleared here.
    if (rb.freezeJoint_) {
        world_->DestroyJoint(rb.freezeJoint_);
        rb.freezeJoint_ = nullptr;
    }
    stepOf(rb).holdsAxes = false;
    bool dynamic = b->GetType() == b2_dynamicBody;
    bool fixedRotation = dynamic && rb.freezeRotation();
    if (b->IsFixedRotation() != fixedRotation) {
        b->SetFixedRotation(fixedRotation);
        rb.massDirty_ = true;  // Box2D recomputes the mass on this change
    }
    // Forces do not move a kinematic body, so only a dynamic one needs a joint to hold it.
    if (!dynamic || !(rb.freezePositionX() || rb.freezePositionY())) return;
    rb.frozenAt_ = fromB2(b->GetPosition());
    // A revolute joint to the ground pins the position but leaves the body free to turn;
    // freezeRotation is handled by the fixed rotation above.
    if (rb.freezePositionX() && rb.freezePositionY()) {
        b2RevoluteJointDef def;
        def.Initialize(ground_, b, b->GetPosition());
        rb.freezeJoint_ = world_->CreateJoint(&def);
    } else {
        b2WheelJointDef def;  // a line: free along the axis, held across it
        // The axis is the direction left free: freezing X gives (0,1), so the body can still move
        // up and down.
        def.Initialize(ground_, b, b->GetPosition(), rb.freezePositionX() ? b2Vec2(0, 1) : b2Vec2(1, 0));
        rb.freezeJoint_ = world_->CreateJoint(&def);
    }
    stepOf(rb).holdsAxes = true;
}

// Reached when Box2D destroys a joint along with one of its bodies. Component joints are known by
// their user data, which buildJoint sets; a freeze joint has none and is looked for through its
// two bodies.
void PhysicsWorld::jointGone(b2Joint* j) {
    if (auto* jc = reinterpret_cast<Joint*>(j->GetUserData().pointer)) {
        jc->joint_ = nullptr;
        // Makes the next flush run syncJoint, which builds the joint again if its bodies allow it.
        structureDirty_ = true;
        return;
    }
    for (b2Body* b : {j->GetBodyA(), j->GetBodyB()})
        if (auto* rb = reinterpret_cast<Rigidbody*>(b->GetUserData().pointer); rb && rb->freezeJoint_ == j) {
            rb->freezeJoint_ = nullptr;
            if (rb->listSlot_ != kUnlisted) stepOf(*rb).holdsAxes = false;
            refreeze(*rb);
        }
}

namespace {
// The material and pose part of a collider's key, after its shape part.
constexpr std::size_t kSettingsKeySize = 12;

// Asked for every collider on every step, so four values are compared at a time (the
// compiler's vector types: plain float equality, on any target).
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));
// sameValues reads four floats at a time, so any other size would make its last round read past
// the end.
static_assert(kSettingsKeySize % 4 == 0);

// Each comparison gives -1 in a lane that matches and 0 in one that does not, so a single
// difference in the three rounds leaves a zero. NaN equals nothing, so a NaN setting counts as a
// change.
bool sameValues(const float* a, const float* b) {
    Int4 same = {-1, -1, -1, -1};
    for (std::size_t i = 0; i < kSettingsKeySize; i += 4) {
        Float4 x, y;
        // Copied rather than cast: the settings follow a shape part of any length, so their
        // address need not suit a 16-byte vector.
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        same &= x == y;
    }
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}
}  // namespace

void PhysicsWorld::syncCollider(Collider& c) {
    GameObject& g = *c.gameObject();
    Rigidbody* carrier = carrierFor(g);
    const GameObject& frame = carrier ? *carrier->gameObject() : g;
    Pose pose = poseIn(g, frame);
    // The layer is stored as layer + 1 so that ignoring layer 0 gives 1 and differs from not
    // ignoring at all, which is 0. While it is off, a change of layer causes no rebuild.
    const float settings[kSettingsKeySize] = {c.isTrigger_ ? 1.0f : 0.0f, c.ignoreSameLayer_ ? 1.0f + static_cast<float>(c.layer_) : 0.0f,
                                              c.density_, c.friction_, c.bounciness_, c.offset_.x, c.offset_.y,
                                              pose.pos.x, pose.pos.y, pose.rotDeg, pose.scale.x, pose.scale.y};
    // Compared in place every step: the key is only built again when something changed.
    const std::size_t shapeSize = c.key_.size() >= kSettingsKeySize ? c.key_.size() - kSettingsKeySize : 0;
    // The key is the shape part followed by the twelve settings, so a key of 20 values has 8 for
    // the shape. A different carrier means a rebuild even when all values match, since the
    // fixtures sit on the wrong body.
    bool unchanged = !c.needsBuild_ && carrier == c.carrier_ && c.key_.size() >= kSettingsKeySize &&
                     sameValues(settings, c.key_.data() + shapeSize) &&
                     c.shapeKeyIs(c.key_.data(), shapeSize);
    if (!unchanged) {
        buildCollider(c, carrier);
        c.key_.clear();
        c.shapeKey(c.key_);
        c.key_.insert(c.key_.end(), settings, settings + kSettingsKeySize);
    }
    std::uint64_t chain = chainVersion(g);
    // A collider with its own body is its own frame, so moving it does not show in the key; the
    // version sum does, and the body is moved without new fixtures. For a carried collider the
    // pose in the key covers movement against its carrier.
    if (!carrier && c.ownBody_ && chain != c.syncedChain_) {
        Vec2 at = g.transform().position();
        float angle = g.transform().rotation() * kDegToRad;
        if (finite(at) && finite(angle)) {
            c.ownBody_->SetTransform(toB2(at), angle);
            wakeAround(c.ownBody_);
        }
    }
    c.syncedChain_ = chain;
}

void PhysicsWorld::destroyFixtures(Collider& c) {
    // An own body takes its fixtures with it. On a carrier they are removed one by one, because
    // other colliders may share that body, and the carrier is then weighed again and woken.
    if (c.ownBody_) {
        world_->DestroyBody(c.ownBody_);
        emptiedBodies_ = true;
    } else if (c.carrier_ && c.carrier_->body_) {
        for (b2Fixture* f : c.fixtures_) c.carrier_->body_->DestroyFixture(f);
        reweigh(*c.carrier_);
        c.carrier_->body_->SetAwake(true);
    }
    // Done even when the carrier has no body left, so its list keeps no pointer to this collider.
    if (c.carrier_) std::erase(c.carrier_->carried_, &c);
    c.fixtures_.clear();
    c.ownBody_ = nullptr;
    c.carrier_ = nullptr;
    c.needsBuild_ = true;
}

// Starts from nothing: the old fixtures go before the new carrier is noted, because
// destroyFixtures needs the old one to find them.
void PhysicsWorld::buildCollider(Collider& c, Rigidbody* carrier) {
    destroyFixtures(c);
    GameObject& g = *c.gameObject();
    b2Body* body;
    if (carrier) {
        body = carrier->body_;
        reweigh(*carrier);
    } else {
        // The default body type is static, so a collider without a Rigidbody stays where its
        // transform puts it.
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
    if (carrier) carrier->carried_.push_back(&c);
    c.needsBuild_ = false;
    // With a carrier this is the offset from the carrier's object; without one it is only the
    // scale, as the own body already has the position and rotation.
    Pose pose = poseIn(g, carrier ? *carrier->gameObject() : g);

    b2FixtureDef fd;
    // Box2D weighs bodies itself whenever a fixture with a density comes or goes, and stops
    // on masses it cannot turn (far off or huge shapes). applyMass weighs them instead.
    fd.density = 0;
    // Follows applyMass, which weighs shapes with density 1 when all densities are zero, so the
    // trial below uses a density that can really occur.
    const float weighDensity = c.density() > 0 ? c.density() : 1.0f;
    fd.friction = c.friction();
    fd.restitution = c.bounciness();
    fd.isSensor = c.isTrigger();
    // A negative group never collides with itself: one group per layer.
    if (c.ignoreSameLayer()) fd.filter.groupIndex = static_cast<int16>(-1 - (c.layer() & 31));
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);

    LocalShapes shapes;
    c.localShapes(shapes);
    // Gathered over all shapes, so each rebuild logs at most one warning of each sort.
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
        // Points go into the body's frame before welding, because the weld distance and least area
        // are in world units and the scale may shrink a shape below them.
        for (Vec2 p : poly) pts.push_back(toB2(pose.apply(p)));
        pts = welded(pts);
        bool allFinite = std::all_of(pts.begin(), pts.end(), [](const b2Vec2& p) { return finite(fromB2(p)); });
        // Box2D stops on too few or too many points, so they are counted first. A square with
        // sides of 0.003 keeps its four corners in welding, but its area of 9e-6 is below the
        // minimum. The negated comparison also catches a NaN area.
        if (!allFinite || pts.size() < 3 || pts.size() > b2_maxPolygonVertices || !(convexArea(pts) >= kMinPieceArea)) {
            skipped = true;
            continue;
        }
        b2PolygonShape shape;
        // Set works out the hull itself, so points reversed by a mirrored scale need no
        // reordering.
        shape.Set(pts.data(), static_cast<int>(pts.size()));
        if (!weighable(shape)) continue;
        fd.shape = &shape;
        c.fixtures_.push_back(body->CreateFixture(&fd));
    }
    for (auto& circle : shapes.circles) {
        // Box2D has no ellipses, so the larger scale decides: radius 0.5 at scale (2,-3) becomes
        // 1.5.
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
    // The listener is not told about joints destroyed directly, so the pointer has to be cleared
    // here.
    j.joint_ = nullptr;
}

// Relies on syncJoint having checked that the bodies exist and having filled scratchKey_, which is
// stored as the key of this build.
void PhysicsWorld::buildJoint(Joint& j) {
    GameObject& g = *j.gameObject();
    Rigidbody* own = g.getComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody.get();
    Vec2 worldAnchor = g.transform().transformPoint(j.anchor);
    // connectedAnchor is in the connected object's space, or in world space when there is none;
    // ground_ then stands in as the second body.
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
        // syncJoint comes by again on later flushes, so the flag keeps this to one message for the
        // joint.
        if (!j.reportedMissingBody_) log::error("joint on \"" + g.path() + "\" has no Rigidbody on its object; it does nothing");
        j.reportedMissingBody_ = true;
        destroyJoint(j);
        return;
    }
    Rigidbody* other = j.connectedBody.get();
    // A joint whose connected body went away, or is switched off, holds nothing.
    if (!own->body_ || (j.configured_ && j.wasConnected_ && !other) || (other && !other->body_) || other == own) {
        // wasConnected_ tells a joint that lost its body from one meant to hold to the world.
        // Without it, the empty connectedBody would tie this object to the ground.
        destroyJoint(j);
        return;
    }
    if (!j.configured_) {
        // Set up once only, so anchors and distance are measured from the first pose and a later
        // rebuild does not take them from wherever the bodies have moved to.
        j.configured_ = true;
        j.wasConnected_ = other != nullptr;
        Vec2 worldAnchor = g.transform().transformPoint(j.anchor);
        if (j.autoConfigureConnectedAnchor)
            j.connectedAnchor = other ? other->gameObject()->transform().inverseTransformPoint(worldAnchor) : worldAnchor;
        // Worked out after the lines above, which may just have replaced connectedAnchor.
        Vec2 worldConnected = other ? other->gameObject()->transform().transformPoint(j.connectedAnchor) : j.connectedAnchor;
        j.firstConfigure(worldAnchor, worldConnected);
    }
    // The key is made after the first set-up, so it holds the configured values; made earlier, it
    // would differ on the next pass and cause a needless rebuild.
    scratchKey_.clear();
    j.paramKey(scratchKey_);
    scratchKey_.insert(scratchKey_.end(), {j.anchor.x, j.anchor.y, j.connectedAnchor.x, j.connectedAnchor.y,
                                           j.enableCollision ? 1.0f : 0.0f});
    // Nothing changed and the joint still exists, so it is kept along with what the solver has
    // stored in it. A joint lost with its body has a null joint_ and goes on to be built.
    if (j.joint_ && j.builtWith_ == other && scratchKey_ == j.key_) return;
    destroyJoint(j);
    buildJoint(j);
}

}  // namespace eng
