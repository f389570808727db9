// Costs of the hot paths of the engine: one decoded number command and one formula
// evaluation, each beside a baseline that does the least possible work.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/Lexer.h"
#include "core/Parser.h"
#include "core/Terminal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace {

// A display as the decoder sees it: it only stores the value it is handed.
class TPlainDisplay : public TSGElementBase {
public:
    explicit TPlainDisplay(const char* source) { FSource = source; }
};

void BM_DecodeNumber(benchmark::State& state) {
    TTerminal terminal;
    TPlainDisplay display("#5*2+1");
    TInstrumentList instruments;
    TInstrumentList tickList;
    instruments.Add(&display);
    CompileAll(terminal, instruments, tickList);
    const std::string command = "#5F12,3;";
    for (auto _ : state) {
        bool processed = false;
        terminal.LockDecoder(&state);
        terminal.Decoder(command, processed);
        terminal.UnlockDecoder();
        benchmark::DoNotOptimize(processed);
    }
    if (display.Value() != 12.3 * 2 + 1)
        state.SkipWithError("wrong value");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeNumber);

// Parsing the payload alone, after turning the comma into a point.
void BM_ParsePayloadBaseline(benchmark::State& state) {
    const std::string payload = "12,3";
    for (auto _ : state) {
        char buffer[16];
        std::memcpy(buffer, payload.data(), payload.size());
        std::replace(buffer, buffer + payload.size(), ',', '.');
        double value = 0;
        std::from_chars(buffer, buffer + payload.size(), value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePayloadBaseline);

constexpr const char* kFormula = "min(#1;#2;#3)+#4*2^2";

void fillChannels(TTerminal& terminal) {
    terminal.Channel(1).Value = 3.5;
    terminal.Channel(2).Value = -1.25;
    terminal.Channel(3).Value = 7.0;
    terminal.Channel(4).Value = 0.5;
}

void BM_InterpretFormula(benchmark::State& state) {
    TTerminal terminal;
    fillChannels(terminal);
    TTokenList tokens;
    TIntList channels;
    TRpn rpn;
    if (!Tokenise(kFormula, tokens, channels) || !Parse(tokens, rpn)) {
        state.SkipWithError("formula does not compile");
        return;
    }
    TInterpreter& interpreter = terminal.Interpreter();
    for (auto _ : state) {
        benchmark::DoNotOptimize(terminal.Channels.data());
        double result = interpreter.Interpret(rpn);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpretFormula);

// The same expression written in C++ over the same channel array.
void BM_InterpretNativeBaseline(benchmark::State& state) {
    TTerminal terminal;
    fillChannels(terminal);
    const TKanal* c = terminal.Channels.data();
    double exponent = 2.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(exponent);
        double power = 1.0;
        for (int i = 0; i < static_cast<int>(exponent); ++i)
            power *= 2.0;
        double result = std::min(std::min(c[3].Value, c[2].Value), c[1].Value) + c[4].Value * power;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpretNativeBaseline);

} // namespace
