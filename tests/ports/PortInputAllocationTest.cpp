// Counts heap allocations while a port's input reads commands and lines, rejected ones included,
// into its read log: once the names and texts are known and the log's ring has gone round, the
// receive path allocates nothing.
#include "core/Terminal.h"
#include "ports/PortInput.h"
#include "ports/UdpPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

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

// Every form of new and delete goes through malloc and free, so that memory a library takes
// with one form (the JSON reader asks for nothrow memory) is given back through the same pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

TEST(PortInputAllocationTest, ReadingIntoTheLogAllocatesNothing) {
    const struct {
        const char* Name;
        TInputFormat Format;
        TPortInput::TFraming Framing;
        std::vector<std::string> Pieces;
    } cases[] = {
        {"command stream",
         TInputFormat::Commands,
         TPortInput::TFraming::Stream,
         {"#1F2.5;#2Shallo;", "#3Fx;#4X;", "#5F" + std::string(300, '1')}},
        {"command records",
         TInputFormat::Commands,
         TPortInput::TFraming::Record,
         {"#1F2;", "nothing", "#2Fbad;"}},
        {"number lines",
         TInputFormat::NumberLines,
         TPortInput::TFraming::Stream,
         {"1.5,2.5\n", "x,3\n", std::string(300, 'y') + "\n"}},
        {"name values",
         TInputFormat::NameValues,
         TPortInput::TFraming::Record,
         {"Temp:1 Hum:2", "Temp: word", "x"}},
        {"JSON lines",
         TInputFormat::JsonLines,
         TPortInput::TFraming::Record,
         {"{\"a\":1,\"b\":{\"c\":\"t\"}}", "{\"a\":", "[1]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminal terminal;
        TUDPRecv port(TPortContext{&terminal});
        port.SetInputFormat(static_cast<int32_t>(c.Format));
        std::unique_ptr<TPortInput> input = port.MakeInput(c.Framing);
        const bool record = c.Framing == TPortInput::TFraming::Record;
        // The names and texts are met once, and the log's ring goes round, before counting.
        for (size_t i = 0; i < 2 * TReadLog::kKeptLines; ++i)
            input->Feed(c.Pieces[i % c.Pieces.size()], record);

        allocations = 0;
        counting = true;
        for (size_t i = 0; i < 30000; ++i)
            input->Feed(c.Pieces[i % c.Pieces.size()], record);
        counting = false;

        EXPECT_EQ(allocations.load(), 0);
        EXPECT_GE(port.ReadStats().Records, 30000u);
    }
}

} // namespace
