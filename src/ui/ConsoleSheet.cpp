/*
 * Shows the console's lines in a read-only text box inside a framed box. The text box is made
 * lazily by build, on the first show or the first ShowLines call. Clear and ScrollToEnd do nothing
 * until it exists. ShowLines replaces the whole text each time and then scrolls to the end.
 */
#include "ui/ConsoleSheet.h"

#include "ui/Fonts.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TConsoleSheet::TConsoleSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConsoleSheet"));

    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::Box);
    Frame->setLineWidth(1);
    auto* frameLayout = new QVBoxLayout(Frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
}

void TConsoleSheet::build() {
    // This guard lets build be called again safely, so showEvent and ShowLines can both call it.
    if (Memo1)
        return;
    Memo1 = new QPlainTextEdit(Frame);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setFont(FixedFont(13));
    QPalette colours = Memo1->palette();
    colours.setColor(QPalette::Base, kBackground);
    colours.setColor(QPalette::Text, kText);
    Memo1->setPalette(colours);
    Frame->layout()->addWidget(Memo1);
}

void TConsoleSheet::showEvent(QShowEvent* event) {
    build();
    QWidget::showEvent(event);
}

void TConsoleSheet::ShowLines(const std::vector<std::string>& lines) {
    QString text;
    qsizetype length = 0;
    for (const std::string& line : lines)
        length += static_cast<qsizetype>(line.size()) + 1;
    text.reserve(length);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    }
    build();
    Memo1->setPlainText(text);
    ScrollToEnd();
}

void TConsoleSheet::Clear() {
    if (Memo1)
        Memo1->setPlainText(QString());
}

void TConsoleSheet::ScrollToEnd() {
    if (!Memo1)
        return;
    QScrollBar* bar = Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
}
