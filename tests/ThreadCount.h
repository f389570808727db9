#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The threads of this process as the system lists them, all or those of one name (the name a
// thread gives itself, at most 15 characters).
inline int ThreadCount(std::string_view name = {}) {
    int count = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        if (name.empty()) {
            ++count;
            continue;
        }
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        if (std::getline(comm, taskName) && taskName == name)
            ++count;
    }
    return count;
}

// The name the charts' sampling thread gives itself.
inline constexpr std::string_view kSamplingThreadName = "signalo-sampler";
