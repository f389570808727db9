#include "ui/Recovery.h"

#include "instruments/Texts.h"
#include "project/FileIo.h"
#include "ui/FileHandling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole content or nothing: a fresh file beside the target, on disk before it takes the
// target's name, so that a crash midway leaves the old copy or the new one, never a torn one.
bool replaceAtomically(const std::string& fileName, std::string_view content) {
    std::string temp = fileName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The copy holds the user's work: for the user's eyes only.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), fileName.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(fileName);
    return true;
}

bool removeFile(const std::string& fileName) {
    return ::unlink(fileName.c_str()) == 0 || errno == ENOENT;
}

TRecovery::TAnswer askRestore(const QString& question) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), question,
                    QMessageBox::NoButton, nullptr);
    QPushButton* restore = box.addButton(TTexts::tr("Wiederherstellen"), QMessageBox::AcceptRole);
    box.addButton(TTexts::tr("Verwerfen"), QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    box.exec();
    // Closing the box some other way keeps the work: only "Verwerfen" lets it go.
    if (box.clickedButton() && box.clickedButton() != restore)
        return TRecovery::TAnswer::Discard;
    return TRecovery::TAnswer::Restore;
}

} // namespace

TRecoveryWriter::TRecoveryWriter(QString copyFile, QString ownerFile)
    : FCopyFile(QFile::encodeName(copyFile).toStdString()),
      FOwnerFile(QFile::encodeName(ownerFile).toStdString()), FThread([this] { run(); }) {}

TRecoveryWriter::~TRecoveryWriter() {
    {
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TRecoveryWriter::Write(std::string text, std::string projectFile) {
    post({false, std::move(text), std::move(projectFile)});
}

void TRecoveryWriter::Remove() {
    post({true, {}, {}});
}

void TRecoveryWriter::post(TJob job) {
    {
        const std::lock_guard lock(FLock);
        FPending = std::move(job);
    }
    FWake.notify_all();
}

bool TRecoveryWriter::Wait() {
    std::unique_lock lock(FLock);
    FDone.wait(lock, [this] { return !FPending && !FBusy; });
    return FLastOk;
}

void TRecoveryWriter::run() {
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FPending || FStop; });
        if (!FPending)
            return;
        const TJob job = std::move(*FPending);
        FPending.reset();
        FBusy = true;
        lock.unlock();
        const bool ok = execute(job);
        lock.lock();
        FBusy = false;
        FLastOk = ok;
        FDone.notify_all();
    }
}

bool TRecoveryWriter::execute(const TJob& job) const {
    if (job.Remove) {
        // The copy first: a copy without its owner counts as a never-saved project's, not lost.
        const bool copyGone = removeFile(FCopyFile);
        const bool ownerGone = removeFile(FOwnerFile);
        SyncFolderOf(FCopyFile);
        return copyGone && ownerGone;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(FCopyFile).parent_path(), error);
    // The owner first: the copy that follows is the newest thing, and so never older than it.
    return replaceAtomically(FOwnerFile, job.ProjectFile) && replaceAtomically(FCopyFile, job.Text);
}

TRecovery::TRecovery(TFileHandling& handling, QString folder)
    : FHandling(handling), FFolder(folder.isEmpty() ? DefaultFolder() : std::move(folder)),
      FWriter(CopyFile(), OwnerFile()) {
    AskRestore = askRestore;
    FTimer.setSingleShot(true);
    FTimer.setInterval(static_cast<int>(kDefaultDelay.count()));
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Update(); });
}

TRecovery::~TRecovery() {
    if (FWatching) {
        FHandling.OnChanged = nullptr;
        FHandling.OnSettled = nullptr;
    }
}

QString TRecovery::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::optional<TRecoveryCopy> TRecovery::FindCopy() {
    const QFileInfo copyInfo(CopyFile());
    std::optional<std::string> text = ReadProjectText(CopyFile());
    if (!text)
        return std::nullopt;
    TRecoveryCopy copy{std::move(*text), ReadProjectText(OwnerFile()).value_or(std::string()),
                       copyInfo.lastModified()};
    if (!copy.ProjectFile.empty()) {
        const QFileInfo project(QFile::decodeName(copy.ProjectFile.c_str()));
        // The project was saved after the copy: the copy holds nothing the file does not.
        if (project.exists() && project.lastModified() >= copy.Written) {
            removeFiles();
            return std::nullopt;
        }
    }
    return copy;
}

bool TRecovery::OfferAtStart() {
    std::optional<TRecoveryCopy> copy = FindCopy();
    if (!copy)
        return false;
    const TAnswer answer = AskRestore ? AskRestore(RecoveryQuestion(*copy)) : TAnswer::Restore;
    if (answer == TAnswer::Discard) {
        removeFiles();
        return false;
    }
    // The copy stays on disk until the restored project is saved or let go.
    FHandling.Restore(std::move(copy->Text), QFile::decodeName(copy->ProjectFile.c_str()));
    return true;
}

void TRecovery::Watch() {
    FWatching = true;
    FHandling.OnChanged = [this] { Changed(); };
    FHandling.OnSettled = [this] { Settled(); };
    // A restored project has unsaved changes from the start.
    Changed();
}

void TRecovery::Changed() {
    FTimer.start();
}

void TRecovery::Settled() {
    FTimer.stop();
    FWriter.Remove();
}

void TRecovery::Update() {
    FTimer.stop();
    std::string text;
    if (!FHandling.UnsavedText(text)) {
        FWriter.Remove();
        return;
    }
    FWriter.Write(std::move(text), FHandling.FileName());
}

bool TRecovery::WriteNow() {
    Update();
    return FWriter.Wait();
}

void TRecovery::removeFiles() {
    FWriter.Remove();
    FWriter.Wait();
}

QString RecoveryQuestion(const TRecoveryCopy& copy) {
    const QString when = copy.Written.toLocalTime().toString(TTexts::tr("dd.MM.yyyy, HH:mm:ss"));
    const QString which =
        copy.ProjectFile.empty()
            ? TTexts::tr("eines nie gespeicherten Projekts")
            : TTexts::tr("des Projekts „%1“").arg(QFile::decodeName(copy.ProjectFile.c_str()));
    return TTexts::tr("Es gibt eine Wiederherstellungskopie %1 mit nicht gespeicherten Änderungen "
                      "vom %2 Uhr.\nWiederherstellen oder verwerfen?")
        .arg(which, when);
}
