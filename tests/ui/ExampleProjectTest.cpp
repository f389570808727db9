// The example project examples/demo.sgnl: every instrument kind, wired to the demonstration
// device, loading without a fault, written exactly as the program writes projects, and moving
// when the device runs.
#include "ProgramFixture.h"
#include "app/CommandLine.h"
#include "core/Conversions.h"
#include "demo/DemoDevice.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGButton.h"
#include "instruments/SGFileRec.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGStringSend.h"
#include "instruments/SGTimeChart.h"
#include "instruments/SGled.h"
#include "instruments/Texts.h"
#include "project/FileLoad.h"
#include "project/PortKind.h"
#include "project/PortSections.h"
#include "ui/About.h"
#include "ui/FileHandling.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Built from the source directory at compile time, so the tests read the example from the source
// tree.
const QString kExample = QStringLiteral(SIGNALO_SOURCE_DIR "/examples/demo.sgnl");

// The stream is opened in binary mode, so CRLF line ends stay as they are for a byte-exact
// comparison. A file that cannot be opened yields an empty string.
std::string readFile(const QString& fileName) {
    std::ifstream in(fileName.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts with the example already opened through the command-line path. Every message
// from either error channel is collected in errors.
class ExampleProjectTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The current separator is saved here and restored in TearDown, so the '.' set for this
        // file does not leak into other tests.
        separator = DecimalSeparator();
        // The file is written with a decimal point.
        SetDecimalSeparator('.');
        // Both channels append to the same list, so one empty check covers file handling and
        // loading alike.
        program->FileHandling->ShowError = [this](const QString& message) { errors << message; };
        program->FileLoad->SetMessageHandler(
            [this](const std::string& text) { errors << QString::fromStdString(text); });
        // The file is opened only after the handlers are in place, so faults while loading are
        // caught.
        OpenFromCommandLine(*program, TCommandLine{kExample});
    }
    void TearDown() override {
        ProgramTest::TearDown();
        // The separator is restored after the base teardown, so that teardown still runs with the
        // '.' it was set up with.
        SetDecimalSeparator(separator);
    }

    // It returns the instruments of type T in list order, with sub-elements included when they
    // match.
    template <class T> std::vector<T*> all() {
        std::vector<T*> found;
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* instrument = dynamic_cast<T*>(element))
                found.push_back(instrument);
        return found;
    }
    // Only top-level instruments of the given kind count here. Equal sources collapse into one
    // entry.
    std::set<std::string> sourcesOf(int32_t kindCode) {
        std::set<std::string> sources;
        for (TSGElementBase* element : *program->InstrumentList)
            if (element->FKindCode == kindCode && !element->FIsSubElement)
                sources.insert(element->FSource);
        return sources;
    }

    QStringList errors;
    char separator = '.';
};

// The fixture's open must have reported nothing. Each of the nine kinds must appear as a top-level
// instrument at least once.
TEST_F(ExampleProjectTest, LoadsEveryInstrumentKindWithoutAFault) {
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    std::map<int32_t, int> kinds;
    for (TSGElementBase* element : *program->InstrumentList)
        if (!element->FIsSubElement)
            ++kinds[element->FKindCode];
    for (const int32_t code :
         {TSGAnalogDisp::kKindCode, TSGNumericDisp::kKindCode, TSGTimeChart::kKindCode,
          TSGMultiTimeChart::kKindCode, TSGRemoteLabel::kKindCode, TSGStringSend::kKindCode,
          TSGButton::kKindCode, TSGled::kKindCode, TSGFileRec::kKindCode})
        EXPECT_GE(kinds[code], 1) << "kind " << code;

    // Every instrument lies inside the worksheet of the window's default size.
    const QRect sheet(QPoint(0, 0), program->RunSheet->ScrollBox1->viewport()->size());
    // Sub-elements are skipped, since they live inside their parent instrument rather than on the
    // sheet.
    for (TSGElementBase* element : *program->InstrumentList) {
        if (element->FIsSubElement)
            continue;
        const QRect bounds = AsWidget(element)->geometry();
        EXPECT_TRUE(sheet.contains(bounds)) << element->FSource << " at " << bounds.x() << "," << bounds.y()
                                            << " " << bounds.width() << "x" << bounds.height();
    }
}

// The button and the text sender must each use exactly one channel, while the labels and LEDs may
// carry more than the two checked.
TEST_F(ExampleProjectTest, IsWiredToTheDemonstrationDeviceOnTheLoopbackAddress) {
    const auto ch = [](int channel) { return "#" + std::to_string(channel); };
    EXPECT_EQ(sourcesOf(TSGButton::kKindCode), std::set<std::string>{ch(DemoChannel::kButton)});
    EXPECT_EQ(sourcesOf(TSGStringSend::kKindCode), std::set<std::string>{ch(DemoChannel::kText)});
    EXPECT_TRUE(sourcesOf(TSGRemoteLabel::kKindCode).contains(ch(DemoChannel::kAnswer)));
    EXPECT_TRUE(sourcesOf(TSGRemoteLabel::kKindCode).contains(ch(DemoChannel::kStatus)));
    EXPECT_TRUE(sourcesOf(TSGled::kKindCode).contains(ch(DemoChannel::kLamp)));
    EXPECT_TRUE(sourcesOf(TSGled::kKindCode).contains(ch(DemoChannel::kState)));

    // The ports cross over. The project receives on the device's default send port and sends to
    // its default receive port, both on kLoopback.
    const TDemoOptions device;
    ASSERT_EQ(ports().Count(), 2);
    const auto* receiver = dynamic_cast<TUDPRecv*>(ports()[0]);
    const auto* sender = dynamic_cast<TUDPSend*>(ports()[1]);
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(receiver->IP, kLoopback);
    EXPECT_EQ(receiver->Port, std::to_string(device.SendPort));
    EXPECT_EQ(sender->IP, kLoopback);
    EXPECT_EQ(sender->Port, std::to_string(device.ReceivePort));

    // The recorder writes beside the project, by a relative name.
    const auto recorders = all<TSGFileRec>();
    ASSERT_EQ(recorders.size(), 1u);
    std::string file;
    recorders[0]->GetFileName(file);
    // With no '/' in the name, the record file resolves beside the project; ProjectPath is the
    // examples folder, ending in a slash.
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_EQ(program->FileHandling->ProjectPath(), std::string(SIGNALO_SOURCE_DIR "/examples/"));
}

// The save target moves to a temporary copy, so the example itself is never overwritten. Any byte
// difference fails, CRLF included.
TEST_F(ExampleProjectTest, IsExactlyWhatTheProgramWritesForIt) {
    QTemporaryDir dir(QDir::tempPath() + "/signalo-example-XXXXXX");
    const QString copy = dir.filePath(QStringLiteral("demo.sgnl"));
    program->FileLoad->SetFileName(copy.toStdString());
    bool ok = false;
    program->FileLoad->SaveFile(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(readFile(copy), readFile(kExample))
        << "write it again with: signalo-screenshot --save examples/demo.sgnl examples/demo.sgnl";
}

// The six port kinds' sections and the port list's own section are the only ones that do not count
// as instruments. Every other set read from the file must count.
TEST_F(ExampleProjectTest, EveryInstrumentSectionCountsTowardTheInstrumentLimitAndNoPortSection) {
    std::set<std::string> portSections;
    for (const TPortKind* kind : PortKinds())
        portSections.insert(kind->Record.SectionName);
    EXPECT_EQ(portSections.size(), 6u);
    // The port list's own settings are no instrument either.
    portSections.insert(kPortListSection);
    for (const auto& set : program->FileLoad->SetList())
        EXPECT_EQ(set->CountsAsInstrument(), !portSections.contains(set->Name())) << set->Name();
    EXPECT_TRUE(program->FileLoad->LoadReport().Empty());
}

// The device runs on free ports with no serial line, sending 50 times a second. The project's
// ports are aimed at it. Its receive port is asked as 0, so the sender uses the port the opened
// device reports.
TEST_F(ExampleProjectTest, MovesWhenTheDeviceRunsAndTheDeviceAnswersItsButtonAndSender) {
    // The device on free ports, the project's ports aimed at them.
    TDemoOptions options;
    options.Serial = false;
    options.ReceivePort = 0;
    options.Rate = 50;
    const std::string receivePort = freeLoopbackPort();
    options.SendPort = static_cast<uint16_t>(std::stoi(receivePort));
    TDemoDevice device(options);
    std::string error;
    ASSERT_TRUE(device.Open(error)) << error;
    dynamic_cast<TUDPRecv*>(ports()[0])->Port = receivePort;
    dynamic_cast<TUDPSend*>(ports()[1])->Port = std::to_string(device.ReceivePort());
    // The recorder writes into a folder of the test's.
    QTemporaryDir dir(QDir::tempPath() + "/signalo-example-XXXXXX");
    std::string recordName;
    all<TSGFileRec>()[0]->GetFileName(recordName);
    // The recorder keeps its relative name but writes into the temporary folder, so the run leaves
    // nothing in the source tree.
    all<TSGFileRec>()[0]->SetFileName(dir.filePath(QString::fromStdString(recordName)).toStdString());

    std::atomic<bool> stop{false};
    // The device runs on its own thread until stop is set. It is joined only after the disconnect.
    std::thread deviceThread([&] { device.Run(stop); });

    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal().IsConnected(); }, kWaitMs)) << status().toStdString();
    // Clicking the button turns the lamp on, and the text sender sends "Hallo" for the device to
    // answer.
    click(all<TSGButton>()[0]->findChild<QPushButton*>());
    auto* sender = all<TSGStringSend>()[0];
    sender->findChild<QLineEdit*>()->setText(QStringLiteral("Hallo"));
    click(sender->findChild<QPushButton*>());

    // The answer to the sender reaches its remote label, the lamp goes on, the charts fill.
    TSGRemoteLabel* answer = nullptr;
    TSGRemoteLabel* status = nullptr;
    for (TSGRemoteLabel* label : all<TSGRemoteLabel>()) {
        if (label->FSource == "#" + std::to_string(DemoChannel::kAnswer))
            answer = label;
        if (label->FSource == "#" + std::to_string(DemoChannel::kStatus))
            status = label;
    }
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(status, nullptr);
    // Each condition is polled for up to kWaitMs: the answer label shows "Hallo", the record file
    // has data, and the status label leaves its empty text.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return answer->FTextLabel->text() == QStringLiteral("Hallo"); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile(dir.filePath(QString::fromStdString(recordName))).size() > 0; }, kWaitMs));
    // The status comes once a second.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->FTextLabel->text() != EngineText(TSGRemoteLabel::kEmptyText); }, kWaitMs));

    // The connection is dropped before the device stops. The terminal then keeps the last values,
    // which are read below: the three signal channels are nonzero, and the lamp stands at 1.0.
    click(form().ButtonDisconnect);
    stop.store(true);
    deviceThread.join();
    for (const int channel : {DemoChannel::kSine, DemoChannel::kRamp, DemoChannel::kTemperature})
        EXPECT_NE(terminal().Channel(channel).Value, 0.0) << "channel " << channel;
    EXPECT_EQ(terminal().Channel(DemoChannel::kLamp).Value, 1.0);
}

// "Beispielprojekt öffnen" in the About window: the example opens as a copy in the user's
// documents folder, never in the folder it was installed in.
class ExampleCopyTest : public ProgramTest {
protected:
    // HOME and XDG_CONFIG_HOME are pointed at a temporary home holding an empty Documents folder.
    // canonicalPath resolves links in the temporary path, so it compares equal to the paths the
    // program reports.
    void SetUp() override {
        ProgramTest::SetUp();
        // A home of the test's own, whose documents folder the program finds as the user's.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        documents = QDir(home.filePath(QStringLiteral("Documents"))).canonicalPath();
    }
    void TearDown() override {
        // The environment is restored before the base teardown runs.
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        ProgramTest::TearDown();
    }

    // The About window is shown first so its button can be clicked.
    void clickOpenExample() {
        program->About()->show();
        click(program->About()->ButtonExample);
    }
    QString opened() const { return QString::fromStdString(program->FileHandling->FileName()); }

    QTemporaryDir home;
    QString documents;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

// The first open copies the example to Documents/demo.sgnl and opens it. It also hides the About
// window and sets the recording folder to Documents with a trailing slash.
TEST_F(ExampleCopyTest, OpensACopyInTheDocumentsFolderAndNeverReplacesTheUsersCopy) {
    const std::string example = readFile(kExample);
    ASSERT_FALSE(example.empty());
    const QString copy = documents + QStringLiteral("/demo.sgnl");

    clickOpenExample();
    EXPECT_FALSE(program->About()->isVisible());
    EXPECT_EQ(opened(), copy);
    EXPECT_EQ(readFile(copy), example);
    EXPECT_GT(program->InstrumentList->Count(), 8) << "every instrument kind of the example";
    EXPECT_EQ(program->FileHandling->RecordingFolder(), documents.toStdString() + "/");
    EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QLatin1Char('\n')).toStdString();

    // An unchanged copy is opened again rather than copied once more.
    clickOpenExample();
    EXPECT_EQ(opened(), copy);
    EXPECT_FALSE(QFile::exists(documents + QStringLiteral("/demo-1.sgnl")));

    // The user's changed copy stays as it is; the example comes beside it.
    const std::string changed = "SGLED\r\ndenom \"Meine Lampe\"\r\n";
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed.data(), static_cast<qint64>(changed.size()));
    }
    // Once the copy differs from the example, it is left alone, and the example goes to the next
    // free name, demo-1.sgnl.
    clickOpenExample();
    EXPECT_EQ(readFile(copy), changed);
    EXPECT_EQ(opened(), documents + QStringLiteral("/demo-1.sgnl"));
    EXPECT_EQ(readFile(opened()), example);
    EXPECT_EQ(readFile(kExample), example) << "the example itself is never written";
}

// The added LED leaves unsaved changes. Answering Cancel to the single save question copies
// nothing into Documents and keeps the LED.
TEST_F(ExampleCopyTest, CopiesNothingWhenTheUserKeepsTheProjectAndSaysWhyACopyFails) {
    const int32_t before = program->InstrumentList->Count();
    // Unsaved changes the user keeps ("Abbrechen"): nothing is copied, nothing opened.
    ASSERT_NE(program->AddInstrument(TSGled::Kind()), nullptr);
    saveAnswer = TSaveAnswer::Cancel;
    clickOpenExample();
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_TRUE(QDir(documents).isEmpty());
    EXPECT_EQ(program->InstrumentList->Count(), before + 1);

    // A folder that cannot be written: the reason is told and the project stays.
    saveAnswer = TSaveAnswer::Discard;
    const QString missing = documents + QStringLiteral("/fehlt");
    // OpenExample is called directly with a folder that does not exist. The one error begins with
    // the reason, nothing is opened, and the project with its LED stays.
    program->FileHandling->OpenExample(kExample, missing);
    ASSERT_EQ(fileErrors.size(), 1);
    EXPECT_TRUE(fileErrors[0].startsWith(
        QString::fromUtf8("Das Beispielprojekt kann nicht nach „%1“ kopiert werden: ").arg(missing)))
        << fileErrors[0].toStdString();
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_EQ(program->InstrumentList->Count(), before + 1);
}

} // namespace
