#pragma once

#include "FakeSerialDevices.h"
#include "app/Startup.h"
#include "core/Conversions.h"
#include "core/ElementBase.h"
#include "core/Terminal.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "ui/FileHandling.h"
#include "ui/MainForm.h"
#include "ui/TabBar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kWaitMs = 5000;
inline constexpr const char* kLoopback = "127.0.0.1";

// An instrument as the shell sees one: a widget on the worksheet that is also an engine
// element, joining the instrument list on creation and leaving it (and every channel) when freed.
class TTestGauge : public QFrame, public TSGElementBase {
public:
    TTestGauge(TProgram& program, QWidget* parent, std::string source) : QFrame(parent), FProgram(program) {
        FSource = std::move(source);
        FWantsTick = true;
        FProgram.InstrumentList->Add(this);
    }
    ~TTestGauge() override {
        FProgram.InstrumentList->Remove(this);
        FProgram.TickList->Remove(this);
        FProgram.Terminal->Unsubscribe(this);
    }

    void UpdateDisplay() override { ++UpdateDisplayCalls; }
    void ResetValue() override {
        if (ResetLog)
            ResetLog->push_back(this);
    }

    int UpdateDisplayCalls = 0;
    std::vector<const TTestGauge*>* ResetLog = nullptr;

private:
    TProgram& FProgram;
};

// A free loopback UDP port number, found by letting the system pick one.
inline std::string freeLoopbackPort() {
    TUdpSocket probe;
    if (!probe.Bind(kLoopback, "0"))
        return "0";
    return std::to_string(probe.LocalPort());
}

// A whole program, started as the main program starts it, with its window on screen.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<TProgram>();
        // No serial device present: the start-up serial port is "COM5" on every machine.
        program->SerialDevices = std::make_shared<TFakeSerialDevices>();
        program->WithStartContent = withStartContent;
        // A user who has connected before: no start hint below the worksheet, unless a test
        // forgets the first connect first.
        QSettings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication())
            .setValue(TMainForm::ConnectedOnceKey(), !newUser);
        program->Init();
        program->CreateAbout();
        // "Änderungen speichern?" is answered by the test, never by a modal box.
        program->FileHandling->AskSaveChanges = [this] {
            ++saveQuestions;
            return saveAnswer;
        };
        // Nor is any other box of the project commands: their texts are collected.
        program->FileHandling->ShowError = [this](const QString& message) { fileErrors << message; };
        program->FileHandling->AskOverwriteDamaged = [this](const QString& fileName) {
            overwriteQuestions << fileName;
            return false;
        };
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    void TearDown() override { program.reset(); }

    // False: started as with a project on the command line, without the start worksheet and port.
    bool withStartContent = true;

    TMainForm& form() { return *program->MainForm; }
    TTerminal& terminal() { return *program->Terminal; }
    TPortList& ports() { return *program->PortList; }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void clickTab(int32_t index) { click(program->TabBar->Tabs[static_cast<size_t>(index)]); }
    void removeDefaultPort() { ports().Remove(ports()[0]); }
    QString status() { return form().StatusLabel->text(); }
    // A serial line opens and settles on its port's thread: the window shows "Verbinden..."
    // until the connection pass has the result. True once it has.
    bool connectDone() {
        return QTest::qWaitFor([&] { return !terminal().IsConnecting(); }, kWaitMs);
    }

    // A UDP receive port on the loopback address, set up before any connect.
    TUDPRecv* addLoopbackReceiver() {
        TUDPRecv* port = ports().Add<TUDPRecv>();
        port->IP = kLoopback;
        port->Port = freeLoopbackPort();
        return port;
    }

    // Makes "Projekt speichern unter" and "Öffnen" choose the file of this name in a temporary
    // folder, and collects the messages of the file commands in fileErrors; returns the path.
    QString useProjectFile(const QString& name) {
        const QString file = projectFolder.filePath(name);
        TFileHandling& handling = *program->FileHandling;
        handling.ChooseSaveFile = [file] { return std::optional<QString>(file); };
        handling.ChooseOpenFile = [file] { return std::optional<QString>(file); };
        handling.ShowError = [this](const QString& message) { fileErrors << message; };
        return file;
    }

    std::unique_ptr<TProgram> program;
    // Set before SetUp: the program starts as for a user who has never connected.
    bool newUser = false;
    QTemporaryDir projectFolder;
    QStringList fileErrors;
    QStringList overwriteQuestions;
    TSaveAnswer saveAnswer = TSaveAnswer::Discard;
    int saveQuestions = 0;
};

// The whole program on a German system (a comma as the decimal separator), with instruments
// made by their "+ …" buttons.
class GermanProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        FSeparator = DecimalSeparator();
        SetDecimalSeparator(',');
    }
    void TearDown() override {
        ProgramTest::TearDown();
        SetDecimalSeparator(FSeparator);
    }

    // One more instrument, made by its "+ …" button; nullptr when none or another kind came.
    template <class T> T* addBy(QPushButton* button) {
        const int32_t before = program->InstrumentList->Count();
        click(button);
        if (program->InstrumentList->Count() != before + 1)
            return nullptr;
        return dynamic_cast<T*>((*program->InstrumentList)[before]);
    }

private:
    char FSeparator = '.';
};
