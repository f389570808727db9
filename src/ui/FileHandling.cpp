#include "ui/FileHandling.h"

#include "project/FileLoad.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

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

} // namespace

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
}

void TFileHandling::NewProject() {
    callHook(FHooks.ClearPropertyPanel);
    // Hidden while it empties, so the removals do not repaint one by one.
    callHook(FHooks.HideWorksheet);
    callHook(FHooks.RemoveAllPorts);
    callHook(FHooks.DestroyInstruments);
    callHook(FHooks.ShowWorksheet);
    FFileLoad.SetFileName(std::string());
    callHook(FHooks.SelectEditTab);
}

void TFileHandling::OpenProject() {
    const std::optional<QString> chosen = ChooseOpenFile ? ChooseOpenFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    OpenFile(*chosen);
}

void TFileHandling::OpenFile(const QString& fileName) {
    NewProject();
    takeFileName(fileName);
    bool ok = false;
    FFileLoad.LoadFile(ok);
    // What was read before a failure stays.
    if (!ok)
        showError(QString::fromUtf8("Fehler beim Öffnen der Datei."));
    callHook(FHooks.SelectEditTab);
}

void TFileHandling::SaveProjectAs() {
    const std::optional<QString> chosen = ChooseSaveFile ? ChooseSaveFile() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    // The new name stays even if saving fails.
    takeFileName(*chosen);
    save();
}

void TFileHandling::SaveProject() {
    if (FFileLoad.FileName().empty()) {
        SaveProjectAs();
        return;
    }
    save();
}

const std::string& TFileHandling::FileName() const {
    return FFileLoad.FileName();
}

void TFileHandling::takeFileName(const QString& fileName) {
    FFileLoad.SetFileName(QFile::encodeName(fileName).toStdString());
    FProjectPath = ExtractProjectPath(FFileLoad.FileName());
}

void TFileHandling::save() {
    bool ok = false;
    FFileLoad.SaveFile(ok);
    if (!ok)
        showError(QStringLiteral("Fehler beim Speichern: Datei kann nicht geöffnet werden."));
}

void TFileHandling::showError(const QString& message) const {
    if (ShowError)
        ShowError(message);
}
