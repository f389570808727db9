/*
 * Forwards each socket call straight to the system call of the same kind and returns its result
 * and errno unchanged. System() returns one function-local static instance, built on first use,
 * which every socket without a fake of its own shares.
 */
#include "ports/SocketApi.h"

#include <unistd.h>

int TSocketApi::Socket(int family, int type, int protocol) {
    return ::socket(family, type, protocol);
}

int TSocketApi::SetOption(int handle, int level, int name, const void* value, socklen_t length) {
    return ::setsockopt(handle, level, name, value, length);
}

int TSocketApi::GetOption(int handle, int level, int name, void* value, socklen_t* length) {
    return ::getsockopt(handle, level, name, value, length);
}

int TSocketApi::Bind(int handle, const sockaddr* address, socklen_t length) {
    return ::bind(handle, address, length);
}

int TSocketApi::Connect(int handle, const sockaddr* address, socklen_t length) {
    return ::connect(handle, address, length);
}

ssize_t TSocketApi::ReceiveMessage(int handle, msghdr* message, int flags) {
    return ::recvmsg(handle, message, flags);
}

int TSocketApi::Close(int handle) {
    return ::close(handle);
}

TSocketApi& TSocketApi::System() {
    static TSocketApi system;
    return system;
}
