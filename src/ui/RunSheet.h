#pragma once

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QScrollArea;
class TEditPanel;

// The surface instruments are children of. It grows to cover every visible child, so that the
// scroll box shows scroll bars when instruments reach beyond its visible area.
class TSheetSurface : public QWidget {
public:
    explicit TSheetSurface(QWidget* parent = nullptr);

    // A child of a surface that follows the surface or an instrument (the edit layer, a mark
    // frame) and must not make the surface grow.
    static void ExcludeFromExtent(QWidget* child);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Many moves come at once (a project loads, a group is dragged): measure once afterwards.
    void scheduleExtent();
    void updateExtent();

    // Excluded children are not watched either, so that their moves cost nothing here.
    QSet<const QObject*> FExcluded;
    bool FExtentPending = false;
};

// The worksheet: a scroll box filling the sheet area whose surface holds the instruments, with
// the menus of an instrument and of the empty sheet; its keys go to the edit layer first.
class TRunSheet : public QWidget {
public:
    static inline const QColor kEditColor{236, 234, 210};
    static inline const QColor kRunColor{209, 220, 233};

    explicit TRunSheet(QWidget* parent = nullptr);

    // The background of the surface: the edit or the run colour.
    void SetColor(const QColor& color);
    QColor Color() const;
    // The parent of every instrument.
    QWidget* Surface() const { return FSurface; }
    // While on, every key pressed on the worksheet reaches FormKeyDown before the focused
    // control; keys typed elsewhere (the property panel) do not.
    void SetKeyPreview(bool on);
    bool KeyPreview() const { return FKeyPreview; }

    // Handlers. The key event arrives ignored and is accepted when the edit layer consumed it.
    void FormKeyDown(QKeyEvent* event);
    void MenuItem_ToFrontClick();
    void MenuItem_ToBackClick();
    void MenuItem_CopyClick();
    void MenuItem_PasteClick();

    // The one-line hint below the worksheet for a user who has never connected: how to try the
    // demonstration device or connect a serial device. Hidden for good after the first connect.
    static QString StartHintText();
    void SetStartHintVisible(bool visible);

    QScrollArea* ScrollBox1 = nullptr;
    QLabel* StartHint = nullptr;
    // The menu of a right-clicked instrument.
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem_ToFront = nullptr;
    QAction* MenuItem_ToBack = nullptr;
    QAction* MenuItem_Line1 = nullptr;
    QAction* MenuItem_Copy = nullptr;
    QAction* MenuItem_Paste = nullptr;
    // The menu of the empty sheet.
    QMenu* PopupMenu2 = nullptr;
    QAction* MenuItem_Paste1 = nullptr;
    // The edit layer on the surface; set when the layer is initialised.
    QPointer<TEditPanel> EditPanel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void watchFocus(QWidget* widget);

    TSheetSurface* FSurface = nullptr;
    bool FKeyPreview = false;
};
