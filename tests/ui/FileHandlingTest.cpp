/*
 * Tests the project file commands of TFileHandling (new, open, save, save as and the close query)
 * against a real port list, its interface sheet and a TFileLoad reader, all working in a temporary
 * folder. The fixture replaces every dialog and message box with a lambda that counts the call and
 * returns an answer the test set beforehand. It also records each project hook by name in Calls,
 * so the order of the steps can be compared. Each test runs one or more commands and then checks
 * the file on disk, the stored name and folder, the ports and boxes left, and the message texts.
 */
#include "ui/FileHandling.h"

#include "core/SystemError.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "project/FileLoad.h"
#include "project/PortSections.h"
#include "ui/InterfaceSheet.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads in binary mode, so "\r\n" comes back unchanged and files can be compared byte for byte; a
// file that cannot be opened gives an empty string.
std::string readFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A whole project of ports with its sheet, its file reader and the project commands, the
// dialogs answered by the test and every hook and message recorded.
class FileHandlingTest : public ::testing::Test {
protected:
    // The wiring here makes every added port get a box on the sheet, and lets each save write
    // exactly the ports the list holds at that moment.
    FileHandlingTest() {
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        // Registers the section readers, so that loading a file can build ports again from section
        // names such as SGCOMPORT.
        RegisterPortSections(FileLoad, Ports);
        // The list is built anew on every call, so ports added after construction are written too.
        FileLoad.SetProjectObjects([this] {
            std::vector<TProjectItem> items;
            for (int32_t i = 0; i < Ports.Count(); ++i)
                items.push_back({Ports[i], Ports[i]->FileSet, false});
            return items;
        });
        // Counts the dialog and returns the answer the test set; an empty optional stands for
        // Cancel.
        Handling.ChooseOpenFile = [this] {
            ++OpenDialogs;
            return OpenAnswer;
        };
        Handling.ChooseSaveFile = [this] {
            ++SaveDialogs;
            return SaveAnswer;
        };
        // Messages are kept in order, so a test can compare the exact list of boxes that were
        // shown.
        Handling.ShowError = [this](const QString& message) { Errors << message; };
        // Questions counts the save-changes prompts, and Answer decides between Save, Discard and
        // Cancel.
        Handling.AskSaveChanges = [this] {
            ++Questions;
            return Answer;
        };
        // Records which file the overwrite question named; OverwriteAnswer true agrees to the
        // overwrite.
        Handling.AskOverwriteDamaged = [this](const QString& fileName) {
            OverwriteQuestions << fileName;
            return OverwriteAnswer;
        };
    }

    // Each hook only appends its name to Calls, which gives order checks such as the seven steps
    // of New. RemoveAllPorts is the one hook with an effect: New and Open depend on it to empty
    // the sheet and the port list.
    TProjectHooks hooks() {
        // The outer lambda fixes the name, and the returned inner lambda pushes it each time the
        // hook runs.
        auto record = [this](const char* name) { return [this, name] { Calls.push_back(name); }; };
        TProjectHooks result;
        result.ApplyPendingEdits = record("ApplyPendingEdits");
        result.ClearPropertyPanel = record("ClearPropertyPanel");
        result.HideWorksheet = record("HideWorksheet");
        result.ShowWorksheet = record("ShowWorksheet");
        result.RemoveAllPorts = [this] {
            Calls.push_back("RemoveAllPorts");
            Sheet.RemoveAll();
        };
        result.DestroyInstruments = record("DestroyInstruments");
        result.SelectEditTab = record("SelectEditTab");
        result.ProjectFolderChanged = record("ProjectFolderChanged");
        return result;
    }

    // inDir("anlage.sgnl") gives "<tmp>/anlage.sgnl".
    std::string inDir(const char* name) const { return Dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // The folder with a trailing slash, which is the form ProjectPath and RecordingFolder return.
    std::string expectedPath() const { return Dir.path().toStdString() + "/"; }

    // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder and its
    // contents when the fixture goes.
    QTemporaryDir Dir{QDir::tempPath() + "/signalo-ui-XXXXXX"};
    // Declaration order is also construction order: Sheet needs Ports, and Handling needs FileLoad
    // and the hooks.
    TPortList Ports{TPortContext{}};
    TInterfaceSheet Sheet{Ports};
    TFileLoad FileLoad;
    TFileHandling Handling{nullptr, FileLoad, hooks()};

    // Left empty, both dialogs behave as if cancelled. OpenProjectCancelled depends on that.
    std::optional<QString> OpenAnswer;
    std::optional<QString> SaveAnswer;
    // Discard by default, so a test that does not care about the question never blocks on unsaved
    // changes.
    TSaveAnswer Answer = TSaveAnswer::Discard;
    int Questions = 0;
    int OpenDialogs = 0;
    int SaveDialogs = 0;
    std::vector<std::string> Calls;
    QStringList Errors;
    QStringList OverwriteQuestions;
    bool OverwriteAnswer = false;
};

// Builds the exact text the handler shows. For example, a missing "<tmp>/fehlt.sgnl" gives the
// sentence with that path and the system text for ENOENT.
QString openFailure(const std::string& fileName, const std::string& reason) {
    return QString::fromUtf8("Die Datei „%1“ kann nicht geöffnet werden: %2")
        .arg(QString::fromStdString(fileName), QString::fromStdString(reason));
}

// Same as openFailure, but with the wording used for a failed save.
QString saveFailure(const std::string& fileName, const std::string& reason) {
    return QString::fromUtf8("Die Datei „%1“ kann nicht gespeichert werden: %2")
        .arg(QString::fromStdString(fileName), QString::fromStdString(reason));
}

// Checks the settings the handler gives its dialogs at construction. Both dialogs start in the
// process's current folder.
TEST_F(FileHandlingTest, DialogsAreSetUpForProjectFiles) {
    EXPECT_EQ(Handling.OpenDialog.Title, QString::fromUtf8("Öffnen"));
    EXPECT_EQ(Handling.OpenDialog.Filter, "Signalo Projekt (*.sgnl)");
    EXPECT_TRUE(Handling.OpenDialog.MustExist);
    EXPECT_EQ(Handling.OpenDialog.Folder, QDir::currentPath());
    EXPECT_EQ(Handling.SaveDialog.Title, "Speichern unter");
    EXPECT_EQ(Handling.SaveDialog.Filter, "Signalo Projekt (*.sgnl)");
    EXPECT_EQ(Handling.SaveDialog.DefaultSuffix, "sgnl");
    // With this off, the file picked in Save As is replaced without a prompt, as the next test
    // shows.
    EXPECT_FALSE(Handling.SaveDialog.ConfirmOverwrite);
    EXPECT_EQ(Handling.SaveDialog.Folder, QDir::currentPath());
}

// Save As writes over an existing file. It then takes the file name in both the handler and
// FileLoad, and uses the file's folder for both the project and the recordings.
TEST_F(FileHandlingTest, SaveAsWritesTheFileAndTakesItsNameAndFolder) {
    ASSERT_TRUE(Dir.isValid());
    const std::string fileName = inDir("anlage.sgnl");
    { std::ofstream(fileName) << "old content that is replaced without a question\n"; }
    // 9600 is a value the test can look for in the written text.
    Ports.Add<TComPort>()->BaudRate = 9600;
    SaveAnswer = QString::fromStdString(fileName);

    Handling.SaveProjectAs();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_EQ(FileLoad.FileName(), fileName);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    EXPECT_EQ(Handling.RecordingFolder(), expectedPath());
    // Saving runs only these two hooks: pending edits are applied before writing, and the folder
    // change is reported afterwards.
    EXPECT_EQ(Calls, (std::vector<std::string>{"ApplyPendingEdits", "ProjectFolderChanged"}));
    const std::string content = readFile(fileName);
    EXPECT_NE(content.find("SGCOMPORT"), std::string::npos);
    EXPECT_NE(content.find("9600"), std::string::npos);
    // The old text must be gone, which shows the file was truncated and not appended to.
    EXPECT_EQ(content.find("old content"), std::string::npos);
    EXPECT_TRUE(Errors.isEmpty());
}

// The expected folder is everything up to and including the last slash, "<tmp>/v1.2/". The dot in
// the folder name must not be mistaken for the start of a suffix.
TEST_F(FileHandlingTest, AProjectInAFolderWithADotInItsNameHasThatFolder) {
    ASSERT_TRUE(Dir.isValid());
    const std::string folder = inDir("v1.2") + "/";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    SaveAnswer = QString::fromStdString(folder + "anlage.sgnl");

    Handling.SaveProjectAs();

    EXPECT_TRUE(std::filesystem::exists(folder + "anlage.sgnl"));
    EXPECT_EQ(Handling.ProjectPath(), folder);
}

// Once the project has a name, SaveProject writes to it directly.
TEST_F(FileHandlingTest, SaveAfterSaveAsWritesToTheSameFileWithoutAsking) {
    const std::string fileName = inDir("anlage.sgnl");
    TComPort* port = Ports.Add<TComPort>();
    SaveAnswer = QString::fromStdString(fileName);
    Handling.SaveProjectAs();

    port->BaudRate = 57600;
    // This answer points at another file only to prove the dialog is not consulted: other.sgnl
    // must not appear.
    SaveAnswer = QString::fromStdString(inDir("other.sgnl"));
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_NE(readFile(fileName).find("57600"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(inDir("other.sgnl")));
}

// With no name yet, SaveProject falls back to the Save As dialog.
TEST_F(FileHandlingTest, SaveOfANeverSavedProjectAsksForAName) {
    Ports.Add<TUDPSend>();
    SaveAnswer = QString::fromStdString(inDir("neu.sgnl"));
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), inDir("neu.sgnl"));
    EXPECT_NE(readFile(inDir("neu.sgnl")).find("SGUDPSEND"), std::string::npos);
}

// The second Save As is cancelled. The name, the folder and the file's bytes must all stay as the
// first save left them.
TEST_F(FileHandlingTest, CancelInTheSaveDialogChangesNothing) {
    Ports.Add<TComPort>();
    const std::string first = inDir("anlage.sgnl");
    SaveAnswer = QString::fromStdString(first);
    Handling.SaveProjectAs();
    const std::string written = readFile(first);

    // The extra port would show up in the file if it were rewritten.
    Ports.Add<TUDPRecv>();
    SaveAnswer.reset();
    Handling.SaveProjectAs();
    EXPECT_EQ(SaveDialogs, 2);
    EXPECT_EQ(Handling.FileName(), first);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    EXPECT_EQ(readFile(first), written);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(FileHandlingTest, NewEmptiesTheProjectInOrderAndRecordsIntoTheDocumentsFolder) {
    Ports.Add<TComPort>();
    SaveAnswer = QString::fromStdString(inDir("anlage.sgnl"));
    Handling.SaveProjectAs();
    // Cleared so that only the hooks run by New are compared.
    Calls.clear();

    Handling.NewProject();
    const std::vector<std::string> expected = {"ApplyPendingEdits", "ClearPropertyPanel", "HideWorksheet",
                                               "RemoveAllPorts",    "DestroyInstruments", "ShowWorksheet",
                                               "SelectEditTab"};
    EXPECT_EQ(Calls, expected);
    // New forgets the file name, so the recordings fall back to the user's documents folder.
    EXPECT_EQ(Handling.FileName(), "");
    // A new project has never been saved: no folder of its own.
    EXPECT_EQ(Handling.ProjectPath(), "");
    EXPECT_EQ(Handling.RecordingFolder(), DocumentsFolder());
    EXPECT_EQ(Ports.Count(), 0);
    EXPECT_TRUE(Sheet.Boxes().isEmpty());

    // After New, Save asks again.
    Handling.SaveProject();
    // Two dialogs: one from the earlier Save As and one here.
    EXPECT_EQ(SaveDialogs, 2);
}

// A handler with no hooks set must skip every hook and still forget the name.
TEST_F(FileHandlingTest, NewWithoutHooksStillForgetsTheFile) {
    TFileHandling bare(nullptr, FileLoad, TProjectHooks{});
    FileLoad.SetFileName(inDir("anlage.sgnl"));
    bare.NewProject();
    EXPECT_EQ(bare.FileName(), "");
}

// No OpenAnswer means the open dialog is cancelled. No hook runs, the same port objects stay in
// the same order, and the name is kept.
TEST_F(FileHandlingTest, OpenCancelledLeavesThePortsUntouched) {
    TSGPort* com = Ports.Add<TComPort>();
    TSGPort* recv = Ports.Add<TUDPRecv>();
    // The name is set through FileLoad only. The empty ProjectPath expected below shows that the
    // folder is not derived from that name.
    FileLoad.SetFileName(inDir("anlage.sgnl"));

    Handling.OpenProject();
    EXPECT_EQ(OpenDialogs, 1);
    EXPECT_TRUE(Calls.empty());
    ASSERT_EQ(Ports.Count(), 2);
    EXPECT_EQ(Ports[0], com);
    EXPECT_EQ(Ports[1], recv);
    EXPECT_EQ(Sheet.Boxes().size(), 2);
    EXPECT_EQ(Handling.FileName(), inDir("anlage.sgnl"));
    EXPECT_EQ(Handling.ProjectPath(), "");
}

// A round trip through the file for all three port kinds, with every field set away from its
// default.
TEST_F(FileHandlingTest, OpenRestoresEveryPortKindWithItsBox) {
    TComPort* com = Ports.Add<TComPort>();
    com->PortName = "/dev/ttyUSB0";
    com->BaudRate = 9600;
    com->DataBits = 7;
    com->Parity = 'E';
    com->StopBits = 2;
    TUDPRecv* recv = Ports.Add<TUDPRecv>();
    recv->IP = "127.0.0.1";
    recv->Port = "16000";
    TUDPSend* send = Ports.Add<TUDPSend>();
    send->IP = "127.0.0.1";
    send->Port = "16001";
    const std::string fileName = inDir("anlage.sgnl");
    SaveAnswer = QString::fromStdString(fileName);
    Handling.SaveProjectAs();
    ASSERT_TRUE(Errors.isEmpty());

    // What is there before the open goes.
    Ports.Add<TComPort>();
    // The fourth port, added after the save, must be gone after the open: three ports, not four.
    OpenAnswer = QString::fromStdString(fileName);
    Handling.OpenProject();

    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    ASSERT_FALSE(Calls.empty());
    // SelectEditTab is the last step of a successful open.
    EXPECT_EQ(Calls.back(), "SelectEditTab");
    ASSERT_EQ(Ports.Count(), 3);
    // The ports come back in the order they were saved.
    auto* loadedCom = dynamic_cast<TComPort*>(Ports[0]);
    auto* loadedRecv = dynamic_cast<TUDPRecv*>(Ports[1]);
    auto* loadedSend = dynamic_cast<TUDPSend*>(Ports[2]);
    ASSERT_NE(loadedCom, nullptr);
    ASSERT_NE(loadedRecv, nullptr);
    ASSERT_NE(loadedSend, nullptr);
    EXPECT_EQ(loadedCom->PortName, "/dev/ttyUSB0");
    EXPECT_EQ(loadedCom->BaudRate, 9600);
    EXPECT_EQ(loadedCom->DataBits, 7);
    EXPECT_EQ(loadedCom->Parity, 'E');
    EXPECT_EQ(loadedCom->StopBits, 2);
    EXPECT_EQ(loadedRecv->IP, "127.0.0.1");
    EXPECT_EQ(loadedRecv->Port, "16000");
    EXPECT_EQ(loadedSend->Port, "16001");

    // The boxes show what was read, not the defaults they were made with.
    Sheet.UpdateView();
    // UpdateView refreshes the labels from the loaded values.
    const QList<TPortBox*> boxes = Sheet.Boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->InfoLabel->text(), "/dev/ttyUSB0 | 9600 |");
    EXPECT_EQ(boxes[1]->InfoLabel->text(), "127.0.0.1 | 16000 |");
    EXPECT_EQ(boxes[2]->InfoLabel->text(), "127.0.0.1 | 16001 |");
    // The third box (index 2) sits below a top margin of 1 and two boxes, each kHeight tall and
    // followed by a 1-pixel gap.
    EXPECT_EQ(boxes[2]->y(), 1 + 2 * (TPortBox::kHeight + 1));
}

// Both failures come from the missing folder "nicht-da" or the missing file, so both report
// ENOENT.
TEST_F(FileHandlingTest, FailuresShowTheirMessageWithTheReason) {
    struct TCase {
        const char* Name;
        bool Open;
        const char* File;
        std::string Reason;
    };
    const TCase cases[] = {
        {"open of a missing file", true, "fehlt.sgnl", SystemErrorText(ENOENT)},
        {"save into a missing folder", false, "nicht-da/anlage.sgnl", SystemErrorText(ENOENT)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        // A port is added each round, so the count check at the end proves that a failed command
        // removed nothing.
        Ports.Add<TComPort>();
        const int32_t before = Ports.Count();
        const std::string previousName = Handling.FileName();
        const std::string fileName = inDir(c.File);
        if (c.Open) {
            OpenAnswer = QString::fromStdString(fileName);
            Handling.OpenProject();
            // The project and its name stay as they were.
            EXPECT_EQ(Handling.FileName(), previousName);
            EXPECT_EQ(Errors, QStringList{openFailure(fileName, c.Reason)});
        }
        if (!c.Open) {
            SaveAnswer = QString::fromStdString(fileName);
            Handling.SaveProjectAs();
            EXPECT_FALSE(std::filesystem::exists(fileName));
            // The name of the file that failed is kept.
            EXPECT_EQ(Handling.FileName(), fileName);
            EXPECT_EQ(Errors, QStringList{saveFailure(fileName, c.Reason)});
        }
        // Neither a failed open nor a failed save may touch the ports.
        EXPECT_EQ(Ports.Count(), before);
    }
}

// The failed Save As keeps its name, so SaveProject tries the same path again without a dialog and
// shows the same message.
TEST_F(FileHandlingTest, SaveToAFileThatCannotBeWrittenShowsTheMessage) {
    const std::string fileName = inDir("nicht-da/anlage.sgnl");
    SaveAnswer = QString::fromStdString(fileName);
    Handling.SaveProjectAs();
    // Clears the first failure so that only the message from SaveProject is compared.
    Errors.clear();
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Errors, QStringList{saveFailure(fileName, SystemErrorText(ENOENT))});
}

TEST_F(FileHandlingTest, SaveIntoAFolderWithoutWriteAccessNamesTheReason) {
    // Root ignores permission bits, so the save would succeed and EACCES could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into every folder";
    const std::string folder = inDir("schreibgeschuetzt");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Read and search only: the folder can be listed, but no file can be created in it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string fileName = folder + "/anlage.sgnl";
    SaveAnswer = QString::fromStdString(fileName);

    Handling.SaveProjectAs();

    // Write access is given back so the temporary folder can delete its contents later.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(Errors, QStringList{saveFailure(fileName, SystemErrorText(EACCES))});
}

// Binary mode writes "\r\n" and embedded zero bytes exactly as given.
void writeFile(const std::string& fileName, const std::string& text) {
    std::ofstream out(fileName, std::ios::binary);
    out << text;
}

// Every refused file must leave the project untouched. That means the same ports and boxes, no
// hook run, the name kept and the saved file unchanged. The project has unsaved changes, yet no
// question is asked, so the file is checked before anything would be discarded.
TEST_F(FileHandlingTest, AFileThatIsNotAProjectLeavesTheCurrentProjectAsItIs) {
    TComPort* com = Ports.Add<TComPort>();
    const std::string current = inDir("anlage.sgnl");
    SaveAnswer = QString::fromStdString(current);
    Handling.SaveProjectAs();
    const std::string saved = readFile(current);
    // Changed since, so a question would be asked before anything went.
    Ports.Add<TUDPSend>();
    writeFile(inDir("text.sgnl"), "Hallo Welt\r\nkeine Sektion\r\n");
    // The explicit length keeps the embedded zero byte, where a plain char pointer would end the
    // string.
    writeFile(inDir("bytes.sgnl"), std::string("\x00\xff\x13 S\x01\x02", 7));
    writeFile(inDir("unknown.sgnl"), "SGWHATEVER\r\nport \"COM1\"\r\n");
    // The explicit length of 33 keeps the zero bytes inside the data.
    writeFile(inDir("bild.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff" "a", 33));
    // Creates a named pipe, readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(inDir("pipe.sgnl").c_str(), 0600), 0);
    writeFile(inDir("riesig.sgnl"), "SGCOMPORT\r\n");
    // Extends the file with zero bytes to one byte over the limit. Its start is a valid section
    // name, so only the size check can refuse it.
    std::filesystem::resize_file(inDir("riesig.sgnl"), kMaxProjectFileSize + 1);
    const std::string notAProject = "Kein Signalo-Projekt";
    struct TCase {
        const char* Name;
        std::string File;
        std::string Reason;
    };
    // Missing files and folders fail with the system's reason. FIFOs, devices and oversized files
    // are refused by kind or size, and anything else without a known section is "Kein
    // Signalo-Projekt".
    const TCase cases[] = {
        {"missing", inDir("fehlt.sgnl"), SystemErrorText(ENOENT)},
        {"a folder", Dir.path().toStdString(), SystemErrorText(EISDIR)},
        // Refused at once: opening a FIFO waits for no writer.
        {"a FIFO", inDir("pipe.sgnl"), "Keine gewöhnliche Datei, sondern eine Pipe (FIFO)"},
        {"endless zeros", "/dev/zero", "Keine gewöhnliche Datei, sondern ein Gerät"},
        {"larger than 64 MiB", inDir("riesig.sgnl"), "Die Datei ist zu groß (mehr als 64 MiB)"},
        {"a picture", inDir("bild.png"), notAProject},
        {"text without a section", inDir("text.sgnl"), notAProject},
        {"bytes", inDir("bytes.sgnl"), notAProject},
        {"only a section the program does not know", inDir("unknown.sgnl"), notAProject},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        Calls.clear();
        OpenAnswer = QString::fromStdString(c.File);

        Handling.OpenProject();

        EXPECT_EQ(Errors, QStringList{openFailure(c.File, c.Reason)});
        // An ASSERT here, so that Ports[0] below is valid.
        ASSERT_EQ(Ports.Count(), 2);
        EXPECT_EQ(Ports[0], com);
        EXPECT_EQ(Sheet.Boxes().size(), 2);
        EXPECT_TRUE(Calls.empty()) << "nothing was cleared";
        EXPECT_EQ(Questions, 0) << "nothing to ask about: nothing goes";
        EXPECT_EQ(Handling.FileName(), current);
        EXPECT_EQ(readFile(current), saved);
    }
}

// A whole project of two ports as the program writes it: 14 lines.
std::string twoPorts() {
    // Three sections of 6, 3 and 3 lines, each line ended by CRLF.
    // AWholeFileIsSavedWithoutAQuestion expects a save to write this exact text back.
    return "SGCOMPORT\r\nport \"/dev/ttyUSB0\"\r\nbaudrate 9600\r\ndatabit 8\r\nparity \"N\"\r\nstopbit 1\r\n"
           "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16000\"\r\n"
           "SGUDPSEND\r\nip \"127.0.0.1\"\r\nport \"16001\"\r\n";
}

// A partly readable file keeps every section it could build and lists the skipped lines in a
// single message. Each open still takes the name and leaves the project unmodified.
TEST_F(FileHandlingTest, APartlyReadableFileListsWhatWasSkippedInOneBox) {
    const std::string whole = twoPorts();
    std::string junk;
    // Each junk line is 19 bytes, so the 50,000 lines make 950,000 bytes.
    for (int i = 0; i < 50000; ++i)
        junk += "\x7f\x45LF junk \x01\x02 ....\r\n";
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::string> Kept; // the kinds of the ports loaded
        QString Box;                   // empty: no box
    };
    const TCase cases[] = {
        {"whole", whole, {"SGCOMPORT", "SGUDPRECV", "SGUDPSEND"}, QString()},
        // Once dropped the serial port without a word.
        {"byte-order mark", "\xEF\xBB\xBF" + whole, {"SGCOMPORT", "SGUDPRECV", "SGUDPSEND"}, QString()},
        {"empty file, as saving an empty project writes it", "", {}, QString()},
        {"blank lines", "\r\n  \r\n", {}, QString()},
        {"a malformed line", "SGUDPRECV\r\nx=abc\r\nport \"16000\"\r\n", {"SGUDPRECV"},
         QString::fromUtf8("Die Datei wurde nur teilweise geladen:\nZeile 2: unbekannter Eintrag „x=abc“")},
        // Cut about half way, inside a line.
        {"cut in half", whole.substr(0, whole.find("127.0.0.1") + 4), {"SGCOMPORT", "SGUDPRECV"},
         QString::fromUtf8("Die Datei wurde nur teilweise geladen:\nZeile 8: Wert von „ip“ nicht lesbar\n"
                           "Zeile 8: Die Datei endet im Abschnitt „SGUDPRECV“, es fehlt 1 Eintrag\n"
                           "Zeile 8: Die Datei endet mitten in der Zeile")},
        {"a megabyte of junk after a valid section", whole + junk, {"SGCOMPORT", "SGUDPRECV", "SGUDPSEND"},
         QString()},
        {"junk around a valid section", "Hallo\r\nSGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16000\"\r\nSGWHATEVER\r\nx 1\r\n",
         {"SGUDPRECV"},
         QString::fromUtf8("Die Datei wurde nur teilweise geladen:\nZeile 1: Zeile außerhalb eines Abschnitts\n"
                           "Zeile 5: unbekannter Abschnitt „SGWHATEVER“")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        // The port added first must be gone after the open, which shows the file's ports replaced
        // it.
        Ports.Add<TComPort>();
        const std::string fileName = inDir("teilweise.sgnl");
        writeFile(fileName, c.Text);
        OpenAnswer = QString::fromStdString(fileName);

        Handling.OpenProject();

        // FileSet->Name() is the section name each port is saved under, so the list can be
        // compared with the section headers.
        std::vector<std::string> kept;
        for (int32_t i = 0; i < Ports.Count(); ++i)
            kept.push_back(Ports[i]->FileSet->Name());
        EXPECT_EQ(kept, c.Kept);
        if (std::string_view(c.Name).starts_with("a megabyte")) {
            // 50,000 junk lines, 20 of them listed.
            ASSERT_EQ(Errors.size(), 1);
            // Only the first 20 entries are listed, and the rest are counted: 50,000 − 20 =
            // 49,980.
            EXPECT_TRUE(Errors[0].startsWith(QString::fromUtf8(
                "Die Datei wurde nur teilweise geladen:\nZeile 13: unbekannter Eintrag „?ELF“\n")))
                << Errors[0].toStdString();
            EXPECT_TRUE(Errors[0].endsWith(QString::fromUtf8("\n… und 49980 weitere"))) << Errors[0].toStdString();
            // 21 line ends: one after the heading, and one after each of the 20 listed entries.
            EXPECT_EQ(Errors[0].count(QLatin1Char('\n')), 21);
        } else {
            EXPECT_EQ(Errors, c.Box.isEmpty() ? QStringList() : QStringList{c.Box});
        }
        EXPECT_EQ(Handling.FileName(), fileName);
        // Lines skipped while loading do not count as unsaved changes.
        EXPECT_FALSE(Handling.IsModified());
    }
}

// The fourth line of the file cannot be read, so the file is loaded only in part. The first save
// under that same name asks before overwriting, and Save As to another name does not ask.
TEST_F(FileHandlingTest, TheFirstSaveOfAPartlyLoadedFileAsksBeforeOverwritingIt) {
    const std::string damaged = inDir("beschaedigt.sgnl");
    const std::string text = "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16000\"\r\nsiehe Handbuch\r\n";
    writeFile(damaged, text);
    OpenAnswer = QString::fromStdString(damaged);
    Handling.OpenProject();
    ASSERT_EQ(Errors.size(), 1);
    ASSERT_EQ(Ports.Count(), 1);

    // "Abbrechen": the file stays as it is, byte for byte, and the project stays unsaved.
    Ports.Add<TUDPSend>();
    // Declined: nothing is written, and the project keeps its unsaved mark.
    OverwriteAnswer = false;
    Handling.SaveProject();
    EXPECT_EQ(OverwriteQuestions, QStringList{QString::fromStdString(damaged)});
    EXPECT_EQ(readFile(damaged), text);
    EXPECT_TRUE(Handling.IsModified());

    // "Speichern unter" to another name writes without a question, and leaves the damaged file.
    const std::string copy = inDir("kopie.sgnl");
    SaveAnswer = QString::fromStdString(copy);
    Handling.SaveProjectAs();
    EXPECT_EQ(OverwriteQuestions.size(), 1);
    EXPECT_NE(readFile(copy).find("SGUDPSEND"), std::string::npos);
    EXPECT_EQ(readFile(damaged), text);
    EXPECT_EQ(Handling.FileName(), copy);
    // The project now belongs to the copy, which was written in full, so no question is asked.
    Handling.SaveProject();
    EXPECT_EQ(OverwriteQuestions.size(), 1);

    // Open again and agree: it is overwritten, and the next save asks no more.
    Handling.OpenProject();
    // OpenAnswer still names the damaged file, so OpenProject above read it in part again. That
    // second partial open is the second message counted at the end.
    OverwriteQuestions.clear();
    OverwriteAnswer = true;
    Handling.SaveProject();
    EXPECT_EQ(OverwriteQuestions.size(), 1);
    // Only the readable sections are written back; the unreadable line is gone.
    EXPECT_EQ(readFile(damaged), "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16000\"\r\n");
    Handling.SaveProject();
    EXPECT_EQ(OverwriteQuestions.size(), 1);
    EXPECT_EQ(Errors.size(), 2) << "one box per partial open, nothing else";
}

// A file read completely is written back byte for byte with no question.
TEST_F(FileHandlingTest, AWholeFileIsSavedWithoutAQuestion) {
    const std::string fileName = inDir("ganz.sgnl");
    writeFile(fileName, twoPorts());
    OpenAnswer = QString::fromStdString(fileName);
    Handling.OpenProject();
    Handling.SaveProject();
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_TRUE(OverwriteQuestions.isEmpty());
    EXPECT_EQ(readFile(fileName), twoPorts());
}

// A probe section reader and the DestroyInstruments hook each note the cursor when they run. Open
// clears and loads, and New clears, which gives three notes. No override cursor may be left at the
// end, so each one set must have been restored.
TEST_F(FileHandlingTest, OpeningAndStartingNewShowTheBusyCursor) {
    std::vector<std::optional<Qt::CursorShape>> seen;
    const auto cursor = [&] {
        const QCursor* shown = QGuiApplication::overrideCursor();
        seen.push_back(shown ? std::optional<Qt::CursorShape>(shown->shape()) : std::nullopt);
    };
    // The factory returns no object; the empty Errors below shows the open still succeeds.
    FileLoad.AddSet("SGPROBE", [&]() -> TConfigurable* {
        cursor();
        return nullptr;
    });
    TProjectHooks hooks;
    hooks.DestroyInstruments = cursor;
    // A handler of its own that has only this one hook.
    TFileHandling handling(nullptr, FileLoad, std::move(hooks));
    handling.ShowError = [this](const QString& message) { Errors << message; };
    const std::string fileName = inDir("probe.sgnl");
    writeFile(fileName, "SGPROBE\r\n");
    handling.ChooseOpenFile = [&] { return std::optional<QString>(QString::fromStdString(fileName)); };

    handling.OpenProject();
    handling.NewProject();

    EXPECT_TRUE(Errors.isEmpty());
    // All three notes must show the wait cursor.
    const std::vector<std::optional<Qt::CursorShape>> expected = {Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor};
    EXPECT_EQ(seen, expected) << "clearing and loading at open, clearing at new";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// New, Open and Close, each tried unchanged and with each of the three answers. Unchanged never
// asks. Cancel stops the command. Discard goes ahead without writing. Save writes to the known
// file and then goes ahead. Only the added SGUDPRECV port can bring "SGUDPRECV" into the file, so
// its presence shows the change was saved.
TEST_F(FileHandlingTest, UnsavedChangesAreAskedAboutBeforeTheyAreLost) {
    enum class TCommand { New, Open, Close };
    struct TCase {
        const char* Name;
        TCommand Command;
        bool Changed;
        TSaveAnswer Answer;
        bool Asked;
        bool Goes;  // the command went ahead
        bool Saved; // the change reached the file
    };
    const TCase cases[] = {
        {"new, unchanged", TCommand::New, false, TSaveAnswer::Cancel, false, true, false},
        {"new, Abbrechen", TCommand::New, true, TSaveAnswer::Cancel, true, false, false},
        {"new, Verwerfen", TCommand::New, true, TSaveAnswer::Discard, true, true, false},
        {"new, Speichern", TCommand::New, true, TSaveAnswer::Save, true, true, true},
        {"open, unchanged", TCommand::Open, false, TSaveAnswer::Cancel, false, true, false},
        {"open, Abbrechen", TCommand::Open, true, TSaveAnswer::Cancel, true, false, false},
        {"open, Verwerfen", TCommand::Open, true, TSaveAnswer::Discard, true, true, false},
        {"open, Speichern", TCommand::Open, true, TSaveAnswer::Save, true, true, true},
        {"close, unchanged", TCommand::Close, false, TSaveAnswer::Cancel, false, true, false},
        {"close, Abbrechen", TCommand::Close, true, TSaveAnswer::Cancel, true, false, false},
        {"close, Verwerfen", TCommand::Close, true, TSaveAnswer::Discard, true, true, false},
        {"close, Speichern", TCommand::Close, true, TSaveAnswer::Save, true, true, true},
    };
    // The project that "Öffnen" opens: one UDP send port.
    const std::string other = inDir("andere.sgnl");
    writeFile(other, "SGUDPSEND\r\nip \"127.0.0.1\"\r\nport \"16002\"\r\n");
    const std::string current = inDir("anlage.sgnl");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A saved project of one serial port, changed or not.
        Answer = TSaveAnswer::Discard;
        // Answer is Discard at this point, so leftovers from the previous case are dropped without
        // affecting that case's count.
        Handling.NewProject();
        Ports.Add<TComPort>();
        SaveAnswer = QString::fromStdString(current);
        Handling.SaveProjectAs();
        if (c.Changed)
            Ports.Add<TUDPRecv>();
        const int32_t before = Ports.Count();
        ASSERT_EQ(Handling.IsModified(), c.Changed);
        Questions = 0;
        Answer = c.Answer;
        // Open reads "andere.sgnl", which holds one UDP send port.
        OpenAnswer = QString::fromStdString(other);

        bool goes = true;
        if (c.Command == TCommand::New)
            Handling.NewProject();
        if (c.Command == TCommand::Open)
            Handling.OpenProject();
        if (c.Command == TCommand::Close)
            goes = Handling.QueryClose();

        EXPECT_EQ(Questions, c.Asked ? 1 : 0);
        if (c.Command == TCommand::Close) {
            EXPECT_EQ(goes, c.Goes);
        }
        if (c.Command == TCommand::New) {
            EXPECT_EQ(Ports.Count(), c.Goes ? 0 : before);
        }
        if (c.Command == TCommand::Open) {
            // If Open went ahead, one UDP send port is left. Otherwise the earlier ports remain,
            // with a serial port first, and the cast fails.
            ASSERT_EQ(Ports.Count(), c.Goes ? 1 : before);
            EXPECT_EQ(dynamic_cast<TUDPSend*>(Ports[0]) != nullptr, c.Goes);
        }
        EXPECT_EQ(readFile(current).find("SGUDPRECV") != std::string::npos, c.Saved);
        EXPECT_TRUE(Errors.isEmpty());
    }
}

// Answering Save to a project that has never been saved opens the Save As dialog. Cancelling it
// stops New, so the port stays and the project stays modified.
TEST_F(FileHandlingTest, SavingIntoANewFileThatFailsLeavesTheQuestionOpen) {
    Ports.Add<TComPort>();
    SaveAnswer = std::nullopt;
    Answer = TSaveAnswer::Save;

    Handling.NewProject();

    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Ports.Count(), 1) << "a cancelled save dialog keeps the project";
    EXPECT_TRUE(Handling.IsModified());
}

// The title shows the file name and a "*" for unsaved changes. Removing the added port by hand
// makes the project equal to the saved file again, and the mark goes away.
TEST_F(FileHandlingTest, TheTitleNamesTheFileAndMarksUnsavedChanges) {
    QString title;
    Handling.ShowTitle = [&](const QString& shown) { title = shown; };
    // Calls ProjectChanged and waits up to 5000 ms until the shown mark matches IsModified. It
    // then processes pending events so that ShowTitle has run.
    const auto settle = [&] {
        Handling.ProjectChanged();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Handling.ShownModified() == Handling.IsModified(); }, 5000));
        QCoreApplication::processEvents();
    };
    // A project with no name and no changes shows only the program name; with changes it shows
    // "Unbenannt*".
    EXPECT_EQ(ProjectTitle("", false), "Signalo");
    EXPECT_EQ(ProjectTitle("", true), QString::fromUtf8("Unbenannt* – Signalo"));

    Ports.Add<TComPort>();
    settle();
    EXPECT_EQ(title, QString::fromUtf8("Unbenannt* – Signalo"));
    SaveAnswer = QString::fromStdString(inDir("anlage.sgnl"));
    Handling.SaveProjectAs();
    EXPECT_EQ(title, QString::fromUtf8("anlage.sgnl – Signalo"));
    Ports.Add<TUDPSend>();
    settle();
    EXPECT_EQ(title, QString::fromUtf8("anlage.sgnl* – Signalo"));
    // Taken back by hand, it is what was saved again.
    Ports.Remove(Ports[1]);
    // Ports[1] is the UDP send port added above.
    settle();
    EXPECT_EQ(title, QString::fromUtf8("anlage.sgnl – Signalo"));
    Handling.NewProject();
    EXPECT_EQ(title, QStringLiteral("Signalo"));
}

// The user's documents folder as the platform names it, under a home folder of the test's own.
TEST(DocumentsFolderTest, IsTheDocumentsFolderElseTheHomeFolder) {
    // DocumentsFolder returns "<home>/Documents/" when that folder exists and "<home>/" when it
    // does not, each time under a fresh temporary home.
    struct TCase {
        const char* Name;
        bool HasDocuments;
        const char* Expected;
    };
    const TCase cases[] = {
        {"with a documents folder", true, "/Documents/"},
        {"without one", false, "/"},
    };
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // Unset, so that only the fake HOME decides the result.
    qunsetenv("XDG_CONFIG_HOME");
    for (const TCase& c : cases) {
        QTemporaryDir fakeHome;
        ASSERT_TRUE(fakeHome.isValid());
        if (c.HasDocuments) {
            ASSERT_TRUE(QDir(fakeHome.path()).mkdir(QStringLiteral("Documents")));
        }
        // encodeName turns the path into the local 8-bit form that environment variables take.
        qputenv("HOME", QFile::encodeName(fakeHome.path()));
        EXPECT_EQ(DocumentsFolder(), fakeHome.path().toStdString() + c.Expected) << c.Name;
    }
    qputenv("HOME", home);
    // Set again only if it had a value; a variable that was unset before stays unset.
    if (!configHome.isEmpty())
        qputenv("XDG_CONFIG_HOME", configHome);
}

} // namespace
