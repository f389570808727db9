#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <thread>

// Starts `thread` running `body`. False when the system refuses a thread (a per-user thread limit,
// no memory): `thread` stays empty and `error` says why, so that the caller can report it instead
// of the program ending in an uncaught exception.
bool StartThread(std::thread& thread, std::function<void()> body, std::string& error);

// A look taken before every thread start; an error it returns makes that start fail as if the
// system had refused the thread. Tests set it to see the failure reports; empty removes it.
using TThreadStartHook = std::function<std::error_code()>;
void SetThreadStartHook(TThreadStartHook hook);
