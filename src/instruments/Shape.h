#pragma once

#include <QColor>
#include <QFrame>

// A rectangle with a fill and an outline drawn inside its bounds: the status indicators, the
// frames around the monitor check boxes, the separator lines and the send animation's bar.
class TShape : public QFrame {
public:
    explicit TShape(QWidget* parent = nullptr);

    void SetBrushColor(const QColor& color);
    QColor BrushColor() const { return FBrushColor; }
    // Without a fill only the outline is drawn and the parent shows through.
    void SetFilled(bool filled);
    bool Filled() const { return FFilled; }
    void SetPenColor(const QColor& color);
    QColor PenColor() const { return FPenColor; }
    // 0: no outline.
    void SetPenWidth(int width);
    int PenWidth() const { return FPenWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateOpacity();

    QColor FBrushColor{Qt::white};
    QColor FPenColor{Qt::black};
    int FPenWidth = 1;
    bool FFilled = true;
};
