#include "ports/PortAddress.h"

#include "ports/SocketApi.h"

std::string ResolveEndpoint(const TPortContext& context, const std::string& host, const std::string& portText,
                            TResolvedEndpoint& endpoint, uint16_t lowestPort) {
    std::string reason;
    if (!ParsePortText(portText, endpoint.Number, reason, lowestPort))
        return reason;
    TLookupResult found;
    if (context.Names) {
        found = context.Names->Find(host);
    } else {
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
