#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the window thread, so that the program can end
// as it does when its window closes instead of dying where it stands. The handler itself only
// writes the signal's number into a pipe (all a handler may safely do); the event loop reads it.
// One instance at a time; the previous handlers return when it goes.
class TExitSignals {
public:
    using THandler = std::function<void(int signalNumber)>;

    explicit TExitSignals(THandler handler);
    ~TExitSignals();
    TExitSignals(const TExitSignals&) = delete;
    TExitSignals& operator=(const TExitSignals&) = delete;

    // Whether the pipe and the handlers are in place.
    bool Installed() const { return FInstalled; }

private:
    void readSignals();

    THandler FHandler;
    int FPipe[2] = {-1, -1};
    bool FInstalled = false;
    std::unique_ptr<QSocketNotifier> FNotifier;
};
