#include "ui/RunSheet.h"

#include "ui/Fonts.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TSheetSurface::TSheetSurface(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

bool TSheetSurface::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    if (event->type() == QEvent::ChildRemoved)
        updateExtent();
    return QWidget::event(event);
}

bool TSheetSurface::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSheetSurface::updateExtent() {
    const QRect used = childrenRect();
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
    FSurface = new TSheetSurface;
    FSurface->setObjectName(QStringLiteral("Surface"));
    ScrollBox1->setWidget(FSurface);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox1);
    SetColor(kEditColor);
}

void TRunSheet::SetColor(const QColor& color) {
    QPalette colours = FSurface->palette();
    colours.setColor(QPalette::Window, color);
    FSurface->setPalette(colours);
    ScrollBox1->viewport()->setPalette(colours);
}

QColor TRunSheet::Color() const {
    return FSurface->palette().color(QPalette::Window);
}
