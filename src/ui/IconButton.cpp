/*
 * Paints a flat button that fills with its colour, draws a lowered bevel while the left button is
 * held, and stretches its picture inside a 1-pixel margin. A named picture is loaded on first use,
 * and the stretched copy is kept in FScaled until a resize, SetPicture or SetAlpha drops it. Hover
 * and press each save the colour they replace and put it back afterwards.
 */
#include "ui/IconButton.h"

#include "instruments/Pictures.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TIconButton::TIconButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover, true);
    FSavedColor = FColor;
    FPressSavedColor = FColor;
}

void TIconButton::SetPicture(const QPixmap& picture) {
    FPictureName.clear();
    FPicture = picture.copy();
    dropScaled();
    update();
}

void TIconButton::SetPicture(const QString& name) {
    FPictureName = name;
    FPicture = QPixmap();
    dropScaled();
    update();
}

const QPixmap& TIconButton::Picture() const {
    // The named picture is fetched only when first asked for, which is why FPicture can be filled
    // from this const getter.
    if (FPicture.isNull() && !FPictureName.isEmpty())
        FPicture = ::Picture(FPictureName).copy();
    return FPicture;
}

void TIconButton::SetAlpha(const QColor& alpha) {
    FAlpha = alpha;
    dropScaled();
    update();
}

void TIconButton::SetColor(const QColor& color) {
    FColor = color;
    update();
}

void TIconButton::enterEvent(QEnterEvent*) {
    FSavedColor = FColor;
    SetColor(kHoverColor);
}

void TIconButton::leaveEvent(QEvent*) {
    SetColor(FSavedColor);
}

void TIconButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FLowered = true;
    FPressSavedColor = FColor;
    SetColor(kPressedColor);
}

void TIconButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a matching left press is ignored, so a press begun elsewhere never clicks.
    if (event->button() != Qt::LeftButton || !FLowered)
        return;
    FLowered = false;
    SetColor(FPressSavedColor);
    // Releasing outside the button restores its colour but emits no click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void TIconButton::resizeEvent(QResizeEvent*) {
    dropScaled();
}

void TIconButton::dropScaled() {
    FScaled = QPixmap();
}

const QPixmap& TIconButton::scaled() {
    if (!FScaled.isNull() || Picture().isNull())
        return FScaled;
    // For example, a 24x24 button stretches the picture to 22x22, drawn at (1,1); a button under 3
    // pixels still gets at least 1x1.
    const QSize inner(std::max(1, width() - 2), std::max(1, height() - 2));
    FScaled = FPicture.scaled(inner, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FScaled.setMask(FScaled.createMaskFromColor(FAlpha, Qt::MaskInColor));
    return FScaled;
}

void TIconButton::paintEvent(QPaintEvent*) {
    const QPixmap& picture = scaled();
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    if (FLowered) {
        // A lowered bevel: dark at the top and left, light at the bottom and right.
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(Qt::white);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    if (!picture.isNull())
        painter.drawPixmap(1, 1, picture);
}
