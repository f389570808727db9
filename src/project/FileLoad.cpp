#include "project/FileLoad.h"

#include "project/FileIo.h"

#include <cerrno>
#include <climits>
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

// Reads the whole file; false on a read error or when the path is a folder.
bool readAll(int fd, std::string& content) {
    content.clear();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
        const std::size_t used = content.size();
        content.resize(used + kReadChunk);
        const ssize_t count = ::read(fd, content.data() + used, kReadChunk);
        if (count < 0) {
            content.resize(used);
            if (errno == EINTR)
                continue;
            return false;
        }
        content.resize(used + static_cast<std::size_t>(count));
        if (count == 0)
            return true;
    }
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
        line = entry->Name();
        line += ' ';
        line += entry->WriteValue(object);
        writer.WriteLine(line);
    }
}

TConfigurable* TFLSet::LoadSet(TFileLoad& reader) const {
    TConfigurable* object = FCreateObject ? FCreateObject() : nullptr;
    ReadEntries(reader, object);
    return object;
}

void TFLSet::ReadEntries(TFileLoad& reader, TConfigurable* object) const {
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
        if (!object)
            continue;
        const std::string_view text = line;
        const std::size_t blank = text.find(' ');
        const std::string_view key = text.substr(0, blank);
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        if (const TFLEintrag* entry = FindEntry(key))
            entry->ReadValue(*object, value);
    }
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
    if (FFileName.empty())
        return;
    FWriteTarget = linkTarget(FFileName);
    struct stat target {};
    const bool exists = ::stat(FWriteTarget.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return;
    // A write-protected project stays as it is, as it would if we opened it for writing.
    if (exists && ::access(FWriteTarget.c_str(), W_OK) != 0)
        return;
    const bool regular = exists && S_ISREG(target.st_mode);
    if (!regular || target.st_nlink == 1) {
        for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
            std::string tempName = tempNameBeside(FWriteTarget);
            const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                const bool folderClosed = errno == EACCES || errno == EPERM || errno == EROFS;
                if (!regular || !folderClosed)
                    return;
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
        if (!regular)
            return;
    }
    const int fd = ::open(FWriteTarget.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    FFile = fd;
    FInPlace = true;
    FMode = TMode::WritingFile;
    resetWriteState();
    ok = true;
}

void TFileLoad::OpenForRead(bool& ok) {
    ok = false;
    abandon();
    if (FFileName.empty())
        return;
    const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool read = readAll(fd, FContent);
    ::close(fd);
    if (!read) {
        FContent = std::string();
        return;
    }
    FReadPos = 0;
    FMode = TMode::Reading;
    ok = true;
}

void TFileLoad::OpenText(std::string text) {
    abandon();
    FContent = std::move(text);
    FReadPos = 0;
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
    if (FFailAfterLines && FLinesWritten >= *FFailAfterLines)
        FWriteFailed = true;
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
    const std::size_t end = FContent.find_first_of("\r\n", FReadPos);
    if (end == std::string::npos) {
        line.assign(FContent, FReadPos);
        FReadPos = FContent.size();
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
    std::string line;
    bool more = true;
    for (;;) {
        ReadLine(line, more);
        if (!more)
            return;
        if (line.empty() || line.front() != 'S')
            continue;
        // An unknown header is passed over; its lines do not begin with "S" and are skipped here.
        if (const TFLSet* set = FindSet(line))
            set->LoadSet(*this);
    }
}

bool TFileLoad::flushBuffer() {
    if (!FWriteFailed && !WriteAll(FFile, FWriteBuffer))
        FWriteFailed = true;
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
    if (ok && ::fsync(FFile) != 0)
        ok = false;
    if (::close(FFile) != 0)
        ok = false;
    FFile = -1;
    if (ok && ::rename(FTempName.c_str(), FWriteTarget.c_str()) != 0)
        ok = false;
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
    if (::fstat(FFile, &old) != 0)
        return false;
    const auto size = static_cast<off_t>(FWriteBuffer.size());
    if (size > old.st_size) {
        const int error = ::posix_fallocate(FFile, old.st_size, size - old.st_size);
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            [[maybe_unused]] const int restored = ::ftruncate(FFile, old.st_size);
            return false;
        }
    }
    bool ok = writeAllAt(FFile, FWriteBuffer, 0);
    if (ok && ::ftruncate(FFile, size) != 0)
        ok = false;
    if (ok && ::fsync(FFile) != 0)
        ok = false;
    if (::close(FFile) != 0)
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
