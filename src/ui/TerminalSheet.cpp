/*
 * Shows a read-only text page and, in a fixed-width column beside it, a two-column table of
 * commands and their marks under a grey caption bar. build creates all of these widgets together,
 * on the first show or on the first ShowPage or ShowCommands call. It returns at once when Memo1
 * already exists, so every method can call it first. ShowPage replaces the whole page and scrolls
 * to its end. ShowCommands sizes the table to the rows and rewrites only the cells whose text
 * changed. Clear does nothing before the widgets exist.
 */
#include "ui/TerminalSheet.h"

#include "instruments/Texts.h"
#include "ui/Fonts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An existing item is reused and its text set only when it differs, which spares a repaint of
// unchanged cells.
void setCell(QTableWidget& table, int row, int column, const QString& text) {
    QTableWidgetItem* item = table.item(row, column);
    if (item) {
        if (item->text() != text)
            item->setText(text);
        return;
    }
    item = new QTableWidgetItem(text);
    // Enabled only, so the cell can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    table.setItem(row, column, item);
}

} // namespace

TTerminalSheet::TTerminalSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TerminalSheet"));
    setFont(UiFont(12));
}

void TTerminalSheet::showEvent(QShowEvent* event) {
    build();
    QWidget::showEvent(event);
}

void TTerminalSheet::build() {
    // Memo1 marks that every widget below exists, since all are made in this one call.
    if (Memo1)
        return;

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(FixedFont(13));
    // Line breaks come only from the page's 80-character width.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text is always replaced as a whole, so no undo history is kept.
    Memo1->setUndoRedoEnabled(false);

    auto* captionBar = new QWidget(this);
    captionBar->setObjectName(QStringLiteral("CaptionBar"));
    captionBar->setFixedHeight(22);
    captionBar->setAutoFillBackground(true);
    QPalette barColours = captionBar->palette();
    barColours.setColor(QPalette::Window, QColor(222, 222, 222));
    captionBar->setPalette(barColours);
    auto* commandsCaption = new QLabel(TTexts::tr("Gefilterte Befehle"), captionBar);
    auto* markCaption = new QLabel(TTexts::tr("verarbeitet"), captionBar);
    auto* barLayout = new QHBoxLayout(captionBar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    barLayout->addWidget(commandsCaption, 1);
    // The same width as column 1, so this caption sits above the marks.
    markCaption->setFixedWidth(kMarkColumnWidth);
    barLayout->addWidget(markCaption);

    CommandList = new QTableWidget(0, 2, this);
    CommandList->setObjectName(QStringLiteral("CommandList"));
    CommandList->horizontalHeader()->hide();
    CommandList->verticalHeader()->hide();
    CommandList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CommandList->setSelectionMode(QAbstractItemView::NoSelection);
    CommandList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommandList->verticalHeader()->setDefaultSectionSize(20);
    // Column 0 takes whatever the fixed-width mark column leaves.
    CommandList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    CommandList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    CommandList->setColumnWidth(1, kMarkColumnWidth);

    auto* listColumn = new QWidget(this);
    // The list keeps 300 pixels and the page takes the rest through its stretch factor.
    listColumn->setFixedWidth(kListWidth);
    auto* columnLayout = new QVBoxLayout(listColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(captionBar);
    columnLayout->addWidget(CommandList);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Memo1, 1);
    layout->addWidget(listColumn);
}

void TTerminalSheet::ShowPage(const std::string& text) {
    build();
    // The page comes as UTF-8, as the labels and the console take their texts.
    Memo1->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Scrolled to the bottom so the latest lines are in view after each replacement.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TTerminalSheet::ShowCommands(const std::vector<TCommandRow>& rows) {
    build();
    // Painting is held off while the rows are filled, so the table repaints once instead of once
    // per cell.
    CommandList->setUpdatesEnabled(false);
    const int count = static_cast<int>(rows.size());
    // Surplus rows are dropped and missing ones added empty; rows kept have their items reused by
    // setCell.
    CommandList->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const TCommandRow& command = rows[static_cast<size_t>(row)];
        // A framed command holds the bytes received: read as UTF-8, broken sequences as U+FFFD.
        setCell(*CommandList, row, 0,
                QString::fromUtf8(command.Command.data(), static_cast<qsizetype>(command.Command.size())));
        setCell(*CommandList, row, 1,
                QString::fromUtf8(command.Mark.data(), static_cast<qsizetype>(command.Mark.size())));
    }
    CommandList->setUpdatesEnabled(true);
    CommandList->scrollToBottom();
}

void TTerminalSheet::Clear() {
    // Not made yet: the page and the list are empty when they are.
    if (!Memo1)
        return;
    // An empty memo is one empty line.
    Memo1->setPlainText(QString());
    // CommandList exists whenever Memo1 does, because build makes both.
    CommandList->setRowCount(0);
}
