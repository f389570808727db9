#include "ui/FileHandling.h"

#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "project/FileLoad.h"
#include "project/PortSections.h"
#include "ui/InterfaceSheet.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A whole project of ports with its sheet, its file reader and the project commands, the
// dialogs answered by the test and every hook and message recorded.
class FileHandlingTest : public ::testing::Test {
protected:
    FileHandlingTest() {
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        RegisterPortSections(FileLoad, Ports);
        FileLoad.SetProjectObjects([this] {
            std::vector<TProjectItem> items;
            for (int32_t i = 0; i < Ports.Count(); ++i)
                items.push_back({Ports[i], Ports[i]->FileSet, false});
            return items;
        });
        Handling.ChooseOpenFile = [this] {
            ++OpenDialogs;
            return OpenAnswer;
        };
        Handling.ChooseSaveFile = [this] {
            ++SaveDialogs;
            return SaveAnswer;
        };
        Handling.ShowError = [this](const QString& message) { Errors << message; };
    }

    TProjectHooks hooks() {
        auto record = [this](const char* name) { return [this, name] { Calls.push_back(name); }; };
        TProjectHooks result;
        result.ClearPropertyPanel = record("ClearPropertyPanel");
        result.HideWorksheet = record("HideWorksheet");
        result.ShowWorksheet = record("ShowWorksheet");
        result.RemoveAllPorts = [this] {
            Calls.push_back("RemoveAllPorts");
            Sheet.RemoveAll();
        };
        result.DestroyInstruments = record("DestroyInstruments");
        result.SelectEditTab = record("SelectEditTab");
        return result;
    }

    std::string inDir(const char* name) const { return Dir.filePath(QString::fromUtf8(name)).toStdString(); }
    std::string expectedPath() const { return Dir.path().toStdString() + "/"; }

    QTemporaryDir Dir{QDir::tempPath() + "/signalo-ui-XXXXXX"};
    TPortList Ports{TPortContext{}};
    TInterfaceSheet Sheet{Ports};
    TFileLoad FileLoad;
    TFileHandling Handling{nullptr, FileLoad, hooks()};

    std::optional<QString> OpenAnswer;
    std::optional<QString> SaveAnswer;
    int OpenDialogs = 0;
    int SaveDialogs = 0;
    std::vector<std::string> Calls;
    QStringList Errors;
};

TEST_F(FileHandlingTest, DialogsAreSetUpForProjectFiles) {
    EXPECT_EQ(Handling.OpenDialog.Title, QString::fromUtf8("Öffnen"));
    EXPECT_EQ(Handling.OpenDialog.Filter, "Signalo Projekt (*.sgnl)");
    EXPECT_TRUE(Handling.OpenDialog.MustExist);
    EXPECT_EQ(Handling.OpenDialog.Folder, QDir::currentPath());
    EXPECT_EQ(Handling.SaveDialog.Title, "Speichern unter");
    EXPECT_EQ(Handling.SaveDialog.Filter, "Signalo Projekt (*.sgnl)");
    EXPECT_EQ(Handling.SaveDialog.DefaultSuffix, "sgnl");
    EXPECT_FALSE(Handling.SaveDialog.ConfirmOverwrite);
    EXPECT_EQ(Handling.SaveDialog.Folder, QDir::currentPath());
}

TEST_F(FileHandlingTest, SaveAsWritesTheFileAndTakesItsNameAndFolder) {
    ASSERT_TRUE(Dir.isValid());
    const std::string fileName = inDir("anlage.sgnl");
    { std::ofstream(fileName) << "old content that is replaced without a question\n"; }
    Ports.AddComPort()->BaudRate = 9600;
    SaveAnswer = QString::fromStdString(fileName);

    Handling.SaveProjectAs();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_EQ(FileLoad.FileName(), fileName);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    const std::string content = readFile(fileName);
    EXPECT_NE(content.find("SGCOMPORT"), std::string::npos);
    EXPECT_NE(content.find("9600"), std::string::npos);
    EXPECT_EQ(content.find("old content"), std::string::npos);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(FileHandlingTest, AProjectInAFolderWithADotInItsNameHasThatFolder) {
    ASSERT_TRUE(Dir.isValid());
    const std::string folder = inDir("v1.2") + "/";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    SaveAnswer = QString::fromStdString(folder + "anlage.sgnl");

    Handling.SaveProjectAs();

    EXPECT_TRUE(std::filesystem::exists(folder + "anlage.sgnl"));
    EXPECT_EQ(Handling.ProjectPath(), folder);
}

TEST_F(FileHandlingTest, SaveAfterSaveAsWritesToTheSameFileWithoutAsking) {
    const std::string fileName = inDir("anlage.sgnl");
    TComPort* port = Ports.AddComPort();
    SaveAnswer = QString::fromStdString(fileName);
    Handling.SaveProjectAs();

    port->BaudRate = 57600;
    SaveAnswer = QString::fromStdString(inDir("other.sgnl"));
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_NE(readFile(fileName).find("57600"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(inDir("other.sgnl")));
}

TEST_F(FileHandlingTest, SaveOfANeverSavedProjectAsksForAName) {
    Ports.AddUDPSend();
    SaveAnswer = QString::fromStdString(inDir("neu.sgnl"));
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Handling.FileName(), inDir("neu.sgnl"));
    EXPECT_NE(readFile(inDir("neu.sgnl")).find("SGUDPSEND"), std::string::npos);
}

TEST_F(FileHandlingTest, CancelInTheSaveDialogChangesNothing) {
    Ports.AddComPort();
    const std::string first = inDir("anlage.sgnl");
    SaveAnswer = QString::fromStdString(first);
    Handling.SaveProjectAs();
    const std::string written = readFile(first);

    Ports.AddUDPRecv();
    SaveAnswer.reset();
    Handling.SaveProjectAs();
    EXPECT_EQ(SaveDialogs, 2);
    EXPECT_EQ(Handling.FileName(), first);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    EXPECT_EQ(readFile(first), written);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(FileHandlingTest, NewEmptiesTheProjectInOrderAndKeepsTheFolder) {
    Ports.AddComPort();
    SaveAnswer = QString::fromStdString(inDir("anlage.sgnl"));
    Handling.SaveProjectAs();

    Handling.NewProject();
    const std::vector<std::string> expected = {"ClearPropertyPanel", "HideWorksheet", "RemoveAllPorts",
                                               "DestroyInstruments", "ShowWorksheet", "SelectEditTab"};
    EXPECT_EQ(Calls, expected);
    EXPECT_EQ(Handling.FileName(), "");
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    EXPECT_EQ(Ports.Count(), 0);
    EXPECT_TRUE(Sheet.Boxes().isEmpty());

    // After New, Save asks again.
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 2);
}

TEST_F(FileHandlingTest, NewWithoutHooksStillForgetsTheFile) {
    TFileHandling bare(nullptr, FileLoad, TProjectHooks{});
    FileLoad.SetFileName(inDir("anlage.sgnl"));
    bare.NewProject();
    EXPECT_EQ(bare.FileName(), "");
}

TEST_F(FileHandlingTest, OpenCancelledLeavesThePortsUntouched) {
    TSGPort* com = Ports.AddComPort();
    TSGPort* recv = Ports.AddUDPRecv();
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

TEST_F(FileHandlingTest, OpenRestoresEveryPortKindWithItsBox) {
    TComPort* com = Ports.AddComPort();
    com->PortName = "/dev/ttyUSB0";
    com->BaudRate = 9600;
    com->DataBits = 7;
    com->Parity = 'E';
    com->StopBits = 2;
    TUDPRecv* recv = Ports.AddUDPRecv();
    recv->IP = "127.0.0.1";
    recv->Port = "16000";
    TUDPSend* send = Ports.AddUDPSend();
    send->IP = "127.0.0.1";
    send->Port = "16001";
    const std::string fileName = inDir("anlage.sgnl");
    SaveAnswer = QString::fromStdString(fileName);
    Handling.SaveProjectAs();
    ASSERT_TRUE(Errors.isEmpty());

    // What is there before the open goes.
    Ports.AddComPort();
    OpenAnswer = QString::fromStdString(fileName);
    Handling.OpenProject();

    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Handling.FileName(), fileName);
    EXPECT_EQ(Handling.ProjectPath(), expectedPath());
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back(), "SelectEditTab");
    ASSERT_EQ(Ports.Count(), 3);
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
    const QList<TPortBox*> boxes = Sheet.Boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->InfoLabel->text(), "/dev/ttyUSB0 | 9600 |");
    EXPECT_EQ(boxes[1]->InfoLabel->text(), "127.0.0.1 | 16000 |");
    EXPECT_EQ(boxes[2]->InfoLabel->text(), "127.0.0.1 | 16001 |");
    EXPECT_EQ(boxes[2]->y(), 1 + 2 * 56);
}

TEST_F(FileHandlingTest, FailuresShowTheirMessage) {
    struct TCase {
        const char* Name;
        bool Open;
        const char* File;
        QString Message;
    };
    const TCase cases[] = {
        {"open of a missing file", true, "fehlt.sgnl", QString::fromUtf8("Fehler beim Öffnen der Datei.")},
        {"save into a missing folder", false, "nicht-da/anlage.sgnl",
         QString::fromUtf8("Fehler beim Speichern: Datei kann nicht geöffnet werden.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        Ports.AddComPort();
        const std::string fileName = inDir(c.File);
        if (c.Open) {
            OpenAnswer = QString::fromStdString(fileName);
            Handling.OpenProject();
            // The project was emptied before the read failed.
            EXPECT_EQ(Ports.Count(), 0);
        }
        if (!c.Open) {
            const int32_t before = Ports.Count();
            SaveAnswer = QString::fromStdString(fileName);
            Handling.SaveProjectAs();
            EXPECT_EQ(Ports.Count(), before);
            EXPECT_FALSE(std::filesystem::exists(fileName));
        }
        EXPECT_EQ(Errors, QStringList{c.Message});
        // The name of the file that failed is kept.
        EXPECT_EQ(Handling.FileName(), fileName);
    }
}

TEST_F(FileHandlingTest, SaveToAFileThatCannotBeWrittenShowsTheMessage) {
    SaveAnswer = QString::fromStdString(inDir("nicht-da/anlage.sgnl"));
    Handling.SaveProjectAs();
    Errors.clear();
    Handling.SaveProject();
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Errors,
              QStringList{QString::fromUtf8("Fehler beim Speichern: Datei kann nicht geöffnet werden.")});
}

} // namespace
