/*
 * Two POSIX write helpers: WriteAll loops until every byte is written, and SyncFolderOf fsyncs the
 * file's folder so that a rename there is durable.
 */
#include "project/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write drops only the bytes it wrote; the next round sends the rest.
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void SyncFolderOf(const std::string& fileName) {
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare file name has an empty parent, so the current folder is synced.
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
