/*
 * Stands in for the main window in connection tests. Status text, connect error and message box
 * texts are stored under one mutex, so port threads and the test thread may call in at once, and
 * the test reads them back as copies. Each box's closing callback is held until CloseAll, so boxes
 * stay open; the other view calls do nothing.
 */
#pragma once

#include "core/Connection.h"

#include <mutex>
#include <string>
#include <vector>

// A main window stand-in that records the status it was last given and message boxes from any
// thread, keeping the boxes open.
class TMessageView : public TConnectionView {
public:
    void ShowStatus(TColor, const std::string& text) override {
        std::lock_guard lock(FLock);
        FStatus = text;
    }
    void ShowAlive(bool) override {}
    void SetAliveColor(TColor) override {}
    void ProcessEvents() override {}
    void SetTickTimer(bool) override {}
    void SetConnectionPass(bool) override {}
    void UpdateFrames() override {}
    void RefreshTerminal() override {}
    void ShowMessage(const std::string& text, TMessageClosed closed) override {
        std::lock_guard lock(FLock);
        FMessages.push_back(text);
        FClosed.push_back(std::move(closed));
    }

    void ShowConnectError(const std::string& reason) override {
        std::lock_guard lock(FLock);
        FConnectError = reason;
    }

    std::string Status() const {
        std::lock_guard lock(FLock);
        return FStatus;
    }
    std::string ConnectError() const {
        std::lock_guard lock(FLock);
        return FConnectError;
    }
    std::vector<std::string> Messages() const {
        std::lock_guard lock(FLock);
        return FMessages;
    }
    // Closes every open box, as the user would.
    void CloseAll() {
        std::vector<TMessageClosed> closed;
        {
            std::lock_guard lock(FLock);
            // The callbacks are taken out under the lock and run after it is released, so a
            // callback that shows another box does not block on the same non-recursive mutex; the
            // texts in FMessages stay.
            closed.swap(FClosed);
        }
        for (auto& callback : closed)
            callback();
    }

private:
    mutable std::mutex FLock;
    std::string FStatus;
    std::string FConnectError;
    std::vector<std::string> FMessages;
    std::vector<TMessageClosed> FClosed;
};
