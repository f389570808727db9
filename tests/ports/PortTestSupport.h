#pragma once

#include "core/Term.h"
#include "ports/UdpSocket.h"

#include <cstddef>
#include <string>
#include <vector>

// A local UDP port on 127.0.0.1 that was free a moment ago.
inline std::string freeUdpPort() {
    TUdpSocket probe;
    probe.Bind("127.0.0.1", "0");
    return std::to_string(probe.LocalPort());
}

// The terminal page text without the line breaks that the 80-column page inserts.
inline std::string pageText(TTerm& term) {
    std::string text;
    term.Refresh(text);
    std::erase(text, '\n');
    return text;
}

// The command list with its running numbers, as the terminal shows it after Clear.
inline std::vector<TCommandRow> numbered(const std::vector<TCommandRow>& rows) {
    std::vector<TCommandRow> result;
    for (std::size_t i = 0; i < rows.size(); ++i)
        result.push_back({std::to_string(i + 1) + " | " + rows[i].Command, rows[i].Mark});
    return result;
}
