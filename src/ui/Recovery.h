#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TFileHandling;

// A recovery copy found on disk: the project text and the project file it belongs to.
struct TRecoveryCopy {
    std::string Text;
    // The project file's name as the program keeps it; empty for a project never saved.
    std::string ProjectFile;
    QDateTime Written;
};

// Writes files on a thread of its own, so that the window never waits for the disk. Only the
// newest job waiting counts: each one fully decides what lies on disk afterwards.
class TRecoveryWriter {
public:
    TRecoveryWriter(QString copyFile, QString ownerFile);
    // Finishes the job still waiting, then ends the thread.
    ~TRecoveryWriter();
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    void Write(std::string text, std::string projectFile);
    void Remove();
    // Waits until every job handed over is done; whether the last one succeeded.
    bool Wait();

private:
    struct TJob {
        bool Remove = false;
        std::string Text;
        std::string ProjectFile;
    };

    void post(TJob job);
    void run();
    bool execute(const TJob& job) const;

    const std::string FCopyFile;
    const std::string FOwnerFile;
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::optional<TJob> FPending;
    bool FBusy = false;
    bool FStop = false;
    bool FLastOk = true;
    std::thread FThread;
};

// Keeps a copy of the project in the user's data folder while it has unsaved changes, so that a
// crash, a kill or a logout loses nothing: written a few seconds after the last change and on
// demand, removed once nothing is left unsaved. At the next start the copy is offered back.
class TRecovery {
public:
    enum class TAnswer { Restore, Discard };
    using TAskRestore = std::function<TAnswer(const QString& question)>;

    static constexpr std::chrono::milliseconds kDefaultDelay{3000};

    // folder: where the copy lies; empty: the user's data folder of the program.
    explicit TRecovery(TFileHandling& handling, QString folder = QString());
    ~TRecovery();
    TRecovery(const TRecovery&) = delete;
    TRecovery& operator=(const TRecovery&) = delete;

    // The user's data folder of the program (~/.local/share/Signalo).
    static QString DefaultFolder();
    QString CopyFile() const { return FFolder + QStringLiteral("/recovery.sgnl"); }
    // Beside the copy: the project file it belongs to, so that the copy stays a plain project.
    QString OwnerFile() const { return FFolder + QStringLiteral("/recovery.owner"); }

    // Test seam: how long after the last change the copy is written.
    void SetDelay(std::chrono::milliseconds delay) { FTimer.setInterval(static_cast<int>(delay.count())); }

    // The copy an earlier run left, if it is worth offering: its project was never saved, is
    // gone, or is older than the copy. A copy older than its project is removed.
    std::optional<TRecoveryCopy> FindCopy();
    // Offers the copy an earlier run left (AskRestore); "Wiederherstellen" loads it as the
    // changed project of its file, "Verwerfen" removes it. Returns whether it was restored.
    bool OfferAtStart();
    // From now on follows the project's changes and saves.
    void Watch();

    // Something in the project may have changed: the copy follows after the delay.
    void Changed();
    // The project has nothing unsaved (saved, opened, started anew, let go on closing).
    void Settled();
    // Writes the copy at once if the project has unsaved changes (removes it otherwise) and
    // waits until it is on disk; whether that succeeded.
    bool WriteNow();
    // Brings the copy up to date with the project: the window thread only takes the text.
    void Update();
    // Waits for the file work handed over so far.
    bool Wait() { return FWriter.Wait(); }

    // "Wiederherstellen" / "Verwerfen"; replaceable for tests.
    TAskRestore AskRestore;

private:
    void removeFiles();

    TFileHandling& FHandling;
    QString FFolder;
    QTimer FTimer;
    TRecoveryWriter FWriter;
    bool FWatching = false;
};

// The question offering a recovery copy: which project, and when the copy was written.
QString RecoveryQuestion(const TRecoveryCopy& copy);
