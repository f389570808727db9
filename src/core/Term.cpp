#include "core/Term.h"

#include "core/Console.h"

void TTerm::addCharLocked(char ch) {
    int32_t column = FCurCol + 1;
    int32_t line = FCurLine;
    if (column > kColumns) {
        column = 1;
        line = line + 1 == kLines ? 0 : line + 1;
    }
    FLines[static_cast<size_t>(line)][static_cast<size_t>(column - 1)] = ch;
    FCurCol = column;
    FCurLine = line;
    FDirty = true;
}

void TTerm::AddChar(char ch) {
    std::lock_guard lock(FPageLock);
    addCharLocked(ch);
}

void TTerm::AddChars(std::string_view text) {
    std::lock_guard lock(FPageLock);
    for (char ch : text)
        addCharLocked(ch);
}

void TTerm::AddCommand(std::string_view text, bool processed) {
    if (text.empty())
        return;
    std::lock_guard lock(FCommandLock);
    ++FCommandCount;
    if (FRows.size() >= kMaxRows)
        FRows.pop_front();
    FRows.push_back({std::to_string(FCommandCount) + " | " + std::string(text), processed ? "x" : ""});
    FCommandVersion.fetch_add(1, std::memory_order_acq_rel);
}

void TTerm::AddQuotedCommand(std::string_view command, bool processed) {
    std::string text;
    text.reserve(command.size() + 2);
    text += '\'';
    text += command;
    text += '\'';
    AddCommand(text, processed);
}

bool TTerm::Refresh(std::string& text) {
    std::lock_guard lock(FPageLock);
    if (!FDirty)
        return false;
    FDirty = false;
    text.clear();
    for (int32_t line = 0; line < FCurLine; ++line) {
        text.append(FLines[static_cast<size_t>(line)].data(), kColumns);
        text += '\n';
    }
    text.append(FLines[static_cast<size_t>(FCurLine)].data(), static_cast<size_t>(FCurCol));
    return true;
}

void TTerm::Clear() {
    {
        std::lock_guard lock(FPageLock);
        FCurLine = 0;
        FCurCol = 0;
        // The view is emptied by Clear's caller; nothing is pending afterwards.
        FDirty = false;
    }
    std::lock_guard lock(FCommandLock);
    FRows.clear();
    FCommandCount = 0;
    FCommandVersion.fetch_add(1, std::memory_order_acq_rel);
}

TColor TTerm::FrameColor(bool connected) const { return MonitorFrameColor(Enabled(), connected); }

std::vector<TCommandRow> TTerm::CommandRows() const {
    std::lock_guard lock(FCommandLock);
    return {FRows.begin(), FRows.end()};
}

int32_t TTerm::CommandCount() const {
    std::lock_guard lock(FCommandLock);
    return FCommandCount;
}
