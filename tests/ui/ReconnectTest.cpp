// The automatic reconnect of the run page, as a user meets it: a serial device that vanishes
// and comes back behind the same device name (a link to a pseudo-terminal). And connecting,
// disconnecting and retrying never hold the window up while a line opens and settles.
#include "ProgramFixture.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/Shape.h"
#include "ports/ComPort.h"
#include "ports/Pty.h"
#include "ports/SerialLine.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "ui/SheetSelect.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char* kWaitingText = "Warte auf Gerät…";
// Longer than the default, so that a settle time spent on the window thread could not hide
// under the bound below.
constexpr int kSlowSettleMs = 400;
// The longest gap the watchdog may see: half the settle time. The window's own work for a
// connect stays far below it (the benchmark gives the figure); a line that opened or settled
// on the window thread would exceed it. It is loose so that a busy machine, which may leave
// the test's thread waiting for a processor now and then, does not trip it.
constexpr double kStallBoundMs = kSlowSettleMs / 2.0;

// Ticks every millisecond on the window thread and keeps the longest gap between two ticks: how
// long the window could not handle an event.
class TWatchdog {
public:
    TWatchdog() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            FLongestMs = std::max(FLongestMs, std::chrono::duration<double, std::milli>(now - FLast).count());
            FLast = now;
        });
        FLast = std::chrono::steady_clock::now();
        FTimer.start();
    }
    double LongestGapMs() const { return FLongestMs; }

private:
    QTimer FTimer;
    std::chrono::steady_clock::time_point FLast;
    double FLongestMs = 0;
};

// True when the program opened the line of this pseudo-terminal (it made it raw).
bool openedByProgram(const PtyPair& pty) {
    return (pty.slaveSettings().c_lflag & ICANON) == 0;
}

// The whole program with its remembered options in a folder of its own, and a serial port
// whose device name is a link that the test points at one pseudo-terminal after another.
class ReconnectTest : public ProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        ASSERT_TRUE(deviceFolder.isValid());
        link = (std::filesystem::path(deviceFolder.path().toStdString()) / "ttyACM0").string();
        ProgramTest::SetUp();
        // The whole connection waits for the device while the ports connect all or none.
        ports().SetAllOrNone(true);
        removeDefaultPort();
        serial = ports().Add<TComPort>();
        serial->PortName = link;
        serial->SettleTimeMs = 0;
        clickTab(kTabRun);
    }

    // Puts a new pseudo-terminal behind the link, replacing what it pointed at.
    std::unique_ptr<PtyPair> plugIn() {
        auto pty = std::make_unique<PtyPair>();
        if (!pty->ok())
            return nullptr;
        const std::string fresh = link + ".new";
        std::filesystem::create_symlink(pty->path, fresh);
        std::filesystem::rename(fresh, link);
        return pty;
    }

    void setOption(bool on) {
        if (form().CheckAutoReconnect->isChecked() != on)
            click(form().CheckAutoReconnect);
    }

    QMessageBox* messageBox() { return form().findChild<QMessageBox*>(QStringLiteral("MessageBox")); }
    std::string shownValue() {
        // The demonstration worksheet's numeric display, which watches channel 5.
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* display = dynamic_cast<TSGNumericDisp*>(element))
                return display->FValueLabel->text().toStdString();
        return "no numeric display";
    }

    // Connects on the first device and pulls it out; true once the line counts as lost.
    bool connectAndLose(std::unique_ptr<PtyPair>& device) {
        device = plugIn();
        if (!device)
            return false;
        click(form().ButtonConnect);
        if (!connectDone() || status() != QStringLiteral("Verbunden"))
            return false;
        device->closeMaster();
        return true;
    }

    QTemporaryDir settingsFolder;
    QTemporaryDir deviceFolder;
    std::string link;
    TComPort* serial = nullptr;
};

TEST_F(ReconnectTest, ALostDeviceIsWaitedForAndPickedUpAgainBehindTheSameName) {
    setOption(true);
    ASSERT_TRUE(form().CheckAutoReconnect->isChecked());
    std::unique_ptr<PtyPair> first;
    ASSERT_TRUE(connectAndLose(first));

    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QString::fromUtf8(kWaitingText); }, kWaitMs))
        << status().toStdString();
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), QColor(255, 255, 0));
    EXPECT_EQ(form().StatusLabel->toolTip().toStdString(),
              "Verbindung zu " + link + " verloren: Eingabe-/Ausgabefehler");
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_TRUE(form().RetryTimerActive());
    EXPECT_FALSE(form().TickTimerActive());

    // The device is back: picked up by a retry within a second, as a normal connect.
    std::unique_ptr<PtyPair> second = plugIn();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Verbunden"); }, 1000))
        << status().toStdString();
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), QColor(0, 255, 0));
    EXPECT_TRUE(form().StatusLabel->toolTip().isEmpty());
    EXPECT_FALSE(form().RetryTimerActive());
    EXPECT_TRUE(form().TickTimerActive());
    EXPECT_TRUE(form().Alive->isVisible());
    EXPECT_EQ(serial->PortName, link);

    // The demonstration display watches channel 5.
    ASSERT_TRUE(second->writeMaster("#5F42;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue() == "42"; }, kWaitMs)) << shownValue();
    EXPECT_EQ(messageBox(), nullptr) << "no box while the device was gone";
}

TEST_F(ReconnectTest, TrennenWhileWaitingStopsTheRetries) {
    setOption(true);
    std::unique_ptr<PtyPair> first;
    ASSERT_TRUE(connectAndLose(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal().IsWaiting(); }, kWaitMs));

    click(form().ButtonDisconnect);
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), QColor(192, 192, 192));
    EXPECT_FALSE(terminal().IsWaiting());
    EXPECT_FALSE(form().RetryTimerActive());

    // The device comes back, but nobody opens it any more: with the timer stopped no retry
    // comes, and a tick that was already on its way does nothing.
    std::unique_ptr<PtyPair> second = plugIn();
    ASSERT_NE(second, nullptr);
    terminal().RetryConnect();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form().RetryTimerActive());
    EXPECT_FALSE(openedByProgram(*second));
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
}

TEST_F(ReconnectTest, LeavingTheRunPageStopsTheWaiting) {
    setOption(true);
    std::unique_ptr<PtyPair> first;
    ASSERT_TRUE(connectAndLose(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal().IsWaiting(); }, kWaitMs));

    clickTab(kTabInterface);
    EXPECT_FALSE(terminal().IsWaiting());
    EXPECT_FALSE(form().RetryTimerActive());
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
}

TEST_F(ReconnectTest, UntickedALostLineShowsTheErrorAndDisconnects) {
    ASSERT_FALSE(form().CheckAutoReconnect->isChecked()) << "off by default";
    std::unique_ptr<PtyPair> first;
    ASSERT_TRUE(connectAndLose(first));

    ASSERT_TRUE(QTest::qWaitFor([&] { return messageBox() != nullptr; }, kWaitMs));
    EXPECT_EQ(messageBox()->text().toStdString(),
              "Verbindung zu " + link + " verloren: Eingabe-/Ausgabefehler");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Getrennt"); }, kWaitMs));
    EXPECT_FALSE(terminal().IsWaiting());
    EXPECT_FALSE(form().RetryTimerActive());
    EXPECT_FALSE(serial->IsConnected());
}

TEST_F(ReconnectTest, TheCheckBoxShowsItsWholeCaptionAndTheNextGroupStartsAfterIt) {
    const QCheckBox* check = form().CheckAutoReconnect;
    EXPECT_GE(check->width(), check->sizeHint().width()) << "the caption is cut";
    EXPECT_GT(form().ButtonValReset->x(), check->geometry().right());
    EXPECT_GT(check->x(), form().ButtonConnect->geometry().right());
}

TEST_F(ReconnectTest, TheOptionIsRememberedAcrossARestart) {
    EXPECT_EQ(form().CheckAutoReconnect->text(), QStringLiteral("Automatisch wiederverbinden"));
    EXPECT_EQ(form().CheckAutoReconnect->parentWidget(), form().PageRun);
    EXPECT_FALSE(form().CheckAutoReconnect->isChecked()) << "off by default";
    setOption(true);
    program.reset();
    ProgramTest::SetUp();
    EXPECT_TRUE(form().CheckAutoReconnect->isChecked());
    EXPECT_TRUE(terminal().AutoReconnect());

    setOption(false);
    program.reset();
    ProgramTest::SetUp();
    EXPECT_FALSE(form().CheckAutoReconnect->isChecked());
    EXPECT_FALSE(terminal().AutoReconnect());
    const QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    EXPECT_TRUE(settings.fileName().startsWith(settingsFolder.path())) << settings.fileName().toStdString();
}

// ---- Connecting never stalls the window

// A serial line that settles for a while, a UDP receive port and a UDP send port on the
// loopback address, all connected together.
class ConnectStallTest : public ReconnectTest {
protected:
    void SetUp() override {
        ReconnectTest::SetUp();
        serial->SettleTimeMs = kSlowSettleMs;
        receiver = addLoopbackReceiver();
        ASSERT_TRUE(listener.Bind(kLoopback, "0")) << listener.LastErrorText();
        sender = ports().Add<TUDPSend>();
        sender->IP = kLoopback;
        sender->Port = std::to_string(listener.LocalPort());
        clickTab(kTabRun);
    }

    TUDPRecv* receiver = nullptr;
    TUDPSend* sender = nullptr;
    TUdpSocket listener;
};

TEST_F(ConnectStallTest, ConnectAndDisconnectLeaveTheWindowWorkingAndValuesArriveAfterwards) {
    std::unique_ptr<PtyPair> device = plugIn();
    ASSERT_NE(device, nullptr);
    TUdpSocket remote;
    ASSERT_TRUE(remote.SetRemote(kLoopback, receiver->Port)) << remote.LastErrorText();
    TWatchdog watchdog;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        click(form().ButtonConnect);
        // The line settles on its port's thread while the window says so.
        EXPECT_EQ(status(), QStringLiteral("Verbinden..."));
        EXPECT_EQ(form().ConnectStatus3->BrushColor(), QColor(255, 255, 0));
        EXPECT_FALSE(form().TickTimerActive()) << "the tick starts only with the connection";
        ASSERT_TRUE(connectDone());
        ASSERT_EQ(status(), QStringLiteral("Verbunden")) << serial->ConnectError;
        EXPECT_TRUE(serial->IsConnected() && receiver->IsConnected() && sender->IsConnected());
        EXPECT_TRUE(form().TickTimerActive());

        // The demonstration display watches channel 5: a value over the line, then one over UDP.
        const std::string overLine = std::to_string(round * 10);
        ASSERT_TRUE(device->writeMaster("#5F" + overLine + ";"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue() == overLine; }, kWaitMs)) << shownValue();
        const std::string overUdp = std::to_string(round * 10 + 1);
        ASSERT_TRUE(remote.Send("#5F" + overUdp + ";"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue() == overUdp; }, kWaitMs)) << shownValue();
        terminal().Send("#25STest;");
        EXPECT_EQ(std::string(listener.Receive(2000)), "#25STest;");

        click(form().ButtonDisconnect);
        EXPECT_EQ(status(), QStringLiteral("Getrennt"));
        EXPECT_FALSE(serial->IsConnected() || receiver->IsConnected() || sender->IsConnected());
    }
    EXPECT_LT(watchdog.LongestGapMs(), kStallBoundMs);
}

TEST_F(ConnectStallTest, TrennenOrLeavingTheRunPageGivesAConnectUnderWayUp) {
    std::unique_ptr<PtyPair> device = plugIn();
    ASSERT_NE(device, nullptr);
    struct TCase {
        const char* Name;
        std::function<void()> GiveUp;
    };
    const TCase cases[] = {
        {"Trennen", [&] { click(form().ButtonDisconnect); }},
        {"the interface page", [&] { clickTab(kTabInterface); }},
        {"the console page", [&] { clickTab(kTabConsole); }},
    };
    TWatchdog watchdog;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        clickTab(kTabRun);
        click(form().ButtonConnect);
        ASSERT_TRUE(terminal().IsConnecting());
        c.GiveUp();
        EXPECT_FALSE(terminal().IsConnecting());
        EXPECT_EQ(status(), QStringLiteral("Getrennt"));
        EXPECT_EQ(form().ConnectStatus3->BrushColor(), QColor(192, 192, 192));
        EXPECT_FALSE(form().ConnectionPassActive());
        EXPECT_FALSE(form().TickTimerActive());
        EXPECT_EQ(serial->Thread, nullptr);
        EXPECT_FALSE(receiver->IsConnected());
        // Nothing the given-up connect began comes back later: its thread is gone, so events
        // still queued and a late tick of the connection pass find nothing to finish; the line is
        // free and nobody binds.
        QCoreApplication::processEvents();
        terminal().ConnectionPass();
        EXPECT_FALSE(terminal().IsConnecting());
        EXPECT_EQ(status(), QStringLiteral("Getrennt"));
        EXPECT_FALSE(terminal().IsConnected());
        TSerialLine again;
        EXPECT_TRUE(again.Open(link)) << "the line was left locked";
        TUdpSocket rebind;
        EXPECT_TRUE(rebind.Bind(kLoopback, receiver->Port)) << rebind.LastErrorText();
    }
    EXPECT_LT(watchdog.LongestGapMs(), kStallBoundMs);
}

TEST_F(ConnectStallTest, ARetryOfTheAutomaticReconnectLeavesTheWindowWorking) {
    setOption(true);
    std::unique_ptr<PtyPair> first;
    ASSERT_TRUE(connectAndLose(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal().IsWaiting(); }, kWaitMs));

    TWatchdog watchdog;
    std::unique_ptr<PtyPair> second = plugIn();
    ASSERT_NE(second, nullptr);
    // A retry opens the line and lets it settle on the port's thread; the status keeps
    // saying what the program waits for until the line is really there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openedByProgram(*second); }, kWaitMs));
    EXPECT_EQ(status(), QString::fromUtf8(kWaitingText));
    EXPECT_FALSE(serial->IsConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Verbunden"); }, kWaitMs))
        << status().toStdString();
    EXPECT_TRUE(form().TickTimerActive());
    ASSERT_TRUE(second->writeMaster("#5F7;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValue() == "7"; }, kWaitMs)) << shownValue();
    EXPECT_LT(watchdog.LongestGapMs(), kStallBoundMs);
}

} // namespace
