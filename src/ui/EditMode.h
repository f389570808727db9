#pragma once

#include "core/ElementBase.h"
#include "instruments/SGElement.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class TCopyPaste;
class TEditHistory;
struct TPlaceChange;
class TEditPanel;
class TRunSheet;
class TSGElementBase;

// An instrument's stand-in on the edit layer: a snapshot of the instrument at its bounds that
// takes every pointer press, so that instruments never see the mouse in edit mode.
class TEditComp : public QWidget, public TOverlayLink {
public:
    // The smallest side of an overlay, also of an instrument of width or height 0.
    static constexpr int kMinSide = 8;
    // A larger instrument is not kept as a snapshot: its overlay draws the part it shows straight
    // from the instrument, so that no picture grows with the sizes of the instruments.
    static constexpr int64_t kMaxSnapshotPixels = 1024 * 1024;

    TEditComp(TEditPanel& panel, TSGElement& element);
    ~TEditComp() override;

    TSGElement& Element() const { return FElement; }
    // The snapshot shown, taken when it is first needed after a change; null while the
    // instrument has no area or more than kMaxSnapshotPixels.
    const QPixmap& Picture() const;

    // TOverlayLink.
    void UpdateFromElement() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TEditPanel;

    // Takes the instrument's bounds and marks the snapshot stale, without asking for a repaint.
    void takeElement();
    void drawOutline(QPainter& painter) const;

    QPointer<TEditPanel> FPanel;
    TSGElement& FElement;
    // A snapshot costs a render of the instrument: loading a project renews an overlay many
    // times, so it is taken only when shown.
    mutable QPixmap FPicture;
    mutable bool FPictureStale = true;
};

// The ring around a marked overlay; its inside is cut out, so the overlay under it stays
// visible and takes the clicks there.
class TMarkFrame : public QWidget {
public:
    static constexpr int kWidth = 2;
    static inline const QColor kColor{90, 196, 207};

    explicit TMarkFrame(QWidget* surface);

    // Surrounds the overlay's rectangle, kWidth pixels outside it.
    void Surround(const QRect& overlay);

private:
    QSize FMaskSize;
};

// The edit layer: lies over the whole worksheet surface above every instrument while edit mode
// is on, holds the overlays and turns presses, drags and keys into marking, moving, deleting,
// copying and pasting of instruments.
class TEditPanel : public QWidget {
public:
    static constexpr int kMaxMarks = 100;
    // The pointer must travel this far from the press before a drag starts.
    static constexpr int kDeadZone = 5;
    static constexpr int kGrid = 10;

    TEditPanel(TRunSheet& sheet, TInstrumentList& instruments);
    ~TEditPanel() override;
    TEditPanel(const TEditPanel&) = delete;
    TEditPanel& operator=(const TEditPanel&) = delete;

    // Once after construction: takes the worksheet's keys and starts with edit mode off.
    void InitEditPanel();

    bool EditMode() const { return FEditMode; }
    void SetEditMode(bool on);
    // While a project is emptied or loaded: new overlays are not raised one by one and the mark
    // frames are not re-placed; resuming does both once.
    void SetSuspended(bool suspended);

    // Something on the worksheet changed: the picture of it the layer shows is taken anew.
    void SheetChanged();
    // Whether the overlay is being carried away from its instrument by a drag.
    bool Carried(const TEditComp* overlay) const;

    // The overlay of a newly built instrument (the instrument owns what is returned).
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement& element);
    // An instrument is going: its overlay leaves the lists, its mark and frame go with it.
    void ElementDestroyed(TSGElement& element);

    void AddMark(TEditComp* overlay);
    void ClearMarks();
    void UpdateMarkFrames();
    void DeleteMarked();
    void CopyMarked();
    // The overlay's instrument takes the overlay's position without renewing the overlay.
    void SyncElement(TEditComp* overlay);
    void BringClickedToFront();
    void SendClickedToBack();
    void RefreshAllOverlays();
    // The instrument and its overlay take their place in the stacking order: just below the
    // instrument given and its overlay, or on top when none is given.
    void Restack(TSGElement& element, TSGElement* above);
    // Whether a pointer button pressed on an overlay is still held (a drag or a click under way).
    bool ButtonHeld() const { return FLeftDown || FRightDown; }
    // The paste command: a copy of the instrument on the clipboard, if it still exists.
    void Paste();

    // Pointer handlers of the overlays and of the empty layer.
    void EditMouseDown(TEditComp* overlay, QMouseEvent* event);
    void EditMouseMove(QWidget* sender, QMouseEvent* event);
    void EditMouseUp(TEditComp* overlay, QMouseEvent* event);
    void BackgroundMouseDown(QMouseEvent* event);
    void BackgroundMouseUp(QMouseEvent* event);
    // The worksheet's keys. The event arrives ignored; it is accepted when consumed.
    void EditKeyDown(QKeyEvent* event);

    int MarkCount() const { return static_cast<int>(FMarkList.size()); }
    const QList<TEditComp*>& EditCompList() const { return FEditCompList; }
    TEditComp* MarkedAt(int i) const { return FMarkList.value(i); }
    // The frame of the i-th mark.
    TMarkFrame* MarkFrameAt(int i) const { return FMarkFrames.value(i); }
    // The overlay that opened the instrument menu last.
    TEditComp* RightClicked() const { return FRightClicked; }
    TEditComp* OverlayOf(const TSGElement& element) const;
    TInstrumentList& Instruments() const { return FInstruments; }

    std::function<void(TSGElementBase*)> ShowObject;
    std::function<void()> HidePanel;
    TCopyPaste* CopyPaste = nullptr;
    // Where the changes made here are kept for undo; none: they are not kept.
    TEditHistory* History = nullptr;

protected:
    // Shows the worksheet beneath the overlays (the overlays themselves are clear).
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TEditComp;

    // The part of the worksheet that shows in the scroll box.
    QRect shownSheetRect() const;
    // Takes the picture of what shows of the worksheet.
    void takeSheetPicture();
    // Watches the window's repaints, so the picture is taken before and not during one.
    void watchWindow();

    // Takes the overlay out of every list: overlays, marks, the menu's target.
    void forgetOverlay(TEditComp* overlay);
    void removeMarkAt(int index);
    // The layer above every instrument, the mark frames above the layer.
    void raiseLayer();
    // The pointer's place in worksheet coordinates.
    QPoint toSheet(const QMouseEvent* event) const;
    void hidePanel() const;
    // The marked instruments, in the order they were marked.
    std::vector<TSGElement*> markedElements() const;
    // For the history: where each marked instrument stands and where its overlay stands now.
    std::vector<TPlaceChange> pendingMoves() const;

    TRunSheet& FSheet;
    TInstrumentList& FInstruments;
    bool FEditMode = false;
    bool FSuspended = false;
    // The worksheet without this layer, as the overlays stand for it, over FSheetRect.
    QPixmap FSheetPicture;
    QRect FSheetRect;
    bool FSheetStale = true;
    QPointer<QWidget> FWatchedWindow;
    QList<TEditComp*> FEditCompList;
    QList<TEditComp*> FMarkList;
    // Parallel to FMarkList. Frames lie on the surface, which may free them first at the end.
    QList<QPointer<TMarkFrame>> FMarkFrames;
    // Frames of former marks, hidden and kept for the next ones.
    QList<QPointer<TMarkFrame>> FSpareFrames;
    bool FLeftDown = false;
    bool FRightDown = false;
    bool FMoved = false;
    QPoint FDragStart;
    TEditComp* FRightClicked = nullptr;
};
