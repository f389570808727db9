/*
 * Carries out the project commands (new, open, save, save as, close) and tracks unsaved changes by
 * comparing the project's text from SaveToText with FSavedText, the text last saved, opened or
 * started. Opening runs readProject, then confirmDiscard, then load: clearProject empties
 * everything through the hooks, takeFileName sets the name and folder, LoadFromText fills the
 * project, and MarkSaved records the result. A load report that is not empty marks the file as
 * damaged, so a later save to that same file goes through mayOverwrite. Dialogs and message boxes
 * are function members that tests can replace. A zero-interval single-shot timer merges bursts of
 * ProjectChanged calls into one title update.
 */
#include "ui/FileHandling.h"

#include "core/SystemError.h"
#include "instruments/SGFileRec.h"
#include "instruments/Texts.h"
#include "project/FileLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The file dialogs' filter, in the language of the run.
QString projectFilter() {
    return TTexts::tr("Signalo Projekt (*.sgnl)");
}

// Returns nullopt when the dialog is rejected or selects nothing, otherwise the first selected
// file. DontConfirmOverwrite is the inverse of ConfirmOverwrite, so the dialog asks before
// replacing a file only when the settings say so.
std::optional<QString> runDialog(QWidget* parent, const TDialogSettings& settings,
                                 QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, settings.Title, settings.Folder, settings.Filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(settings.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(settings.DefaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.ConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

// Calling an empty std::function would throw std::bad_function_call, so an unset hook is skipped
// instead.
void callHook(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// Only a click on save or discard gives those answers. Escape, closing the box, or no click at all
// gives Cancel, so leaving the box never loses the project.
TSaveAnswer askSaveChanges(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    TTexts::tr("Änderungen speichern?"), QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(TTexts::tr("Speichern"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(TTexts::tr("Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(TTexts::tr("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return TSaveAnswer::Save;
    if (box.clickedButton() == discard)
        return TSaveAnswer::Discard;
    return TSaveAnswer::Cancel;
}

// Every byte up to 32 (space and the control characters) counts as blank. The unsigned cast keeps
// UTF-8 bytes of 128 and up from turning negative, so "\t \r\n" is blank but "é" is not.
bool isBlank(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// Whether a header of a registered section stands in the text: a file without one is not a
// project of this program (a blank file is the empty project, as saving one writes it).
bool looksLikeProject(const TFileLoad& fileLoad, std::string_view text) {
    text = SkipByteOrderMark(text);
    if (isBlank(text))
        return true;
    // Splits at CR or at LF. For "A\r\nS1", the first line is "A" and ends at index 1; start then
    // lands on the '\n' and yields an empty line; start 3 yields "S1". Empty lines never match.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The cheap 'S' test keeps most lines from reaching FindSet.
        if (line.starts_with('S') && fileLoad.FindSet(line))
            return true;
        // After the last line, start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}

// Both the default button and Escape are cancel, so only an explicit click on overwrite returns
// true.
bool askOverwriteDamaged(QWidget* parent, const QString& fileName) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    TTexts::tr("Die Datei „%1“ wurde nur teilweise geladen. Was sich nicht lesen ließ, "
                               "geht beim Überschreiben verloren.\nDatei überschreiben?")
                        .arg(fileName),
                    QMessageBox::NoButton, parent);
    QPushButton* overwrite = box.addButton(TTexts::tr("Überschreiben"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(TTexts::tr("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

// A file name as the messages show it.
QString shownName(const std::string& fileName) {
    return QDir::toNativeSeparators(QFile::decodeName(fileName.c_str()));
}

// A folder as the recorder joins names to it: in the file system's encoding, with its separator.
std::string folderName(const QString& folder) {
    // Adds '/' only when it is missing: "/home/u" becomes "/home/u/", and "/" stays as it is.
    const QString withSeparator = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return QFile::encodeName(withSeparator).toStdString();
}

// The wait cursor while a project is replaced.
class TBusyCursor {
public:
    // Qt stacks override cursors, so each push here is matched by exactly one restore when the
    // scope ends.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

// The failure reason is dropped: callers only learn that the file could not be read.
std::optional<std::string> ReadProjectText(const QString& fileName) {
    std::string content;
    std::string reason;
    if (!ReadProjectFile(QFile::encodeName(fileName).toStdString(), content, reason))
        return std::nullopt;
    return content;
}

std::string DocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Nothing is made on the user's behalf: without a documents folder the home folder takes it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folderName(folder);
}

// canonicalFilePath resolves the ".." in the installed path. The source-tree path comes from a
// macro fixed at build time.
QString ExampleProjectFile() {
    // Installed beside the program (bin/../share/doc/signalo/examples), or in the source tree
    // of a program run from its build folder.
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/signalo/examples/demo.sgnl");
    if (QFileInfo(installed).isFile())
        return QFileInfo(installed).canonicalFilePath();
    const QString source = QStringLiteral(SIGNALO_SOURCE_EXAMPLE);
    return QFileInfo(source).isFile() ? source : QString();
}

std::optional<QString> CopyExampleProject(const QString& example, std::string_view content,
                                          const QString& folder, QString& reason) {
    // The first candidate is the folder, with its separator, followed by the example's file name.
    const std::string first =
        folderName(folder) + QFile::encodeName(QFileInfo(example).fileName()).toStdString();
    // Number 0 tries the plain name, then NumberedName with 1, 2 and so on. The loop leaves only
    // by a return.
    for (int number = 0;; ++number) {
        const std::string name = number == 0 ? first : NumberedName(first, number);
        const QString candidate = QFile::decodeName(QByteArray::fromStdString(name));
        // O_EXCL: the user's own copy, changed or not, is never replaced; an unchanged one is
        // opened again.
        const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle < 0 && errno == EEXIST) {
            // An existing file that is unreadable or has different content is passed over for the
            // next number. Only one holding exactly this text is reused.
            const std::optional<std::string> earlier = ReadProjectText(candidate);
            if (earlier && *earlier == content)
                return candidate;
            continue;
        }
        if (handle < 0) {
            reason = QString::fromStdString(SystemErrorText(errno));
            return std::nullopt;
        }
        size_t written = 0;
        // Partial writes advance the offset, EINTR retries, and any other failure or a zero-byte
        // write stops the loop.
        while (written < content.size()) {
            const ssize_t step = ::write(handle, content.data() + written, content.size() - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += static_cast<size_t>(step);
        }
        // On a short write, errno from the failed write is taken, or EIO when errno is 0.
        const int error = written == content.size() ? 0 : (errno != 0 ? errno : EIO);
        const bool closed = ::close(handle) == 0;
        // A failed close also counts as failure. The partly written file is unlinked, so no
        // damaged copy stays in the user's folder.
        if (error != 0 || !closed) {
            reason = QString::fromStdString(SystemErrorText(error != 0 ? error : errno));
            ::unlink(name.c_str());
            return std::nullopt;
        }
        return candidate;
    }
}

// For example, ("", false) gives "Signalo", ("", true) gives "Unbenannt* – Signalo", and
// ".../anlage.sgnl" with false gives "anlage.sgnl – Signalo".
QString ProjectTitle(const std::string& fileName, bool modified) {
    const QString program = QStringLiteral("Signalo");
    if (fileName.empty() && !modified)
        return program;
    const QString name = fileName.empty() ? TTexts::tr("Unbenannt")
                                          : QFileInfo(QFile::decodeName(fileName.c_str())).fileName();
    return name + (modified ? QStringLiteral("*") : QString()) + QString::fromUtf8(" – ") + program;
}

TFileHandling::TFileHandling(QWidget* dialogParent, TFileLoad& fileLoad, TProjectHooks hooks)
    : FDialogParent(dialogParent), FFileLoad(fileLoad), FHooks(std::move(hooks)) {
    const QString startFolder = QDir::currentPath();
    // Both dialogs start in the working directory. The open dialog requires an existing file; the
    // save dialog adds "sgnl" to a name typed without extension.
    OpenDialog = {TTexts::tr("Öffnen"), projectFilter(), QString(), startFolder, true, false};
    SaveDialog = {
        TTexts::tr("Speichern unter"), projectFilter(), QStringLiteral("sgnl"), startFolder, false, false};

    // The default choosers and boxes use FDialogParent, which is a QPointer, so they get a null
    // parent once the widget is gone.
    ChooseOpenFile = [this] { return runDialog(FDialogParent, OpenDialog, QFileDialog::AcceptOpen); };
    ChooseSaveFile = [this] { return runDialog(FDialogParent, SaveDialog, QFileDialog::AcceptSave); };
    ShowError = [this](const QString& message) {
        QMessageBox::warning(FDialogParent, QGuiApplication::applicationDisplayName(), message);
    };
    AskSaveChanges = [this] { return askSaveChanges(FDialogParent); };
    AskOverwriteDamaged = [this](const QString& fileName) { return askOverwriteDamaged(FDialogParent, fileName); };

    // Many changes come at once (a drag, a project loading): the title is worked out once after.
    FCheckTimer.setSingleShot(true);
    // Interval 0 fires once the event loop next runs. ProjectChanged starts the timer only while
    // it is idle, so many changes bring one updateTitle.
    FCheckTimer.setInterval(0);
    QObject::connect(&FCheckTimer, &QTimer::timeout, &FCheckTimer, [this] { updateTitle(); });
    // The starting project counts as saved, so a fresh object reports no modification.
    FSavedText = FFileLoad.SaveToText();
}

void TFileHandling::NewProject() {
    if (!confirmDiscard())
        return;
    // A new project has no file, so no damaged file can be overwritten by it.
    FDamagedFile.clear();
    {
        const TBusyCursor busy;
        clearProject();
        callHook(FHooks.ShowWorksheet);
        callHook(FHooks.SelectEditTab);
    }
    // Runs after the busy scope, so the title and OnSettled come once the cursor is restored.
    MarkSaved();
}

void TFileHandling::clearProject() {
    callHook(FHooks.ClearPropertyPanel);
    // Hidden while it empties (and fills again), so that nothing lays out or repaints one by one;
    // the caller shows it again.
    callHook(FHooks.HideWorksheet);
    callHook(FHooks.RemoveAllPorts);
    callHook(FHooks.DestroyInstruments);
    callHook(FHooks.ClearHistory);
    // With the file name empty, a later SaveProject goes to SaveProjectAs.
    FFileLoad.SetFileName(std::string());
    // A project without a file has no folder of its own; its recordings go to the documents.
    FProjectPath.clear();
}

void TFileHandling::OpenProject() {
    // A missing chooser counts as a cancel, and so does an empty name.
    const std::optional<QString> chosen = ChooseOpenFile ? ChooseOpenFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    OpenFile(*chosen);
}

void TFileHandling::OpenFile(const QString& fileName) {
    // Read first: a file that is not a project takes nothing away.
    std::string content;
    // Short-circuit: confirmDiscard runs only after a successful read, so an unreadable file never
    // asks about changes.
    if (!readProject(fileName, content) || !confirmDiscard())
        return;
    load(fileName, std::move(content));
}

void TFileHandling::OpenExample(const QString& example, const QString& folder) {
    std::string content;
    if (!readProject(example, content) || !confirmDiscard())
        return;
    QString reason;
    // The copy is made only after the user has let the current project go. The text already read
    // from the example is loaded, not re-read from the copy.
    const std::optional<QString> copy = CopyExampleProject(example, content, folder, reason);
    if (!copy) {
        showError(TTexts::tr("Das Beispielprojekt kann nicht nach „%1“ kopiert werden: %2")
                      .arg(QDir::toNativeSeparators(folder), reason));
        return;
    }
    load(*copy, std::move(content));
}

bool TFileHandling::readProject(const QString& fileName, std::string& content) {
    const std::string name = QFile::encodeName(fileName).toStdString();
    std::string reason;
    bool readable = ReadProjectFile(name, content, reason);
    // A file read without error but with no known section header fails with its own reason. Both
    // kinds of failure show the same message.
    if (readable && !looksLikeProject(FFileLoad, content)) {
        readable = false;
        reason = TTexts::tr("Kein Signalo-Projekt").toStdString();
    }
    if (!readable)
        showError(TTexts::tr("Die Datei „%1“ kann nicht geöffnet werden: %2")
                      .arg(shownName(name), QString::fromStdString(reason)));
    return readable;
}

void TFileHandling::load(const QString& fileName, std::string content) {
    {
        const TBusyCursor busy;
        clearProject();
        takeFileName(fileName);
        // What is valid of a partly valid file loads; the rest is listed below.
        FFileLoad.LoadFromText(std::move(content));
        callHook(FHooks.ShowWorksheet);
        callHook(FHooks.SelectEditTab);
    }
    // The loaded text counts as saved even when the load was partial; the report is shown
    // afterwards.
    MarkSaved();
    FDamagedFile.clear();
    const std::string report = LoadReportText(FFileLoad.LoadReport());
    if (report.empty())
        return;
    // A non-empty report marks this file name, so saving over it later asks first.
    FDamagedFile = FFileLoad.FileName();
    showError(QString::fromStdString(report));
}

void TFileHandling::SaveProjectAs() {
    ApplyPendingEdits();
    const std::optional<QString> chosen = ChooseSaveFile ? ChooseSaveFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    // The new name stays even if saving fails.
    takeFileName(*chosen);
    save();
    // save calls MarkSaved only on success, so this shows the new name and the correct modified
    // state either way.
    updateTitle();
}

void TFileHandling::SaveProject() {
    ApplyPendingEdits();
    if (FFileLoad.FileName().empty()) {
        SaveProjectAs();
        return;
    }
    save();
}

bool TFileHandling::QueryClose() {
    if (!confirmDiscard())
        return false;
    // Once the user lets the project go, nothing is left unsaved, so OnSettled is told.
    callHook(OnSettled);
    return true;
}

bool TFileHandling::IsModified() {
    // Serialises the whole project on every call, so the cost grows with the project.
    return FFileLoad.SaveToText() != FSavedText;
}

void TFileHandling::ProjectChanged() {
    // OnChanged is told on every call, even when the timer is already pending.
    if (!FCheckTimer.isActive())
        FCheckTimer.start();
    callHook(OnChanged);
}

void TFileHandling::MarkSaved() {
    FSavedText = FFileLoad.SaveToText();
    // The title is set here directly, so a pending timed update is dropped.
    FCheckTimer.stop();
    FShownModified = false;
    showTitle();
    callHook(OnSettled);
}

bool TFileHandling::UnsavedText(std::string& text) {
    text = FFileLoad.SaveToText();
    return text != FSavedText;
}

void TFileHandling::Restore(std::string text, const QString& fileName) {
    {
        const TBusyCursor busy;
        clearProject();
        // An empty fileName keeps the empty name left by clearProject, so "Speichern" then asks
        // for a file.
        if (!fileName.isEmpty())
            takeFileName(fileName);
        FFileLoad.LoadFromText(std::move(text));
        callHook(FHooks.ShowWorksheet);
        callHook(FHooks.SelectEditTab);
    }
    // No writer's text holds a NUL: the restored project differs from "saved" until it is saved.
    FSavedText.assign(1, '\0');
    updateTitle();
}

bool TFileHandling::confirmDiscard() {
    ApplyPendingEdits();
    if (!IsModified())
        return true;
    // Without an asker the answer is Discard.
    const TSaveAnswer answer = AskSaveChanges ? AskSaveChanges() : TSaveAnswer::Discard;
    if (answer == TSaveAnswer::Cancel)
        return false;
    if (answer == TSaveAnswer::Discard)
        return true;
    // Only what was really saved may go: a cancelled save dialog or a failed save keeps it.
    SaveProject();
    return !IsModified();
}

void TFileHandling::ApplyPendingEdits() {
    callHook(FHooks.ApplyPendingEdits);
}

void TFileHandling::updateTitle() {
    // A direct update makes any pending timed one unnecessary.
    FCheckTimer.stop();
    FShownModified = IsModified();
    showTitle();
}

void TFileHandling::showTitle() const {
    if (ShowTitle)
        ShowTitle(ProjectTitle(FFileLoad.FileName(), FShownModified));
}

const std::string& TFileHandling::FileName() const {
    return FFileLoad.FileName();
}

std::string TFileHandling::RecordingFolder() const {
    return FProjectPath.empty() ? DocumentsFolder() : FProjectPath;
}

void TFileHandling::takeFileName(const QString& fileName) {
    FFileLoad.SetFileName(QFile::encodeName(fileName).toStdString());
    // The file's own folder, whatever its name or the folder's looks like.
    FProjectPath = folderName(QFileInfo(fileName).absolutePath());
    callHook(FHooks.ProjectFolderChanged);
}

bool TFileHandling::save() {
    // A refusal returns false without an error box.
    if (!mayOverwrite())
        return false;
    bool ok = false;
    FFileLoad.SaveFile(ok);
    if (!ok) {
        showError(
            TTexts::tr("Die Datei „%1“ kann nicht gespeichert werden: %2")
                .arg(shownName(FFileLoad.FileName()), QString::fromStdString(FFileLoad.FailureReason())));
        return false;
    }
    // The file now holds the whole project, so it no longer counts as damaged.
    FDamagedFile.clear();
    MarkSaved();
    return true;
}

bool TFileHandling::mayOverwrite() {
    // The damaged mark covers only that one file name. After Save As to a new name, saving
    // proceeds without asking, and without an asker the damaged file is never overwritten.
    if (FDamagedFile.empty() || FDamagedFile != FFileLoad.FileName())
        return true;
    return AskOverwriteDamaged && AskOverwriteDamaged(shownName(FDamagedFile));
}

void TFileHandling::showError(const QString& message) const {
    if (ShowError)
        ShowError(message);
}
