// Routines: started by a component, resumed by the frame, stopped with their owner.
#include "engine/runtime.h"

#include <algorithm>

#include "engine/log.h"

namespace eng {

// Drives coroutines owned by components: startRoutine runs one until it first waits or ends, and
// runRoutines resumes it whenever its wait is met. Stopping only marks the entry finished; the
// sweep at the end of runRoutines destroys the coroutine, so a routine can stop itself or another
// while it runs. An exception that escapes a routine is logged and ends that routine alone.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("a routine stopped on an error: ") + e.what());
    } catch (...) {
        log::error("a routine stopped on an unknown error");
    }
}

RoutineId Runtime::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    if (owner.removalPending() || !owner.owner_ || !owner.owner_->activeInHierarchy()) {
        // Routines never start on an inactive object.
        h.destroy();
        return 0;
    }
    RoutineEntry e{nextRoutineId_++, &owner, owner.lifeToken(), h};
    h.resume();
    if (h.done()) {
        h.destroy();
        // A routine that ended at once still gives a nonzero id, though it is never listed; 0
        // means it did not start.
        return e.id;
    }
    armWait(e);
    routines_.push_back(std::move(e));
    return routines_.back().id;
}

// Turns the relative wait into a fixed deadline: 2 game seconds armed at game time 10 end at 12.
// It must run after each resume, since the routine picks its next wait while running.
void Runtime::armWait(RoutineEntry& e) {
    WaitState& w = e.handle.promise().wait;
    e.armedFrame = frameCount_;
    if (w.kind == WaitKind::GameSeconds) w.deadline = gameTime_ + w.seconds;
    else if (w.kind == WaitKind::RealSeconds) w.deadline = realTime_ + w.seconds;
}

void Runtime::stopRoutine(RoutineId id) {
    for (auto& e : routines_)
        if (e.id == id) e.finished = true;
}

void Runtime::stopRoutinesOf(const Component& owner) {
    for (auto& e : routines_)
        if (e.owner == &owner) e.finished = true;
}

void Runtime::stopRoutinesOfObject(GameObject& g) {
    for (auto& c : g.components_) stopRoutinesOf(*c);
}

void Runtime::runRoutines(bool endOfFrame) {
    // Goes by index because a resumed routine may start others and reallocate the list. Those are
    // reached in this same pass, but armedFrame holds a NextFrame wait back until the frame count
    // has moved on.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].finished) continue;
        if (routines_[i].ownerLife.expired()) {
            routines_[i].finished = true;
            continue;
        }
        Routine::Handle h = routines_[i].handle;
        WaitState& w = h.promise().wait;
        bool ready = false;
        if (endOfFrame) {
            // The two kinds of pass share no waits: this one resumes EndOfFrame waits alone, and
            // the other leaves them be.
            ready = w.kind == WaitKind::EndOfFrame;
        } else {
            switch (w.kind) {
                case WaitKind::GameSeconds: ready = gameTime_ + 1e-9 >= w.deadline; break;
                case WaitKind::RealSeconds: ready = realTime_ + 1e-9 >= w.deadline; break;
                case WaitKind::NextFrame:
                case WaitKind::None: ready = frameCount_ > routines_[i].armedFrame; break;
                case WaitKind::Until: ready = !w.until || w.until(); break;
                case WaitKind::EndOfFrame: break;
            }
        }
        if (!ready) continue;
        h.resume();
        // The list may have grown while the routine ran; index i is still this entry.
        if (h.done()) routines_[i].finished = true;
        else if (!routines_[i].finished) armWait(routines_[i]);
    }
    for (auto& e : routines_)
        if (e.finished && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& e) { return !e.handle; }),
                    routines_.end());
}

}  // namespace eng
