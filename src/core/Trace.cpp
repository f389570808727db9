/*
 * Hands each report to a hook held in an atomic. Before that, it records the first report in the
 * innermost TFirstReport of the calling thread, found through a thread-local pointer that each
 * instance pushes in its constructor and pops in its destructor.
 */
#include "core/Trace.h"

#include <atomic>

namespace {
std::atomic<TraceHook> currentHook{nullptr};
thread_local TFirstReport* firstReport = nullptr;
} // namespace

TFirstReport::TFirstReport() : FOuter(firstReport) { firstReport = this; }

TFirstReport::~TFirstReport() { firstReport = FOuter; }

void SetTraceHook(TraceHook hook) { currentHook.store(hook, std::memory_order_release); }

void Trace(std::string_view message, std::string_view before, std::string_view after) {
    if (TFirstReport* report = firstReport; report && !report->FTaken) {
        report->FTaken = true;
        report->FMessage = message;
        report->FAfter = after;
    }
    TraceHook hook = currentHook.load(std::memory_order_acquire);
    if (hook)
        hook(message, before, after);
}
