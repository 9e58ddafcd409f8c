/*
 * Turns pointer travel into two limited angles and held keys into a step through the scene. Each
 * frame look() sets the rotation first and move() then steps along the turned axes. The angles add
 * up in rotationX and rotationY and are applied afresh to the rotation saved by start(), not to
 * last frame's result, so rounding does not build up in the pose.
 */
#include "util/free_cam_rain.h"

#include <algorithm>

#include "engine/gameobject.h"
#include "engine/input.h"
#include "engine/time.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(FreeCamRain, "FreeCamRain") {
    t.field("axes", &FreeCamRain::axes);
    t.field("sensitivityX", &FreeCamRain::sensitivityX);
    t.field("sensitivityY", &FreeCamRain::sensitivityY);
    t.field("minimumX", &FreeCamRain::minimumX);
    t.field("maximumX", &FreeCamRain::maximumX);
    t.field("minimumY", &FreeCamRain::minimumY);
    t.field("maximumY", &FreeCamRain::maximumY);
    t.field("speed", &FreeCamRain::speed);
}

namespace {
// Opposite keys held together cancel to 0, while a key and its alternative held together still
// count once.
float axisOf(const char* positive, const char* positiveAlt, const char* negative, const char* negativeAlt) {
    float v = 0;
    if (eng::Input::getKey(positive) || eng::Input::getKey(positiveAlt)) v += 1;
    if (eng::Input::getKey(negative) || eng::Input::getKey(negativeAlt)) v -= 1;
    return v;
}
}  // namespace

float FreeCamRain::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    // std::clamp needs ordered bounds, so a max below min is raised to min and the result is then
    // min.
    return std::clamp(angle, min, std::max(min, max));
}

void FreeCamRain::start() {
    if (auto* body = gameObject()->getComponent<eng::Rigidbody3D>()) body->freezeRotation = true;
    pose_ = gameObject()->getComponent<eng::Transform3D>();
    if (!pose_) pose_ = gameObject()->addComponent<eng::Transform3D>();
    originalRotation = pose_->localRotation;
}

void FreeCamRain::update() {
    if (!pose_) return;
    look(*pose_);
    move(*pose_);
}

void FreeCamRain::look(eng::Transform3D& pose) {
    eng::Vec2 pointer = eng::Input::mousePosition();
    // The first call has no earlier position to subtract, so it counts as no travel and the view
    // does not jump.
    eng::Vec2 travel = hasPointer_ ? pointer - lastPointer_ : eng::Vec2{};
    lastPointer_ = pointer;
    hasPointer_ = true;
    float mouseX = travel.x * kMouseAxisPerPixel, mouseY = -travel.y * kMouseAxisPerPixel;  // screen y runs down
    const eng::Vec3 up{0, 1, 0}, left{-1, 0, 0};
    eng::Quat turn;
    if (axes != RotationAxes::MouseY) {
        // With the default sensitivity, 10 pixels to the right add 10 * 0.1 * 15 = 15 degrees. The
        // limited value is stored, so travel past a limit is not saved up and turning back
        // responds at once.
        rotationX = ClampAngle(rotationX + mouseX * sensitivityX, minimumX, maximumX);
        turn = turn * eng::Quat::axisAngle(up, rotationX);
    }
    if (axes != RotationAxes::MouseX) {
        rotationY = ClampAngle(rotationY + mouseY * sensitivityY, minimumY, maximumY);
        turn = turn * eng::Quat::axisAngle(left, rotationY);
    }
    pose.localRotation = originalRotation * turn;
}

void FreeCamRain::move(eng::Transform3D& pose) const {
    float vertical = axisOf("up", "w", "down", "s"), horizontal = axisOf("right", "d", "left", "a");
    eng::Vec3 direction;
    // Forward and back win over sideways: with W and D held the camera goes forward. W and S
    // together cancel, which lets a sideways key through.
    if (vertical > 0) direction = pose.forward();
    else if (vertical < 0) direction = -pose.forward();
    else if (horizontal > 0) direction = pose.right();
    else if (horizontal < 0) direction = -pose.right();
    else return;
    // Scaling by the frame time keeps the speed independent of the frame rate: at 50 units a
    // second, a frame of 0.02 seconds moves 1 unit.
    pose.setPosition(pose.position() + direction * (speed * static_cast<float>(eng::Time::deltaTime())));
}
