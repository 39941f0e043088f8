// A start-up step left for its first user: armed at the process attach, run once by whichever thread
// reads first (the others wait for it), disarmed at the detach. The step itself may call the readers
// that trigger it: on its own thread they go on without waiting.
#pragma once
#include <atomic>
#include <mutex>
#include <thread>

class FirstUseStep {
public:
    void Arm() {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.store(true, std::memory_order_release);
    }
    void Disarm() {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.store(false, std::memory_order_release);
    }
    bool Pending() const { return pending_.load(std::memory_order_acquire); }
    // Runs step when armed. Cleared only after it: a reader that finds nothing pending finds the
    // step's results in place.
    template <class Step>
    void Run(Step&& step) {
        if (!Pending() || runner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
        std::lock_guard<std::mutex> guard(lock_);
        if (!pending_.load(std::memory_order_relaxed)) return;
        runner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        step();
        runner_.store(std::thread::id(), std::memory_order_relaxed);
        pending_.store(false, std::memory_order_release);
    }

private:
    std::mutex lock_;
    std::atomic<bool> pending_{false};
    std::atomic<std::thread::id> runner_{};
};
