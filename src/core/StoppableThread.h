#pragma once

#include <atomic>
#include <string>
#include <thread>

// A worker thread made stopped, started once, asked to stop and joined (the receive threads of
// the ports, the sampling thread of the charts). The work runs in Execute, which must check
// StopRequested at least once per wait it makes.
class TStoppableThread {
public:
    TStoppableThread() = default;
    virtual ~TStoppableThread();
    TStoppableThread(const TStoppableThread&) = delete;
    TStoppableThread& operator=(const TStoppableThread&) = delete;

    // True once the thread runs. False when the system refused it (StartError says why); a
    // later Start tries again.
    bool Start();
    void RequestStop() {
        FStop.store(true, std::memory_order_release);
        WakeUp();
    }
    // Asks the thread to stop and waits until it has ended; safe when it never started.
    void StopAndJoin();
    bool StopRequested() const { return FStop.load(std::memory_order_acquire); }
    bool Started() const { return FThread.joinable(); }
    // Why the last Start failed; empty after one that worked.
    const std::string& StartError() const { return FStartError; }

protected:
    virtual void Execute() = 0;
    // Ends a wait of Execute early, so that a stop request is seen at once.
    virtual void WakeUp() {}

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::string FStartError;
};
