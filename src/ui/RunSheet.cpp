/*
 * Holds the run-time worksheet: a scroll box around a TSheetSurface on which instruments lie, a
 * yellow start hint below it, and context menus whose actions pass to EditPanel. The surface
 * watches its child widgets. After any move, resize, show, hide or removal it recomputes, in one
 * queued pass, the minimum size that covers every visible child, so the resizable scroll box
 * scrolls over the area in use. With key preview on, key presses are caught at the widget where
 * they start and offered to EditPanel first; a press it accepts goes no further.
 */
#include "ui/RunSheet.h"

#include "instruments/Texts.h"
#include "ui/CopyPaste.h"
#include "ui/EditMode.h"
#include "ui/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TSheetSurface::TSheetSurface(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

// Works only for direct children of a surface. It drops the child's filter so its moves no longer
// schedule updates, and recomputes the extent at once.
void TSheetSurface::ExcludeFromExtent(QWidget* child) {
    auto* surface = dynamic_cast<TSheetSurface*>(child->parentWidget());
    if (!surface)
        return;
    surface->FExcluded.insert(child);
    child->removeEventFilter(surface);
    surface->updateExtent();
}

bool TSheetSurface::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // Each widget child is watched from the moment it is added, so its geometry changes reach
        // eventFilter.
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    if (event->type() == QEvent::ChildRemoved) {
        // A removed child leaves the exclusion set, so a later object at the same address is not
        // left out by mistake.
        FExcluded.remove(static_cast<QChildEvent*>(event)->child());
        scheduleExtent();
    }
    return QWidget::event(event);
}

bool TSheetSurface::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        scheduleExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSheetSurface::scheduleExtent() {
    // Any number of events before the event loop runs again lead to a single recomputation.
    if (FExtentPending)
        return;
    FExtentPending = true;
    QMetaObject::invokeMethod(this, &TSheetSurface::updateExtent, Qt::QueuedConnection);
}

void TSheetSurface::updateExtent() {
    FExtentPending = false;
    QRect used;
    for (QObject* object : children()) {
        if (!object->isWidgetType())
            continue;
        const auto* child = static_cast<QWidget*>(object);
        // Top-level children such as menus, hidden children and excluded ones do not enlarge the
        // sheet.
        if (child->isWindow() || child->isHidden() || FExcluded.contains(child))
            continue;
        used |= child->geometry();
    }
    // The extent is measured from the origin. A child at (100, 50) sized 200x30 has right 299 and
    // bottom 79, so the extent is 300x80. With no child counted the rect is null, right() is -1,
    // and the extent is 0x0.
    const QSize extent(std::max(0, used.right() + 1), std::max(0, used.bottom() + 1));
    if (minimumSize() != extent)
        setMinimumSize(extent);
}

TRunSheet::TRunSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RunSheet"));
    setFont(UiFont(12));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    ScrollBox1->setFont(UiFont(15));
    // Created without a parent: setWidget takes it over, and being resizable it is stretched to at
    // least the viewport.
    FSurface = new TSheetSurface;
    FSurface->setObjectName(QStringLiteral("Surface"));
    ScrollBox1->setWidget(FSurface);
    StartHint = new QLabel(StartHintText(), this);
    StartHint->setObjectName(QStringLiteral("StartHint"));
    StartHint->setFont(UiFont(10));
    StartHint->setContentsMargins(6, 3, 6, 3);
    StartHint->setAutoFillBackground(true);
    QPalette hintColours = StartHint->palette();
    hintColours.setColor(QPalette::Window, QColor(255, 250, 205));
    hintColours.setColor(QPalette::WindowText, Qt::black);
    StartHint->setPalette(hintColours);
    StartHint->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(StartHint);
    SetColor(kEditColor);
    buildMenus();
}

QString TRunSheet::StartHintText() {
    return TTexts::tr("Ausprobieren: signalo-demo starten, unter „Über Signalo“ das Beispielprojekt "
                      "öffnen, „Verbinden“ – oder auf „Schnittstelle“ den seriellen Port wählen.");
}

void TRunSheet::SetStartHintVisible(bool visible) {
    StartHint->setVisible(visible);
}

void TRunSheet::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem_ToFront = PopupMenu1->addAction(TTexts::tr("Nach Vorne"));
    MenuItem_ToBack = PopupMenu1->addAction(TTexts::tr("Nach Hinten"));
    MenuItem_Line1 = PopupMenu1->addSeparator();
    MenuItem_Copy = PopupMenu1->addAction(TTexts::tr("Kopieren"));
    MenuItem_Paste = PopupMenu1->addAction(TTexts::tr("Einfügen"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem_Paste1 = PopupMenu2->addAction(TTexts::tr("Einfügen"));

    connect(MenuItem_ToFront, &QAction::triggered, this, &TRunSheet::MenuItem_ToFrontClick);
    connect(MenuItem_ToBack, &QAction::triggered, this, &TRunSheet::MenuItem_ToBackClick);
    connect(MenuItem_Copy, &QAction::triggered, this, &TRunSheet::MenuItem_CopyClick);
    connect(MenuItem_Paste, &QAction::triggered, this, &TRunSheet::MenuItem_PasteClick);
    connect(MenuItem_Paste1, &QAction::triggered, this, &TRunSheet::MenuItem_PasteClick);
}

void TRunSheet::SetColor(const QColor& color) {
    QPalette colours = FSurface->palette();
    colours.setColor(QPalette::Window, color);
    FSurface->setPalette(colours);
    // The viewport gets the same palette, so any area around the surface shows the sheet's colour
    // too.
    ScrollBox1->viewport()->setPalette(colours);
}

QColor TRunSheet::Color() const {
    return FSurface->palette().color(QPalette::Window);
}

void TRunSheet::SetKeyPreview(bool on) {
    if (on == FKeyPreview)
        return;
    FKeyPreview = on;
    // Turning preview off only clears the flag. The filters already installed stay, and
    // eventFilter passes events through while the flag is off.
    if (!on)
        return;
    // A key starts at the focused widget: each widget of the sheet that takes the focus is
    // watched from then on, the scroll box and the sheet itself from the start.
    watchFocus(this);
    watchFocus(ScrollBox1);
    if (QWidget* focus = QApplication::focusWidget())
        watchFocus(focus);
    // Installing the same filter again only moves it to the front in Qt, so refocusing a widget
    // adds no duplicate.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now)
            watchFocus(now);
    });
}

void TRunSheet::watchFocus(QWidget* widget) {
    if (widget == this || isAncestorOf(widget))
        widget->installEventFilter(this);
}

bool TRunSheet::eventFilter(QObject* watched, QEvent* event) {
    if (!FKeyPreview || event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    // Only where the key starts, not again on its way up through the parents.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = widget->window()->focusWidget();
    // A key press travels from the focused widget up through its parents. Only the focused widget,
    // or the window when nothing has focus, handles it, so each press is seen once.
    if (widget != (focus ? focus : widget->window()))
        return QWidget::eventFilter(watched, event);
    if (widget != this && !isAncestorOf(widget))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool accepted = key->isAccepted();
    // The event is cleared first, so that acceptance afterwards means the edit panel took the key.
    // Otherwise the earlier state is restored and the key goes on to the widget.
    key->ignore();
    FormKeyDown(key);
    if (key->isAccepted())
        return true;
    key->setAccepted(accepted);
    return false;
}

void TRunSheet::FormKeyDown(QKeyEvent* event) {
    if (EditPanel)
        EditPanel->EditKeyDown(event);
}

void TRunSheet::MenuItem_ToFrontClick() {
    if (EditPanel)
        EditPanel->BringClickedToFront();
}

void TRunSheet::MenuItem_ToBackClick() {
    if (EditPanel)
        EditPanel->SendClickedToBack();
}

void TRunSheet::MenuItem_CopyClick() {
    if (!EditPanel || !EditPanel->CopyPaste || !EditPanel->RightClicked())
        return;
    TSGElement& element = EditPanel->RightClicked()->Element();
    // The element is copied only while it is still among the instruments.
    if (EditPanel->Instruments().Contains(&element))
        EditPanel->CopyPaste->Copy(&element);
}

void TRunSheet::MenuItem_PasteClick() {
    if (EditPanel)
        EditPanel->Paste();
}
