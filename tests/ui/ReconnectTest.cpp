// The automatic reconnect of the run page, as a user meets it: a serial device that vanishes
// and comes back behind the same device name (a link to a pseudo-terminal).
#include "ProgramFixture.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/Shape.h"
#include "ports/ComPort.h"
#include "ports/Pty.h"
#include "ui/SheetSelect.h"

#include <QCheckBox>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* kWaitingText = "Warte auf Gerät…";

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
        removeDefaultPort();
        serial = ports().AddComPort();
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
        if (status() != QStringLiteral("Verbunden"))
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

} // namespace
