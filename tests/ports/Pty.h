#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

// A pseudo-terminal pair: the test plays the device on the master, the line opens the slave.
// The slave starts cooked, with every translation, echo and handshake on, so that only the
// line's own raw mode lets bytes through unchanged. (Settings made on a Linux master apply to
// the slave, so the master is left alone.)
class PtyPair {
public:
    PtyPair() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            return;
        }
        termios cooked{};
        ::tcgetattr(slave, &cooked);
        cooked.c_iflag |= BRKINT | ICRNL | ISTRIP | IXON | IXOFF;
        cooked.c_oflag |= OPOST | ONLCR;
        cooked.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
        cooked.c_cflag |= CRTSCTS;
        ::tcsetattr(slave, TCSANOW, &cooked);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char name[128] = {};
        if (::ptsname_r(master, name, sizeof name) == 0) {
            path = name;
        }
    }
    ~PtyPair() {
        closeMaster();
        if (slave >= 0) {
            ::close(slave);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master >= 0 && !path.empty(); }

    void closeMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }

    // Writes everything, waiting while the line's input is full; gives up after timeoutMs without room.
    bool writeMaster(std::string_view bytes, int timeoutMs = 5000) const {
        while (!bytes.empty()) {
            const ssize_t count = ::write(master, bytes.data(), bytes.size());
            if (count > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(count));
                continue;
            }
            pollfd wait{master, POLLOUT, 0};
            if (::poll(&wait, 1, timeoutMs) <= 0) {
                return false;
            }
        }
        return true;
    }

    // Reads until count bytes arrived or timeoutMs passed.
    std::string readMaster(std::size_t count, int timeoutMs) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count) {
            char chunk[4096];
            const ssize_t got = ::read(master, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got > 0) {
                bytes.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
        }
        return bytes;
    }

    termios slaveSettings() const {
        termios settings{};
        ::tcgetattr(slave, &settings);
        return settings;
    }

    int master = -1;
    int slave = -1;
    std::string path;
};

