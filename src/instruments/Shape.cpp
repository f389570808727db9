#include "instruments/Shape.h"

#include <QPainter>

#include <algorithm>

TShape::TShape(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    updateOpacity();
}

void TShape::SetBrushColor(const QColor& color) {
    if (FBrushColor == color)
        return;
    FBrushColor = color;
    updateOpacity();
    update();
}

void TShape::SetFilled(bool filled) {
    FFilled = filled;
    updateOpacity();
    update();
}

void TShape::updateOpacity() {
    // A solid fill covers every pixel: a repaint of the shape (the status light blinking on every
    // tick) then leaves what lies beneath it alone.
    setAttribute(Qt::WA_OpaquePaintEvent, FFilled && FBrushColor.alpha() == 255);
}

void TShape::SetPenColor(const QColor& color) {
    if (FPenColor == color)
        return;
    FPenColor = color;
    update();
}

void TShape::SetPenWidth(int width) {
    FPenWidth = std::max(0, width);
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    if (FFilled)
        painter.fillRect(area, FBrushColor);
    if (FPenWidth <= 0)
        return;
    // The outline lies inside the bounds, as wide as the pen.
    const int w = std::min(FPenWidth, std::min(area.width(), area.height()) / 2 + 1);
    painter.fillRect(QRect(0, 0, area.width(), w), FPenColor);
    painter.fillRect(QRect(0, area.height() - w, area.width(), w), FPenColor);
    painter.fillRect(QRect(0, 0, w, area.height()), FPenColor);
    painter.fillRect(QRect(area.width() - w, 0, w, area.height()), FPenColor);
}
