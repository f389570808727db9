#include "core/StoppableThread.h"

#include "core/ThreadStart.h"

TStoppableThread::~TStoppableThread() {
    // Derived classes stop their thread in their own destructor; this is the last guard.
    StopAndJoin();
}

bool TStoppableThread::Start() {
    if (FThread.joinable())
        return true;
    return StartThread(FThread, [this] { Execute(); }, FStartError);
}

void TStoppableThread::StopAndJoin() {
    RequestStop();
    if (FThread.joinable())
        FThread.join();
}
