#pragma once

#include <sys/socket.h>

// The calls a UDP socket makes to set itself up, to take a datagram and to close. The system's
// calls are the default; a test puts a fake in their place to check what a socket would do (join
// a multicast group) without doing it, or to hand it what the system rarely does (a drop count).
class TSocketApi {
public:
    virtual ~TSocketApi() = default;

    // Each returns what the system call returns, with errno set on failure.
    virtual int Socket(int family, int type, int protocol);
    virtual int SetOption(int handle, int level, int name, const void* value, socklen_t length);
    virtual int GetOption(int handle, int level, int name, void* value, socklen_t* length);
    virtual int Bind(int handle, const sockaddr* address, socklen_t length);
    virtual int Connect(int handle, const sockaddr* address, socklen_t length);
    // recvmsg: one datagram with its control messages (the system's drop counter among them).
    virtual ssize_t ReceiveMessage(int handle, msghdr* message, int flags);
    virtual int Close(int handle);

    // The system's calls, shared by every socket that is given no other.
    static TSocketApi& System();
};
