// A start-up step left for its first user: armed at the process attach, run once by whichever thread
// reads first (the others wait for it), disarmed at the detach.
#pragma once
#include <atomic>
#include <mutex>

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
        if (!Pending()) return;
        std::lock_guard<std::mutex> guard(lock_);
        if (!pending_.load(std::memory_order_relaxed)) return;
        step();
        pending_.store(false, std::memory_order_release);
    }

private:
    std::mutex lock_;
    std::atomic<bool> pending_{false};
};
