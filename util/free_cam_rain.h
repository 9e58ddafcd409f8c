#pragma once
// FreeCamRain: a free-flying mouse-look camera for looking round a 3D set-up. The mouse
// turns it (about up for x, about left for y, within the limits), the arrow or WASD keys
// move it forward, back, right or left, one direction a frame, `speed` units a second.
// It works on its object's Transform3D (added when missing).
//   {"name": "flyCam", "components": [{"type": "Transform3D"}, {"type": "Camera3D"}, {"type": "FreeCamRain"}]}
#include "engine/component.h"
#include "engine/space3d.h"

class FreeCamRain : public eng::Component {
public:
    enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };
    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivityX = 15, sensitivityY = 15;
    float minimumX = -360, maximumX = 360;
    float minimumY = -60, maximumY = 60;
    float rotationX = 0, rotationY = 0;
    eng::Quat originalRotation;
    float speed = 50;

    // The angle brought back within one turn either way, then held between min and max.
    static float ClampAngle(float angle, float min, float max);

    // Mouse axes: pointer travel this frame times this (as a desktop mouse axis reads).
    static constexpr float kMouseAxisPerPixel = 0.1f;

    void start() override;
    void update() override;

private:
    void look(eng::Transform3D& pose);
    void move(eng::Transform3D& pose) const;
    eng::Transform3D* pose_ = nullptr;
    eng::Vec2 lastPointer_;
    bool hasPointer_ = false;
};
