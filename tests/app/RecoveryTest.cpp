// The recovery copy of unsaved work: written after a change, kept on SIGTERM, SIGINT and SIGHUP
// by a program that then ends cleanly, offered at the next start and restored byte for byte,
// removed by a save, a clean close, "Neues Projekt" and "Öffnen" after discarding the changes.
#include "ui/Recovery.h"
#include "ProgramFixture.h"
#include "instruments/SGElement.h"
#include "project/FileLoad.h"
#include "ui/IconButton.h"

#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>
#include <optional>
#include <signal.h>

namespace {

// Returns an empty array both when the file cannot be opened and when it is empty, so comparing
// against an empty QByteArray cannot tell a missing file from an empty one. That is why copyGone
// checks existence with QFileInfo instead.
QByteArray readBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Succeeds only if the file opens for writing, which truncates any earlier content, and every byte
// is written. A short write returns false.
bool writeBytes(const QString& fileName, const QByteArray& content) {
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A whole program whose recovery copy lies in a folder of the test.
class RecoveryTest : public ProgramTest {
protected:
    // The temporary folder is made when the fixture is constructed. A folder that could not be
    // made fails the test here, before any recovery is started in it.
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(dataDir.isValid());
    }

    // The program's recovery as main() starts it, its question answered by the test.
    TRecovery& startRecovery(TRecovery::TAnswer answer = TRecovery::TAnswer::Restore) {
        // The new TRecovery is given dataDir as its folder, which is where copyFile and ownerFile
        // look. Each test's copy and owner file therefore live in its own temporary folder.
        program->Recovery = std::make_unique<TRecovery>(*program->FileHandling, dataDir.path());
        TRecovery& recovery = *program->Recovery;
        // Changes reach the copy only after this delay. Keeping it at 20 ms keeps the waits in
        // copyShowsProject and copyGone short.
        recovery.SetDelay(std::chrono::milliseconds(20));
        // The restore question is recorded in questions instead of being shown, and every call
        // returns the same answer. Tests can then check the exact wording, and whether the
        // question was asked at all.
        recovery.AskRestore = [this, answer](const QString& question) {
            questions << question;
            return answer;
        };
        // The copy is offered first and changes are watched afterwards, the same order main()
        // uses. A copy left by an earlier program is therefore settled before this program's
        // changes start writing a new one.
        recovery.OfferAtStart();
        recovery.Watch();
        return recovery;
    }

    // Ends this program as a crash would (no close, no save) and starts the next one.
    void restart() {
        // Destroying the program without closing its window or saving leaves the copy and owner
        // file in dataDir. The fixture's SetUp then builds the next program, which finds them
        // there.
        program.reset();
        ProgramTest::SetUp();
    }

    void addLed() { click(form().ButtonAddLed); }
    QString copyFile() const { return dataDir.filePath(QStringLiteral("recovery.sgnl")); }
    QString ownerFile() const { return dataDir.filePath(QStringLiteral("recovery.owner")); }
    // This is the text a save would write. The copy is compared with it byte for byte.
    std::string projectText() { return program->FileLoad->SaveToText(); }

    // Waits for the delayed copy to show the project as it is now.
    bool copyShowsProject() {
        // The expected text is taken once, before the wait. A copy that still shows an earlier
        // state keeps the wait going until kWaitMs runs out.
        const QByteArray expected = QByteArray::fromStdString(projectText());
        return QTest::qWaitFor([&] { return readBytes(copyFile()) == expected; }, kWaitMs);
    }
    // Both files must be gone. A copy removed while the owner file stays still counts as not gone.
    bool copyGone() {
        return QTest::qWaitFor(
            [&] { return !QFileInfo::exists(copyFile()) && !QFileInfo::exists(ownerFile()); }, kWaitMs);
    }

    QTemporaryDir dataDir;
    QStringList questions;
};

TEST_F(RecoveryTest, ChangesReachTheCopyAfterTheDelayWithTheProjectTheyBelongTo) {
    startRecovery();
    // Recovery has started but nothing has changed, so no copy is written even after the delay.
    EXPECT_FALSE(QFileInfo::exists(copyFile())) << "an unchanged project needs no copy";
    addLed();
    ASSERT_TRUE(copyShowsProject());
    // readBytes gives an empty array for an empty owner file and for a missing one alike. Either
    // way the copy belongs to no file on disk.
    EXPECT_EQ(readBytes(ownerFile()), QByteArray()) << "a project never saved";
    // Every further change is followed.
    addLed();
    ASSERT_TRUE(copyShowsProject());
    EXPECT_TRUE(questions.isEmpty());

    const QString file = useProjectFile(QStringLiteral("anlage.sgnl"));
    // IconButton4 is the save, the action of the "Speichern" row in the next test. After it
    // nothing is unsaved, so both recovery files must be removed.
    click(form().IconButton4);
    ASSERT_TRUE(copyGone()) << "a save leaves nothing unsaved";
    addLed();
    ASSERT_TRUE(copyShowsProject());
    // After a save, the owner file holds the project's path in the file system's encoding. This
    // path is what the next start names in its restore question.
    EXPECT_EQ(readBytes(ownerFile()), QFile::encodeName(file));
    // These are the group and other read and write bits. The copy may carry none of them.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_TRUE(!(QFile::permissions(copyFile()) & others)) << "the copy is for the user's eyes only";
}

struct SettleCase {
    const char* name;
    std::function<void()> action;
    // Counts the save prompts the action must raise. It is 0 for actions that ask nothing.
    int questions; // "Änderungen speichern?"
};

TEST_F(RecoveryTest, NothingLeftUnsavedRemovesTheCopy) {
    const QString file = useProjectFile(QStringLiteral("anlage.sgnl"));
    // The project starts on disk with one LED, so the first row's save has a file to write to.
    ASSERT_TRUE(writeBytes(file, "SGLED\r\ndenom \"Lampe\"\r\n"));
    startRecovery();
    // Every save prompt is answered with discard. In the rows that ask, the changes are never
    // written, yet the copy must still go, because the user has given them up.
    saveAnswer = TSaveAnswer::Discard;
    const SettleCase cases[] = {
        {"Speichern", [this] { click(form().IconButton4); }, 0},
        {"Neues Projekt, Änderungen verworfen", [this] { click(form().IconButton1); }, 1},
        {"Öffnen, Änderungen verworfen", [this] { click(form().IconButton2); }, 1},
        {"the change taken back",
         [this] {
             // Destroying the last instrument removes the LED the row just added. The project then
             // matches the saved file again, so the copy must go without any prompt.
             const TInstrumentList& list = *program->InstrumentList;
             dynamic_cast<TSGElement&>(*list[list.Count() - 1]).Destroy();
         },
         0},
        // Last: the window is gone after it.
        {"Schließen, Änderungen verworfen", [this] { form().close(); }, 1},
    };
    for (const SettleCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a saved project, changed since.
        click(form().IconButton4);
        addLed();
        ASSERT_TRUE(copyShowsProject());
        // saveQuestions counts across the whole test. Taking the difference isolates the prompts
        // raised by this row's action alone.
        const int questionsBefore = saveQuestions;
        row.action();
        EXPECT_EQ(saveQuestions - questionsBefore, row.questions);
        EXPECT_TRUE(copyGone());
        // A failure here lists every file error the program reported during the row.
        EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join('\n').toStdString();
    }
    // The final close row must really have closed the window, not just removed the copy.
    EXPECT_FALSE(form().isVisible());
}

struct OfferCase {
    const char* name;
    bool saved;                // the project had a file when the copy was made
    TRecovery::TAnswer answer; // what the user chooses
    bool projectSavedLater;    // the file is newer than the copy: nothing to offer
};

TEST_F(RecoveryTest, TheNextStartOffersTheCopyAndRestoresItByteForByte) {
    const OfferCase cases[] = {
        {"saved project, Wiederherstellen", true, TRecovery::TAnswer::Restore, false},
        {"never saved, Wiederherstellen", false, TRecovery::TAnswer::Restore, false},
        {"saved project, Verwerfen", true, TRecovery::TAnswer::Discard, false},
        {"never saved, Verwerfen", false, TRecovery::TAnswer::Discard, false},
        {"project saved after the copy", true, TRecovery::TAnswer::Restore, true},
    };
    for (const OfferCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts on a fresh program. Removing the file also drops what an earlier row
        // saved, so a never-saved row has no project file on disk.
        restart();
        questions.clear();
        const QString file = useProjectFile(QStringLiteral("anlage.sgnl"));
        QFile::remove(file);
        // Saved rows write the file before recovery starts, so the owner file names it.
        if (row.saved)
            click(form().IconButton4);
        // This is empty for never-saved rows. It is later compared to show that restoring writes
        // nothing to the project file.
        const QByteArray savedFile = readBytes(file);
        startRecovery();
        addLed();
        ASSERT_TRUE(copyShowsProject());
        const QByteArray copy = readBytes(copyFile());
        // Setting the project's modification time one second past the copy's makes the file look
        // saved after the copy was taken. setFileTime needs the file open, and ReadWrite does not
        // truncate it.
        if (row.projectSavedLater) {
            QFile project(file);
            ASSERT_TRUE(project.open(QIODevice::ReadWrite));
            ASSERT_TRUE(project.setFileTime(QFileInfo(copyFile()).lastModified().addSecs(1),
                                            QFileDevice::FileModificationTime));
        }
        // The restore question must quote the copy's time to the second, in this same pattern.
        const QString when =
            QFileInfo(copyFile()).lastModified().toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));

        // This restart is the next start. The copy and owner file written by the program just
        // destroyed are still in dataDir.
        restart();
        // This is what start-up shows before any copy is restored. Discarding, and a copy older
        // than its file, must both leave it unchanged.
        const std::string startText = projectText();
        useProjectFile(QStringLiteral("anlage.sgnl"));
        startRecovery(row.answer);
        if (row.projectSavedLater) {
            EXPECT_TRUE(questions.isEmpty());
            EXPECT_TRUE(copyGone()) << "a copy older than its project holds nothing new";
            EXPECT_EQ(projectText(), startText);
            continue;
        }
        // A saved project is named by its full path inside „ “ quotes. A never-saved one has a
        // fixed wording.
        const QString which = row.saved ? QString::fromUtf8("des Projekts „%1“").arg(file)
                                        : QString::fromUtf8("eines nie gespeicherten Projekts");
        EXPECT_EQ(questions,
                  QStringList{QString::fromUtf8("Es gibt eine Wiederherstellungskopie %1 mit nicht "
                                                "gespeicherten Änderungen vom %2 Uhr.\n"
                                                "Wiederherstellen oder verwerfen?")
                                  .arg(which, when)});
        if (row.answer == TRecovery::TAnswer::Discard) {
            EXPECT_TRUE(copyGone());
            EXPECT_EQ(projectText(), startText);
            EXPECT_FALSE(program->FileHandling->IsModified());
            continue;
        }
        // Restoring loads the copy's bytes as the project. It keeps the owner's file name, which
        // is empty when the project was never saved, and leaves the project modified, hence the
        // star in the window title.
        EXPECT_EQ(QByteArray::fromStdString(projectText()), copy);
        EXPECT_EQ(program->FileHandling->FileName(),
                  row.saved ? QFile::encodeName(file).toStdString() : std::string());
        EXPECT_TRUE(program->FileHandling->IsModified());
        EXPECT_EQ(form().windowTitle(),
                  (row.saved ? QStringLiteral("anlage.sgnl") : QStringLiteral("Unbenannt")) +
                      QString::fromUtf8("* – Signalo"));
        EXPECT_EQ(readBytes(file), savedFile) << "restoring writes nothing to the project";
        EXPECT_EQ(readBytes(copyFile()), copy) << "the copy stays until the work is saved";
        // "Speichern" writes the restored work where it belongs.
        click(form().IconButton4);
        EXPECT_EQ(readBytes(file), copy);
        EXPECT_FALSE(program->FileHandling->IsModified());
        EXPECT_TRUE(copyGone());
    }
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

// gtest prints each parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const SignalCase& row, std::ostream* out) {
    *out << row.name;
}

class RecoverySignalTest : public ::testing::TestWithParam<SignalCase> {};

// The program started as a child of the test, on a project it then changes while connected;
// the signal leaves the changed project in the copy, and the program ends as its window closing
// ends it: disconnected, with exit status 0.
TEST_P(RecoverySignalTest, LeavesTheCopyAndEndsCleanly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("anlage.sgnl"));
    const QString expected = dir.filePath(QStringLiteral("expected.sgnl"));
    // The project has a UDP receiver on loopback, using the port from freeLoopbackPort, and a
    // recorder writing messung.dat. The child connects this project, so the signal finds work
    // running that it has to stop.
    const QByteArray projectText = "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"" +
                                   QByteArray::fromStdString(freeLoopbackPort()) +
                                   "\"\r\nSGFILEREC\r\ndenom \"Rekorder\"\r\nfile \"messung.dat\"\r\n";
    ASSERT_TRUE(writeBytes(project, projectText));

    QProcess child;
    // Starting from the test's own environment, the offscreen platform lets the child run without
    // a display. The XDG folders move its data and settings into dir, so its recovery copy lands
    // under dir/data/Signalo.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    child.setProcessEnvironment(environment);
    // The child's error output goes straight to the test's. Its standard output is read below to
    // find "ready".
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(RECOVERY_CHILD), {project, expected});
    ASSERT_TRUE(child.waitForStarted(kWaitMs));
    QByteArray output;
    // Reading stops at "ready\n", or when waitForReadyRead returns false because 10 s pass without
    // output or the child ends. The failure message then shows the exit code, which tells which of
    // the child's early returns was taken.
    while (!output.contains("ready\n") && child.waitForReadyRead(10000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("ready\n")) << "exit code " << child.exitCode();

    // The signal is sent only after "ready". By then the child is connected, has added its LED and
    // has written the expected project text.
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    output += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    // "ended" is printed after exec returns, and only when the terminal is no longer connected.
    EXPECT_EQ(output, QByteArray("ready\nended\n"));

    const QString data = dir.filePath(QStringLiteral("data/Signalo/"));
    const QByteArray copy = readBytes(data + QStringLiteral("recovery.sgnl"));
    EXPECT_FALSE(copy.isEmpty());
    EXPECT_EQ(copy, readBytes(expected));
    EXPECT_EQ(readBytes(data + QStringLiteral("recovery.owner")), QFile::encodeName(project));
    // The copy carries the change, but the project file the child opened must still hold the
    // original bytes.
    EXPECT_EQ(readBytes(project), projectText) << "the project file itself is left alone";
    // Nothing half-written beside the copy.
    EXPECT_EQ(QDir(data).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("recovery.owner"), QStringLiteral("recovery.sgnl")}));
    // The recorder, stopped by the disconnect, left its file behind.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("messung.dat"))));
}

// The lambda names each instantiation SIGTERM, SIGINT or SIGHUP, so a failing run shows which
// signal it was.
INSTANTIATE_TEST_SUITE_P(Signals, RecoverySignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

} // namespace
