#pragma once

#include <string>
#include <string_view>

// Writes all of data to the descriptor, again after an interruption; false on a write error.
bool WriteAll(int fd, std::string_view data);
// Makes a rename or removal in the file's folder durable; a failure here changes nothing.
void SyncFolderOf(const std::string& fileName);
