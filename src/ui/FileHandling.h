#pragma once

// ExtractProjectPath, the folder rule of project file names, lives with the file format.
#include "project/FileLoad.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What starting a new project does to the rest of the program; an empty hook is skipped.
struct TProjectHooks {
    std::function<void()> ClearPropertyPanel;
    std::function<void()> HideWorksheet;
    std::function<void()> ShowWorksheet;
    std::function<void()> RemoveAllPorts;
    std::function<void()> DestroyInstruments;
    std::function<void()> SelectEditTab;
};

// How one of the two file dialogs is set up.
struct TDialogSettings {
    QString Title;
    QString Filter;
    // Added to a typed name without extension; empty: nothing added.
    QString DefaultSuffix;
    QString Folder;
    bool MustExist = false;
    bool ConfirmOverwrite = false;
};

// Carries out the four project commands of the toolbar: new, open, save as and save.
class TFileHandling {
public:
    using TChooseFile = std::function<std::optional<QString>()>;
    using TShowError = std::function<void(const QString&)>;

    TFileHandling(QWidget* dialogParent, TFileLoad& fileLoad, TProjectHooks hooks);
    TFileHandling(const TFileHandling&) = delete;
    TFileHandling& operator=(const TFileHandling&) = delete;

    // Empties the project; the project folder stays.
    void NewProject();
    // Asks for a project file and loads it in place of the current project.
    void OpenProject();
    // Loads the named project file in place of the current project, as OpenProject does with
    // the file chosen in its dialog.
    void OpenFile(const QString& fileName);
    // Asks for a file name and saves the project there.
    void SaveProjectAs();
    // Saves to the current file, or asks for one when the project was never saved or loaded.
    void SaveProject();

    // The current project file; empty when there is none.
    const std::string& FileName() const;
    // The folder the file recorder writes into.
    const std::string& ProjectPath() const { return FProjectPath; }

    TDialogSettings OpenDialog;
    TDialogSettings SaveDialog;

    // The dialogs and the message box, replaceable for tests. A chooser gives nullopt when the
    // user cancels.
    TChooseFile ChooseOpenFile;
    TChooseFile ChooseSaveFile;
    TShowError ShowError;

private:
    void takeFileName(const QString& fileName);
    void save();
    void showError(const QString& message) const;

    QPointer<QWidget> FDialogParent;
    TFileLoad& FFileLoad;
    TProjectHooks FHooks;
    std::string FProjectPath;
};
