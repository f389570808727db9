#pragma once

#include "project/FileEntries.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFileLoad;

// The largest project file that is opened; anything larger is no project of this program.
inline constexpr std::size_t kMaxProjectFileSize = 64 * 1024 * 1024;
// The most instruments one load creates: tens of thousands of widgets overlapping on one
// worksheet take the toolkit's painting past its stack, and no user places that many.
inline constexpr std::size_t kMaxInstruments = 10000;
// The most skipped lines the load report lists one by one; the rest are counted.
inline constexpr std::size_t kMaxListedProblems = 20;

// One line that a load passed over or changed, and why.
struct TLoadProblem {
    std::size_t Line = 0;
    std::string Text;
    bool operator==(const TLoadProblem&) const = default;
};

// What a load could not take from its text.
struct TLoadReport {
    // The first kMaxListedProblems problems, in line order.
    std::vector<TLoadProblem> Problems;
    std::size_t ProblemCount = 0;
    // Instrument sections passed over at the instrument limit, and the line of the first.
    std::size_t SkippedInstruments = 0;
    std::size_t FirstSkippedLine = 0;

    bool Empty() const { return ProblemCount == 0 && SkippedInstruments == 0; }
};

// The report as the user reads it, one line per problem; empty when nothing was passed over.
std::string LoadReportText(const TLoadReport& report);

// Reads a whole project file: only a regular file of at most maxSize bytes. A FIFO, a device or
// a folder is refused at once, without waiting for a writer or reading endless data. On failure
// `reason` says why, in German.
bool ReadProjectFile(const std::string& fileName, std::string& content, std::string& reason,
                     std::size_t maxSize = kMaxProjectFileSize);

// The text without a UTF-8 byte-order mark at its start (some editors put one there).
std::string_view SkipByteOrderMark(std::string_view text);

// Describes one class's project-file section: its header, how to make a fresh object of the
// class, and its settings in line order.
class TFLSet {
public:
    // Makes an object with default settings, already placed in its list (nullptr: none made).
    using TCreateObject = std::function<TConfigurable*()>;

    TFLSet(std::string name, TCreateObject createObject);
    TFLSet(const TFLSet&) = delete;
    TFLSet& operator=(const TFLSet&) = delete;

    const std::string& Name() const { return FName; }
    const std::vector<std::unique_ptr<TFLEintrag>>& Entries() const { return FEntries; }
    // Sections of instruments count toward kMaxInstruments.
    void SetCountsAsInstrument(bool counts) { FCountsAsInstrument = counts; }
    bool CountsAsInstrument() const { return FCountsAsInstrument; }

    // Appends an entry, e.g. Add<TFLEString>("denom", &TSGLed::GetDenom, &TSGLed::SetDenom).
    template <class Entry, class... Args> TFLSet& Add(std::string key, Args&&... args) {
        return Add(std::make_unique<Entry>(std::move(key), std::forward<Args>(args)...));
    }
    TFLSet& Add(std::unique_ptr<TFLEintrag> entry);

    // The first entry whose key is exactly `key`.
    const TFLEintrag* FindEntry(std::string_view key) const;

    // Writes the header and one line per entry.
    void SaveSet(TFileLoad& writer, const TConfigurable& object) const;
    // Creates an object and reads the section's lines into it, up to the next header line,
    // which is pushed back for the caller. Returns the object made. Lines it cannot read go to
    // the reader's load report.
    TConfigurable* LoadSet(TFileLoad& reader) const;
    // Reads the section's lines into an object that exists already (nullptr: the lines are passed
    // over), up to the next header line, which is pushed back for the caller.
    void ReadEntries(TFileLoad& reader, TConfigurable* object) const;
    // Copies every setting, entry by entry, from one object of the class to another.
    void ValueCopy(TConfigurable& dest, const TConfigurable& source) const;

private:
    // The first entry whose key is exactly `key` (its place in FEntries), or npos.
    std::size_t entryIndex(std::string_view key) const;

    std::string FName;
    TCreateObject FCreateObject;
    std::vector<std::unique_ptr<TFLEintrag>> FEntries;
    bool FCountsAsInstrument = false;
};

// One object to save: the object, its class's descriptor (nullptr when the class registered
// none) and whether it is a hidden companion that gets no section of its own.
struct TProjectItem {
    const TConfigurable* Object = nullptr;
    const TFLSet* FileSet = nullptr;
    bool IsSubElement = false;
};

// Reads and writes project files through the registered section descriptors.
class TFileLoad {
public:
    using TProjectObjects = std::function<std::vector<TProjectItem>()>;
    using TMessage = std::function<void(const std::string&)>;
    using TBeforeLoad = std::function<void()>;
    using TInstrumentCount = std::function<std::size_t()>;

    TFileLoad() = default;
    ~TFileLoad();
    TFileLoad(const TFileLoad&) = delete;
    TFileLoad& operator=(const TFileLoad&) = delete;

    // Registers a section; the caller then adds its entries to the set returned.
    TFLSet& AddSet(std::string name, TFLSet::TCreateObject createObject);
    const std::vector<std::unique_ptr<TFLSet>>& SetList() const { return FSetList; }
    // The first registered set whose name the header line begins with.
    const TFLSet* FindSet(std::string_view header) const;

    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    const std::string& FileName() const { return FFileName; }

    // Ports first, then instruments, each in its list's order.
    void SetProjectObjects(TProjectObjects projectObjects) { FProjectObjects = std::move(projectObjects); }
    // Shows a message box to the user.
    void SetMessageHandler(TMessage message) { FMessage = std::move(message); }
    // Called at the start of every load (the property panel lets go of its object there).
    void SetBeforeLoad(TBeforeLoad beforeLoad) { FBeforeLoad = std::move(beforeLoad); }
    // How many instruments exist before a load; they count toward kMaxInstruments.
    void SetInstrumentCount(TInstrumentCount count) { FInstrumentCount = std::move(count); }

    // What the last load passed over.
    const TLoadReport& LoadReport() const { return FReport; }
    // Why the last open or save failed, in German.
    const std::string& FailureReason() const { return FFailure; }
    // The number of the line ReadLine gave last (the first line is 1).
    std::size_t LineNumber() const { return FLineNumber; }
    // The text ended without a line break after its last line: the file was cut off.
    bool EndedMidLine() const { return FEndedMidLine; }
    // Notes a problem with the line ReadLine gave last.
    void ReportProblem(std::string text);
    // Whether one more object of the set may be made; counts it when it may, and notes the
    // section as passed over when it may not.
    bool MayCreate(const TFLSet& set);

    // Writes the whole project to FileName. The old file stays untouched until the new one is
    // complete on disk; the file keeps its owner, group, access rights and hard links. ok is
    // false when it could not be written.
    void SaveFile(bool& ok);
    // Reads FileName and creates the objects it describes, added to those that exist. ok is
    // false when it is no readable regular file of at most kMaxProjectFileSize bytes.
    void LoadFile(bool& ok);
    // The same two on a text in memory (copy and paste, fuzzing).
    std::string SaveToText();
    void LoadFromText(std::string text);

    // One object's section, header line included, exactly as a project file holds it.
    static std::string SectionText(const TFLSet& set, const TConfigurable& object);
    // Applies a section text (as SectionText gives it) to an object of the set's class that
    // exists already, as loading would apply it to a fresh one.
    static void ReadSection(const TFLSet& set, TConfigurable& object, std::string text);
    // Makes an object through the set's factory and reads a section text into it.
    static TConfigurable* CreateFromSection(const TFLSet& set, std::string text);

    // Line primitives. Writing goes to a fresh file beside FileName that CloseFile puts in
    // its place, or, where that would take the file from its user, into the file itself once
    // CloseFile has the whole content; it returns false when anything failed.
    void OpenForWrite(bool& ok);
    void OpenForRead(bool& ok);
    void OpenText(std::string text);
    bool CloseFile();
    // Right-trims (codes 0..32) and writes the line with CR LF.
    void WriteLine(std::string_view text);
    // The pushed-back line if there is one, else the next line (ended by CR LF, LF or CR, or
    // by the end of the text); more is false when no line is left.
    void ReadLine(std::string& line, bool& more);
    // Only one line can be pushed back.
    void UnreadLine(std::string line);

    // Test hook: makes every write after the given number of lines fail (nullopt: never).
    void FailWritesAfter(std::optional<std::size_t> lines) { FFailAfterLines = lines; }

private:
    enum class TMode { Closed, Reading, WritingFile, WritingText };

    void writeProject();
    void readSections();
    void startReading(std::string text);
    // Keeps the first reason a write or an open failed.
    void fail(int error);
    bool flushBuffer();
    bool commitFile();
    bool commitInPlace();
    void abandon();
    void resetWriteState();

    std::vector<std::unique_ptr<TFLSet>> FSetList;
    std::string FFileName;
    TProjectObjects FProjectObjects;
    TMessage FMessage;
    TBeforeLoad FBeforeLoad;
    TInstrumentCount FInstrumentCount;
    TLoadReport FReport;
    std::size_t FInstrumentsMade = 0;
    std::string FFailure;

    TMode FMode = TMode::Closed;
    std::string FContent; // the whole file while reading
    std::size_t FReadPos = 0;
    std::optional<std::string> FPendingLine;
    std::size_t FLineNumber = 0;
    // The line ReadLine gave last ended at the end of the text, without a line break.
    bool FEndedMidLine = false;

    int FFile = -1; // descriptor of the file being written
    std::string FTempName;
    // The target itself is written (its other hard links, owner or folder rule out a new file).
    bool FInPlace = false;
    // The file the save replaces: FileName, or what it links to when it is a symbolic link.
    std::string FWriteTarget;
    std::string FWriteBuffer;
    bool FWriteFailed = false;
    std::size_t FLinesWritten = 0;
    std::optional<std::size_t> FFailAfterLines;
};

// The folder part of a file name, everything up to and including its last separator ("/" or
// "\"), a dot in a folder name included; empty when the name has no folder, or when its own
// name has no dot or ends in its first dot.
std::string ExtractProjectPath(std::string_view name);
