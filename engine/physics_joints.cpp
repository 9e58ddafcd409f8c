// Joints: distance, rope and hinge. The world decides when one is made or dropped; each
// kind here makes its Box2D joint between two bodies.
#include <box2d/box2d.h>

#include <algorithm>

#include "engine/physics_internal.h"
#include "engine/types.h"

namespace eng {

using namespace physics_detail;

namespace {
// Each joint kind calls this first, so the fields kept in Joint are registered under the same
// names for all three and a new shared field needs adding only here.
template <class T>
void jointFields(TypeBuilder<T>& t) {
    t.field("connectedBody", &Joint::connectedBody);
    t.field("anchor", &Joint::anchor);
    t.field("connectedAnchor", &Joint::connectedAnchor);
    t.field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
    t.field("enableCollision", &Joint::enableCollision);
    t.field("breakForce", &Joint::breakForce);
}
}  // namespace

ENG_REGISTER_COMPONENT(DistanceJoint, "DistanceJoint") {
    jointFields(t);
    t.field("distance", &DistanceJoint::distance);
    t.field("autoConfigureDistance", &DistanceJoint::autoConfigureDistance);
    t.field("maxDistanceOnly", &DistanceJoint::maxDistanceOnly);
}

ENG_REGISTER_COMPONENT(RopeJoint, "RopeJoint") {
    jointFields(t);
    t.field("maxLength", &RopeJoint::maxLength);
}

ENG_REGISTER_COMPONENT(HingeJoint, "HingeJoint") {
    jointFields(t);
    t.field("useLimits", &HingeJoint::useLimits);
    t.field("lowerAngle", &HingeJoint::lowerAngle);
    t.field("upperAngle", &HingeJoint::upperAngle);
    t.field("useMotor", &HingeJoint::useMotor);
    t.field("motorSpeed", &HingeJoint::motorSpeed);
    t.field("maxMotorTorque", &HingeJoint::maxMotorTorque);
}

void Joint::onEnable() { physics().jointEnabled(*this); }

// Uses runningPhysics() rather than physics(), so a joint switched off on the way out does not
// bring a world up again; with no world there is no list to leave.
void Joint::onDisable() {
    if (PhysicsWorld* w = runningPhysics()) w->jointDisabled(*this);
}

// Box2D keeps the impulse of a step and multiplies it by the inverse step time passed here to give
// a force. Without a Box2D joint the answer is zero.
Vec2 Joint::reactionForce() const {
    return joint_ ? fromB2(joint_->GetReactionForce(static_cast<float>(1.0 / kFixedStepSec))) : Vec2{};
}

namespace {
// Serves both kinds: a distance of 3 gives limits 3 and 3, while a rope of 3, or maxDistanceOnly,
// gives 0 and 3.
b2Joint* makeDistance(b2World& w, b2Body* a, b2Body* b, Vec2 wa, Vec2 wb, float minLength, float maxLength, bool collide) {
    b2DistanceJointDef def;
    def.Initialize(a, b, toB2(wa), toB2(wb));
    // Initialize set the lengths from the anchors, so the limits are written after it. The maximum
    // is raised first: clamp needs an upper bound that is not below its lower one.
    def.maxLength = std::max(maxLength, b2_linearSlop);
    def.minLength = std::clamp(minLength, 0.0f, def.maxLength);
    def.length = def.maxLength;
    def.stiffness = 0;  // rigid at equal limits, slack between them
    def.damping = 0;
    def.collideConnected = collide;
    return w.CreateJoint(&def);
}
}  // namespace

b2Joint* DistanceJoint::create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) {
    return makeDistance(w, a, b, worldAnchor, worldConnectedAnchor, maxDistanceOnly ? 0.0f : distance, distance, enableCollision);
}

// syncJoint calls this once, before it builds the key, so the measured distance is already part of
// the first key.
void DistanceJoint::firstConfigure(Vec2 worldAnchor, Vec2 worldConnectedAnchor) {
    if (autoConfigureDistance) distance = eng::distance(worldAnchor, worldConnectedAnchor);
}

// Values listed here rebuild the joint when they change; syncJoint adds the anchors and
// enableCollision itself.
void DistanceJoint::paramKey(std::vector<float>& out) const {
    out.insert(out.end(), {distance, maxDistanceOnly ? 1.0f : 0.0f});
}

b2Joint* RopeJoint::create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) {
    return makeDistance(w, a, b, worldAnchor, worldConnectedAnchor, 0.0f, maxLength, enableCollision);
}

void RopeJoint::paramKey(std::vector<float>& out) const { out.push_back(maxLength); }

// The connected body (or the world) is Box2D's body A, so the joint angle and the motor
// turn this object's body counter-clockwise for positive values.
b2Joint* HingeJoint::create(b2World& w, b2Body* a, b2Body* b, Vec2 worldAnchor, Vec2 worldConnectedAnchor) {
    b2RevoluteJointDef def;
    def.bodyA = b;
    def.bodyB = a;
    def.localAnchorA = b->GetLocalPoint(toB2(worldConnectedAnchor));
    def.localAnchorB = a->GetLocalPoint(toB2(worldAnchor));
    // Makes the joint angle read zero in the pose the joint is built in: with this body at 30
    // degrees and the other at 10, the reference is 20.
    def.referenceAngle = a->GetAngle() - b->GetAngle();
    def.enableLimit = useLimits;
    // The limits may be given in either order: 45 and -45 still give -45 to 45.
    def.lowerAngle = std::min(lowerAngle, upperAngle) * kDegToRad;
    def.upperAngle = std::max(lowerAngle, upperAngle) * kDegToRad;
    def.enableMotor = useMotor;
    def.motorSpeed = motorSpeed * kDegToRad;
    def.maxMotorTorque = maxMotorTorque;
    def.collideConnected = enableCollision;
    return w.CreateJoint(&def);
}

float HingeJoint::jointAngle() const {
    // The cast holds because HingeJoint::create makes nothing but revolute joints.
    auto* j = static_cast<b2RevoluteJoint*>(box2dJoint());
    return j ? j->GetJointAngle() * kRadToDeg : 0;
}

void HingeJoint::paramKey(std::vector<float>& out) const {
    out.insert(out.end(), {useLimits ? 1.0f : 0.0f, lowerAngle, upperAngle, useMotor ? 1.0f : 0.0f, motorSpeed, maxMotorTorque});
}

}  // namespace eng
