// The accelerometer: SDL's sensor first, then its accelerometer joystick.
#include "engine/accelerometer.h"

#include <SDL.h>

#include <cstring>

#include "engine/log.h"

namespace eng {

namespace {
// The constructor picks the source once: it tries the sensor API, then falls back to a joystick
// with exactly this name, so at most one of the two handles is set. read() follows whichever
// handle is set and brings its values to units of g. The destructor undoes just what the
// constructor managed to start.
constexpr const char* kAccelerometerJoystick = "Android Accelerometer";
}

Accelerometer::Accelerometer() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        sensorsStarted_ = true;
        for (int i = 0; i < SDL_NumSensors() && !sensor_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) sensor_ = SDL_SensorOpen(i);
    }
    if (!sensor_ && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        joysticksStarted_ = true;
        for (int i = 0; i < SDL_NumJoysticks() && !joystick_; ++i) {
            const char* name = SDL_JoystickNameForIndex(i);
            if (name && std::strcmp(name, kAccelerometerJoystick) == 0) joystick_ = SDL_JoystickOpen(i);
        }
    }
    if (sensor_) log::info("accelerometer: the device's sensor");
    else if (joystick_) log::info("accelerometer: the accelerometer joystick");
}

Accelerometer::~Accelerometer() {
    // The handles belong to the subsystems, so they are closed first; each flag records a
    // successful start, which keeps start and quit calls paired.
    if (sensor_) SDL_SensorClose(sensor_);
    if (joystick_) SDL_JoystickClose(joystick_);
    if (sensorsStarted_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (joysticksStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

std::optional<Vec3> Accelerometer::read() const {
    if (sensor_) {
        SDL_SensorUpdate();
        float v[3] = {0, 0, 0};
        if (SDL_SensorGetData(sensor_, v, 3) != 0) return std::nullopt;
        return Vec3{v[0] / kStandardGravity, v[1] / kStandardGravity, v[2] / kStandardGravity};
    }
    if (joystick_) {
        // A raw value of 32767 becomes 1 g, and 16384 about 0.5 g.
        auto axis = [this](int i) { return static_cast<float>(SDL_JoystickGetAxis(joystick_, i)) / 32767.0f; };
        return Vec3{axis(0), axis(1), axis(2)};
    }
    return std::nullopt;
}

}  // namespace eng
