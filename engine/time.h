#pragma once
// Game time. Physics and game logic read time only through here, never the wall clock.

namespace eng {

constexpr double kFixedStepSec = 0.02;
// After a stall, at most this much game time is caught up in fixed steps; the rest is dropped.
constexpr double kMaxCatchUpSec = 0.2;

// Turns frame times into whole fixed steps. Pure arithmetic, so it can be checked with a table.
class StepClock {
public:
    explicit StepClock(double stepSec = kFixedStepSec, double maxCatchUpSec = kMaxCatchUpSec)
        : step_(stepSec), maxCatchUp_(maxCatchUpSec) {}
    // Adds `scaledFrameSec` of game time; returns how many fixed steps to run now.
    int advance(double scaledFrameSec);
    double leftover() const { return accumulator_; }
    void reset() { accumulator_ = 0; }

private:
    double step_, maxCatchUp_;
    double accumulator_ = 0;
};

struct Time {
    static double deltaTime();          // game seconds of this frame (the fixed step inside fixedUpdate)
    static double unscaledDeltaTime();  // real seconds of this frame
    static double fixedDeltaTime() { return kFixedStepSec; }
    static double time();               // game seconds since start
    static double unscaledTime();       // real seconds since start
    static double realtimeSinceStartup() { return unscaledTime(); }
    static double timeScale();
    static void setTimeScale(double scale);
    static long long frameCount();
};

}  // namespace eng
