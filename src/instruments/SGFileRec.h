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
// reason.
class TRecordFile {
public:
    TRecordFile() = default;
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Creates the file afresh (replacing one that exists) or opens it for appending.
    bool Open(const std::string& name, bool append);
    // Writes the whole text or fails.
    bool Write(std::string_view text);
    // A failure to close is ignored.
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    // The system's reason for the last failure.
    const std::string& Error() const { return FError; }

private:
    int FHandle = -1;
    std::string FError;
};

// Appends a value as a project file writes a real: general form, at most 15 significant
// digits, the given decimal separator (the same text as FloatToText, made without allocating).
void AppendRealText(std::string& out, double value, char separator);

// The file recorder: writes every value its formula delivers to a text file, one line per
// value, optionally numbered and time-stamped, optionally in a form spreadsheets split into
// columns. On the worksheet it is a small grey box with its caption and its file name, shown in
// edit mode only, unless it has a failure to show.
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
    // Connecting: creates or appends to the file and writes the header line.
    void StreamStart() override;
    // Disconnecting: writes what is buffered, keeps the recording time reached and closes.
    void StreamStop() override;
    void UpdateCaption() override;
    void SourceChanged() override;
    // Hidden in run mode like it asks, except while a failure has to be seen.
    void setVisible(bool visible) override;

    // The file written: the project folder with "record.dat" for an empty name, an absolute name
    // or one with its own folder unchanged, any other name inside the project folder.
    std::string ResolveFileName() const;

    // Replaces the clocks; set before recording starts.
    void SetClock(TMilliseconds milliseconds, TWallClock wallClock);

    // Whether the last start or write failed; the reason is the system's.
    bool Failed() const { return FFailed; }
    const std::string& FailureReason() const { return FFailureReason; }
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
    std::string FFileName = kDefaultFileName;
    bool FOrdinal = true;
    bool FTimestamp = false;
    bool FCsv = false;

    // Run-time state, all on the user-interface thread except FStartTick.
    bool FFileStarted = false;
    int32_t FLineNo = 0;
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
    void fail(const std::string& reason, bool show);
    void clearFailure();
    std::string headerLine() const;

    TMilliseconds FMilliseconds;
    TWallClock FWallClock;
    TRecordFile FFile;
    // From StreamStart to StreamStop: a stop without a start leaves the recording time alone.
    bool FRecording = false;
    bool FFailed = false;
    std::string FFailureReason;
    bool FVisibleWanted = false;

    // The records being filled by the delivering thread, swapped under the lock at each tick
    // with the emptied records the tick has written (so both keep their capacity).
    std::mutex FBufferLock;
    std::vector<TRecord> FFilling;
    std::vector<TRecord> FDraining;
    std::string FLines;
};
