// Counts heap allocations while number commands and number lines are decoded: the receive path must not
// allocate, so that a fast device cannot make the program slow down over time.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/InputFormat.h"
#include "core/NameChannels.h"
#include "core/Terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>

namespace {
// Counting is switched on only around the decode loops. Allocations made by gtest, by the table
// setup and by the assertions are therefore not counted.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

// Replaces the global operator new for the whole test binary, so every allocation made by the code
// under test passes through here while counting is on. A request for zero bytes is turned into one
// byte, so that malloc still hands back a usable non-null pointer.
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Memory came from malloc, so both the plain and the sized delete give it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A channel table with instruments whose formulas are compiled and subscribed.
struct TCompiledTable {
    // Compiling in the constructor puts the formula subscriptions in place before the counter
    // starts, so their cost is not counted.
    explicit TCompiledTable(std::initializer_list<TTestInstrument*> displays) {
        for (TTestInstrument* display : displays)
            instruments.Add(display);
        CompileAll(terminal, instruments, tickList);
    }

    TTerminal terminal;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

TEST(DecoderAllocationTest, DecodingNumbersAllocatesNothing) {
    TTestInstrument display("#5*2+1");
    TTestInstrument other("min(#5;#6)");
    TCompiledTable table({&display, &other});
    TTerminal& terminal = table.terminal;
    // Mixes a decimal comma, an exponent, a zero-padded channel with blanks, a non-number and a
    // channel no formula uses. Each command runs 20000 times.
    const char* commands[] = {"#5F12,3;", "#6F-1e3;", "#005F 7 ;", "#5Fbad;", "#7F1;"};

    allocations = 0;
    counting = true;
    for (int i = 0; i < 100000; ++i) {
        bool processed = false;
        TDecoderLock lock(terminal, &terminal);
        terminal.Decoder(commands[i % 5], processed);
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    // Worked: the last command for channel 5 is "#5Fbad;", which leaves the earlier 7, and 7*2+1
    // gives 15. Channel 6 holds -1000, so min(7;-1000) gives -1000.
    EXPECT_DOUBLE_EQ(display.Value(), 15.0);
    EXPECT_DOUBLE_EQ(other.Value(), -1000.0);
}

TEST(DecoderAllocationTest, DecodingNumberLinesAllocatesNothing) {
    TTestInstrument display("#3*2");
    TCompiledTable table({&display});
    TTerminal& terminal = table.terminal;
    TNameChannels names;
    TLineDecoder decoder(TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, names);
    const char* lines[] = {"1.5,2.25,370.5,4", "7;8,5;-9", "1e3 2 3", "x,y,12345678901234567890.5"};
    int32_t stored = 0;

    allocations = 0;
    counting = true;
    for (int i = 0; i < 100000; ++i) {
        TDecoderLock lock(terminal, &terminal);
        stored += decoder.DecodeLine(lines[i % 4], terminal);
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    // Each of the four lines runs 25000 times and stores 4, 3, 3 and 1 fields in turn.
    EXPECT_EQ(stored, 25000 * (4 + 3 + 3 + 1));
    // The last lines: "1e3 2 3", then only the third field of "x,y,...".
    EXPECT_DOUBLE_EQ(terminal.Channel(1).Value, 1000.0);
    EXPECT_DOUBLE_EQ(terminal.Channel(2).Value, 2.0);
    EXPECT_DOUBLE_EQ(terminal.Channel(3).Value, 12345678901234567890.5);
    EXPECT_DOUBLE_EQ(display.Value(), 12345678901234567890.5 * 2);
}

} // namespace
