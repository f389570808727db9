#pragma once

#include <string>

// The system's reason for an errno value as the user reads it: in German. The system's own German
// text where a German locale is installed, the program's own for the common file, device and
// network errors where none is, and the system's plain text for anything else.
std::string SystemErrorText(int error);

// "what: reason", the form every file, port and connect failure is reported in.
std::string DescribeFailure(const std::string& what, int error);

// Lets a write past the process's file size limit fail with EFBIG, which the writer reports,
// instead of SIGXFSZ ending the whole program. Process-wide; called once at start-up.
void IgnoreFileSizeSignal();
