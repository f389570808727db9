#pragma once

#include <atomic>
#include <thread>

// A worker thread made stopped, started once, asked to stop and joined (the receive threads of
// the ports, the sampling timer of the charts). The work runs in Execute, which must check
// StopRequested at least once per wait it makes.
class TStoppableThread {
public:
    TStoppableThread() = default;
    virtual ~TStoppableThread();
    TStoppableThread(const TStoppableThread&) = delete;
    TStoppableThread& operator=(const TStoppableThread&) = delete;

    void Start();
    void RequestStop() {
        FStop.store(true, std::memory_order_release);
        WakeUp();
    }
    // Asks the thread to stop and waits until it has ended; safe when it never started.
    void StopAndJoin();
    bool StopRequested() const { return FStop.load(std::memory_order_acquire); }
    bool Started() const { return FThread.joinable(); }

protected:
    virtual void Execute() = 0;
    // Ends a wait of Execute early, so that a stop request is seen at once.
    virtual void WakeUp() {}

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
