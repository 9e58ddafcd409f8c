/*
 * Banks scaled frame time and pays it out as whole fixed steps; the Time functions forward to the
 * runtime, which answers for the clock.
 */
#include "engine/time.h"

#include "engine/runtime.h"

namespace eng {

int StepClock::advance(double scaledFrameSec) {
    if (scaledFrameSec > 0) accumulator_ += scaledFrameSec;
    // With the defaults, a 0.5 s frame is cut to 0.2 s: ten steps run and 0.3 s is lost.
    if (accumulator_ > maxCatchUp_) accumulator_ = maxCatchUp_;
    // A tiny tolerance keeps 0.02 + 0.02 + ... from losing a step to rounding.
    int steps = 0;
    while (accumulator_ + 1e-9 >= step_) {
        accumulator_ -= step_;
        ++steps;
    }
    if (accumulator_ < 0) accumulator_ = 0;
    return steps;
}

double Time::deltaTime() { return runtime().deltaTime(); }
double Time::unscaledDeltaTime() { return runtime().unscaledDeltaTime(); }
double Time::time() { return runtime().gameTime(); }
double Time::unscaledTime() { return runtime().realTime(); }
double Time::timeScale() { return runtime().timeScale(); }
void Time::setTimeScale(double scale) { runtime().setTimeScale(scale); }
long long Time::frameCount() { return runtime().frameCount(); }

}  // namespace eng
