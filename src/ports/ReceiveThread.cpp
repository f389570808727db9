#include "ports/ReceiveThread.h"

TReceiveThread::~TReceiveThread() {
    // Derived classes stop their thread in their own destructor; this is the last guard.
    StopAndJoin();
}

void TReceiveThread::Start() {
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TReceiveThread::StopAndJoin() {
    RequestStop();
    if (FThread.joinable())
        FThread.join();
}
