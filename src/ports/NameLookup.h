#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One address of a host, as bind and connect take it (the port is set by the caller).
struct TSocketAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    int Family() const { return Storage.ss_family; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&Storage); }
    // The same address with the given port.
    TSocketAddress WithPort(uint16_t port) const;
    // A multicast group (224.0.0.0/4, ff00::/8).
    bool IsMulticast() const;
};

// What a lookup found: the addresses (IPv4 first), or why there are none.
struct TLookupResult {
    std::vector<TSocketAddress> Addresses;
    std::string Error; // empty when Addresses holds at least one address
};

// Turns a host name into addresses. A name server that does not answer can keep it waiting for
// many seconds, so it is only ever called on a worker thread, never on the user-interface thread.
class TNameResolver {
public:
    virtual ~TNameResolver() = default;
    virtual TLookupResult Resolve(const std::string& host) = 0;
};

// The system's resolver.
class TSystemResolver final : public TNameResolver {
public:
    TLookupResult Resolve(const std::string& host) override;
};

// The text without leading and trailing blanks (spaces, tabs, line ends).
std::string_view TrimBlanks(std::string_view text);

// A numeric IPv4 or IPv6 address text (blanks around it ignored) without asking any name
// server; false when the text is not one.
bool ParseNumericHost(std::string_view host, TLookupResult& result);

// The resolver's reason for a getaddrinfo failure code (EAI_...) in German.
std::string LookupErrorText(int code);
// How a name that gives no address is reported: Name "host" kann nicht aufgelöst werden: reason.
std::string NameFailure(std::string_view host, std::string_view reason);

// A port text: a plain decimal number from `lowest` to 65535 once leading and trailing blanks
// are trimmed; anything else fails with its reason in `error`.
bool ParsePortText(std::string_view text, uint16_t& port, std::string& error, uint16_t lowest = 1);

// Looks up the host names of one connect on worker threads, under one time limit for all, so
// that the thread that asked only ever checks whether the answers are there.
//
// A lookup cannot be interrupted; one that answers too late ends on its own and its worker
// holds nothing but what it shares with this object. A name still out from an earlier connect
// is not asked again: the new connect waits for the same answer.
class TNameLookup {
public:
    // Long enough for a slow name server that answers; the system's own limit is 5 s per try.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{5000};

    explicit TNameLookup(std::shared_ptr<TNameResolver> resolver = std::make_shared<TSystemResolver>());
    ~TNameLookup();
    TNameLookup(const TNameLookup&) = delete;
    TNameLookup& operator=(const TNameLookup&) = delete;

    void SetResolver(std::shared_ptr<TNameResolver> resolver);
    void SetTimeLimit(std::chrono::milliseconds limit) { FTimeLimit = limit; }
    std::chrono::milliseconds TimeLimit() const { return FTimeLimit; }

    // Forgets earlier answers and starts looking up every host that is not a numeric address;
    // returns at once. The time limit runs from here.
    void Begin(const std::vector<std::string>& hosts);
    // True once every host of Begin has its answer or the time limit has passed.
    bool Ready() const;
    // Blocks until Ready (at most the time limit); for callers that may wait.
    void Wait() const;
    // The answer for a host without waiting: a numeric address at once, a name from Begin's
    // answers, or the reason why there is none (no answer in time, not looked up).
    TLookupResult Find(std::string_view host) const;

    // Lookups whose worker has not ended yet (for tests).
    int Outstanding() const;

private:
    struct TPending;

    std::shared_ptr<TNameResolver> FResolver;
    std::chrono::milliseconds FTimeLimit = kDefaultTimeLimit;
    std::chrono::steady_clock::time_point FDeadline{};
    std::map<std::string, std::shared_ptr<TPending>, std::less<>> FNames;
};
