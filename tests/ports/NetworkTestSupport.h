#pragma once

#include "WaitUntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// A TCP port on 127.0.0.1 that was free a moment ago.
inline uint16_t freeTcpPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A plain TCP client socket on 127.0.0.1, as a device or a test peer uses it.
class TestTcpClient {
public:
    TestTcpClient() = default;
    explicit TestTcpClient(uint16_t port) { connect(port); }
    ~TestTcpClient() { close(); }
    TestTcpClient(const TestTcpClient&) = delete;
    TestTcpClient& operator=(const TestTcpClient&) = delete;

    bool connect(uint16_t port) {
        close();
        handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return true;
        close();
        return false;
    }
    bool send(std::string_view text) const {
        return handle >= 0 &&
               ::send(handle, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Reads until `count` bytes arrived, the peer closed or timeoutMs passed.
    std::string receive(std::size_t count, int timeoutMs = 5000) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (handle >= 0 && bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{handle, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                break;
            char chunk[4096];
            const ssize_t got = ::recv(handle, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            if (got <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    void close() {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }
    bool isOpen() const { return handle >= 0; }

    int handle = -1;
};

// A TCP listener on 127.0.0.1 at a free port, taking one connection at a time.
class TestTcpListener {
public:
    TestTcpListener() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int reuse = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~TestTcpListener() {
        ::close(listener);
        peer.close();
    }
    // Waits at most timeoutMs for the next connection; it becomes `peer`.
    bool accept(int timeoutMs = 5000) {
        pollfd wait{listener, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0)
            return false;
        peer.close();
        peer.handle = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return peer.isOpen();
    }

    int listener = -1;
    uint16_t port = 0;
    TestTcpClient peer;
};

// True once something accepts TCP connections at 127.0.0.1:port.
inline bool WaitForTcpListener(uint16_t port) {
    return WaitUntil([port] { return TestTcpClient().connect(port); }, 10000);
}

// A program the test starts and ends itself (a broker, a network serial server), its output
// in a file of its own folder.
class TestChildProcess {
public:
    ~TestChildProcess() { stop(); }

    bool start(const std::vector<std::string>& arguments, const std::string& logFile) {
        stop();
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int result = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            pid = -1;
        return pid > 0;
    }
    void stop() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    bool running() const { return pid > 0; }

    pid_t pid = -1;
};

// A folder of its own for one test's files, removed at the end.
class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "signalo-net-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TestFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }
    bool write(const std::string& name, const std::string& text) const {
        std::ofstream out(file(name));
        out << text;
        return static_cast<bool>(out);
    }

    std::string path;
};

// A server program of the test's own on 127.0.0.1 at a free port, with its files in a folder of
// its own; it can be stopped and started again at the same port.
class TestLocalServer {
public:
    TestLocalServer() : port(freeTcpPort()) {}

    void stop() { process.stop(); }
    std::string portText() const { return std::to_string(port); }

    TestFolder folder;
    uint16_t port;
    TestChildProcess process;

protected:
    // Starts the program and waits until it takes connections.
    bool startProgram(const std::vector<std::string>& arguments, const std::string& logName) {
        return process.start(arguments, folder.file(logName)) && WaitForTcpListener(port);
    }
};
