#pragma once

#include <QColor>
#include <QWidget>

class QScrollArea;

// The surface instruments are children of. It grows to cover every visible child, so that the
// scroll box shows scroll bars when instruments reach beyond its visible area.
class TSheetSurface : public QWidget {
public:
    explicit TSheetSurface(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateExtent();
};

// The worksheet: a scroll box filling the sheet area whose surface holds the instruments.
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

    QScrollArea* ScrollBox1 = nullptr;

private:
    TSheetSurface* FSurface = nullptr;
};
