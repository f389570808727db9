#include "project/FileLoad.h"

#include "core/SystemError.h"
#include "core/TextScan.h"
#include "core/UiText.h"
#include "project/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kTempAttempts = 100;

bool isControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// A line of nothing but blanks and control characters, which the program never writes and which
// holds nothing to lose.
bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), isControlOrBlank);
}

// A project kept behind a symbolic link is saved into the file the link names, so that the
// link stays and the real file gets the new content.
std::string linkTarget(const std::string& fileName) {
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) == nullptr)
        return fileName; // a dangling link is replaced like any other file
    return resolved;
}

std::string randomSuffix() {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string suffix(8, ' ');
    for (char& c : suffix)
        c = kChars[pick(generator)];
    return suffix;
}

// A short name beside the target, so that a target name of up to 255 bytes still has room.
std::string tempNameBeside(const std::string& target) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    const std::string name = ".signalo-" + randomSuffix() + ".tmp";
    return folder.empty() ? name : (folder / name).string();
}

// Gives the new file the old one's owner and group, then its access rights (a change of owner
// clears the set-user-ID bits). False when the system does not allow that owner and group.
bool takeOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Writes all of data at the given offset.
bool writeAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t count = ::pwrite(fd, data.data(), data.size(), offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(count));
        offset += count;
    }
    return true;
}

// Reads up to limit + 1 bytes, so that a file grown past the limit while it is read shows.
bool readBounded(int fd, std::size_t limit, std::string& content, int& error) {
    content.clear();
    for (;;) {
        const std::size_t used = content.size();
        const std::size_t chunk = std::min(kReadChunk, limit + 1 - used);
        content.resize(used + chunk);
        const ssize_t count = ::read(fd, content.data() + used, chunk);
        if (count < 0) {
            content.resize(used);
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        content.resize(used + static_cast<std::size_t>(count));
        if (count == 0 || content.size() > limit)
            return true;
    }
}

std::string tooLarge(std::size_t maxSize) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string limit = maxSize % kMiB == 0 ? std::to_string(maxSize / kMiB) + " MiB"
                                                  : std::to_string(maxSize) + " Bytes";
    return UiText(SG_TEXT("Signalo", "Die Datei ist zu groß (mehr als %1)"), {limit});
}

// Why a file of this type is no project file.
std::string notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return SystemErrorText(EISDIR);
    if (S_ISFIFO(mode))
        return UiText(SG_TEXT("Signalo", "Keine gewöhnliche Datei, sondern eine Pipe (FIFO)"));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return UiText(SG_TEXT("Signalo", "Keine gewöhnliche Datei, sondern ein Gerät"));
    if (S_ISSOCK(mode))
        return UiText(SG_TEXT("Signalo", "Keine gewöhnliche Datei, sondern ein Socket"));
    return UiText(SG_TEXT("Signalo", "Keine gewöhnliche Datei"));
}

// A key or a header as the report quotes it: short, and without control characters.
std::string shownText(std::string_view text) {
    constexpr std::size_t kShownChars = 32;
    std::string shown = CutToChars(text, kShownChars);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    if (shown.size() < text.size())
        shown += "…";
    return UiText(SG_TEXT("Signalo", "„%1“"), {shown});
}

} // namespace

TFLSet::TFLSet(std::string name, TCreateObject createObject)
    : FName(std::move(name)), FCreateObject(std::move(createObject)) {
    if (FName.size() > kFileKeyLength)
        FName.resize(kFileKeyLength);
}

TFLSet& TFLSet::Add(std::unique_ptr<TFLEintrag> entry) {
    if (entry)
        FEntries.push_back(std::move(entry));
    return *this;
}

const TFLEintrag* TFLSet::FindEntry(std::string_view key) const {
    for (const auto& entry : FEntries)
        if (entry->Name() == key)
            return entry.get();
    return nullptr;
}

void TFLSet::SaveSet(TFileLoad& writer, const TConfigurable& object) const {
    writer.WriteLine(FName);
    std::string line;
    for (const auto& entry : FEntries) {
        if (!entry->Written(object))
            continue;
        line = entry->Name();
        line += ' ';
        line += entry->WriteValue(object);
        writer.WriteLine(line);
    }
}

std::size_t TFLSet::entryIndex(std::string_view key) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i]->Name() == key)
            return i;
    return std::string_view::npos;
}

TConfigurable* TFLSet::LoadSet(TFileLoad& reader) const {
    TConfigurable* object = reader.MayCreate(*this) && FCreateObject ? FCreateObject() : nullptr;
    ReadEntries(reader, object);
    return object;
}

void TFLSet::ReadEntries(TFileLoad& reader, TConfigurable* object) const {
    std::vector<bool> seen(FEntries.size(), false);
    std::string line;
    bool more = true;
    for (;;) {
        reader.ReadLine(line, more);
        if (!more)
            break;
        if (line.empty())
            continue;
        if (line.front() == 'S') {
            reader.UnreadLine(std::move(line));
            break;
        }
        if (!object || isBlankLine(line))
            continue;
        const std::string_view text = line;
        const std::size_t blank = text.find(' ');
        const std::string_view key = text.substr(0, blank);
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        const std::size_t index = entryIndex(key);
        if (index == std::string_view::npos) {
            reader.ReportProblem(UiText(SG_TEXT("Signalo", "unbekannter Eintrag %1"), {shownText(key)}));
            continue;
        }
        seen[index] = true;
        const TFLEintrag& entry = *FEntries[index];
        const TReadResult result = entry.ReadValue(*object, value);
        if (result == TReadResult::NotRead)
            reader.ReportProblem(
                UiText(SG_TEXT("Signalo", "Wert von %1 nicht lesbar"), {shownText(entry.Name())}));
        if (result == TReadResult::Shortened)
            reader.ReportProblem(
                UiText(SG_TEXT("Signalo", "Text von %1 gekürzt"), {shownText(entry.Name())}));
        if (result == TReadResult::Bounded)
            reader.ReportProblem(UiText(SG_TEXT("Signalo", "Wert von %1 außerhalb von %2, begrenzt"),
                                        {shownText(entry.Name()), entry.AllowedRange()}));
    }
    // A setting the section may lack has its default where the line is missing (also when the
    // section is read into an object whose setting differs).
    std::size_t missing = 0;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        if (seen[i])
            continue;
        if (!object || !FEntries[i]->Optional()) {
            ++missing;
            continue;
        }
        FEntries[i]->SetDefault(*object);
    }
    // A file cut off ends inside its last section; the program always writes every other entry,
    // so the missing ones were lost with the rest of the file.
    if (object && missing > 0 && reader.EndedMidLine())
        reader.ReportProblem(
            missing == 1
                ? UiText(SG_TEXT("Signalo", "Die Datei endet im Abschnitt %1, es fehlt 1 Eintrag"),
                         {shownText(FName)})
                : UiText(SG_TEXT("Signalo", "Die Datei endet im Abschnitt %1, es fehlen %2 Einträge"),
                         {shownText(FName), std::to_string(missing)}));
}

void TFLSet::ValueCopy(TConfigurable& dest, const TConfigurable& source) const {
    for (const auto& entry : FEntries)
        entry->ValueCopy(source, dest);
}

TFileLoad::~TFileLoad() {
    abandon();
}

TFLSet& TFileLoad::AddSet(std::string name, TFLSet::TCreateObject createObject) {
    FSetList.push_back(std::make_unique<TFLSet>(std::move(name), std::move(createObject)));
    return *FSetList.back();
}

const TFLSet* TFileLoad::FindSet(std::string_view header) const {
    for (const auto& set : FSetList)
        if (header.starts_with(set->Name()))
            return set.get();
    return nullptr;
}

void TFileLoad::SaveFile(bool& ok) {
    OpenForWrite(ok);
    if (!ok)
        return;
    writeProject();
    ok = CloseFile();
}

void TFileLoad::LoadFile(bool& ok) {
    if (FBeforeLoad)
        FBeforeLoad();
    FReport = TLoadReport{};
    OpenForRead(ok);
    if (!ok)
        return;
    readSections();
    CloseFile();
}

std::string TFileLoad::SaveToText() {
    abandon();
    FMode = TMode::WritingText;
    resetWriteState();
    writeProject();
    std::string text = std::move(FWriteBuffer);
    abandon();
    return text;
}

void TFileLoad::LoadFromText(std::string text) {
    if (FBeforeLoad)
        FBeforeLoad();
    FReport = TLoadReport{};
    OpenText(std::move(text));
    readSections();
    CloseFile();
}

std::string TFileLoad::SectionText(const TFLSet& set, const TConfigurable& object) {
    TFileLoad writer;
    writer.FMode = TMode::WritingText;
    writer.resetWriteState();
    set.SaveSet(writer, object);
    std::string text = std::move(writer.FWriteBuffer);
    writer.abandon();
    return text;
}

void TFileLoad::ReadSection(const TFLSet& set, TConfigurable& object, std::string text) {
    TFileLoad reader;
    reader.OpenText(std::move(text));
    // The header names the section; the entries follow it.
    std::string header;
    bool more = true;
    reader.ReadLine(header, more);
    if (more)
        set.ReadEntries(reader, &object);
    reader.CloseFile();
}

TConfigurable* TFileLoad::CreateFromSection(const TFLSet& set, std::string text) {
    TFileLoad reader;
    reader.OpenText(std::move(text));
    std::string header;
    bool more = true;
    reader.ReadLine(header, more);
    TConfigurable* object = set.LoadSet(reader);
    reader.CloseFile();
    return object;
}

// The new content normally goes to a fresh file that replaces the old one by rename, so that
// the old file stays whole until the new one is complete on disk. Where a replacement would take
// something from the user (the file's other hard links, an owner and group this process cannot
// give the new file) or cannot be made (no right to create a file in the folder), the file is
// written in place instead, once the whole new content is ready.
void TFileLoad::OpenForWrite(bool& ok) {
    ok = false;
    abandon();
    FFailure.clear();
    if (FFileName.empty()) {
        fail(ENOENT);
        return;
    }
    FWriteTarget = linkTarget(FFileName);
    struct stat target {};
    const bool exists = ::stat(FWriteTarget.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) {
        fail(EISDIR);
        return;
    }
    // A write-protected project stays as it is, as it would if we opened it for writing.
    if (exists && ::access(FWriteTarget.c_str(), W_OK) != 0) {
        fail(errno);
        return;
    }
    const bool regular = exists && S_ISREG(target.st_mode);
    if (!regular || target.st_nlink == 1) {
        for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
            std::string tempName = tempNameBeside(FWriteTarget);
            const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                const int error = errno;
                const bool folderClosed = error == EACCES || error == EPERM || error == EROFS;
                if (!regular || !folderClosed) {
                    fail(error);
                    return;
                }
                break; // the folder takes no new file: in place
            }
            if (regular && !takeOwnerAndMode(fd, target)) {
                ::close(fd);
                std::remove(tempName.c_str());
                break; // the new file could not be the user's: in place
            }
            FFile = fd;
            FTempName = std::move(tempName);
            FMode = TMode::WritingFile;
            resetWriteState();
            ok = true;
            return;
        }
        if (!regular) {
            fail(EEXIST);
            return;
        }
    }
    const int fd = ::open(FWriteTarget.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return;
    }
    FFile = fd;
    FInPlace = true;
    FMode = TMode::WritingFile;
    resetWriteState();
    ok = true;
}

void TFileLoad::OpenForRead(bool& ok) {
    ok = false;
    abandon();
    FFailure.clear();
    std::string content;
    if (!ReadProjectFile(FFileName, content, FFailure))
        return;
    startReading(std::move(content));
    ok = true;
}

void TFileLoad::OpenText(std::string text) {
    abandon();
    startReading(std::move(text));
}

void TFileLoad::startReading(std::string text) {
    FContent = std::move(text);
    FReadPos = FContent.size() - SkipByteOrderMark(FContent).size();
    FLineNumber = 0;
    FEndedMidLine = false;
    FMode = TMode::Reading;
}

bool TFileLoad::CloseFile() {
    if (FMode == TMode::WritingFile)
        return commitFile();
    const bool ok = !(FMode == TMode::WritingText && FWriteFailed);
    abandon();
    return ok;
}

void TFileLoad::WriteLine(std::string_view text) {
    if (FMode != TMode::WritingFile && FMode != TMode::WritingText)
        return;
    if (FFailAfterLines && FLinesWritten >= *FFailAfterLines && !FWriteFailed) {
        fail(EIO);
        FWriteFailed = true;
    }
    ++FLinesWritten;
    if (FWriteFailed)
        return;
    while (!text.empty() && isControlOrBlank(text.back()))
        text.remove_suffix(1);
    FWriteBuffer.append(text);
    FWriteBuffer += "\r\n";
    // In place, nothing is written before the whole content is ready.
    if (FMode == TMode::WritingFile && !FInPlace && FWriteBuffer.size() >= kFlushSize)
        flushBuffer();
}

void TFileLoad::ReadLine(std::string& line, bool& more) {
    if (FPendingLine) {
        line = std::move(*FPendingLine);
        FPendingLine.reset();
        more = true;
        return;
    }
    line.clear();
    more = false;
    if (FMode != TMode::Reading || FReadPos >= FContent.size())
        return;
    more = true;
    ++FLineNumber;
    const std::size_t end = FContent.find_first_of("\r\n", FReadPos);
    if (end == std::string::npos) {
        line.assign(FContent, FReadPos);
        FReadPos = FContent.size();
        // Trailing blanks without a line break are no cut-off line.
        FEndedMidLine = !isBlankLine(line);
        return;
    }
    line.assign(FContent, FReadPos, end - FReadPos);
    FReadPos = end + 1;
    if (FContent[end] == '\r' && FReadPos < FContent.size() && FContent[FReadPos] == '\n')
        ++FReadPos;
}

void TFileLoad::UnreadLine(std::string line) {
    FPendingLine = std::move(line);
}

void TFileLoad::ReportProblem(std::string text) {
    ++FReport.ProblemCount;
    if (FReport.Problems.size() < kMaxListedProblems)
        FReport.Problems.push_back({FLineNumber, std::move(text)});
}

bool TFileLoad::MayCreate(const TFLSet& set) {
    if (!set.CountsAsInstrument())
        return true;
    if (FInstrumentsMade < kMaxInstruments) {
        ++FInstrumentsMade;
        return true;
    }
    if (FReport.SkippedInstruments == 0)
        FReport.FirstSkippedLine = FLineNumber;
    ++FReport.SkippedInstruments;
    return false;
}

void TFileLoad::writeProject() {
    if (!FProjectObjects)
        return;
    const std::vector<TProjectItem> items = FProjectObjects();
    for (const TProjectItem& item : items) {
        if (!item.Object || item.IsSubElement)
            continue;
        if (!item.FileSet) {
            if (FMessage)
                FMessage("SGFileLoadSet not assigned in Unit uInit!");
            continue;
        }
        item.FileSet->SaveSet(*this, *item.Object);
    }
}

void TFileLoad::readSections() {
    FInstrumentsMade = FInstrumentCount ? FInstrumentCount() : 0;
    std::string line;
    bool more = true;
    // Inside an unknown section, whose header was reported for all its lines.
    bool unknownSection = false;
    for (;;) {
        ReadLine(line, more);
        if (!more)
            break;
        if (line.empty())
            continue;
        if (line.front() != 'S') {
            if (!unknownSection && !isBlankLine(line))
                ReportProblem(UiText(SG_TEXT("Signalo", "Zeile außerhalb eines Abschnitts")));
            continue;
        }
        const TFLSet* set = FindSet(line);
        unknownSection = set == nullptr;
        if (unknownSection) {
            ReportProblem(UiText(SG_TEXT("Signalo", "unbekannter Abschnitt %1"), {shownText(line)}));
            continue;
        }
        set->LoadSet(*this);
    }
    // Every line the program writes ends with a line break; a file without one was cut off.
    if (FEndedMidLine)
        ReportProblem(UiText(SG_TEXT("Signalo", "Die Datei endet mitten in der Zeile")));
}

void TFileLoad::fail(int error) {
    if (FFailure.empty())
        FFailure = SystemErrorText(error);
}

bool TFileLoad::flushBuffer() {
    if (!FWriteFailed && !WriteAll(FFile, FWriteBuffer)) {
        fail(errno);
        FWriteFailed = true;
    }
    FWriteBuffer.clear();
    return !FWriteFailed;
}

bool TFileLoad::commitFile() {
    if (FInPlace) {
        const bool ok = commitInPlace();
        abandon();
        return ok;
    }
    bool ok = flushBuffer();
    if (ok && ::fsync(FFile) != 0) {
        fail(errno);
        ok = false;
    }
    if (::close(FFile) != 0) {
        fail(errno);
        ok = false;
    }
    FFile = -1;
    if (ok && ::rename(FTempName.c_str(), FWriteTarget.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (ok) {
        FTempName.clear();
        SyncFolderOf(FWriteTarget);
    }
    abandon();
    return ok;
}

// Room for a longer content is taken first, so that a full disk fails before the old content is
// touched; then the content, the new length and the flush to the disk.
bool TFileLoad::commitInPlace() {
    if (FWriteFailed)
        return false;
    struct stat old {};
    if (::fstat(FFile, &old) != 0) {
        fail(errno);
        return false;
    }
    const auto size = static_cast<off_t>(FWriteBuffer.size());
    if (size > old.st_size) {
        const int error = ::posix_fallocate(FFile, old.st_size, size - old.st_size);
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            [[maybe_unused]] const int restored = ::ftruncate(FFile, old.st_size);
            fail(error);
            return false;
        }
    }
    // Each step keeps its errno: the first failure is the reason the user reads.
    const auto step = [this](bool done) {
        if (!done)
            fail(errno);
        return done;
    };
    bool ok = step(writeAllAt(FFile, FWriteBuffer, 0));
    ok = ok && step(::ftruncate(FFile, size) == 0);
    ok = ok && step(::fsync(FFile) == 0);
    if (!step(::close(FFile) == 0))
        ok = false;
    FFile = -1;
    return ok;
}

void TFileLoad::abandon() {
    if (FFile >= 0) {
        ::close(FFile);
        FFile = -1;
    }
    if (!FTempName.empty()) {
        std::remove(FTempName.c_str());
        FTempName.clear();
    }
    FInPlace = false;
    FWriteBuffer = std::string();
    FContent = std::string();
    FReadPos = 0;
    FPendingLine.reset();
    FLineNumber = 0;
    FEndedMidLine = false;
    FMode = TMode::Closed;
}

void TFileLoad::resetWriteState() {
    FWriteBuffer.clear();
    FWriteFailed = false;
    FLinesWritten = 0;
}

std::string ExtractProjectPath(std::string_view name) {
    const size_t separator = name.find_last_of("/\\");
    if (separator == std::string_view::npos)
        return {};
    // Only the file's own name has to have an extension; folders may have dots of their own.
    const size_t dot = name.find('.', separator + 1);
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return {};
    return std::string(name.substr(0, separator + 1));
}

std::string_view SkipByteOrderMark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

bool ReadProjectFile(const std::string& fileName, std::string& content, std::string& reason,
                     std::size_t maxSize) {
    content.clear();
    if (fileName.empty()) {
        reason = SystemErrorText(ENOENT);
        return false;
    }
    // Non-blocking, so that opening a FIFO does not wait for a writer; no controlling terminal
    // from a terminal device. Its type is checked before a single byte is read.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    // Why the file is refused; empty when it was read.
    const std::string refusal = [&]() -> std::string {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return SystemErrorText(errno);
        if (!S_ISREG(info.st_mode))
            return notRegular(info.st_mode);
        if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
            return tooLarge(maxSize);
        content.reserve(static_cast<std::size_t>(info.st_size) + 1);
        int error = 0;
        if (!readBounded(fd, maxSize, content, error))
            return SystemErrorText(error);
        if (content.size() > maxSize)
            return tooLarge(maxSize);
        return {};
    }();
    ::close(fd);
    if (refusal.empty())
        return true;
    reason = refusal;
    content = std::string();
    return false;
}

std::string LoadReportText(const TLoadReport& report) {
    if (report.Empty())
        return {};
    std::string text = UiText(SG_TEXT("Signalo", "Die Datei wurde nur teilweise geladen:"));
    for (const TLoadProblem& problem : report.Problems)
        text +=
            "\n" + UiText(SG_TEXT("Signalo", "Zeile %1: %2"), {std::to_string(problem.Line), problem.Text});
    if (report.ProblemCount > report.Problems.size())
        text += "\n" + UiText(SG_TEXT("Signalo", "… und %1 weitere"),
                              {std::to_string(report.ProblemCount - report.Problems.size())});
    if (report.SkippedInstruments > 0)
        text += "\n" +
                UiText(report.SkippedInstruments == 1
                           ? SG_TEXT("Signalo", "Ab Zeile %1: %2 Instrument nicht geladen, ein Projekt hat "
                                                "höchstens %3 Instrumente")
                           : SG_TEXT("Signalo", "Ab Zeile %1: %2 Instrumente nicht geladen, ein Projekt hat "
                                                "höchstens %3 Instrumente"),
                       {std::to_string(report.FirstSkippedLine), std::to_string(report.SkippedInstruments),
                        std::to_string(kMaxInstruments)});
    return text;
}
