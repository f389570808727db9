/*
 * Installs handlers for SIGTERM, SIGINT and SIGHUP that write the signal's number as one byte into
 * a non-blocking pipe. A socket notifier on the pipe's reading end calls readSignals from the
 * event loop, which empties the pipe and passes each number to the handler. The destructor
 * restores the earlier handlers before it clears the writing end and closes the pipe.
 */
#include "app/ExitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, for the handler; -1 while no instance exists.
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, kSignals.size()> previousActions{};

void onExitSignal(int signalNumber) {
    // The write below may change errno, which the interrupted code could still be reading.
    const int savedErrno = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a signal waiting to be handled: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TExitSignals::TExitSignals(THandler handler) : FHandler(std::move(handler)) {
    // On failure no handler is installed and FInstalled stays false.
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previousActions[i]);
    FInstalled = true;
}

TExitSignals::~TExitSignals() {
    if (FInstalled)
        for (size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    writeEnd = -1;
    FNotifier.reset();
    for (int& fd : FPipe)
        if (fd >= 0)
            ::close(fd);
}

void TExitSignals::readSignals() {
    unsigned char numbers[16];
    for (;;) {
        // Once the pipe is empty, the non-blocking read returns -1 and the loop ends.
        const ssize_t count = ::read(FPipe[0], numbers, sizeof numbers);
        if (count <= 0)
            return;
        if (FHandler)
            for (ssize_t i = 0; i < count; ++i)
                FHandler(numbers[i]);
    }
}
