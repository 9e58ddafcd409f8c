#pragma once
// Timed routines as C++20 coroutines. A routine is a member function returning `Routine`
// that awaits waits:
//
//   eng::Routine Balloon::burst() {
//       co_await eng::waitSeconds(0.5f);     // game time: frozen while the time scale is 0
//       co_await eng::waitRealSeconds(1.0f); // real time: runs on at time scale 0
//       co_await eng::nextFrame();
//       co_await eng::endOfFrame();
//       co_await eng::waitUntil([this] { return done; });
//   }
//
// A routine is started by Component::startRoutine, runs at once up to its first wait, and
// is resumed by the runtime after the frame's updates (end-of-frame waits at the end of
// the frame).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

using RoutineId = std::uint64_t;

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0;     // duration asked for; turned into a deadline when scheduled
    double deadline = 0;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};

inline WaitAwaiter waitSeconds(double seconds) { return {{WaitKind::GameSeconds, seconds, 0, {}}}; }
inline WaitAwaiter waitRealSeconds(double seconds) { return {{WaitKind::RealSeconds, seconds, 0, {}}}; }
inline WaitAwaiter nextFrame() { return {{WaitKind::NextFrame, 0, 0, {}}}; }
inline WaitAwaiter endOfFrame() { return {{WaitKind::EndOfFrame, 0, 0, {}}}; }
inline WaitAwaiter waitUntil(std::function<bool()> condition) {
    return {{WaitKind::Until, 0, 0, std::move(condition)}};
}

}  // namespace eng
