// Instruments made, changed and freed on the window's thread while three receive threads decode
// at full rate: no decode may reach an instrument being freed or a formula being rebuilt (run
// under ThreadSanitizer too).

#include "core/Formula.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "ports/PortList.h"
#include "ports/PortTestSupport.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sends commands for channels 1 to 3 to one port as fast as the socket takes them, until stopped.
class TBlaster {
public:
    TBlaster(const std::string& port, int channel)
        : FThread([this, port, channel] {
              TUdpSocket socket;
              if (!socket.SetRemote("127.0.0.1", port))
                  return;
              const std::string command = "#" + std::to_string(channel) + "F1,5;";
              while (!FStop.load(std::memory_order_acquire))
                  socket.Send(command);
          }) {}
    ~TBlaster() {
        FStop.store(true, std::memory_order_release);
        FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST(LiveEditTest, InstrumentsComeAndGoWhileThreePortsDecodeAtFullRate) {
    TTerminal terminal;
    TInstrumentList instruments;
    TInstrumentList tickList;
    TPortList ports{TPortContext{&terminal, nullptr, nullptr}};
    terminal.SetPortList(&ports);
    terminal.SetInstrumentLists(&instruments, &tickList);
    // One instrument that stays, so the test sees that decoding went on throughout.
    TTestInstrument watcher("#1+#2+#3");
    instruments.Add(&watcher);
    std::vector<std::string> portNumbers;
    for (int i = 0; i < 3; ++i) {
        TUDPRecv* port = ports.Add<TUDPRecv>();
        port->IP = "127.0.0.1";
        port->Port = freeUdpPort();
        portNumbers.push_back(port->Port);
    }
    terminal.Connect();
    ASSERT_TRUE(WaitUntil([&] {
        terminal.ConnectionPass();
        return ports.Summary().Connected == 3;
    }));
    std::vector<std::unique_ptr<TBlaster>> blasters;
    for (int i = 0; i < 3; ++i)
        blasters.push_back(std::make_unique<TBlaster>(portNumbers[static_cast<size_t>(i)], i + 1));
    ASSERT_TRUE(WaitUntil([&] { return watcher.SetValueCalls.load() > 100; }));

    // What an undo brings back: the formula of an instrument that was freed.
    std::vector<std::string> undone;
    std::vector<std::unique_ptr<TTestInstrument>> alive;
    const char* const formulas[] = {"#1", "#2*2", "#3+#1", "min(#1;#2)", "#2-#3"};
    const auto destroy = [&](size_t index) {
        TTestInstrument* element = alive[index].get();
        // As the worksheet frees an instrument: out of every list, under the decoder lock, first.
        instruments.Remove(element);
        terminal.Unsubscribe(element);
        tickList.Remove(element);
        undone.push_back(element->FSource);
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(index));
    };
    const auto make = [&](const std::string& formula) {
        alive.push_back(std::make_unique<TTestInstrument>(formula));
        instruments.Add(alive.back().get());
        CompileChanged(terminal, instruments, tickList);
    };
    for (int round = 0; round < 300; ++round) {
        make(formulas[round % 5]);
        make(formulas[(round + 2) % 5]);
        // A formula changed in place.
        alive.front()->FSource = formulas[(round + 1) % 5];
        CompileChanged(terminal, instruments, tickList);
        destroy(0);
        // Undo of the deletion, then redo.
        make(undone.back());
        destroy(alive.size() - 1);
        if (round % 7 == 0)
            terminal.Tick();
        while (alive.size() > 4)
            destroy(0);
    }
    const int watched = watcher.SetValueCalls.load();
    EXPECT_TRUE(WaitUntil([&] { return watcher.SetValueCalls.load() > watched; }))
        << "decoding stopped while instruments came and went";
    // The instruments still alive evaluate: their channels reach them.
    for (const auto& element : alive)
        EXPECT_TRUE(WaitUntil([&] { return element->SetValueCalls.load() > 0; })) << element->FSource;
    blasters.clear();
    terminal.Disconnect();
    for (size_t i = alive.size(); i-- > 0;)
        destroy(i);
}

} // namespace
