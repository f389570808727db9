#pragma once

#include "core/ThreadStart.h"

#include <atomic>
#include <memory>
#include <system_error>

// While it lives, the system seems to refuse threads as under a per-user thread limit: the
// first `allowed` starts still work, every later one fails.
class TRefusedThreads {
public:
    explicit TRefusedThreads(int allowed = 0) : FAllowed(std::make_shared<std::atomic<int>>(allowed)) {
        SetThreadStartHook([left = FAllowed]() -> std::error_code {
            if (left->fetch_sub(1) > 0)
                return {};
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        });
    }
    ~TRefusedThreads() { SetThreadStartHook({}); }
    TRefusedThreads(const TRefusedThreads&) = delete;
    TRefusedThreads& operator=(const TRefusedThreads&) = delete;

private:
    std::shared_ptr<std::atomic<int>> FAllowed;
};
