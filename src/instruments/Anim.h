#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
class TShape;

// The short send animation: a green bar that slides from the middle third of a control to
// its right edge in six steps, then removes itself. Several may run on one control at once.
class TAnim : public QObject {
public:
    static constexpr int kSteps = 6;
    static constexpr int kIntervalMs = 25;

    // Starts at once; the animation belongs to the host and frees itself when done.
    TAnim(QWidget* host, int barHeight, int width);

    TShape* Bar() const { return FBar; }

private:
    void step();

    TShape* FBar = nullptr;
    QTimer FTimer;
    int FCount = 0;
    int FStep = 0;
};
