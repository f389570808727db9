#pragma once

#include "core/Term.h"
#include "ports/Pty.h"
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

// The terminal as a test last saw it: the command list and the page text.
struct TermSeen {
    std::vector<TCommandRow> rows;
    std::string page;
};

// Waits until the last row of the command list is `command`, quoted and marked as decoded, and
// the page text ends with `pageEnd`; `seen` keeps what the terminal showed last. A receive
// thread puts a command's characters on the page, decodes it and then lists it, so once the
// row of a closing command is there, everything that arrived before it is on the page, decoded
// and listed.
inline bool WaitForCommandRow(TTerm& term, const std::string& command, const std::string& pageEnd,
                              TermSeen& seen) {
    const std::string rowEnd = " | '" + command + "'";
    seen = {};
    return WaitUntil([&] {
        // Refresh hands out the page only when it changed, so the last text seen is kept.
        if (std::string page; term.Refresh(page)) {
            std::erase(page, '\n');
            seen.page = std::move(page);
        }
        seen.rows = term.CommandRows();
        return !seen.rows.empty() && seen.rows.back().Command.ends_with(rowEnd) && seen.rows.back().Mark == "x" &&
               seen.page.ends_with(pageEnd);
    });
}
