// The file recorder in the whole program: added with its button, hidden on the run sheet, and
// writing every value that arrives over UDP while connected.
#include "ProgramFixture.h"
#include "core/Conversions.h"
#include "instruments/SGFileRec.h"
#include "ui/SheetSelect.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Splits the text at CRLF only, so a bare "\n" stays inside a line. A trailing piece without CRLF
// gets the prefix "[no line end] ", so a missing final line end shows up in comparisons.
std::vector<std::string> linesOf(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("[no line end] " + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Runs the whole program through ProgramTest, with the decimal separator set to ',' for each test
// and restored afterwards.
class FileRecorderTest : public ProgramTest {
protected:
    // Saves the separator before changing it. A failed temporary folder stops the test here.
    void SetUp() override {
        ProgramTest::SetUp();
        separator = DecimalSeparator();
        SetDecimalSeparator(',');
        ASSERT_TRUE(folder.isValid());
    }
    // The separator is restored after the base teardown.
    void TearDown() override {
        ProgramTest::TearDown();
        SetDecimalSeparator(separator);
    }

    // Clicks the add button and returns the new instrument, which is appended at index before. It
    // returns nullptr unless the count grew by exactly one, or if that entry is not a TSGFileRec.
    TSGFileRec* addRecorder() {
        const int32_t before = program->InstrumentList->Count();
        click(form().ButtonAddFileRec);
        if (program->InstrumentList->Count() != before + 1)
            return nullptr;
        return dynamic_cast<TSGFileRec*>((*program->InstrumentList)[before]);
    }

    // One value over UDP while connected on the run sheet, then back to the edit sheet.
    void recordOneValue(TUDPRecv& receiver, TSGFileRec& recorder, int value) {
        // Records one value: connects on the run sheet, sends "#5F<value>;", waits until the
        // recorder shows that value, disconnects, and returns to the edit sheet.
        clickTab(kTabRun);
        click(form().ButtonConnect);
        ASSERT_EQ(status(), QStringLiteral("Verbunden"));
        TUdpSocket device;
        ASSERT_TRUE(device.SetRemote(kLoopback, receiver.Port));
        ASSERT_TRUE(device.Send("#5F" + std::to_string(value) + ";"));
        // A failed ASSERT ends only this helper, so callers check the file afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Value() == value; }, kWaitMs));
        click(form().ButtonDisconnect);
        ASSERT_EQ(status(), QStringLiteral("Getrennt"));
        clickTab(kTabEdit);
    }

    QTemporaryDir folder;
    char separator = '.';
};

// A home folder of the test's own, with a documents folder, for as long as it lives.
class THomeFolder {
public:
    // Keeps HOME and XDG_CONFIG_HOME, points HOME at a fresh temporary folder with a Documents
    // folder, and unsets XDG_CONFIG_HOME.
    THomeFolder() : FHome(qgetenv("HOME")), FConfigHome(qgetenv("XDG_CONFIG_HOME")) {
        FValid = FFolder.isValid() && QDir(FFolder.path()).mkdir(QStringLiteral("Documents"));
        qputenv("HOME", QFile::encodeName(FFolder.path()));
        qunsetenv("XDG_CONFIG_HOME");
    }
    // XDG_CONFIG_HOME is set again only if it had a value before.
    ~THomeFolder() {
        qputenv("HOME", FHome);
        if (!FConfigHome.isEmpty())
            qputenv("XDG_CONFIG_HOME", FConfigHome);
    }
    // Not copyable, so the environment is restored exactly once.
    THomeFolder(const THomeFolder&) = delete;
    THomeFolder& operator=(const THomeFolder&) = delete;
    bool Valid() const { return FValid; }
    std::string Documents() const { return FFolder.path().toStdString() + "/Documents/"; }

private:
    QTemporaryDir FFolder;
    QByteArray FHome;
    QByteArray FConfigHome;
    bool FValid = false;
};

TEST_F(FileRecorderTest, TenThousandCommandsOverUdpBecomeTenThousandLinesInOrder) {
    // Each command becomes one line "n n": the first number counts lines from 1 in each recording,
    // and the second is the value sent.
    constexpr int kCommands = 10000;
    // Datagrams the device sends ahead of what arrived, well within the socket's buffer.
    constexpr int kAhead = 50;
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    EXPECT_EQ(form().ButtonAddFileRec->text(), QStringLiteral("+ Dateischreiber"));
    TSGFileRec* recorder = addRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_FALSE(recorder->isHidden());
    recorder->SetSource("#5");
    const std::string fileName = folder.filePath(QStringLiteral("messung.txt")).toStdString();
    recorder->SetFileName(fileName);

    clickTab(kTabRun);
    EXPECT_TRUE(recorder->isHidden()) << "shown in edit mode only";
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_FALSE(recorder->Failed()) << recorder->FailureReason();
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
    int arrived = 0;
    for (int i = 1; i <= kCommands; ++i) {
        // Starting with arrived = 0, the first wait comes at i = 51 and waits for value 50, which
        // sets arrived to 50. From then on, at most kAhead datagrams are ever unconfirmed.
        if (i - arrived > kAhead) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->Value() >= i - 1; }, kWaitMs))
                << "command " << i - 1 << " did not arrive";
            arrived = i - 1;
        }
        ASSERT_TRUE(device.Send("#5F" + std::to_string(i) + ";"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->Value() == kCommands; }, kWaitMs));
    click(form().ButtonDisconnect);
    ASSERT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_FALSE(recorder->FileOpen());

    const std::vector<std::string> lines = linesOf(fileName);
    // A "--- " header line, then one line per command.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kCommands) + 1);
    EXPECT_EQ(lines[0].rfind("--- ", 0), 0U) << lines[0];
    // Counts wrong lines instead of failing on each one, so a reordering reports once.
    int outOfPlace = 0;
    for (int i = 1; i <= kCommands; ++i)
        outOfPlace += lines[static_cast<size_t>(i)] == std::to_string(i) + " " + std::to_string(i) ? 0 : 1;
    EXPECT_EQ(outOfPlace, 0);

    clickTab(kTabEdit);
    EXPECT_FALSE(recorder->isHidden());
}

TEST_F(FileRecorderTest, ANeverSavedProjectRecordsIntoTheDocumentsAndAfterSaveAsIntoTheProjectFolder) {
    const THomeFolder home;
    ASSERT_TRUE(home.Valid());
    // A project opened before must not lend its folder to the new one.
    useProjectFile(QStringLiteral("vorher.sgnl"));
    // Saves the earlier project and then starts a new one, so the recorder's default folder must
    // not be that project's folder.
    program->FileHandling->SaveProjectAs();
    program->FileHandling->NewProject();
    ASSERT_EQ(ports().Count(), 0);
    TUDPRecv* receiver = addLoopbackReceiver();
    TSGFileRec* recorder = addRecorder();
    ASSERT_NE(recorder, nullptr);
    recorder->SetSource("#5");
    // A project that has never been saved records to "record.dat" in the documents folder.
    EXPECT_EQ(recorder->FFileLabel->text().toStdString(), home.Documents() + "record.dat");

    recordOneValue(*receiver, *recorder, 1);
    const std::vector<std::string> first = linesOf(home.Documents() + "record.dat");
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first[1], "1 1");
    // Nothing was written into the earlier project's folder.
    EXPECT_FALSE(QFile::exists(projectFolder.filePath(QStringLiteral("record.dat"))));

    // "Speichern unter" into a folder of its own: the box shows it at once, the next start
    // records there, afresh.
    QTemporaryDir saved;
    ASSERT_TRUE(saved.isValid());
    const std::string savedFolder = saved.path().toStdString() + "/";
    program->FileHandling->ChooseSaveFile = [&saved] {
        return std::optional<QString>(saved.filePath(QStringLiteral("anlage.sgnl")));
    };
    program->FileHandling->SaveProjectAs();
    // Save As moves the recording file at once to the new project's folder, and the label shows
    // it.
    EXPECT_EQ(recorder->FFileLabel->text().toStdString(), savedFolder + "record.dat");

    recordOneValue(*receiver, *recorder, 2);
    const std::vector<std::string> second = linesOf(savedFolder + "record.dat");
    ASSERT_EQ(second.size(), 2U);
    // "1 2": the line count starts again, so the recording went into a new file, and the documents
    // file stays as before.
    EXPECT_EQ(second[1], "1 2");
    EXPECT_EQ(linesOf(home.Documents() + "record.dat"), first);
    EXPECT_TRUE(fileErrors.isEmpty());
}

} // namespace
