#pragma once

#include "ports/ReadLog.h"

#include <QWidget>

#include <memory>
#include <vector>

class QCloseEvent;
class QHideEvent;
class QLabel;
class QListWidget;
class QShowEvent;
class QTimer;
class TReceivingPort;

// The "Rohdaten" window of one receiving port: the last lines (commands, records) as they
// arrived, newest last, each rejected one in red with the reason after it. It refreshes itself
// while shown, never takes the keyboard focus from the window the user works in, and closes
// once its port is gone: it reaches the port only through the port's handle.
class TRawDataView final : public QWidget {
public:
    static constexpr int kRefreshMs = 500;

    ~TRawDataView() override;

    // Shows the view of `port` in front of `parent`, made when none is open (one per port),
    // without taking the focus.
    static TRawDataView* ShowFor(TReceivingPort& port, QWidget* parent);
    // The open view of `port`; nullptr when there is none.
    static TRawDataView* Find(const TReceivingPort& port);
    // Closes the view of `port`, if one is open (the port is about to go).
    static void CloseFor(const TReceivingPort& port);

    // Shows the port's lines as they are now; closes the view when the port is gone.
    void Refresh();
    // Whether the view refreshes itself (it does while it is shown).
    bool Refreshing() const;

    QListWidget* List() const { return FList; }
    QLabel* PortLabel() const { return FPortLabel; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TRawDataView(TReceivingPort& port, QWidget* parent);

    std::weak_ptr<TReceivingPort> FPort;
    QLabel* FPortLabel = nullptr;
    QListWidget* FList = nullptr;
    QLabel* FEmpty = nullptr;
    QTimer* FTimer = nullptr;
    // The lines shown, so that the list is rebuilt only when they change.
    std::vector<TRawLine> FShown;
};
