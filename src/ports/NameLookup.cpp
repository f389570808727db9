/*
 * Turns host texts into socket addresses and builds the German failure texts shown to the user.
 * TSystemResolver asks getaddrinfo, and ParseNumericHost does the same with AI_NUMERICHOST so no
 * name server is asked. TNameLookup::Begin starts one detached worker per distinct name. Each
 * worker writes into a shared TPending guarded by its own mutex, while Ready, Wait, Find and
 * Outstanding read those entries against one deadline. ParsePortText checks port numbers
 * separately.
 */
#include "ports/NameLookup.h"

#include "core/SystemError.h"
#include "core/ThreadStart.h"
#include "core/UiText.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Adds no escaping: the host a b becomes "a b".
std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

struct TLookupReason {
    int Code;
    const char* Text;
};

// The resolver's own failures (getaddrinfo's EAI codes) in German; glibc's catalogue has them
// only where a German locale is installed, so the program brings its own.
constexpr TLookupReason kLookupReasons[] = {
    {EAI_NONAME, SG_TEXT("Signalo", "Der Name oder der Dienst ist nicht bekannt")},
    {EAI_AGAIN, SG_TEXT("Signalo", "Vorübergehender Fehler bei der Namensauflösung")},
    {EAI_FAIL, SG_TEXT("Signalo", "Nicht behebbarer Fehler bei der Namensauflösung")},
    {EAI_NODATA, SG_TEXT("Signalo", "Dem Namen ist keine Adresse zugeordnet")},
    {EAI_ADDRFAMILY, SG_TEXT("Signalo", "Der Name hat keine Adresse der verlangten Adressfamilie")},
    {EAI_FAMILY, SG_TEXT("Signalo", "Die Adressfamilie wird nicht unterstützt")},
    {EAI_SERVICE, SG_TEXT("Signalo", "Der Dienst ist für diesen Socket-Typ nicht verfügbar")},
    {EAI_SOCKTYPE, SG_TEXT("Signalo", "Der Socket-Typ wird nicht unterstützt")},
    {EAI_MEMORY, SG_TEXT("Signalo", "Nicht genügend Speicher")},
    {EAI_BADFLAGS, SG_TEXT("Signalo", "Ungültiger Wert für die Optionen der Namensauflösung")},
    {EAI_OVERFLOW, SG_TEXT("Signalo", "Der Puffer für das Ergebnis ist zu klein")},
};

// IPv4 first, as a name such as localhost usually means the IPv4 address to the other side.
void preferIpv4(std::vector<TSocketAddress>& addresses) {
    // stable_partition keeps the resolver's order within each family, so [v6 A, v4 B, v6 C, v4 D]
    // becomes [B, D, A, C].
    std::stable_partition(addresses.begin(), addresses.end(),
                          [](const TSocketAddress& address) { return address.Family() == AF_INET; });
}

TLookupResult fromAddressInfo(const addrinfo* list) {
    TLookupResult result;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        // Guards the memcpy below so an entry never writes past Storage.
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TSocketAddress address;
        std::memcpy(&address.Storage, entry->ai_addr, entry->ai_addrlen);
        address.Length = entry->ai_addrlen;
        result.Addresses.push_back(address);
    }
    preferIpv4(result.Addresses);
    return result;
}

} // namespace

// An address of any other family comes back unchanged; htons stores the port in network byte
// order.
TSocketAddress TSocketAddress::WithPort(uint16_t port) const {
    TSocketAddress result = *this;
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&result.Storage)->sin_port = htons(port);
    if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&result.Storage)->sin6_port = htons(port);
    return result;
}

bool TSocketAddress::IsMulticast() const {
    if (Family() == AF_INET) {
        const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr.s_addr);
        return (host >> 28) == 0xE;
    }
    if (Family() == AF_INET6)
        return reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr.s6_addr[0] == 0xFF;
    return false;
}

TLookupResult TSystemResolver::Resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // A datagram socket type limits the answer to one entry per address instead of one per socket
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (code != 0) {
        TLookupResult failed;
        // errno is read before any other call can change it; it matters only for EAI_SYSTEM.
        const int error = errno;
        failed.Error = NameFailure(host, code == EAI_SYSTEM ? SystemErrorText(error) : LookupErrorText(code));
        return failed;
    }
    TLookupResult result = fromAddressInfo(found);
    ::freeaddrinfo(found);
    // A success with no IPv4 or IPv6 entry still sets Error, so Error is empty exactly when
    // Addresses is not.
    if (result.Addresses.empty())
        result.Error = NameFailure(host, UiText(SG_TEXT("Signalo", "keine IPv4- oder IPv6-Adresse")));
    return result;
}

std::string LookupErrorText(int code) {
    for (const TLookupReason& reason : kLookupReasons)
        if (reason.Code == code)
            return UiText(reason.Text);
    // A code outside the table is reported by its number.
    return UiText(SG_TEXT("Signalo", "Fehler %1 der Namensauflösung"), {std::to_string(code)});
}

std::string NameFailure(std::string_view host, std::string_view reason) {
    return UiText(SG_TEXT("Signalo", "Name %1 kann nicht aufgelöst werden: %2"), {quoted(host), reason});
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ParseNumericHost(std::string_view host, TLookupResult& result) {
    const std::string text(TrimBlanks(host));
    if (text.empty())
        return false;
    // Numeric only: the resolver is told never to ask a name server.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    // On failure `result` is left as the caller passed it.
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0)
        return false;
    result = fromAddressInfo(found);
    ::freeaddrinfo(found);
    return !result.Addresses.empty();
}

bool ParsePortText(std::string_view text, uint16_t& port, std::string& error, uint16_t lowest) {
    const std::string_view digits = TrimBlanks(text);
    const std::string range =
        UiText(SG_TEXT("Signalo", "keine Zahl von %1 bis 65535"), {std::to_string(lowest)});
    uint32_t value = 0;
    bool plain = !digits.empty();
    for (const char c : digits) {
        // Stopping once value exceeds 65535 keeps it at most 655359, so the multiply cannot
        // overflow: "700000" stops at its sixth digit, while "70000" ends at 70000 and fails the
        // range check below.
        if (c < '0' || c > '9' || value > 65535) {
            plain = false;
            break;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (!plain || value < lowest || value > 65535) {
        // The message quotes the text as given, blanks included, not the trimmed digits.
        error = UiText(SG_TEXT("Signalo", "Port %1 ist %2"), {quoted(text), range});
        return false;
    }
    port = static_cast<uint16_t>(value);
    error.clear();
    return true;
}

// One name being looked up: the worker fills the answer, the asking thread reads it.
struct TNameLookup::TPending {
    std::string Host;
    // Guards Done and Result; mutable so the const IsDone and Find can lock it.
    mutable std::mutex Lock;
    mutable std::condition_variable Answered;
    bool Done = false;
    TLookupResult Result;

    bool IsDone() const {
        std::lock_guard lock(Lock);
        return Done;
    }
    void Answer(TLookupResult result) {
        std::lock_guard lock(Lock);
        Result = std::move(result);
        Done = true;
        // Wakes every Wait blocked on this entry.
        Answered.notify_all();
    }
};

TNameLookup::TNameLookup(std::shared_ptr<TNameResolver> resolver) : FResolver(std::move(resolver)) {}

TNameLookup::~TNameLookup() = default;

void TNameLookup::SetResolver(std::shared_ptr<TNameResolver> resolver) {
    FResolver = std::move(resolver);
    // Drops the old answers so Find no longer returns them; workers already running keep the
    // resolver they captured.
    FNames.clear();
}

void TNameLookup::Begin(const std::vector<std::string>& hosts) {
    // One deadline for all hosts of this connect, whatever their number.
    FDeadline = std::chrono::steady_clock::now() + FTimeLimit;
    std::map<std::string, std::shared_ptr<TPending>, std::less<>> names;
    for (const std::string& raw : hosts) {
        const std::string host(TrimBlanks(raw));
        TLookupResult numeric;
        // Duplicates are started once, and numeric addresses are never stored, because Find parses
        // them directly.
        if (names.contains(host) || ParseNumericHost(host, numeric))
            continue;
        // A lookup of this name from an earlier connect that is still out gives this answer too.
        if (const auto earlier = FNames.find(host); earlier != FNames.end() && !earlier->second->IsDone()) {
            names.emplace(host, earlier->second);
            continue;
        }
        auto pending = std::make_shared<TPending>();
        pending->Host = host;
        // The worker owns a share of what it uses, so it may outlive this object.
        std::thread worker;
        std::string refused;
        // The lambda holds shared_ptr copies of the entry and the resolver, keeping both alive for
        // a detached worker even after this object is gone.
        if (StartThread(
                worker, [pending, resolver = FResolver] { pending->Answer(resolver->Resolve(pending->Host)); },
                refused)) {
            worker.detach();
        } else {
            // A refused thread is answered at once, so Ready does not wait on it until the
            // deadline.
            TLookupResult failed;
            failed.Error =
                UiText(SG_TEXT("Signalo", "Namensauflösung für %1 konnte nicht gestartet werden: %2"),
                       {quoted(host), refused});
            pending->Answer(std::move(failed));
        }
        names.emplace(host, std::move(pending));
    }
    // Names not in this call leave the map; their workers run on holding only their own shares.
    FNames = std::move(names);
}

bool TNameLookup::Ready() const {
    // Past the deadline Ready is true even with lookups still out; Find then reports those as
    // unanswered.
    if (std::chrono::steady_clock::now() >= FDeadline)
        return true;
    return std::all_of(FNames.begin(), FNames.end(),
                       [](const auto& entry) { return entry.second->IsDone(); });
}

void TNameLookup::Wait() const {
    for (const auto& entry : FNames) {
        auto& pending = *entry.second;
        std::unique_lock lock(pending.Lock);
        // Every entry waits until the same deadline, so the whole Wait lasts at most one time
        // limit, not one per host.
        pending.Answered.wait_until(lock, FDeadline, [&pending] { return pending.Done; });
    }
}

TLookupResult TNameLookup::Find(std::string_view raw) const {
    const std::string_view host = TrimBlanks(raw);
    TLookupResult result;
    // Numeric hosts never reach the map; they are answered here.
    if (ParseNumericHost(host, result))
        return result;
    const auto found = FNames.find(host);
    if (found == FNames.end()) {
        result.Error = NameFailure(host, UiText(SG_TEXT("Signalo", "er wurde nicht nachgeschlagen")));
        return result;
    }
    std::lock_guard lock(found->second->Lock);
    // Find does not wait, so an unfinished entry reads as a timeout even before the deadline has
    // passed.
    if (!found->second->Done) {
        result.Error = NameFailure(host, UiText(SG_TEXT("Signalo", "keine Antwort innerhalb von %1 ms"),
                                                {std::to_string(FTimeLimit.count())}));
        return result;
    }
    // The result is copied while the lock is held, because a late worker could otherwise write it
    // during the copy.
    return found->second->Result;
}

int TNameLookup::Outstanding() const {
    // Counts only entries of the last Begin; workers dropped from the map are not included.
    return static_cast<int>(std::count_if(FNames.begin(), FNames.end(),
                                          [](const auto& entry) { return !entry.second->IsDone(); }));
}
