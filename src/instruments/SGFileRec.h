#pragma once

#include "instruments/SGElement.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class TShape;

// The recorder's open text file. Every write goes to the system at once (no buffering in the
// program), so what was written survives a crash of the program; a failure keeps the system's
// error number. The file is only ever appended to: opening never shortens what is there.
class TRecordFile {
public:
    TRecordFile() = default;
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Opens the file for appending, creating it where it does not exist.
    bool Open(const std::string& name);
    // Writes the whole text or fails.
    bool Write(std::string_view text);
    // A failure to close is ignored.
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    // Whether the file held nothing when it was opened (a device counts as empty).
    bool WasEmpty() const { return FWasEmpty; }
    // What has to come first so that the next text starts on a line of its own: nothing, or
    // the end of a line that an earlier, torn write left open.
    std::string_view LineBreakNeeded() const { return FLineBreak; }
    // The system's error number of the last failure.
    int Error() const { return FError; }

private:
    int FHandle = -1;
    int FError = 0;
    bool FWasEmpty = true;
    std::string_view FLineBreak;
};

// The name a kept recording gets: the number before the extension ("messung.dat" and 1 give
// "messung-1.dat"), or at the end of a name without one ("messung" gives "messung-1").
std::string NumberedName(const std::string& name, int number);

// Renames `from` to `to` unless `to` exists; never replaces a file. False with the system's
// error number otherwise (EEXIST when `to` exists).
bool RenameNoReplace(const std::string& from, const std::string& to, int& error);

// Moves an earlier, non-empty recording out of the way under the first free numbered name
// beside it. `keptName` is that name, or empty when there was nothing to keep (no file, an
// empty one, or no regular file). False with the system's error number when it could not be
// moved; the file is then untouched.
bool KeepEarlierRecording(const std::string& name, std::string& keptName, int& error);

// Appends a value as a project file writes a real: general form, at most 15 significant
// digits, the given decimal separator (the same text as FloatToText, made without allocating).
void AppendRealText(std::string& out, double value, char separator);

// The file recorder: writes every value its formula delivers to a text file, one line per
// value, optionally numbered and time-stamped, optionally in a form spreadsheets split into
// columns. An earlier recording is never overwritten: a fresh start keeps it under a numbered
// name. On the worksheet it is a small grey box with its caption and the full name of its file,
// shown in edit mode only, unless it has something to say (a kept recording, a failure).
class TSGFileRec : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 10,
        .TypeName = "SGFileRec",
        .SectionName = "SGFILEREC",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = true,
        .WantsStream = true,
        .HiddenInRun = true,
        .DefaultWidth = 100,
        .DefaultHeight = 40,
        .AddButton = "ButtonAddFileRec",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr const char* kDefaultFileName = "record.dat";
    static constexpr int kLabelLeft = 3;
    static constexpr int kLabelHeight = 20;

    // One delivered value: milliseconds since the start of recording, and the value.
    struct TRecord {
        int64_t Time = 0;
        double Value = 0.0;
    };
    // The monotonic millisecond counter the time stamps come from, and the wall clock of the
    // header lines; both replaceable for tests.
    using TMilliseconds = std::function<int64_t()>;
    using TWallClock = std::function<QDateTime()>;

    // The kind: its settings, its section "SGFILEREC" and its sheet "Dateirekorder".
    static const TInstrumentKind& Kind();
    // A default recorder on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGFileRec(TInstrumentHost& host);
    // Writes what is still buffered into an open file and closes it. Destroy runs this after
    // the recorder has left the channels, so no value can arrive after the last write.
    ~TSGFileRec() override;

    // Any thread: stores the value and appends it to the record buffer; nothing is dropped.
    void SetValue(double value) override;
    // The display tick: writes the buffered values, one line each, and hands them to the system.
    void UpdateDisplay() override;
    // "Werte löschen": the next start creates the file afresh.
    void ResetValue() override;
    // Connecting: starts a fresh file (keeping an earlier recording under a numbered name) or
    // appends to the file of the last recording, and writes the header line.
    void StreamStart() override;
    // Disconnecting: writes what is buffered, keeps the recording time reached and closes.
    void StreamStop() override;
    void UpdateCaption() override;
    void SourceChanged() override;
    // The box shows the file in the project's new folder.
    void ProjectFolderChanged() override;
    // Hidden in run mode like it asks, except while it has something to say.
    void setVisible(bool visible) override;

    // The file written: "record.dat" for an empty name; an absolute name unchanged; any other
    // name inside the project folder.
    std::string ResolveFileName() const;

    // Replaces the clocks; set before recording starts.
    void SetClock(TMilliseconds milliseconds, TWallClock wallClock);

    // Whether the last start or write failed; the reason is the system's, in German.
    bool Failed() const { return FFailed; }
    const std::string& FailureReason() const { return FFailureReason; }
    // What the box says about the last start besides a failure ("Vorherige Aufzeichnung
    // gesichert als messung-1.dat"); empty when there is nothing to say.
    const std::string& Notice() const { return FNotice; }
    bool FileOpen() const { return FFile.IsOpen(); }

    // Accessors of the recorder's own settings.
    void GetFileName(std::string& value) const { value = FFileName; }
    void SetFileName(const std::string& value);
    void GetOrdinal(bool& value) const { value = FOrdinal; }
    void SetOrdinal(const bool& value);
    void GetTimestamp(bool& value) const { value = FTimestamp; }
    void SetTimestamp(const bool& value);
    void GetCsv(bool& value) const { value = FCsv; }
    void SetCsv(const bool& value);

    TShape* FFrame = nullptr;
    QLabel* FCaption = nullptr;
    QLabel* FFileLabel = nullptr;
    // In place of the caption while there is something to say.
    QLabel* FStatusLabel = nullptr;
    std::string FFileName = kDefaultFileName;
    bool FOrdinal = true;
    bool FTimestamp = false;
    bool FCsv = false;

    // Run-time state, all on the user-interface thread except FStartTick. Line numbers are 64
    // bits: at 100,000 values a second 32 would wrap after six hours.
    bool FFileStarted = false;
    int64_t FLineNo = 0;
    std::atomic<int64_t> FStartTick{0};
    int64_t FPausedElapsed = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();
    // Appends one record to the buffer being filled, on the thread that delivered it.
    void RecordValue(double value);
    // Writes the buffered records if a file is open; discards them after a failure; keeps
    // them for the next start otherwise. `showFailure` is false only while being destroyed.
    void writeBuffered(bool showFailure);
    void appendLines(const TRecord* first, const TRecord* last);
    void fail(int error, bool show);
    // Shows a text in place of the caption (red for a failure) and the box on every sheet.
    void showStatus(const std::string& text, const std::string& toolTip, bool failure);
    void clearStatus();
    // The file label shows the full name of the file.
    void refreshFileLabel();
    std::string headerLine() const;

    TMilliseconds FMilliseconds;
    TWallClock FWallClock;
    TRecordFile FFile;
    // From StreamStart to StreamStop: a stop without a start leaves the recording time alone.
    bool FRecording = false;
    // The file of the last good start: a start on another file starts it afresh.
    std::string FRecordedName;
    bool FFailed = false;
    std::string FFailureReason;
    std::string FNotice;
    bool FVisibleWanted = false;

    // The records being filled by the delivering thread, swapped under the lock at each tick
    // with the emptied records the tick has written (so both keep their capacity).
    std::mutex FBufferLock;
    std::vector<TRecord> FFilling;
    std::vector<TRecord> FDraining;
    std::string FLines;
};
