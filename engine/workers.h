#pragma once
// Work the start-up hands to other threads. Where the build has no threads (the browser's),
// every such job runs at once on the calling thread, in sequence: this is the one place
// that decides it.
#include <SDL.h>

#include <functional>
#include <thread>

namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif

// Runs `job` as a worker thread's whole work, then frees what SDL keeps for the thread (its
// error text), which SDL frees by itself only for threads it made.
inline void runAsWorker(const std::function<void()>& job) {
    job();
    SDL_TLSCleanup();
}

// A thread running `job` as a worker. SDL works out the processor's features on their first
// use, one at a time and unguarded, and picks its pixel blitters by them: a worker that asks
// while another thread is working them out may see only some and blend with another blitter,
// one that rounds otherwise. They are worked out here first, on the thread that starts it.
inline std::thread startWorker(std::function<void()> job) {
    SDL_HasSSE();
    return std::thread([job = std::move(job)] { runAsWorker(job); });
}

// One job on a thread of its own (at once without threads); wait() or the destructor
// waits for it.
class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void()> job) {
        if (kWorkerThreads) thread_ = startWorker(std::move(job));
        else job();
    }
    ~BackgroundJob() { wait(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace eng
