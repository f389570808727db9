/*
 * Starts a std::thread only after an optional hook has been consulted, and turns either the hook's
 * refusal or the system's own std::system_error into a false return with a text. The hook and its
 * mutex are function-local statics, created on first use, and the lock also serialises hook calls
 * between threads that start threads.
 */
#include "core/ThreadStart.h"

#include "core/SystemError.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

TThreadStartHook& hook() {
    static TThreadStartHook current;
    return current;
}

} // namespace

bool StartThread(std::thread& thread, std::function<void()> body, std::string& error) {
    try {
        {
            std::lock_guard lock(hookLock());
            if (hook()) {
                if (const std::error_code refused = hook()())
                    throw std::system_error(refused);
            }
        }
        thread = std::thread(std::move(body));
    } catch (const std::system_error& failure) {
        const std::error_category& category = failure.code().category();
        const bool system = category == std::generic_category() || category == std::system_category();
        // Generic and system category codes hold errno values, so SystemErrorText words them; any
        // other category, such as a hook's own, uses the code's message.
        error = system ? SystemErrorText(failure.code().value()) : failure.code().message();
        return false;
    }
    error.clear();
    return true;
}

void SetThreadStartHook(TThreadStartHook newHook) {
    std::lock_guard lock(hookLock());
    hook() = std::move(newHook);
}
