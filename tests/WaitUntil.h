#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits until the condition holds, at most timeoutMs; true if it held. Between two looks it
// only gives way to the other threads (the ones the test waits for), so it returns as soon as
// the condition holds and never waits longer than the condition takes.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}
