#pragma once

#include "ports/NameLookup.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TSocketApi;

// An eventfd that ends a poll of the port's thread at once (a stop request, a queued send).
class TWakeEvent {
public:
    TWakeEvent();
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    // Any thread may signal; a signal before the poll ends the next one.
    void Signal();
    // Takes the signals, so that the next poll waits again.
    void Drain();
    int Handle() const { return FHandle; }

private:
    int FHandle = -1;
};

// The texts waiting to go out on one stream socket: queued whole by any thread, written by the
// port's thread as far as the socket takes them without waiting, in order.
class TSendQueue {
public:
    // What may wait to be sent; a text beyond either bound is dropped.
    static constexpr std::size_t kMaxTexts = 1024;
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    // False when the text was dropped because the queue is full.
    bool Push(std::string_view text);
    bool Pending() const { return FPending.load(std::memory_order_acquire); }
    // Writes what the socket takes now; false when the socket failed (`error` says why).
    bool WriteTo(int handle, int& error);
    // Forgets what is queued (the connection went).
    void Clear();
    // Texts dropped since the queue was made.
    uint64_t Dropped() const { return FDropped.load(std::memory_order_acquire); }

private:
    mutable std::mutex FLock;
    std::deque<std::string> FTexts;
    // Bytes of the first text already written.
    std::size_t FOffset = 0;
    std::size_t FBytes = 0;
    std::atomic<bool> FPending{false};
    std::atomic<uint64_t> FDropped{0};
};

// Connects a new non-blocking stream socket to the first address that answers at `port`,
// waiting at most timeoutMs for each and ending the wait when `wake` is signalled and `stop`
// says so. The handle, or -1 with `error` set (ECANCELED when stopped, ETIMEDOUT).
int OpenTcpConnection(TSocketApi& api, const std::vector<TSocketAddress>& addresses, uint16_t port,
                      TWakeEvent& wake, int timeoutMs, const std::function<bool()>& stop, int& error);

// A non-blocking listening socket at the first address that takes `port` (0: any free port),
// or -1 with `error` set.
int OpenTcpListener(TSocketApi& api, const std::vector<TSocketAddress>& addresses, uint16_t port, int& error);

// "host:port" as the reports name a network endpoint.
std::string EndpointText(const std::string& host, const std::string& port);
