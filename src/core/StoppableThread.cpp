#include "core/StoppableThread.h"

TStoppableThread::~TStoppableThread() {
    // Derived classes stop their thread in their own destructor; this is the last guard.
    StopAndJoin();
}

void TStoppableThread::Start() {
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TStoppableThread::StopAndJoin() {
    RequestStop();
    if (FThread.joinable())
        FThread.join();
}
