#pragma once

#include "core/SystemError.h"

#include <signal.h>
#include <sys/resource.h>

// For a child process of a test that plays the program: the file size signal as a fresh process
// has it, then the program's start-up handling of it, then a file size limit of `bytes`.
inline void StartAsProgramWithFileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreFileSizeSignal();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
