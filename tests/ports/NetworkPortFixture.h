#pragma once

#include "WaitUntil.h"
#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "ports/MessageView.h"
#include "ports/Port.h"

#include <string>

// A channel table with instruments on channels 5, 6 and 7, a terminal page and a main window
// stand-in, for the ports that decode what the network brings.
class NetworkPortFixture {
public:
    // Every decode test ends with this command, so that the test knows what came before it is done.
    static constexpr const char* kSentinel = "#7F0;";

    NetworkPortFixture() {
        instruments.Add(&channel5);
        instruments.Add(&channel6);
        instruments.Add(&channel7);
        CompileAll(terminal, instruments, tickList);
        term.Clear();
    }

    TPortContext context() { return TPortContext{&terminal, &term, &view}; }

    // Waits until the sentinel was decoded once more than `before` times.
    bool waitForSentinel(int before) {
        return WaitUntil([&] { return channel7.SetValueCalls.load() > before; });
    }

    TTerminal terminal;
    TTerm term;
    TMessageView view;
    TTestInstrument channel5{"#5"};
    TTestInstrument channel6{"#6"};
    TTestInstrument channel7{"#7"};
    TInstrumentList instruments;
    TInstrumentList tickList;
};
