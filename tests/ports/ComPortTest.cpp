/*
 * Tests the serial port against a pseudo-terminal. Bytes written on the master side are framed
 * into '#'…';' commands, decoded for the channel 5 and channel 7 test instruments, and listed on
 * the terminal. Send queues texts that a port thread writes to the line without blocking the
 * caller. Tests synchronise by writing a channel 7 sentinel after their bytes and waiting for its
 * decode or its terminal row, and they read what the port sent from the master side with timeouts.
 * ComPortSendTest adds a trace hook to check the drop reports of the bounded send queue.
 */
#include "ports/ComPort.h"

#include "core/Connection.h"
#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "core/Trace.h"
#include "ports/MessageView.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/SerialLine.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Every frame test ends with this command, so that the test knows the bytes before it are done.
constexpr const char* kSentinel = "#7F0;";

class ComPortTest : public ::testing::Test {
protected:
    // The instruments are added and compiled before any connect, and the port opens the
    // pseudo-terminal's slave path.
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
        instruments.Add(&channel5);
        instruments.Add(&channel7);
        CompileAll(terminal, instruments, tickList);
        port.PortName = pty.path;
        // A zero settle time is used everywhere except in the test that reads the default.
        port.SettleTimeMs = 0;
    }

    // Connect must succeed before StartReceiving; on failure the assertion prints the line's last
    // error.
    void connectAndReceive(bool terminalSource = true) {
        port.IsTerminalSource = terminalSource;
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << "LastError " << port.Thread->Serial->LastError();
        port.StartReceiving();
    }

    // Writes the bytes and then the sentinel, and waits until the sentinel was decoded, so
    // that everything before it was decoded too.
    void feedAndDecode(const std::string& bytes) {
        // Channel 7 decodes are counted before writing, so only the sentinel's decode ends the
        // wait.
        const int before = channel7.SetValueCalls.load();
        ASSERT_TRUE(pty.writeMaster(bytes + kSentinel));
        ASSERT_TRUE(WaitUntil([&] { return channel7.SetValueCalls.load() > before; }));
    }

    // Writes the bytes and then the sentinel, and waits until the terminal listed the
    // sentinel's row and shows it on the page. The row comes after the decode, so waiting for
    // the decode alone can leave the row to arrive after the check.
    void feedAndShow(const std::string& bytes, TermSeen& seen) {
        ASSERT_TRUE(pty.writeMaster(bytes + kSentinel));
        ASSERT_TRUE(WaitForCommandRow(term, kSentinel, kSentinel, seen))
            << "rows " << seen.rows.size() << ", page '" << seen.page << "'";
    }

    TTerminal terminal;
    TTerm term;
    TMessageView view;
    TTestInstrument channel5{"#5"};
    TTestInstrument channel7{"#7"};
    TInstrumentList instruments;
    TInstrumentList tickList;
    PtyPair pty;
    // The port gets the terminal, term and message view that the tests read back.
    TComPort port{TPortContext{&terminal, &term, &view}};
};

// One framing case; each row holds the quoted command and a second field, which is "x" for
// channels with an instrument here and empty for channel 12, which has none.
struct FrameCase {
    const char* name;
    std::string input;
    std::vector<TCommandRow> rows; // without running numbers
    std::string page;              // what the terminal page shows of the input
    int decodes;                   // values handed to the channel-5 instrument
    double value;                  // its last value when decodes > 0
};

TEST_F(ComPortTest, FramesCommandsFromTheByteStream) {
    // With the leading hash, 254 characters make a 255-character frame with no ';', which is
    // dropped. With 253, the next hash is the 255th character and falls inside the dropped frame,
    // leaving '5F7;' without a start.
    const std::string run254(254, 'a');
    const std::string run253(253, 'a');
    const std::string run300(300, 'a');
    const FrameCase cases[] = {
        {"text around a command", "xx#5F1;yy", {{"'#5F1;'", "x"}}, "xx#5F1;yy", 1, 1.0},
        {"CR and LF become blanks", "#5F2\r\n;", {{"'#5F2  ;'", "x"}}, "#5F2  ;", 1, 2.0},
        {"a hash inside a frame does not restart it", "#12#5F3;", {{"'#12#5F3;'", ""}}, "#12#5F3;", 0, 0.0},
        {"frames back to back", "#5F4;#5F5;", {{"'#5F4;'", "x"}, {"'#5F5;'", "x"}}, "#5F4;#5F5;", 2, 5.0},
        {"a full frame without ';' is dropped and the next hash starts a frame",
         "#" + run254 + "#5F6;",
         {{"'#5F6;'", "x"}},
         "#" + run254 + "#5F6;",
         1,
         6.0},
        {"a hash among the first 255 characters belongs to the dropped frame",
         "#" + run253 + "#5F7;",
         {},
         "#" + run253 + "#5F7;",
         0,
         0.0},
        {"after a dropped frame the search goes on past the rest",
         "#" + run300 + "#5F8;",
         {{"'#5F8;'", "x"}},
         "#" + run300 + "#5F8;",
         1,
         8.0},
        {"bytes from 127 up pass on, and the page reads them as UTF-8",
         "\xc3\xa4\xe4#5F9;\x7f",
         {{"'#5F9;'", "x"}},
         "\xc3\xa4\xef\xbf\xbd#5F9;\x7f",
         1,
         9.0},
    };
    connectAndReceive();
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The terminal is cleared so each case sees only its own page and rows.
        term.Clear();
        const int before = channel5.SetValueCalls.load();
        TermSeen seen;
        ASSERT_NO_FATAL_FAILURE(feedAndShow(c.input, seen));
        std::vector<TCommandRow> expected = c.rows;
        // Every case ends with the sentinel's row, decoded by channel 7.
        expected.push_back({std::string("'") + kSentinel + "'", "x"});
        EXPECT_EQ(seen.rows, numbered(expected));
        EXPECT_EQ(seen.page, c.page + kSentinel);
        // Decodes are counted as the change in channel 5 calls, since the port stays connected
        // across cases.
        EXPECT_EQ(channel5.SetValueCalls.load() - before, c.decodes);
        if (c.decodes > 0) {
            EXPECT_EQ(channel5.Value(), c.value);
        }
    }
}

TEST_F(ComPortTest, BytesSplitAcrossPausedWritesStillFormOneFrame) {
    connectAndReceive();
    // The pieces join to '#5F42\r;', whose CR becomes a blank, so the framer must keep its partial
    // frame across separate reads.
    const std::vector<std::string> pieces = {"x#", "5F", "4", "2\r", ";"};
    std::string written;
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(pty.writeMaster(piece));
        written += piece;
        // The reader has taken the piece, and a read ran out while it waited for the rest.
        ASSERT_TRUE(WaitUntil([&] { return pageText(term).size() >= written.size(); }));
        // A read timeout after each piece shows the reader waited with the frame still open.
        ASSERT_TRUE(WaitUntil([&] { return port.Thread->Serial->LastError() == TSerialLine::kTimeout; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() == 1; }));
    EXPECT_EQ(channel5.Value(), 42.0);
    EXPECT_EQ(term.CommandRows(), numbered({{"'#5F42 ;'", "x"}}));
}

TEST_F(ComPortTest, OnlyTheTerminalSourceFeedsTheTerminal) {
    connectAndReceive(false);
    // With the terminal source off, decoding still happens, but nothing reaches the page or the
    // rows.
    ASSERT_NO_FATAL_FAILURE(feedAndDecode("ab#5F1;"));
    // The thread looks at the flag again after the decode, to list the command; a read that ran
    // out since shows that it is done with the sentinel before the flag changes below.
    ASSERT_TRUE(WaitUntil([&] { return port.Thread->Serial->LastError() == TSerialLine::kTimeout; }));
    EXPECT_EQ(channel5.SetValueCalls.load(), 1) << "a port decodes whether it feeds the terminal or not";
    EXPECT_EQ(pageText(term), "");
    EXPECT_TRUE(term.CommandRows().empty());

    // Changing the flag while connected takes effect for the next bytes.
    port.IsTerminalSource = true;
    TermSeen seen;
    ASSERT_NO_FATAL_FAILURE(feedAndShow("cd", seen));
    EXPECT_EQ(seen.page, std::string("cd") + kSentinel);
    EXPECT_EQ(seen.rows, numbered({{std::string("'") + kSentinel + "'", "x"}}));
}

TEST_F(ComPortTest, SentTextsArriveWholeAndInOrderWhileCommandsStreamIn) {
    connectAndReceive(false);
    constexpr int kIncoming = 20000;
    constexpr int kTexts = 200;
    std::string stream;
    for (int i = 0; i < kIncoming; ++i)
        stream += "#5F" + std::to_string(i % 10) + ";";
    std::string expectedOut;
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i) {
        // Each text is unique by its letter and index, so any split, loss or reordering changes
        // the concatenation.
        texts.push_back("#25S" + std::string(40, static_cast<char>('A' + i % 26)) + std::to_string(i) + ";");
        expectedOut += texts.back();
    }

    std::atomic<bool> written{false};
    std::thread device([&] { written = pty.writeMaster(stream); });
    std::string received;
    // The master reads exactly the expected number of bytes, with a ten-second limit.
    std::thread reader([&] { received = pty.readMaster(expectedOut.size(), 10000); });
    // Sending starts only once decoding is under way, so sending and receiving overlap.
    ASSERT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() > 0; }));
    for (const std::string& text : texts)
        port.Send(text);
    reader.join();
    device.join();

    EXPECT_TRUE(written);
    EXPECT_EQ(received, expectedOut);
    EXPECT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() == kIncoming; }))
        << "decoded " << channel5.SetValueCalls.load() << " of " << kIncoming;
}

TEST_F(ComPortTest, SendWhileDisconnectedWritesNothing) {
    // This text is sent before connecting, so it must not come out later.
    port.Send("#1F1;");
    connectAndReceive();
    port.Disconnect();
    port.Send("#2F2;");
    connectAndReceive();
    port.Send("#3F3;");
    // Only the text sent while connected reaches the line; a one-byte read with a short timeout
    // shows nothing follows it.
    EXPECT_EQ(pty.readMaster(5, 2000), "#3F3;");
    EXPECT_EQ(pty.readMaster(1, 20), "");
}

TEST_F(ComPortTest, ConnectWithTheDefaultSettleTimeOpensARawLineAndReceives) {
    // A freshly built port supplies the default settle time.
    port.SettleTimeMs = TComPort(TPortContext{}).SettleTimeMs;
    ASSERT_GT(port.SettleTimeMs, 0);
    connectAndReceive();
    const TComThread* thread = port.Thread.get();
    // A second Connect on a connected port keeps the same thread object.
    port.Connect();
    EXPECT_EQ(port.Thread.get(), thread) << "connecting a connected port changes nothing";
    EXPECT_EQ(pty.slaveSettings().c_lflag & ICANON, 0u) << "the line runs raw";
    const termios settings = pty.slaveSettings();
    // The line is set to 115200 baud.
    EXPECT_EQ(cfgetospeed(&settings), speed_t{B115200});

    ASSERT_NO_FATAL_FAILURE(feedAndDecode("#5F3;"));
    EXPECT_EQ(channel5.Value(), 3.0);
}

TEST_F(ComPortTest, AFailedConnectKeepsTheThreadUntilDisconnectAndReleasesTheLine) {
    struct FailCase {
        const char* name;
        std::string device;
        int32_t dataBits;
    };
    const FailCase cases[] = {
        {"missing device", "/dev/signalo-no-such-line", 8},
        {"data bits the line cannot do", pty.path, 9},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        port.PortName = c.device;
        port.DataBits = c.dataBits;
        port.Connect();
        EXPECT_FALSE(port.IsConnected());
        // A failed Connect still leaves a thread object, which only Disconnect releases.
        EXPECT_NE(port.Thread, nullptr);
        port.StartReceiving();
        EXPECT_FALSE(port.Thread->Receiving()) << "a port that did not connect never receives";
        port.Send("#1F1;");
        EXPECT_EQ(pty.readMaster(1, 20), "") << "a port that did not connect sends nothing";
        port.Disconnect();
        EXPECT_EQ(port.Thread, nullptr);
        TSerialLine again;
        // Opening the pseudo-terminal again succeeds only if the failed attempt released it.
        EXPECT_TRUE(again.Open(pty.path)) << "the line was left locked";
    }
}

TEST_F(ComPortTest, ALostLineShowsItsNameAndReasonAndDisconnectDoesNotWaitForTheBox) {
    connectAndReceive();
    // Closing the master makes the port's read fail, and the port reports this through the message
    // view.
    pty.closeMaster();
    ASSERT_TRUE(WaitUntil([&] { return !view.Messages().empty(); }));
    EXPECT_EQ(view.Messages(),
              std::vector<std::string>{"Verbindung zu " + pty.path + " verloren: Eingabe-/Ausgabefehler"});

    // Disconnect runs on its own thread so the test can detect it blocking.
    auto disconnected = std::async(std::launch::async, [this] { port.Disconnect(); });
    if (disconnected.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        ADD_FAILURE() << "Disconnect waits for the message box to be closed";
        view.CloseAll(); // lets the thread go so that the test can end
    }
    disconnected.get();
    EXPECT_EQ(port.Thread, nullptr);
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(view.Messages().size(), 1u) << "the thread waited for the box instead of reading on";
}

// ---- Sending never waits for the line

// Trace reports from any thread.
class TTraceLog {
public:
    // Earlier reports are cleared under the lock before the hook is installed.
    static void Install() {
        {
            std::lock_guard lock(Mutex());
            Stored().clear();
        }
        SetTraceHook(&add);
    }
    static void Remove() { SetTraceHook(nullptr); }
    static std::vector<std::string> Reports() {
        std::lock_guard lock(Mutex());
        return Stored();
    }

private:
    // Only the message is kept; the other two arguments are ignored.
    static void add(std::string_view message, std::string_view, std::string_view) {
        std::lock_guard lock(Mutex());
        Stored().emplace_back(message);
    }
    // Function-local statics are shared by every thread that calls add.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Stored() {
        static std::vector<std::string> stored;
        return stored;
    }
};

class ComPortSendTest : public ComPortTest {
protected:
    void SetUp() override {
        ComPortTest::SetUp();
        TTraceLog::Install();
    }
    // Disconnect comes first, so the port thread is gone before the hook is removed.
    void TearDown() override {
        port.Disconnect();
        TTraceLog::Remove();
    }
};

TEST_F(ComPortSendTest, ALongTextToALineNobodyReadsLeavesSendAtOnceAndIsDroppedWithAReport) {
    connectAndReceive(false);
    // A text of just over 1 MiB, far more than the pseudo-terminal takes while nobody reads the
    // master.
    const std::string longText = "#25S" + std::string(1 << 20, 'x') + ";";

    port.Send(longText);
    // The text cannot go out (nobody reads), and Send is back before the line gave up on it.
    EXPECT_EQ(port.Thread->Dropped(), 0u) << "Send waited for the line";
    // The long text is still queued.
    EXPECT_EQ(port.Thread->Pending(), 1u);
    port.Send("#1F1;");
    port.Send("#2F2;");

    // After the line's time limit, the long text and the two texts queued behind it are dropped
    // together.
    ASSERT_TRUE(WaitUntil([&] { return port.Thread->Dropped() == 3; }, 20000))
        << "dropped " << port.Thread->Dropped();
    EXPECT_EQ(port.Thread->Pending(), 0u);
    // The thread counts the drop before it writes the report: wait for the report itself.
    ASSERT_TRUE(WaitUntil([&] { return !TTraceLog::Reports().empty(); }, 20000));
    const std::vector<std::string> reports = TTraceLog::Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The report gives the size of the text that failed and the total of all three dropped: the
    // long text plus 5 + 5 bytes.
    EXPECT_EQ(reports[0], "Serial port " + pty.path + ": the line did not take a text of " +
                              std::to_string(longText.size()) +
                              " bytes within its time limit, dropped 3 text(s) of " +
                              std::to_string(longText.size() + 10) + " bytes");

    // What the line took of the long text is out; once the device reads, later commands follow it
    // in order, and the port still receives.
    std::string received;
    // The device reads in 64 KiB chunks until both later texts have arrived or ten seconds have
    // passed.
    std::thread device([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!received.ends_with("#3F3;#4F4;") && std::chrono::steady_clock::now() < deadline)
            received += pty.readMaster(1 << 16, 20);
    });
    port.Send("#3F3;");
    port.Send("#4F4;");
    device.join();
    ASSERT_TRUE(received.ends_with("#3F3;#4F4;")) << received.size() << " bytes";
    // The last 10 bytes are the two five-byte texts; what comes before them is the part of the
    // long text the line had taken.
    const std::string prefix = received.substr(0, received.size() - 10);
    EXPECT_TRUE(longText.starts_with(prefix)) << "only a start of the long text came before";
    EXPECT_LT(prefix.size(), longText.size());
    // Receiving still works after the drop.
    feedAndDecode("#5F9;");
    EXPECT_EQ(channel5.Value(), 9.0);
}

TEST_F(ComPortSendTest, TheSendQueueIsBoundedAndKeepsTheOrder) {
    port.Connect();
    ASSERT_TRUE(port.IsConnected());
    // Not receiving yet: nothing drains the queue.
    std::string expected;
    // Fills the queue to its text limit.
    for (std::size_t i = 0; i < TComThread::kSendQueueTexts; ++i) {
        const std::string text = "#1F" + std::to_string(i) + ";";
        expected += text;
        port.Send(text);
    }
    EXPECT_EQ(port.Thread->Pending(), TComThread::kSendQueueTexts);
    port.Send("#2F2;");
    // The text beyond the limit is dropped at once, with one report.
    EXPECT_EQ(port.Thread->Dropped(), 1u);
    EXPECT_EQ(TTraceLog::Reports(), std::vector<std::string>{"Serial port " + pty.path +
                                                             ": send queue full, dropped 1 text of 5 bytes"});

    // Starting to receive also starts draining the queue, and the queued texts come out in order.
    port.StartReceiving();
    EXPECT_EQ(pty.readMaster(expected.size(), 5000), expected);
    EXPECT_TRUE(WaitUntil([&] { return port.Thread->Pending() == 0; }));
    EXPECT_EQ(pty.readMaster(1, 20), "") << "the dropped text went out";
}

TEST_F(ComPortSendTest, ATextBeyondTheQueuesBytesIsDropped) {
    connectAndReceive(false);
    // A single text one byte over the byte limit is dropped without being queued.
    port.Send(std::string(TComThread::kSendQueueBytes + 1, 'x'));
    EXPECT_EQ(port.Thread->Dropped(), 1u);
    EXPECT_EQ(port.Thread->Pending(), 0u);
}

TEST_F(ComPortSendTest, DisconnectDoesNotWaitForATextTheLineDoesNotTake) {
    // At 50 baud a long text may take hours.
    port.BaudRate = 50;
    connectAndReceive(false);
    // 1 MiB at 50 baud keeps the write busy far beyond the five seconds allowed below.
    port.Send(std::string(1 << 20, 'x'));
    port.Send("#1F1;");
    auto disconnected = std::async(std::launch::async, [this] { port.Disconnect(); });
    ASSERT_EQ(disconnected.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "Disconnect waited for the write";
    disconnected.get();
    EXPECT_EQ(port.Thread, nullptr);
    EXPECT_TRUE(TTraceLog::Reports().empty()) << "a disconnect is no failure of the line";
}

} // namespace
