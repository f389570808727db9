/*
 * Keeps one tool window per receiving port in a static registry, which Find searches by the port
 * each view's weak handle still reaches. ShowFor reuses or creates the view, then refreshes and
 * raises it. A timer runs while the view is shown and calls Refresh every kRefreshMs. Refresh
 * rebuilds the list only when the port's raw lines change, and closes the view once the handle no
 * longer locks. Views leave the registry on close as well as on destruction, because
 * WA_DeleteOnClose frees them only later.
 */
#include "ui/RawDataView.h"

#include "instruments/Texts.h"
#include "ports/Port.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kRejectedColor(190, 30, 30);
const QSize kStartSize(640, 420);

// The open views, one per port (window thread only).
std::vector<TRawDataView*>& openViews() {
    // A function-local static, so the list exists on first use, whatever order the static
    // initialisation runs in.
    static std::vector<TRawDataView*> views;
    return views;
}

QString shownLine(const TRawLine& line) {
    const QString text = QString::fromStdString(line.Text);
    if (line.Used)
        return text;
    // An unused line keeps its text and shows the reason after an arrow on the same row.
    return text + QStringLiteral("  \u2190 ") + QString::fromStdString(line.Reason);
}

} // namespace

TRawDataView::TRawDataView(TReceivingPort& port, QWidget* parent)
    : QWidget(parent, Qt::Tool), FPort(port.Handle()) {
    setObjectName(QStringLiteral("RawDataView"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown or raised, it leaves the keyboard where the user works.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(TTexts::tr("Rohdaten"));
    resize(kStartSize);

    auto* layout = new QVBoxLayout(this);
    FPortLabel = new QLabel(QString::fromStdString(port.Title()), this);
    FPortLabel->setObjectName(QStringLiteral("RawDataPort"));
    layout->addWidget(FPortLabel);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("RawDataLines"));
    FList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FList->setFocusPolicy(Qt::ClickFocus);
    FList->setUniformItemSizes(true);
    layout->addWidget(FList);
    FEmpty = new QLabel(TTexts::tr("Noch nichts empfangen."), this);
    FEmpty->setObjectName(QStringLiteral("RawDataEmpty"));
    layout->addWidget(FEmpty);

    FTimer = new QTimer(this);
    FTimer->setInterval(kRefreshMs);
    connect(FTimer, &QTimer::timeout, this, &TRawDataView::Refresh);
    // The view is registered before its first Refresh, so Find already sees it while it is being
    // filled.
    openViews().push_back(this);
    Refresh();
}

TRawDataView::~TRawDataView() {
    // A view that is destroyed without being closed must still leave the registry, or Find would
    // hand out a freed pointer.
    std::erase(openViews(), this);
}

TRawDataView* TRawDataView::Find(const TReceivingPort& port) {
    for (TRawDataView* view : openViews())
        if (const std::shared_ptr<TReceivingPort> shown = view->FPort.lock(); shown.get() == &port)
            return view;
    return nullptr;
}

TRawDataView* TRawDataView::ShowFor(TReceivingPort& port, QWidget* parent) {
    TRawDataView* view = Find(port);
    if (!view)
        view = new TRawDataView(port, parent);
    // An existing view is brought up to date at once, not only at the timer's first tick after
    // show.
    view->Refresh();
    view->show();
    view->raise();
    return view;
}

void TRawDataView::CloseFor(const TReceivingPort& port) {
    if (TRawDataView* view = Find(port))
        view->close();
}

bool TRawDataView::Refreshing() const {
    return FTimer->isActive();
}

void TRawDataView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FTimer->start();
}

void TRawDataView::hideEvent(QHideEvent* event) {
    FTimer->stop();
    QWidget::hideEvent(event);
}

void TRawDataView::closeEvent(QCloseEvent* event) {
    // Closed, it is no longer the port's view, though it is freed only later.
    std::erase(openViews(), this);
    QWidget::closeEvent(event);
}

void TRawDataView::Refresh() {
    const std::shared_ptr<TReceivingPort> port = FPort.lock();
    if (!port) {
        FTimer->stop();
        close();
        return;
    }
    // The label is set only when the title changed, so an unchanged title does not repaint it
    // every tick.
    if (const QString title = QString::fromStdString(port->Title()); FPortLabel->text() != title)
        FPortLabel->setText(title);
    std::vector<TRawLine> lines = port->RawLines();
    FEmpty->setVisible(lines.empty());
    FList->setVisible(!lines.empty());
    // Equal lines leave the list untouched, which also keeps the user's selection and scroll
    // position.
    if (lines == FShown)
        return;
    // A list scrolled to its end follows the newest line; one scrolled back stays where it is.
    const QScrollBar* bar = FList->verticalScrollBar();
    // The position is read before clear(), which resets the scroll bar.
    const bool atEnd = bar->value() == bar->maximum();
    FList->clear();
    for (const TRawLine& line : lines) {
        auto* item = new QListWidgetItem(shownLine(line), FList);
        if (line.Used)
            continue;
        item->setForeground(kRejectedColor);
        item->setToolTip(QString::fromStdString(line.Reason));
    }
    FShown = std::move(lines);
    if (atEnd)
        FList->scrollToBottom();
}
