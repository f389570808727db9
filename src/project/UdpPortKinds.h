#pragma once

struct TPortKind;

// The UDP port that listens on a local address and port.
const TPortKind& UdpRecvKind();
// The UDP port that sends every command as a datagram.
const TPortKind& UdpSendKind();
