#pragma once

// ExtractProjectPath, the folder rule of project file names, lives with the file format.
#include "project/FileLoad.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The window title for a project: the file's name with a "*" while it has unsaved changes
// ("anlage.sgnl* – Signalo"); "Signalo" alone for a project never saved and unchanged.
QString ProjectTitle(const std::string& fileName, bool modified);

// The whole file as the project commands read one, or nullopt when it cannot be read.
std::optional<std::string> ReadProjectText(const QString& fileName);

// What the user answers to "Änderungen speichern?".
enum class TSaveAnswer { Save, Discard, Cancel };

// What the project commands do to the rest of the program; an empty hook is skipped.
struct TProjectHooks {
    // Applies what is typed in the property panel or on the interface sheet but not yet
    // confirmed, before a save or before asking about unsaved changes.
    std::function<void()> ApplyPendingEdits;
    std::function<void()> ClearPropertyPanel;
    std::function<void()> HideWorksheet;
    std::function<void()> ShowWorksheet;
    std::function<void()> RemoveAllPorts;
    std::function<void()> DestroyInstruments;
    // Forgets the undo steps of the project that goes.
    std::function<void()> ClearHistory;
    std::function<void()> SelectEditTab;
    // The project's folder changed: what shows a path inside it follows.
    std::function<void()> ProjectFolderChanged;
};

// The user's documents folder with its trailing separator, where a never-saved project records;
// the home folder where there is no documents folder.
std::string DocumentsFolder();

// The example project shipped with the program: the installed one, or the source tree's for a
// program run from its build folder; empty when there is none.
QString ExampleProjectFile();

// Copies the example project (its text `content`) into `folder` as a file of the user's: under
// the example's name, or the first free numbered name ("demo-1.sgnl") when a changed copy is
// there already; an unchanged earlier copy is taken as it is. Nullopt with `reason` when the
// copy cannot be written.
std::optional<QString> CopyExampleProject(const QString& example, std::string_view content,
                                          const QString& folder, QString& reason);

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

// Carries out the four project commands of the toolbar: new, open, save as and save. Keeps
// track of unsaved changes: new, open and closing ask before they are lost.
class TFileHandling {
public:
    using TChooseFile = std::function<std::optional<QString>()>;
    using TShowError = std::function<void(const QString&)>;
    using TAskSaveChanges = std::function<TSaveAnswer()>;
    using TShowTitle = std::function<void(const QString&)>;
    using TAskOverwrite = std::function<bool(const QString&)>;

    TFileHandling(QWidget* dialogParent, TFileLoad& fileLoad, TProjectHooks hooks);
    TFileHandling(const TFileHandling&) = delete;
    TFileHandling& operator=(const TFileHandling&) = delete;

    // Empties the project, after asking about unsaved changes; the new project has no folder.
    void NewProject();
    // Asks for a project file and loads it in place of the current project. A file that cannot
    // be read or holds no section the program knows leaves the current project as it is.
    void OpenProject();
    // Loads the named project file in place of the current project, as OpenProject does with
    // the file chosen in its dialog. What of the file could not be read is listed in one box.
    void OpenFile(const QString& fileName);
    // "Beispielprojekt öffnen": copies the example project into `folder` (CopyExampleProject)
    // and opens the copy, so that what it records and saves lands in a folder of the user's.
    // Asks about unsaved changes first; nothing is copied when the user cancels.
    void OpenExample(const QString& example, const QString& folder);
    // Asks for a file name and saves the project there.
    void SaveProjectAs();
    // Saves to the current file, or asks for one when the project was never saved or loaded.
    // A file that loaded only in part is overwritten only when the user agrees.
    void SaveProject();
    // Closing the window: whether it may close, after asking about unsaved changes.
    bool QueryClose();

    // Whether the project differs from what was last saved, opened or started anew.
    bool IsModified();
    // What the title shows; brought up to date soon after ProjectChanged.
    bool ShownModified() const { return FShownModified; }
    // Something in the project may have changed: the title follows once the event loop is idle.
    void ProjectChanged();
    // The project as it is now counts as saved (the start-up routine's demonstration worksheet).
    void MarkSaved();
    // Fills in the project's text; whether it differs from what was last saved, opened or
    // started anew.
    bool UnsavedText(std::string& text);
    // Loads a project text in place of the current project, without asking: a recovery copy
    // of the file fileName (empty: never saved). The project counts as changed until saved,
    // and "Speichern" writes to fileName.
    void Restore(std::string text, const QString& fileName);
    // Applies what is typed in the panels but not yet confirmed.
    void ApplyPendingEdits();

    // The current project file; empty when there is none.
    const std::string& FileName() const;
    // The folder of the current project file with its trailing separator; empty while the
    // project was never saved or opened.
    const std::string& ProjectPath() const { return FProjectPath; }
    // The folder relative recorder files lie in: the project's, or the user's documents folder
    // while the project was never saved.
    std::string RecordingFolder() const;

    TDialogSettings OpenDialog;
    TDialogSettings SaveDialog;

    // The dialogs and the message box, replaceable for tests. A chooser gives nullopt when the
    // user cancels.
    TChooseFile ChooseOpenFile;
    TChooseFile ChooseSaveFile;
    TShowError ShowError;
    // The question "Änderungen speichern?" with Speichern / Verwerfen / Abbrechen.
    TAskSaveChanges AskSaveChanges;
    // Shows the window title (ProjectTitle).
    TShowTitle ShowTitle;
    // Told after ProjectChanged, and when nothing of the project is left unsaved: saved, opened,
    // started anew, or let go when the window closes.
    std::function<void()> OnChanged;
    std::function<void()> OnSettled;
    // Whether the file named, which loaded only in part, may be overwritten ("Überschreiben" /
    // "Abbrechen").
    TAskOverwrite AskOverwriteDamaged;

private:
    // Reads a project file for opening; false (the reason shown) when it is none.
    bool readProject(const QString& fileName, std::string& content);
    // Loads a project text read from fileName in place of the current project.
    void load(const QString& fileName, std::string content);
    // Empties the project and leaves the worksheet hidden.
    void clearProject();
    // Whether the current project may go: unchanged, saved, or the user lets it go.
    bool confirmDiscard();
    void takeFileName(const QString& fileName);
    bool save();
    // Whether saving may replace the file: not a file that loaded only in part, unless the user
    // agrees.
    bool mayOverwrite();
    void showError(const QString& message) const;
    // Works out whether the project is modified, then shows the title.
    void updateTitle();
    void showTitle() const;

    QPointer<QWidget> FDialogParent;
    TFileLoad& FFileLoad;
    TProjectHooks FHooks;
    std::string FProjectPath;
    // The project as last saved, opened or started, in the file's text.
    std::string FSavedText;
    bool FShownModified = false;
    // The file that loaded only in part, until the user lets a save overwrite it.
    std::string FDamagedFile;
    QTimer FCheckTimer;
};
