/*
 * Slides a green bar right by a third of its width every timer tick, then schedules bar and
 * animation for deletion after kSteps ticks.
 */
#include "instruments/Anim.h"

#include "instruments/Shape.h"

#include <QWidget>

TAnim::TAnim(QWidget* host, int barHeight, int width) : QObject(host) {
    FBar = new TShape(host);
    FBar->SetBrushColor(QColor(0, 128, 0));
    FBar->SetPenWidth(0);
    FBar->setGeometry(width / 3, 0, width / 3, barHeight);
    FBar->show();
    FBar->raise();
    // Width 90: the bar starts at 30 with step 10, and six steps end it at 90.
    FStep = FBar->width() / 3;
    FTimer.setInterval(kIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TAnim::step);
    FTimer.start();
}

void TAnim::step() {
    FBar->move(FBar->x() + FStep, FBar->y());
    ++FCount;
    if (FCount < kSteps)
        return;
    FTimer.stop();
    FBar->deleteLater();
    deleteLater();
}
