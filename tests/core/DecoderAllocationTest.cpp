// Counts heap allocations while number commands are decoded: the receive path must not
// allocate, so that a fast device cannot make the program slow down over time.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/Terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(DecoderAllocationTest, DecodingNumbersAllocatesNothing) {
    TTerminal terminal;
    TTestInstrument display("#5*2+1");
    TTestInstrument other("min(#5;#6)");
    TInstrumentList instruments;
    TInstrumentList tickList;
    instruments.Add(&display);
    instruments.Add(&other);
    CompileAll(terminal, instruments, tickList);
    const char* commands[] = {"#5F12,3;", "#6F-1e3;", "#005F 7 ;", "#5Fbad;", "#7F1;"};

    counting = true;
    for (int i = 0; i < 100000; ++i) {
        bool processed = false;
        TDecoderLock lock(terminal, &terminal);
        terminal.Decoder(commands[i % 5], processed);
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_DOUBLE_EQ(display.Value(), 15.0);
    EXPECT_DOUBLE_EQ(other.Value(), -1000.0);
}

} // namespace
