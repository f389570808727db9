#pragma once

#include "ports/SocketApi.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <cstring>

// The system's socket calls, except that every datagram received carries the drop counter the
// test sets, as the system reports it once it has dropped datagrams for a socket: a 32-bit
// count since the socket was made. It also notes whether a socket asked for that counter.
class TDropCountingSockets : public TSocketApi {
public:
    int SetOption(int handle, int level, int name, const void* value, socklen_t length) override {
        if (level == SOL_SOCKET && name == SO_RXQ_OVFL && length == sizeof(int)) {
            int on = 0;
            std::memcpy(&on, value, sizeof on);
            AskedForDrops = on != 0;
        }
        return TSocketApi::SetOption(handle, level, name, value, length);
    }

    ssize_t ReceiveMessage(int handle, msghdr* message, int flags) override {
        const std::size_t room = message->msg_controllen;
        const ssize_t count = TSocketApi::ReceiveMessage(handle, message, flags);
        const uint32_t mark = Mark.load();
        // The system adds nothing while it has dropped nothing.
        if (count < 0 || mark == 0 || room < CMSG_SPACE(sizeof mark))
            return count;
        message->msg_controllen = room;
        cmsghdr* entry = CMSG_FIRSTHDR(message);
        entry->cmsg_level = SOL_SOCKET;
        entry->cmsg_type = SO_RXQ_OVFL;
        entry->cmsg_len = CMSG_LEN(sizeof mark);
        std::memcpy(CMSG_DATA(entry), &mark, sizeof mark);
        message->msg_controllen = CMSG_SPACE(sizeof mark);
        return count;
    }

    // The system's counter as the next datagrams report it.
    std::atomic<uint32_t> Mark{0};
    std::atomic<bool> AskedForDrops{false};
};
