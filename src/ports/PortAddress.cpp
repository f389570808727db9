/*
 * Turns a port's host and port text into addresses and a number, picks the socket calls a port
 * uses, and reads the local port a socket is bound to. ResolveEndpoint answers from the list's
 * shared name lookup when the context carries one, and otherwise runs a lookup of its own.
 */
#include "ports/PortAddress.h"

#include "ports/SocketApi.h"

#include <netinet/in.h>
#include <sys/socket.h>

std::string ResolveEndpoint(const TPortContext& context, const std::string& host, const std::string& portText,
                            TResolvedEndpoint& endpoint, uint16_t lowestPort) {
    std::string reason;
    // A bad port text returns the parse reason before any name is looked up.
    if (!ParsePortText(portText, endpoint.Number, reason, lowestPort))
        return reason;
    TLookupResult found;
    if (context.Names) {
        found = context.Names->Find(host);
    } else {
        // Without a shared lookup the call blocks until this one host name is answered.
        TNameLookup lookup;
        lookup.Begin({host});
        lookup.Wait();
        found = lookup.Find(host);
    }
    endpoint.Addresses = std::move(found.Addresses);
    return found.Error;
}

TSocketApi& SocketsOf(const TPortContext& context) {
    return context.Sockets ? *context.Sockets : TSocketApi::System();
}

uint16_t LocalPortOf(int handle) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (handle < 0 || ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}
