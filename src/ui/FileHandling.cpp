#include "ui/FileHandling.h"

#include "project/FileLoad.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <string_view>

namespace {

const QString kProjectFilter = QStringLiteral("Signalo Projekt (*.sgnl)");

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

void callHook(const std::function<void()>& hook) {
    if (hook)
        hook();
}

TSaveAnswer askSaveChanges(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    QString::fromUtf8("Änderungen speichern?"), QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("Speichern"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return TSaveAnswer::Save;
    if (box.clickedButton() == discard)
        return TSaveAnswer::Discard;
    return TSaveAnswer::Cancel;
}

// The whole file, or nullopt when it cannot be read (missing, a folder, no permission).
std::optional<std::string> readWholeFile(const QString& fileName) {
    if (QFileInfo(fileName).isDir())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content.toStdString();
}

bool isBlank(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// Whether a header of a registered section stands in the text: a file without one is not a
// project of this program (a blank file is the empty project, as saving one writes it).
bool looksLikeProject(const TFileLoad& fileLoad, std::string_view text) {
    if (isBlank(text))
        return true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with('S') && fileLoad.FindSet(line))
            return true;
        start = end + 1;
    }
    return false;
}

// A folder as the recorder joins names to it: in the file system's encoding, with its separator.
std::string folderName(const QString& folder) {
    const QString withSeparator = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return QFile::encodeName(withSeparator).toStdString();
}

// The wait cursor while a project is replaced.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

std::string DocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Nothing is made on the user's behalf: without a documents folder the home folder takes it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folderName(folder);
}

QString ProjectTitle(const std::string& fileName, bool modified) {
    const QString program = QStringLiteral("Signalo");
    if (fileName.empty() && !modified)
        return program;
    const QString name =
        fileName.empty() ? QStringLiteral("Unbenannt") : QFileInfo(QFile::decodeName(fileName.c_str())).fileName();
    return name + (modified ? QStringLiteral("*") : QString()) + QString::fromUtf8(" – ") + program;
}

TFileHandling::TFileHandling(QWidget* dialogParent, TFileLoad& fileLoad, TProjectHooks hooks)
    : FDialogParent(dialogParent), FFileLoad(fileLoad), FHooks(std::move(hooks)) {
    const QString startFolder = QDir::currentPath();
    OpenDialog = {QString::fromUtf8("Öffnen"), kProjectFilter, QString(), startFolder, true, false};
    SaveDialog = {
        QStringLiteral("Speichern unter"), kProjectFilter, QStringLiteral("sgnl"), startFolder, false, false};

    ChooseOpenFile = [this] { return runDialog(FDialogParent, OpenDialog, QFileDialog::AcceptOpen); };
    ChooseSaveFile = [this] { return runDialog(FDialogParent, SaveDialog, QFileDialog::AcceptSave); };
    ShowError = [this](const QString& message) {
        QMessageBox::warning(FDialogParent, QGuiApplication::applicationDisplayName(), message);
    };
    AskSaveChanges = [this] { return askSaveChanges(FDialogParent); };

    // Many changes come at once (a drag, a project loading): the title is worked out once after.
    FCheckTimer.setSingleShot(true);
    FCheckTimer.setInterval(0);
    QObject::connect(&FCheckTimer, &QTimer::timeout, &FCheckTimer, [this] { updateTitle(); });
    FSavedText = FFileLoad.SaveToText();
}

void TFileHandling::NewProject() {
    if (!confirmDiscard())
        return;
    {
        const TBusyCursor busy;
        clearProject();
        callHook(FHooks.ShowWorksheet);
        callHook(FHooks.SelectEditTab);
    }
    MarkSaved();
}

void TFileHandling::clearProject() {
    callHook(FHooks.ClearPropertyPanel);
    // Hidden while it empties (and fills again), so that nothing lays out or repaints one by one;
    // the caller shows it again.
    callHook(FHooks.HideWorksheet);
    callHook(FHooks.RemoveAllPorts);
    callHook(FHooks.DestroyInstruments);
    FFileLoad.SetFileName(std::string());
    // A project without a file has no folder of its own; its recordings go to the documents.
    FProjectPath.clear();
}

void TFileHandling::OpenProject() {
    const std::optional<QString> chosen = ChooseOpenFile ? ChooseOpenFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    OpenFile(*chosen);
}

void TFileHandling::OpenFile(const QString& fileName) {
    // Read first: a file that is not a project takes nothing away.
    std::optional<std::string> content = readWholeFile(fileName);
    if (!content || !looksLikeProject(FFileLoad, *content)) {
        showError(QString::fromUtf8("Fehler beim Öffnen der Datei."));
        return;
    }
    if (!confirmDiscard())
        return;
    {
        const TBusyCursor busy;
        clearProject();
        takeFileName(fileName);
        // What is valid of a partly valid file loads; the rest is passed over.
        FFileLoad.LoadFromText(std::move(*content));
        callHook(FHooks.ShowWorksheet);
        callHook(FHooks.SelectEditTab);
    }
    MarkSaved();
}

void TFileHandling::SaveProjectAs() {
    applyPendingEdits();
    const std::optional<QString> chosen = ChooseSaveFile ? ChooseSaveFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    // The new name stays even if saving fails.
    takeFileName(*chosen);
    save();
    updateTitle();
}

void TFileHandling::SaveProject() {
    applyPendingEdits();
    if (FFileLoad.FileName().empty()) {
        SaveProjectAs();
        return;
    }
    save();
}

bool TFileHandling::QueryClose() {
    return confirmDiscard();
}

bool TFileHandling::IsModified() {
    return FFileLoad.SaveToText() != FSavedText;
}

void TFileHandling::ProjectChanged() {
    if (!FCheckTimer.isActive())
        FCheckTimer.start();
}

void TFileHandling::MarkSaved() {
    FSavedText = FFileLoad.SaveToText();
    FCheckTimer.stop();
    FShownModified = false;
    showTitle();
}

bool TFileHandling::confirmDiscard() {
    applyPendingEdits();
    if (!IsModified())
        return true;
    const TSaveAnswer answer = AskSaveChanges ? AskSaveChanges() : TSaveAnswer::Discard;
    if (answer == TSaveAnswer::Cancel)
        return false;
    if (answer == TSaveAnswer::Discard)
        return true;
    // Only what was really saved may go: a cancelled save dialog or a failed save keeps it.
    SaveProject();
    return !IsModified();
}

void TFileHandling::applyPendingEdits() {
    callHook(FHooks.ApplyPendingEdits);
}

void TFileHandling::updateTitle() {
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
    bool ok = false;
    FFileLoad.SaveFile(ok);
    if (!ok) {
        showError(QString::fromUtf8("Fehler beim Speichern: Datei kann nicht geöffnet werden."));
        return false;
    }
    MarkSaved();
    return true;
}

void TFileHandling::showError(const QString& message) const {
    if (ShowError)
        ShowError(message);
}
