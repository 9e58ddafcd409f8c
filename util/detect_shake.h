#pragma once
// DetectShake: turns jolts of the device's accelerometer into the message "shake" to its
// own object, on every physics step in which the jolt (the raw acceleration minus a
// low-passed one) is at least 2 g. The object needs a receiver of "shake"; without one the
// runtime logs the missing receiver.
//   {"name": "shaker", "components": [{"type": "DetectShake"}, {"type": "ShakeBadge", "label": "@txtShakes"}]}
#include "engine/component.h"
#include "engine/input.h"

class DetectShake : public eng::Component {
public:
    void start() override;
    void fixedUpdate() override;

private:
    float accelerometerUpdateInterval = 1.0f / 60.0f;
    float lowPassKernelWidthInSeconds = 1.0f;
    float shakeDetectionThreshold = 2.0f;  // squared before the first frame
    float lowPassFilterFactor = 0;
    eng::Vec3 lowPassValue;
    eng::Vec3 acceleration;
    eng::Vec3 deltaAcceleration;
};
