#include "core/Trace.h"

#include <atomic>

namespace {
std::atomic<TraceHook> currentHook{nullptr};
}

void SetTraceHook(TraceHook hook) { currentHook.store(hook, std::memory_order_release); }

void Trace(std::string_view message, std::string_view before, std::string_view after) {
    TraceHook hook = currentHook.load(std::memory_order_acquire);
    if (hook)
        hook(message, before, after);
}
