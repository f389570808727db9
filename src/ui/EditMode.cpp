#include "ui/EditMode.h"

#include "ui/CopyPaste.h"
#include "ui/EditHistory.h"
#include "ui/RunSheet.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScrollArea>

#include <algorithm>
#include <cstdlib>

namespace {

// One step onto the 10-pixel grid. The division truncates toward zero, so from -5 a step left
// lands on 0 and a step right on 10.
int gridDown(int value) {
    return ((value - 1) / TEditPanel::kGrid) * TEditPanel::kGrid;
}

int gridUp(int value) {
    return (value / TEditPanel::kGrid) * TEditPanel::kGrid + TEditPanel::kGrid;
}

// The instruments of the overlays, for finding their places in the stacking order.
std::vector<const TSGElementBase*> placesOf(const QList<TEditComp*>& overlays) {
    std::vector<const TSGElementBase*> elements;
    elements.reserve(static_cast<size_t>(overlays.size()));
    for (const TEditComp* overlay : overlays)
        elements.push_back(&overlay->Element());
    return elements;
}

} // namespace

TEditComp::TEditComp(TEditPanel& panel, TSGElement& element)
    : QWidget(&panel), FPanel(&panel), FElement(element) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    UpdateFromElement();
    show();
}

TEditComp::~TEditComp() {
    if (FPanel)
        FPanel->forgetOverlay(this);
}

void TEditComp::UpdateFromElement() {
    takeElement();
    update();
}

void TEditComp::takeElement() {
    const QRect bounds = FElement.geometry();
    // An instrument without area keeps a small overlay, so that it can be found and marked.
    setGeometry(bounds.x(), bounds.y(), std::max(bounds.width(), kMinSide), std::max(bounds.height(), kMinSide));
    FPictureStale = true;
    if (FPanel)
        FPanel->SheetChanged();
}

namespace {

bool snapshotFits(const QWidget& element) {
    return static_cast<int64_t>(element.width()) * element.height() <= TEditComp::kMaxSnapshotPixels;
}

} // namespace

const QPixmap& TEditComp::Picture() const {
    if (FPictureStale) {
        FPictureStale = false;
        const bool drawn = FElement.width() > 0 && FElement.height() > 0 && snapshotFits(FElement);
        FPicture = drawn ? FElement.grab() : QPixmap();
    }
    return FPicture;
}

void TEditComp::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // At its instrument's place the overlay is clear: the layer beneath shows the worksheet as it
    // is. Only an overlay carried away by a drag shows a snapshot of its own.
    if (FPanel && !FPanel->Carried(this)) {
        if (FElement.width() <= 0 || FElement.height() <= 0)
            drawOutline(painter);
        return;
    }
    if (!snapshotFits(FElement)) {
        // Only the part that shows is drawn, straight from the instrument.
        FElement.render(&painter, QPoint(), event->region());
        return;
    }
    const QPixmap& picture = Picture();
    if (picture.isNull()) {
        drawOutline(painter);
        return;
    }
    painter.drawPixmap(0, 0, picture);
}

void TEditComp::drawOutline(QPainter& painter) const {
    // Nothing to show of the instrument: a dashed outline shows where it is.
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TEditComp::mousePressEvent(QMouseEvent* event) {
    if (FPanel)
        FPanel->EditMouseDown(this, event);
}

void TEditComp::mouseMoveEvent(QMouseEvent* event) {
    if (FPanel)
        FPanel->EditMouseMove(this, event);
}

void TEditComp::mouseReleaseEvent(QMouseEvent* event) {
    if (FPanel)
        FPanel->EditMouseUp(this, event);
}

TMarkFrame::TMarkFrame(QWidget* surface) : QWidget(surface) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kColor);
    setPalette(colours);
    // Its place follows an overlay; the worksheet's scroll extent follows the instruments only.
    TSheetSurface::ExcludeFromExtent(this);
}

void TMarkFrame::Surround(const QRect& overlay) {
    const QRect outer = overlay.adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(outer);
    if (outer.size() == FMaskSize)
        return;
    // Only the ring is part of the frame: the inside shows and passes clicks to the overlay.
    const QRegion whole(0, 0, outer.width(), outer.height());
    const QRect inner(kWidth, kWidth, outer.width() - 2 * kWidth, outer.height() - 2 * kWidth);
    setMask(inner.isEmpty() ? whole : whole.subtracted(QRegion(inner)));
    FMaskSize = outer.size();
}

TEditPanel::TEditPanel(TRunSheet& sheet, TInstrumentList& instruments)
    : QWidget(sheet.Surface()), FSheet(sheet), FInstruments(instruments) {
    setObjectName(QStringLiteral("EditPanel"));
    // The worksheet's colour, which hides the instruments under the layer.
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    TSheetSurface::ExcludeFromExtent(this);
    QWidget* surface = sheet.Surface();
    setGeometry(surface->rect());
    surface->installEventFilter(this);
    hide();
}

TEditPanel::~TEditPanel() {
    // The overlays are children of the layer and go with it; the instruments that outlive
    // it must not free them again, and no overlay may reach back into this object.
    for (TEditComp* overlay : FEditCompList) {
        overlay->FPanel = nullptr;
        if (overlay->FElement.FEditComp.get() == overlay)
            static_cast<void>(overlay->FElement.FEditComp.release());
    }
    FEditCompList.clear();
}

void TEditPanel::InitEditPanel() {
    FSheet.EditPanel = this;
    FSheet.SetKeyPreview(true);
    FEditMode = false;
    hide();
}

void TEditPanel::SetEditMode(bool on) {
    if (on == FEditMode)
        return;
    FEditMode = on;
    for (TSGElementBase* element : FInstruments)
        if (TSGElement* widget = AsWidget(element))
            widget->SetEditing(on);
    if (on) {
        watchWindow();
        SheetChanged();
        show();
        raiseLayer();
        return;
    }
    hide();
    ClearMarks();
}

void TEditPanel::SetSuspended(bool suspended) {
    if (suspended == FSuspended)
        return;
    FSuspended = suspended;
    if (suspended)
        return;
    raiseLayer();
    UpdateMarkFrames();
    SheetChanged();
    update();
}

void TEditPanel::SheetChanged() {
    FSheetStale = true;
}

bool TEditPanel::Carried(const TEditComp* overlay) const {
    return FLeftDown && FMoved && FMarkList.contains(const_cast<TEditComp*>(overlay));
}

void TEditPanel::paintEvent(QPaintEvent* event) {
    const QRect needed = event->region().boundingRect();
    if (needed.isEmpty())
        return;
    QPainter painter(this);
    if (!FSheetStale && FSheetRect.contains(needed)) {
        painter.drawPixmap(needed.topLeft(), FSheetPicture, needed.translated(-FSheetRect.topLeft()));
        return;
    }
    // No picture ready (a grab of the window, a part that never showed): the instruments
    // beneath are drawn one by one, in their stacking order.
    for (QObject* child : FSheet.Surface()->children()) {
        auto* element = dynamic_cast<TSGElement*>(child);
        if (!element || element->isHidden() || !element->geometry().intersects(needed))
            continue;
        const TEditComp* overlay = OverlayOf(*element);
        if (overlay && Carried(overlay))
            continue;
        const QRegion part = QRegion(needed.translated(-element->pos())) & element->rect();
        element->render(&painter, element->pos() + part.boundingRect().topLeft(), part);
    }
}

QRect TEditPanel::shownSheetRect() const {
    const QWidget* surface = FSheet.Surface();
    const QWidget* viewport = FSheet.ScrollBox1->viewport();
    return QRect(surface->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & surface->rect();
}

void TEditPanel::takeSheetPicture() {
    FSheetRect = shownSheetRect();
    // One picture of the worksheet for all overlays: a picture of each instrument on its own
    // would each make the toolkit walk every widget of the window. Left out are this layer, the
    // mark frames above it and the instruments being carried, whose overlays show them.
    QList<QWidget*> leftOut;
    const auto leaveOut = [&leftOut](QWidget* widget) {
        if (!widget || widget->isHidden())
            return;
        widget->setAttribute(Qt::WA_WState_Hidden, true);
        leftOut.append(widget);
    };
    leaveOut(this);
    for (const QPointer<TMarkFrame>& frame : FMarkFrames)
        leaveOut(frame);
    for (TEditComp* overlay : FMarkList)
        if (Carried(overlay))
            leaveOut(&overlay->Element());
    FSheetPicture = QPixmap();
    if (!FSheetRect.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        FSheetPicture = QPixmap(FSheetRect.size() * ratio);
        FSheetPicture.setDevicePixelRatio(ratio);
        // The worksheet's colour, then what lies on it.
        FSheetPicture.fill(FSheet.Color());
        FSheet.Surface()->render(&FSheetPicture, QPoint(), QRegion(FSheetRect), QWidget::DrawChildren);
    }
    for (QWidget* widget : leftOut)
        widget->setAttribute(Qt::WA_WState_Hidden, false);
    FSheetStale = false;
}

void TEditPanel::watchWindow() {
    QWidget* current = window();
    if (current == FWatchedWindow)
        return;
    if (FWatchedWindow)
        FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = current;
    current->installEventFilter(this);
}

std::unique_ptr<TOverlayLink> TEditPanel::CreateOverlay(TSGElement& element) {
    element.SetEditing(FEditMode);
    auto overlay = std::make_unique<TEditComp>(*this, element);
    FEditCompList.append(overlay.get());
    if (!FSuspended)
        raiseLayer();
    return overlay;
}

void TEditPanel::ElementDestroyed(TSGElement& element) {
    if (TEditComp* overlay = OverlayOf(element))
        forgetOverlay(overlay);
}

TEditComp* TEditPanel::OverlayOf(const TSGElement& element) const {
    // The instrument holds its overlay; it is ours when it lies on this layer.
    auto* overlay = dynamic_cast<TEditComp*>(element.FEditComp.get());
    return overlay && overlay->FPanel == this ? overlay : nullptr;
}

void TEditPanel::AddMark(TEditComp* overlay) {
    if (MarkCount() >= kMaxMarks || FMarkList.contains(overlay))
        return;
    TMarkFrame* frame = nullptr;
    while (!frame && !FSpareFrames.isEmpty())
        frame = FSpareFrames.takeLast();
    if (!frame)
        frame = new TMarkFrame(FSheet.Surface());
    frame->Surround(overlay->geometry().translated(pos()));
    frame->show();
    frame->raise();
    FMarkList.append(overlay);
    FMarkFrames.append(frame);
}

void TEditPanel::ClearMarks() {
    for (const QPointer<TMarkFrame>& frame : FMarkFrames) {
        if (!frame)
            continue;
        frame->hide();
        FSpareFrames.append(frame);
    }
    FMarkFrames.clear();
    FMarkList.clear();
}

void TEditPanel::UpdateMarkFrames() {
    if (FSuspended)
        return;
    for (int i = 0; i < MarkCount(); ++i) {
        TMarkFrame* frame = FMarkFrames[i];
        if (!frame)
            continue;
        frame->Surround(FMarkList[i]->geometry().translated(pos()));
        frame->show();
    }
}

void TEditPanel::DeleteMarked() {
    if (MarkCount() == 0)
        return;
    hidePanel();
    const std::vector<TSGElement*> elements = markedElements();
    std::vector<TInstrumentState> states;
    if (History)
        states = History->Capture(elements);
    QList<QPointer<TSGElement>> marked;
    for (TSGElement* element : elements)
        marked.append(element);
    ClearMarks();
    for (const QPointer<TSGElement>& element : marked)
        if (element)
            element->Destroy();
    if (History)
        History->Removed(std::move(states));
}

std::vector<TPlaceChange> TEditPanel::pendingMoves() const {
    std::vector<TPlaceChange> changes;
    if (!History)
        return changes;
    const std::vector<int> indices = History->IndicesOf(placesOf(FMarkList));
    for (qsizetype i = 0; i < FMarkList.size(); ++i)
        changes.push_back({indices[static_cast<size_t>(i)], FMarkList[i]->Element().pos(), FMarkList[i]->pos()});
    return changes;
}

std::vector<TSGElement*> TEditPanel::markedElements() const {
    std::vector<TSGElement*> elements;
    elements.reserve(static_cast<size_t>(FMarkList.size()));
    for (TEditComp* overlay : FMarkList)
        elements.push_back(&overlay->Element());
    return elements;
}

void TEditPanel::CopyMarked() {
    if (MarkCount() == 0 || !CopyPaste)
        return;
    TSGElement& element = FMarkList.first()->Element();
    if (FInstruments.Contains(&element))
        CopyPaste->Copy(&element);
}

void TEditPanel::SyncElement(TEditComp* overlay) {
    TSGElement& element = overlay->Element();
    // The overlay already stands where the instrument goes, so it is not renewed.
    const bool suspended = element.FSyncSuspended;
    element.FSyncSuspended = true;
    element.SetLeft(overlay->x());
    element.SetTop(overlay->y());
    element.FSyncSuspended = suspended;
    // The places the overlay left and took are repainted; the worksheet beneath has changed.
    SheetChanged();
}

void TEditPanel::BringClickedToFront() {
    if (!FRightClicked)
        return;
    TSGElement& element = FRightClicked->Element();
    element.raise();
    FRightClicked->raise();
    const int from = History ? History->IndexOf(element) : -1;
    const int32_t index = FInstruments.IndexOf(&element);
    if (index >= 0)
        FInstruments.Move(index, FInstruments.Count() - 1);
    if (History)
        History->Restacked(from, History->IndexOf(element));
    raiseLayer();
    SheetChanged();
    update(FRightClicked->geometry());
    // The order is the order of the project file.
    element.Host().ElementChanged(element);
}

void TEditPanel::SendClickedToBack() {
    if (!FRightClicked)
        return;
    TSGElement& element = FRightClicked->Element();
    element.lower();
    FRightClicked->lower();
    const int from = History ? History->IndexOf(element) : -1;
    const int32_t index = FInstruments.IndexOf(&element);
    if (index >= 0)
        FInstruments.Move(index, 0);
    if (History)
        History->Restacked(from, History->IndexOf(element));
    raiseLayer();
    SheetChanged();
    update(FRightClicked->geometry());
    element.Host().ElementChanged(element);
}

void TEditPanel::RefreshAllOverlays() {
    // One repaint of the layer instead of one per overlay: the toolkit weighs every widget
    // waiting for a repaint against all its siblings.
    for (TEditComp* overlay : FEditCompList)
        overlay->takeElement();
    SheetChanged();
    update();
}

void TEditPanel::Restack(TSGElement& element, TSGElement* above) {
    TEditComp* overlay = OverlayOf(element);
    TEditComp* overlayAbove = above ? OverlayOf(*above) : nullptr;
    if (above)
        element.stackUnder(above);
    else
        element.raise();
    if (overlay && overlayAbove)
        overlay->stackUnder(overlayAbove);
    else if (overlay)
        overlay->raise();
    raiseLayer();
    SheetChanged();
    update();
}

void TEditPanel::Paste() {
    if (!CopyPaste)
        return;
    bool ok = false;
    TSGElement* element = CopyPaste->Paste(ok);
    if (!ok || !element || !FInstruments.Contains(element))
        return;
    TSGElement* copy = element->Duplicate();
    if (copy && History)
        History->Added({copy});
}

void TEditPanel::EditMouseDown(TEditComp* overlay, QMouseEvent* event) {
    if (!FEditMode)
        return;
    // A second button pressed while one is held changes nothing: the first one's drag or
    // click goes on and ends with its own release.
    if (FLeftDown || FRightDown)
        return;
    // Taken before the focus moves: a field of the property panel that loses it may apply a
    // new position and move the overlay away under the pointer.
    const QPoint start = toSheet(event);
    // Keys go to the worksheet from now on.
    FSheet.ScrollBox1->setFocus();
    if (!(event->modifiers() & Qt::ControlModifier))
        ClearMarks();
    AddMark(overlay);
    if (event->button() == Qt::LeftButton)
        FLeftDown = true;
    else if (event->button() == Qt::RightButton)
        FRightDown = true;
    FDragStart = start;
    FMoved = false;
}

void TEditPanel::EditMouseMove(QWidget*, QMouseEvent* event) {
    if (MarkCount() == 0 || !(FLeftDown || FRightDown))
        return;
    const QPoint current = toSheet(event);
    const QPoint offset = current - FDragStart;
    const bool carrying = FLeftDown && FMoved;
    if (std::abs(offset.x()) >= kDeadZone || std::abs(offset.y()) >= kDeadZone) {
        FMoved = true;
        hidePanel();
    }
    if (!FLeftDown || !FMoved)
        return;
    if (!carrying) {
        // From now on the carried overlays show their snapshots, and the worksheet beneath them
        // shows their instruments no more.
        SheetChanged();
        update();
    }
    // The overlays move, not the instruments, so that nothing redraws during a drag.
    FDragStart = current;
    for (TEditComp* overlay : FMarkList)
        overlay->move(overlay->pos() + offset);
    for (const QPointer<TMarkFrame>& frame : FMarkFrames)
        if (frame && frame->isVisible())
            frame->hide();
}

void TEditPanel::EditMouseUp(TEditComp* overlay, QMouseEvent* event) {
    // Only the release of the button that started it ends a drag or a click.
    if ((FLeftDown && event->button() != Qt::LeftButton) || (FRightDown && event->button() != Qt::RightButton))
        return;
    UpdateMarkFrames();
    if (FLeftDown) {
        const QList<TEditComp*> marked = FMarkList;
        if (FMoved) {
            // The whole drag, press to release, is one step of the history: where each
            // instrument stood and where it stands now.
            std::vector<TPlaceChange> changes = pendingMoves();
            for (TEditComp* each : marked)
                TEditHistory::Place(each->Element(), each->pos());
            if (History)
                History->Moved(std::move(changes), false);
        } else if (marked.size() == 1) {
            if (ShowObject)
                ShowObject(&marked.first()->Element());
        } else {
            hidePanel();
        }
    } else if (FRightDown && !FMoved) {
        hidePanel();
        FRightClicked = overlay;
        FSheet.PopupMenu1->popup(event->globalPosition().toPoint());
    }
    FLeftDown = false;
    FRightDown = false;
}

void TEditPanel::BackgroundMouseDown(QMouseEvent*) {
    if (!FEditMode)
        return;
    ClearMarks();
    hidePanel();
}

void TEditPanel::BackgroundMouseUp(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        FSheet.PopupMenu2->popup(event->globalPosition().toPoint());
}

void TEditPanel::EditKeyDown(QKeyEvent* event) {
    event->ignore();
    if (!FEditMode)
        return;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && event->key() == Qt::Key_V)
        Paste();
    // Without marks the key belongs to the focused control.
    if (MarkCount() == 0)
        return;
    if (control && event->key() == Qt::Key_C)
        CopyMarked();
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        for (TEditComp* overlay : FMarkList) {
            QPoint place = overlay->pos();
            if (key == Qt::Key_Left)
                place.setX(gridDown(place.x()));
            else if (key == Qt::Key_Right)
                place.setX(gridUp(place.x()));
            else if (key == Qt::Key_Up)
                place.setY(gridDown(place.y()));
            else
                place.setY(gridUp(place.y()));
            overlay->move(place);
        }
        UpdateMarkFrames();
        std::vector<TPlaceChange> changes = pendingMoves();
        const QList<TEditComp*> marked = FMarkList;
        for (TEditComp* overlay : marked)
            SyncElement(overlay);
        if (History)
            History->Moved(std::move(changes), true);
    }
    if (key == Qt::Key_Delete)
        DeleteMarked();
    event->accept();
}

void TEditPanel::mousePressEvent(QMouseEvent* event) {
    BackgroundMouseDown(event);
}

void TEditPanel::mouseMoveEvent(QMouseEvent* event) {
    EditMouseMove(this, event);
}

void TEditPanel::mouseReleaseEvent(QMouseEvent* event) {
    BackgroundMouseUp(event);
}

bool TEditPanel::eventFilter(QObject* watched, QEvent* event) {
    // The layer covers the whole surface, however far the instruments make it grow.
    if (watched == FSheet.Surface() && event->type() == QEvent::Resize)
        setGeometry(FSheet.Surface()->rect());
    // The window is about to repaint: the picture of the worksheet is taken now, outside any
    // paint, if it is out of date or does not cover what shows.
    if (watched == FWatchedWindow && event->type() == QEvent::UpdateRequest && FEditMode && isVisible() &&
        (FSheetStale || !FSheetRect.contains(shownSheetRect())))
        takeSheetPicture();
    return QWidget::eventFilter(watched, event);
}

void TEditPanel::forgetOverlay(TEditComp* overlay) {
    // The worksheet beneath shows the instrument no more.
    SheetChanged();
    update(overlay->geometry());
    // Instruments go from the last to the first: searched from the back, each is found at once.
    const qsizetype listed = FEditCompList.lastIndexOf(overlay);
    if (listed >= 0)
        FEditCompList.removeAt(listed);
    const qsizetype index = FMarkList.indexOf(overlay);
    if (index >= 0)
        removeMarkAt(static_cast<int>(index));
    if (FRightClicked == overlay)
        FRightClicked = nullptr;
}

void TEditPanel::removeMarkAt(int index) {
    FMarkList.removeAt(index);
    const QPointer<TMarkFrame> frame = FMarkFrames.takeAt(index);
    if (!frame)
        return;
    frame->hide();
    FSpareFrames.append(frame);
}

void TEditPanel::raiseLayer() {
    raise();
    for (const QPointer<TMarkFrame>& frame : FMarkFrames)
        if (frame)
            frame->raise();
}

QPoint TEditPanel::toSheet(const QMouseEvent* event) const {
    // Through the screen: an overlay that moved since the event was made still gives the
    // place the pointer really had.
    return FSheet.Surface()->mapFromGlobal(event->globalPosition().toPoint());
}

void TEditPanel::hidePanel() const {
    if (HidePanel)
        HidePanel();
}
