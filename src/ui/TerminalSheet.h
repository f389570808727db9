#pragma once

#include "core/Term.h"

#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class QShowEvent;
class QTableWidget;

// The terminal sheet: the character page of the terminal-source port and, beside it, the list
// of commands framed from that traffic. Shows what the terminal store hands it. The page and the
// list are made when the sheet is first shown or given something to show.
class TTerminalSheet : public QWidget {
public:
    static constexpr int kListWidth = 300;
    static constexpr int kMarkColumnWidth = 80;

    explicit TTerminalSheet(QWidget* parent = nullptr);

    // The page text as TTerm::Refresh gives it, lines separated by "\n".
    void ShowPage(const std::string& text);
    void ShowCommands(const std::vector<TCommandRow>& rows);
    // An empty page of one empty line and an empty command list.
    void Clear();

    // None until the sheet was first shown or given something to show.
    QPlainTextEdit* Memo1 = nullptr;
    QTableWidget* CommandList = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
};
