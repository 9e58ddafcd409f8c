#pragma once
// The device's accelerometer, read once a frame by the window into the input state, in
// units of g. On Android it is SDL's accelerometer sensor or, where SDL offers none, its
// accelerometer joystick ("Android Accelerometer", axes of +-1 g); a desktop usually has
// neither, and the acceleration then stays at what a test or replay set ("accel X Y Z").
#include <memory>
#include <optional>

#include "engine/input.h"

struct _SDL_Sensor;
struct _SDL_Joystick;

namespace eng {

class Accelerometer {
public:
    Accelerometer();  // opens the first accelerometer found, if any
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    bool available() const { return sensor_ || joystick_; }
    // The current acceleration in g, or nothing without a device.
    std::optional<Vec3> read() const;

    static constexpr float kStandardGravity = 9.80665f;  // m/s^2 in one g

private:
    _SDL_Sensor* sensor_ = nullptr;
    _SDL_Joystick* joystick_ = nullptr;
    bool sensorsStarted_ = false, joysticksStarted_ = false;
};

}  // namespace eng
