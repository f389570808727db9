/*
 * Runs TSerialLine against the slave end of a PtyPair whose master plays the device. It checks
 * that bytes pass unchanged both ways and that a read times out, that Wake and Abort end waits,
 * and how long a write may take. It also checks which formats Configure accepts or refuses and
 * which error codes Open, ReadByte and Write leave in LastError. The fixture opens and configures
 * a line before each test. The slave starts cooked, so only the line's own settings make it raw. A
 * few tests make their own pair, to open without Configure or to open paths that are no terminal.
 */
#include "ports/SerialLine.h"

#include "ports/Pty.h"

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace {

// All 256 values in order, including NUL, CR, LF and the XON and XOFF bytes that a line still
// translating or handshaking would change or swallow.
std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// Reads count bytes through ReadByte; stops early at the first read that returns none.
std::string readBytes(TSerialLine& line, std::size_t count, int timeoutMs = 2000) {
    // A short result, rather than a hang, shows that a byte went missing.
    std::string bytes;
    while (bytes.size() < count) {
        const std::optional<uint8_t> byte = line.ReadByte(timeoutMs);
        if (!byte) {
            break;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

// The settings every configured line has whatever its format: raw, no handshake.
void expectRawWithoutHandshake(const termios& settings, const char* name) {
    // Each flag group is checked on its own, so a failure shows which kind of processing stayed
    // on.
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u) << name;
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u)
        << name;
    EXPECT_EQ(settings.c_oflag & OPOST, 0u) << name;
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u) << name;
    // CLOCAL and CREAD must both be set; VMIN 1 lets a read return after a single byte.
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << name;
    EXPECT_EQ(settings.c_cc[VMIN], 1) << name;
}

// Each test starts from a line opened on the pseudo-terminal and configured to 115200 8N1.
class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
        ASSERT_TRUE(line.Open(pty.path)) << "LastError " << line.LastError();
        ASSERT_TRUE(line.Configure(115200, 8, 'N', TSerialLine::kStopBitsOne))
            << "LastError " << line.LastError();
    }

    PtyPair pty;
    TSerialLine line;
};

// After the sent bytes are read, a 10 ms read must time out with kTimeout. The next good read
// resets LastError to 0.
TEST_F(SerialLineTest, BytesFromTheDeviceArriveInOrderThenAReadTimesOut) {
    const std::string sent = "xx#5F12,3;yy";
    ASSERT_TRUE(pty.writeMaster(sent));
    for (const char expected : sent) {
        const std::optional<uint8_t> byte = line.ReadByte(2000);
        ASSERT_TRUE(byte.has_value()) << "LastError " << line.LastError();
        EXPECT_EQ(static_cast<char>(*byte), expected);
        EXPECT_EQ(line.LastError(), 0);
    }

    EXPECT_FALSE(line.ReadByte(10).has_value());
    EXPECT_EQ(line.LastError(), TSerialLine::kTimeout);

    // The next byte clears the time-out code again.
    ASSERT_TRUE(pty.writeMaster("A"));
    EXPECT_EQ(line.ReadByte(2000), std::optional<uint8_t>('A'));
    EXPECT_EQ(line.LastError(), 0);
}

TEST_F(SerialLineTest, WakeEndsAWaitingReadLikeATimeOut) {
    // The read waits up to a minute, so it can only end inside the ten seconds below if the wake
    // ends it.
    auto reader = std::async(std::launch::async, [this] { return line.ReadByte(60000); });
    // Waking before the read waits leaves the wake pending, so the read ends either way.
    line.Wake();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(reader.get().has_value());
    EXPECT_EQ(line.LastError(), TSerialLine::kTimeout);

    ASSERT_TRUE(pty.writeMaster("B"));
    EXPECT_EQ(line.ReadByte(2000), std::optional<uint8_t>('B')) << "a wake leaves no trace on the data";
}

struct WriteLimitCase {
    const char* name;
    int32_t baudRate;
    int32_t dataBits;
    char parity;
    int32_t stopBits;
    std::size_t bytes;
    int limitMs;
};

TEST_F(SerialLineTest, AWriteMayTakeTwiceItsTimeOnTheWirePlusASecond) {
    // The limit is twice the wire time plus a second. For 30 bytes at 300 7E2, each character
    // takes 1 start, 7 data, 1 parity and 2 stop bits, which is 11. So 330 bits take 1100 ms, and
    // the limit is 1000 + 2 * 1100. For 1000 bytes at 115200 8N1, 10000 bits take 86 ms. Four MiB
    // at 50 baud takes 838860800 ms, which still fits an int. At 1 baud the result would exceed
    // it, so it is held at INT_MAX.
    const WriteLimitCase cases[] = {
        {"1000 bytes at 115200 8N1", 115200, 8, 'N', 0, 1000, 1000 + 2 * 86},
        {"30 bytes at 300 7E2: eleven bits a character", 300, 7, 'E', 2, 30, 1000 + 2 * 1100},
        {"nothing", 115200, 8, 'N', 0, 0, 1000},
        {"four MiB at 50 baud stays a number", 50, 8, 'N', 0, 4u << 20, 1000 + 2 * 838860800},
        {"more than a number holds", 1, 8, 'N', 0, 4u << 20, std::numeric_limits<int>::max()},
    };
    for (const WriteLimitCase& c : cases) {
        ASSERT_TRUE(line.Configure(c.baudRate, c.dataBits, c.parity, c.stopBits)) << c.name;
        EXPECT_EQ(line.WriteTimeLimitMs(c.bytes), c.limitMs) << c.name;
    }
    ASSERT_TRUE(line.Configure(115200, 8, 'N', TSerialLine::kStopBitsOne));
    // 4096 bytes at ten bits each is 40960 bits, or 355 ms at 115200.
    EXPECT_EQ(line.StallLimitMs(), 1000 + 2 * 355) << "a full output buffer of 4096 bytes, twice";
}

TEST_F(SerialLineTest, AWriteToALineNobodyReadsStopsAtTheStallLimit) {
    // The device never reads: once the system's buffers are full the line takes no byte.
    ASSERT_TRUE(line.Configure(4000000, 8, 'N', TSerialLine::kStopBitsOne));
    // At four million baud the stall limit stays near its one-second floor, so the write that can
    // never finish fails soon.
    const std::string text(1 << 20, 'x');
    EXPECT_FALSE(line.Write(text));
    EXPECT_EQ(line.LastError(), TSerialLine::kTimeout);
    EXPECT_FALSE(line.Write("y")) << "still full";

    // Once the device reads again, a text goes out whole.
    while (!pty.readMaster(1 << 16, 50).empty()) {
    }
    // The device end is first drained until it stays silent for 50 ms; only then is there room for
    // the next write.
    ASSERT_TRUE(line.Write("#1F1;")) << "LastError " << line.LastError();
    EXPECT_EQ(pty.readMaster(5, 2000), "#1F1;");
}

// With 1 MiB at 50 baud, neither the time limit nor room in the buffer would end this write within
// the test, so only Abort can.
TEST_F(SerialLineTest, AbortEndsAWriteThatWaitsForRoom) {
    // At 50 baud a write may wait for room for half an hour.
    ASSERT_TRUE(line.Configure(50, 8, 'N', TSerialLine::kStopBitsOne));
    auto writer = std::async(std::launch::async, [this] { return line.Write(std::string(1 << 20, 'x')); });
    // A wake only asks the writer to look: it goes on waiting.
    line.Wake();
    // Still waiting after 100 ms shows the wake did not end the write.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    line.Abort();
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    EXPECT_EQ(line.LastError(), TSerialLine::kTimeout);
}

// If any processing were left on, readMaster would find bytes it should not: an echo after the
// read, or an added carriage return after the write.
TEST_F(SerialLineTest, EveryByteValuePassesUnchangedInBothDirections) {
    const std::string bytes = allByteValues();
    ASSERT_TRUE(pty.writeMaster(bytes));
    EXPECT_EQ(readBytes(line, bytes.size()), bytes);
    // A line that echoed would send the bytes straight back to the device.
    EXPECT_EQ(pty.readMaster(1, 50), "");

    ASSERT_TRUE(line.Write(bytes)) << "LastError " << line.LastError();
    EXPECT_EQ(line.LastError(), 0);
    EXPECT_EQ(pty.readMaster(bytes.size(), 2000), bytes);
    // Output processing would have added a carriage return before the line feed.
    EXPECT_EQ(pty.readMaster(1, 50), "");
}

TEST_F(SerialLineTest, AWriteArrivesByteExactAtTheDevice) {
    ASSERT_TRUE(line.Write("#25STest;"));
    EXPECT_EQ(pty.readMaster(9, 2000), "#25STest;");
    ASSERT_TRUE(line.Write(""));
    EXPECT_EQ(line.LastError(), 0);
}

// The 1 MiB is larger than any single buffer, so it is read across many refills. The writer runs
// on its own thread, because it blocks until the line reads.
TEST_F(SerialLineTest, ALongStreamArrivesCompleteAcrossBufferRefills) {
    std::string stream(1 << 20, '\0');
    for (std::size_t index = 0; index < stream.size(); ++index) {
        // index * 7 alone repeats every 256 bytes. Adding index / 4099 changes the pattern every
        // 4099 bytes, so a dropped or repeated block shows up as a mismatch.
        stream[index] = static_cast<char>((index * 7 + index / 4099) & 0xFF);
    }
    bool written = false;
    std::thread device([&] { written = pty.writeMaster(stream); });
    const std::string received = readBytes(line, stream.size());
    device.join();

    EXPECT_TRUE(written);
    EXPECT_EQ(line.LastError(), 0);
    ASSERT_EQ(received.size(), stream.size());
    EXPECT_TRUE(received == stream) << "the bytes differ from the first at "
                                    << std::mismatch(received.begin(), received.end(), stream.begin()).first -
                                           received.begin();
}

// Closing the master is the device end going away: reads and writes then report kLineGone, again
// and again.
TEST_F(SerialLineTest, AClosedDeviceEndReportsTheLineAsGone) {
    pty.closeMaster();

    EXPECT_FALSE(line.ReadByte(2000).has_value());
    EXPECT_EQ(line.LastError(), TSerialLine::kLineGone);
    // The value itself is checked, not only the name.
    EXPECT_EQ(TSerialLine::kLineGone, 5);
    // It stays gone: the port watches for this code.
    EXPECT_FALSE(line.ReadByte(10).has_value());
    EXPECT_EQ(line.LastError(), TSerialLine::kLineGone);
    EXPECT_FALSE(line.Write("#1F1;"));
    EXPECT_EQ(line.LastError(), TSerialLine::kLineGone);
}

// A hang-up (as when a USB adapter is pulled) leaves the terminal reading end-of-file.
TEST_F(SerialLineTest, AHungUpTerminalReportsTheLineAsGone) {
    // The hang-up is done on the slave the test holds; without the right privilege the test is
    // skipped rather than failed.
    if (::ioctl(pty.slave, TIOCVHANGUP) != 0) {
        GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
    }

    EXPECT_FALSE(line.ReadByte(2000).has_value());
    EXPECT_EQ(line.LastError(), TSerialLine::kLineGone);
    EXPECT_FALSE(line.Write("#1F1;"));
    EXPECT_EQ(line.LastError(), TSerialLine::kLineGone);
}

struct FormatCase {
    const char* name;
    int32_t baudRate;
    int32_t dataBits;
    char parity;
    int32_t stopBits;
    speed_t speed; // 0: the rate has no classic code to read back
    tcflag_t parityKind;
    bool twoStopBits;
};

// A pseudo-terminal keeps eight data bits and no parity bit whatever it is told, so the
// parity's kind (odd, stick) and the stop bits are what can be read back here.
TEST_F(SerialLineTest, ConfigureAppliesEachFormatWithoutHandshake) {
    // Rates from 5 to 8 data bits and every parity letter; mark is PARODD with CMSPAR, space is
    // CMSPAR alone.
    const FormatCase cases[] = {
        {"115200 8N1", 115200, 8, 'N', 0, B115200, 0, false},
        {"9600 7E1", 9600, 7, 'E', 0, B9600, 0, false},
        {"19200 8O2", 19200, 8, 'O', 2, B19200, PARODD, true},
        {"57600 7M1", 57600, 7, 'M', 0, B57600, PARODD | CMSPAR, false},
        {"230400 8S2", 230400, 8, 'S', 2, B230400, CMSPAR, true},
        {"300 5N1", 300, 5, 'N', 0, B300, 0, false},
        {"921600 6E2", 921600, 6, 'E', 2, B921600, 0, true},
        {"7200 8N1 without a classic code", 7200, 8, 'N', 0, 0, 0, false},
        {"14400 7O1 without a classic code", 14400, 7, 'O', 0, 0, PARODD, false},
    };
    for (const FormatCase& c : cases) {
        ASSERT_TRUE(line.Configure(c.baudRate, c.dataBits, c.parity, c.stopBits))
            << c.name << ": LastError " << line.LastError();
        EXPECT_EQ(line.LastError(), 0) << c.name;
        const termios settings = pty.slaveSettings();
        // Rates with no classic speed code have their speed check skipped.
        if (c.speed != 0) {
            EXPECT_EQ(::cfgetospeed(&settings), c.speed) << c.name;
            EXPECT_EQ(::cfgetispeed(&settings), c.speed) << c.name;
        }
        EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR), c.parityKind) << c.name;
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.name;
        expectRawWithoutHandshake(settings, c.name);
    }
}

struct FormatErrorCase {
    const char* name;
    int32_t baudRate;
    int32_t dataBits;
    char parity;
    int32_t stopBits;
    int error;
};

// The line is first set to 19200 8O2. Each refused call must then leave that speed, the odd parity
// and the two stop bits in place.
TEST_F(SerialLineTest, ConfigureRefusesUnsupportedFormatsAndKeepsTheLineAsItWas) {
    ASSERT_TRUE(line.Configure(19200, 8, 'O', TSerialLine::kStopBitsTwo));
    // Stop-bit code 1 is refused with a code of its own; every other bad value here gives 22.
    const FormatErrorCase cases[] = {
        {"one and a half stop bits", 115200, 8, 'N', 1, 95},
        {"stop-bit code 3", 115200, 8, 'N', 3, 22},
        {"parity letter X", 115200, 8, 'X', 0, 22},
        {"lower-case parity letter", 115200, 8, 'e', 0, 22},
        {"nine data bits", 115200, 9, 'N', 0, 22},
        {"four data bits", 115200, 4, 'N', 0, 22},
        {"baud rate 0", 0, 8, 'N', 0, 22},
        {"negative baud rate", -9600, 8, 'N', 0, 22},
    };
    for (const FormatErrorCase& c : cases) {
        EXPECT_FALSE(line.Configure(c.baudRate, c.dataBits, c.parity, c.stopBits)) << c.name;
        EXPECT_EQ(line.LastError(), c.error) << c.name;
        const termios settings = pty.slaveSettings();
        EXPECT_EQ(::cfgetospeed(&settings), speed_t(B19200)) << c.name;
        EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR | CSTOPB), tcflag_t(PARODD | CSTOPB)) << c.name;
    }
}

// A second Open of the same terminal while the first holds it fails with EBUSY and leaves the
// first line reading.
TEST_F(SerialLineTest, ALineInUseCannotBeOpenedASecondTime) {
    TSerialLine second;
    EXPECT_FALSE(second.Open(pty.path));
    EXPECT_EQ(second.LastError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    // The first line is untouched by the attempt.
    ASSERT_TRUE(pty.writeMaster("#"));
    EXPECT_EQ(line.ReadByte(2000), std::optional<uint8_t>('#'));
}

// A second Close is harmless and leaves LastError at 0; afterwards reads, writes and Configure
// each fail with EBADF.
TEST_F(SerialLineTest, AClosedLineRefusesWorkAndOpensAgain) {
    line.Close();
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.LastError(), 0);

    EXPECT_FALSE(line.ReadByte(10).has_value());
    EXPECT_EQ(line.LastError(), EBADF);
    EXPECT_FALSE(line.Write("x"));
    EXPECT_EQ(line.LastError(), EBADF);
    EXPECT_FALSE(line.Configure(115200, 8, 'N', 0));
    EXPECT_EQ(line.LastError(), EBADF);

    // The same object can be opened again after a close.
    ASSERT_TRUE(line.Open(pty.path)) << "LastError " << line.LastError();
    ASSERT_TRUE(pty.writeMaster("ok"));
    EXPECT_EQ(readBytes(line, 2), "ok");
}

// Without Configure the line is already raw: nothing is echoed or held back for a line end.
TEST(SerialLineOpenTest, OpenAloneGivesARawLine) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TSerialLine line;
    ASSERT_TRUE(line.Open(pty.path)) << "LastError " << line.LastError();
    const termios settings = pty.slaveSettings();
    expectRawWithoutHandshake(settings, "open");

    ASSERT_TRUE(pty.writeMaster("#5F1;"));
    EXPECT_EQ(readBytes(line, 5), "#5F1;");
}

struct OpenErrorCase {
    const char* name;
    const char* path;
    int error;
};

TEST(SerialLineOpenTest, OpenReportsTheSystemsReason) {
    // LastError carries the system's reason; an empty name fails like a missing device.
    const OpenErrorCase cases[] = {
        {"missing device", "/dev/signalo-no-such-line", ENOENT},
        {"not a terminal", "/dev/null", ENOTTY},
        {"a directory", "/", EISDIR},
        {"empty name", "", ENOENT},
    };
    for (const OpenErrorCase& c : cases) {
        TSerialLine line;
        EXPECT_FALSE(line.Open(c.path)) << c.name;
        EXPECT_EQ(line.LastError(), c.error) << c.name;
        EXPECT_FALSE(line.IsOpen()) << c.name;
    }
}

TEST(SerialLineListTest, ListedPortsAreDevicePaths) {
    // rfind with start 0 only matches at the front, so this checks that each name begins with
    // /dev/.
    for (const std::string& name : ListSerialPorts()) {
        EXPECT_EQ(name.rfind("/dev/", 0), 0u) << name;
    }
}

} // namespace
