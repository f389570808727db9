#pragma once

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

class QFrame;
class QPlainTextEdit;
class QShowEvent;

// The console sheet: the running text of channel 0, light on dark grey, as the console store
// hands it.
class TConsoleSheet : public QWidget {
public:
    static inline const QColor kBackground{64, 64, 64};
    static inline const QColor kText{224, 224, 224};

    explicit TConsoleSheet(QWidget* parent = nullptr);

    // The console's lines, the last being the line being written.
    void ShowLines(const std::vector<std::string>& lines);
    void Clear();
    void ScrollToEnd();

    QFrame* Frame = nullptr;
    // Made when the sheet is first shown or given lines: the first text box and its
    // fixed-pitch font are a noticeable part of the program's start.
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
};
