/*
 * Keeps a smoothed copy of the acceleration and sends a message when the raw reading strays far
 * enough from it; start() prepares the threshold and filter that fixedUpdate() relies on.
 */
#include "util/detect_shake.h"

#include "engine/gameobject.h"
#include "engine/space3d.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(DetectShake, "DetectShake") {}

void DetectShake::start() {
    // Squared once, 2 to 4, so that fixedUpdate() can compare squared lengths without a root.
    shakeDetectionThreshold *= shakeDetectionThreshold;
    lowPassFilterFactor = accelerometerUpdateInterval / lowPassKernelWidthInSeconds;
    // Starting from the present reading keeps steady gravity from counting as a jolt in the first
    // steps.
    lowPassValue = eng::Input::acceleration();
}

void DetectShake::fixedUpdate() {
    acceleration = eng::Input::acceleration();
    lowPassValue = lowPassValue + (acceleration - lowPassValue) * eng::clamp01(lowPassFilterFactor);
    deltaAcceleration = acceleration - lowPassValue;
    if (eng::dot(deltaAcceleration, deltaAcceleration) >= shakeDetectionThreshold)
        gameObject()->sendMessage("shake", {}, eng::SendOptions::RequireReceiver);
}
