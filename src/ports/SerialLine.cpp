#include "ports/SerialLine.h"

#include <libserialport.h>

// The kernel's termios2 carries any baud rate; glibc's <termios.h> would clash with it, so this
// file uses the kernel's definitions only.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

namespace {

struct BaudCode {
    int32_t rate;
    speed_t code;
};

// Rates with a classic code; drivers know these best. Any other rate goes as BOTHER.
constexpr BaudCode kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Until Configure says otherwise, the write limits assume a slow line of 8N1.
constexpr int32_t kAssumedBaudRate = 9600;
constexpr int32_t kAssumedBitsPerChar = 10;

std::optional<tcflag_t> dataBitsFlag(int32_t dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return std::nullopt;
    }
}

// Mark and space parity are the kernel's "stick" parity: CMSPAR with odd means a 1 bit.
std::optional<tcflag_t> parityFlags(char parity) {
    switch (parity) {
    case 'N':
        return tcflag_t{0};
    case 'E':
        return tcflag_t{PARENB};
    case 'O':
        return tcflag_t{PARENB | PARODD};
    case 'M':
        return tcflag_t{PARENB | PARODD | CMSPAR};
    case 'S':
        return tcflag_t{PARENB | CMSPAR};
    default:
        return std::nullopt;
    }
}

// Bytes pass unchanged in both directions: no echo, no line editing, no signals, no character
// translation, no XON/XOFF or RTS/CTS handshake. A read returns as soon as one byte is there.
void makeRaw(termios2& settings) {
    settings.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                          IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                          IEXTEN | TOSTOP);
    settings.c_cflag &= ~CRTSCTS;
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

// A vanished USB adapter and a pseudo-terminal whose other end closed both report as a lost line.
int lineError(int error) {
    if (error == EIO || error == ENXIO || error == ENODEV) {
        return TSerialLine::kLineGone;
    }
    return error;
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

TSerialLine::TSerialLine() : FWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TSerialLine::~TSerialLine() {
    Close();
    if (FWake >= 0)
        ::close(FWake);
}

void TSerialLine::Wake() {
    if (FWake < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
}

void TSerialLine::Abort() {
    FAborted.store(true, std::memory_order_release);
    Wake();
}

// Takes back the wakes made so far; true when the line was aborted.
bool TSerialLine::drainWake() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(FWake, &count, sizeof count);
    return FAborted.load(std::memory_order_acquire);
}

int TSerialLine::WriteTimeLimitMs(std::size_t bytes) const {
    const int64_t baudRate = FBaudRate > 0 ? FBaudRate : kAssumedBaudRate;
    const int64_t wireMs = static_cast<int64_t>(bytes) * FBitsPerChar * 1000 / baudRate;
    const int64_t limit = kWriteGraceMs + 2 * wireMs;
    return static_cast<int>(std::min<int64_t>(limit, std::numeric_limits<int>::max()));
}

bool TSerialLine::Open(const std::string& deviceName) {
    Close();
    const int handle = ::open(deviceName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        return fail(errno);
    }
    // Two ports on one line would steal each other's bytes, so the line is taken exclusively.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(handle);
        return fail(error);
    }
    termios2 settings{};
    if (::ioctl(handle, TCGETS2, &settings) != 0) {
        const int error = errno;
        ::close(handle);
        return fail(error);
    }
    makeRaw(settings);
    if (::ioctl(handle, TCSETS2, &settings) != 0) {
        const int error = errno;
        ::close(handle);
        return fail(error);
    }
    FHandle = handle;
    FReadPos = 0;
    FReadEnd = 0;
    FBaudRate = kAssumedBaudRate;
    FBitsPerChar = kAssumedBitsPerChar;
    FAborted.store(false, std::memory_order_release);
    return succeed();
}

bool TSerialLine::Configure(int32_t baudRate, int32_t dataBits, char parity, int32_t stopBits) {
    if (FHandle < 0) {
        return fail(EBADF);
    }
    if (stopBits == kStopBitsOneAndHalf) {
        return fail(kUnsupported);
    }
    const std::optional<tcflag_t> sizeFlag = dataBitsFlag(dataBits);
    const std::optional<tcflag_t> parityFlag = parityFlags(parity);
    if (baudRate <= 0 || !sizeFlag || !parityFlag || (stopBits != kStopBitsOne && stopBits != kStopBitsTwo)) {
        return fail(kInvalid);
    }

    termios2 settings{};
    if (::ioctl(FHandle, TCGETS2, &settings) != 0) {
        return fail(lineError(errno));
    }
    makeRaw(settings);
    settings.c_cflag &= ~(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_cflag |= *sizeFlag | *parityFlag;
    if (stopBits == kStopBitsTwo) {
        settings.c_cflag |= CSTOPB;
    }
    // CIBAUD stays zero: the input speed follows the output speed.
    speed_t speedCode = BOTHER;
    for (const BaudCode& standard : kStandardRates) {
        if (standard.rate == baudRate) {
            speedCode = standard.code;
        }
    }
    settings.c_cflag |= speedCode;
    settings.c_ispeed = static_cast<speed_t>(baudRate);
    settings.c_ospeed = static_cast<speed_t>(baudRate);
    if (::ioctl(FHandle, TCSETS2, &settings) != 0) {
        return fail(lineError(errno));
    }
    FBaudRate = baudRate;
    FBitsPerChar = 1 + dataBits + (parity == 'N' ? 0 : 1) + (stopBits == kStopBitsTwo ? 2 : 1);
    return succeed();
}

std::optional<uint8_t> TSerialLine::ReadByte(int timeoutMs) {
    if (FReadPos == FReadEnd && !fillBuffer(timeoutMs)) {
        return std::nullopt;
    }
    succeed();
    return FReadBuffer[FReadPos++];
}

// Reads what the system has at once; only when it has nothing does it wait. Under load that
// is one system call per chunk, not per byte.
bool TSerialLine::fillBuffer(int timeoutMs) {
    if (FHandle < 0) {
        return fail(EBADF);
    }
    FReadPos = 0;
    FReadEnd = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool hungUp = false;
    for (;;) {
        const ssize_t count = ::read(FHandle, FReadBuffer.data(), FReadBuffer.size());
        if (count > 0) {
            FReadEnd = static_cast<std::size_t>(count);
            return true;
        }
        // End of file on a terminal means it was hung up.
        if (count == 0) {
            return fail(kLineGone);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return fail(lineError(errno));
        }
        if (hungUp) {
            return fail(kLineGone);
        }
        if (!deadline) {
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        }
        const int waitMs = remainingMs(*deadline);
        if (waitMs <= 0) {
            return fail(kTimeout);
        }
        pollfd waits[2] = {{FHandle, POLLIN, 0}, {FWake, POLLIN, 0}};
        const int ready = ::poll(waits, FWake >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return fail(errno);
        }
        if (ready == 0) {
            return fail(kTimeout);
        }
        const pollfd& wait = waits[0];
        if (wait.revents == 0 && (waits[1].revents & POLLIN) != 0) {
            drainWake();
            return fail(kTimeout);
        }
        if ((wait.revents & POLLNVAL) != 0) {
            return fail(EBADF);
        }
        // Data still buffered before a hang-up is read first; a read that then finds nothing
        // reports the loss instead of waiting again.
        hungUp = (wait.revents & (POLLHUP | POLLERR)) != 0;
    }
}

bool TSerialLine::Write(std::string_view text) {
    if (FHandle < 0) {
        return fail(EBADF);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeLimitMs(text.size()));
    const auto stallLimit = std::chrono::milliseconds(StallLimitMs());
    auto stallEnd = Clock::now() + stallLimit;
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        if (FAborted.load(std::memory_order_acquire)) {
            return fail(kTimeout);
        }
        const ssize_t count = ::write(FHandle, next, left);
        if (count > 0) {
            next += count;
            left -= static_cast<std::size_t>(count);
            stallEnd = Clock::now() + stallLimit;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EAGAIN) {
            return fail(lineError(errno));
        }
        const int waitMs = std::min(remainingMs(deadline), remainingMs(stallEnd));
        if (waitMs <= 0) {
            return fail(kTimeout);
        }
        pollfd waits[2] = {{FHandle, POLLOUT, 0}, {FWake, POLLIN, 0}};
        const int ready = ::poll(waits, FWake >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return fail(errno);
        }
        if (ready == 0) {
            continue; // the limits are checked above
        }
        // A wake during a write is another text queued (it waits its turn) or an abort.
        if ((waits[1].revents & POLLIN) != 0 && drainWake()) {
            return fail(kTimeout);
        }
        const pollfd& wait = waits[0];
        if ((wait.revents & POLLNVAL) != 0) {
            return fail(EBADF);
        }
        if (wait.revents != 0 && (wait.revents & POLLOUT) == 0) {
            return fail(kLineGone);
        }
    }
    return succeed();
}

void TSerialLine::Close() {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    FReadPos = 0;
    FReadEnd = 0;
    succeed();
}

bool TSerialLine::succeed() {
    // Skips the store when nothing changes: the buffered path runs once per byte.
    if (FLastError.load(std::memory_order_relaxed) != 0) {
        FLastError.store(0, std::memory_order_relaxed);
    }
    return true;
}

bool TSerialLine::fail(int code) {
    FLastError.store(code, std::memory_order_relaxed);
    return false;
}

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        return names;
    }
    const std::unique_ptr<sp_port*, decltype(&sp_free_port_list)> owner(ports, &sp_free_port_list);
    for (sp_port** port = ports; *port != nullptr; ++port) {
        if (const char* name = sp_get_port_name(*port)) {
            names.emplace_back(name);
        }
    }
    return names;
}
