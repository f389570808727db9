#pragma once

#include "ports/NameLookup.h"
#include "ports/Port.h"

#include <cstdint>
#include <string>
#include <vector>

class TSocketApi;

// Where a network port connects or listens: the host's addresses and the port number.
struct TResolvedEndpoint {
    std::vector<TSocketAddress> Addresses;
    uint16_t Number = 0;
};

// The addresses of `host` and the number of `portText`; empty, else why they give none. The
// host names were looked up before the connect; a port outside a port list looks its name up
// itself.
std::string ResolveEndpoint(const TPortContext& context, const std::string& host, const std::string& portText,
                            TResolvedEndpoint& endpoint, uint16_t lowestPort = 1);

// The socket calls of the port's context, else the system's.
TSocketApi& SocketsOf(const TPortContext& context);

// The local port of a socket; 0 when it has none (or is closed).
uint16_t LocalPortOf(int handle);
