// The runtime's frame: input, starts, fixed steps, updates, routines, removals and scene loads in order.
#include "engine/runtime.h"

#include <algorithm>

namespace eng {

void Runtime::frame(double realSec) {
    if (realSec < 0) realSec = 0;
    ++frameCount_;
    unscaledDeltaTime_ = realSec;
    realTime_ += realSec;
    // A long stall counts as at most a quarter second of game time.
    deltaTime_ = std::min(realSec, 0.25) * timeScale_ * playSpeed_;
    gameTime_ += deltaTime_;

    runInput();
    if (host_) host_->deliverPending();  // the host's answers arrive like input, before the updates
    runStarts();
    runFixedSteps();
    runStarts();
    runUpdates(&Component::update, Component::kNoUpdate);
    runRoutines(false);
    tweens_.update(deltaTime_, unscaledDeltaTime_);
    runUpdates(&Component::lateUpdate, Component::kNoLateUpdate);
    for (Module* m : moduleSnapshot()) m->onFrameEnd();
    runRoutines(true);
    applyRemovals();
    updateAsyncLoads();
    applySceneLoad();
    // The frame's settings writes go to the disk together, off this thread.
    settings_->endFrame();
}

void Runtime::frames(int count, double realSec) {
    for (int i = 0; i < count; ++i) frame(realSec);
}

void Runtime::runFor(double seconds, double realSec) {
    double target = realTime_ + seconds - 1e-9;
    while (realTime_ < target) frame(realSec);
}

void Runtime::runFixedSteps() {
    int steps = clock_.advance(deltaTime_);
    for (int s = 0; s < steps; ++s) {
        inFixedStep_ = true;
        runUpdates(&Component::fixedUpdate, Component::kNoFixedUpdate);
        for (Module* m : moduleSnapshot()) m->onFixedStep(kFixedStepSec);
        inFixedStep_ = false;
    }
}

void Runtime::runStarts() {
    // Starts may spawn objects that need starting too: keep going until none are left.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c || c->started_) continue;
            if (!c->isActiveAndEnabled()) {
                continue;  // re-queued when it is enabled
            }
            c->started_ = true;
            runHook(*c, [c] { c->start(); });
        }
    }
}

// `unused`: the mark of a component whose class leaves `hook` empty.
void Runtime::runUpdates(void (Component::*hook)(), unsigned char unused) {
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || (c->hooksUnused_ & unused) || !c->started_ || !c->isActiveAndEnabled()) continue;
        (c->*hook)();
    }
}

void Runtime::forEachRunningComponent(const std::function<void(Component&)>& fn) {
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) fn(*c);
    }
}

}  // namespace eng
