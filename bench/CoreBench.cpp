// Costs of the hot paths of the engine: one decoded number command and one formula
// evaluation, each beside a baseline that does the least possible work.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/InputFormat.h"
#include "core/NameChannels.h"
#include "core/Lexer.h"
#include "core/Parser.h"
#include "core/Terminal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A display as the decoder sees it: it only stores the value it is handed.
class TPlainDisplay : public TSGElementBase {
public:
    // The formula is written straight into FSource, so CompileAll below compiles "#5*2+1" for this
    // display with no other setup.
    explicit TPlainDisplay(const char* source) { FSource = source; }
};

void BM_DecodeNumber(benchmark::State& state) {
    TTerminal terminal;
    TPlainDisplay display("#5*2+1");
    TInstrumentList instruments;
    TInstrumentList tickList;
    instruments.Add(&display);
    // Compiling happens once, before the timed loop, so each iteration measures only the decoding
    // of one command.
    CompileAll(terminal, instruments, tickList);
    // Channel 5 with the payload "12,3", written with a decimal comma as BM_ParsePayloadBaseline
    // shows.
    const std::string command = "#5F12,3;";
    for (auto _ : state) {
        bool processed = false;
        // The lock is taken and released on every iteration, so its cost is part of the measured
        // time.
        terminal.LockDecoder(&state);
        terminal.Decoder(command, processed);
        terminal.UnlockDecoder();
        benchmark::DoNotOptimize(processed);
    }
    // After the loop the display must hold 12.3 * 2 + 1, which shows that the command reached
    // channel 5 and the display's formula ran.
    if (display.Value() != 12.3 * 2 + 1)
        state.SkipWithError("wrong value");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeNumber);

// Parsing the payload alone, after turning the comma into a point.
void BM_ParsePayloadBaseline(benchmark::State& state) {
    const std::string payload = "12,3";
    for (auto _ : state) {
        // The 16 bytes easily hold the four-character payload.
        char buffer[16];
        std::memcpy(buffer, payload.data(), payload.size());
        // from_chars reads only a point as the decimal separator, so the comma is replaced first.
        std::replace(buffer, buffer + payload.size(), ',', '.');
        double value = 0;
        std::from_chars(buffer, buffer + payload.size(), value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePayloadBaseline);

// With the values from fillChannels this is min(3.5; -1.25; 7.0) + 0.5 * 4 = -1.25 + 2 = 0.75.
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
    // Tokenising and parsing into reverse Polish form happen once; if either step fails, the
    // benchmark is skipped and returns before its loop.
    if (!Tokenise(kFormula, tokens, channels) || !Parse(tokens, rpn)) {
        state.SkipWithError("formula does not compile");
        return;
    }
    TInterpreter& interpreter = terminal.Interpreter();
    for (auto _ : state) {
        // This keeps the compiler from treating the channel values as fixed across iterations.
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
    // The exponent is passed through DoNotOptimize on each iteration, so the power loop really
    // runs twice and is not folded into the constant 4.
    double exponent = 2.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(exponent);
        double power = 1.0;
        for (int i = 0; i < static_cast<int>(exponent); ++i)
            power *= 2.0;
        // This gives the same 0.75 as the interpreted formula.
        double result = std::min(std::min(c[3].Value, c[2].Value), c[1].Value) + c[4].Value * power;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpretNativeBaseline);

// Lines as a device prints them: eight numbers each, a few hundred different lines.
std::vector<std::string> numberLines() {
    std::vector<std::string> lines;
    // There are 256 lines, and each field is "integer.fraction"; for example, i = 1, k = 1 gives
    // (37 + 11) % 1000 = 48 and (1 + 1) % 100 = 2, so the field is "48.2".
    for (int i = 0; i < 256; ++i) {
        std::string line;
        for (int k = 0; k < 8; ++k) {
            if (k > 0)
                line += ',';
            line += std::to_string((i * 37 + k * 11) % 1000) + "." + std::to_string((i + k) % 100);
        }
        lines.push_back(line);
    }
    return lines;
}

// Each number line becomes an object with keys a to h; for example, "0.0,11.1,…" becomes
// {"a":0.0,"b":11.1,…}.
std::vector<std::string> jsonLines() {
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    std::vector<std::string> lines;
    for (const std::string& numbers : numberLines()) {
        std::string line = "{";
        size_t start = 0;
        for (int k = 0; k < 8; ++k) {
            // For the eighth field, find returns npos, so substr takes the rest of the line.
            const size_t end = numbers.find(',', start);
            line += std::string(k > 0 ? "," : "") + "\"" + names[k] + "\":" + numbers.substr(start, end - start);
            start = end + 1;
        }
        lines.push_back(line + "}");
    }
    return lines;
}

// Reads every line of `lines` through one input format into a channel table.
void decodeLines(benchmark::State& state, TInputFormat format, const std::vector<std::string>& lines) {
    TTerminal terminal;
    TNameChannels names;
    TLineDecoder decoder(format, TFieldSeparator::Automatic, 1, names);
    size_t next = 0;
    for (auto _ : state) {
        // The index wraps around with the modulo, so the 256 lines are read in turn however many
        // iterations run.
        const std::string& line = lines[next++ % lines.size()];
        terminal.LockDecoder(&state);
        const int32_t stored = decoder.DecodeLine(line, terminal);
        terminal.UnlockDecoder();
        benchmark::DoNotOptimize(stored);
    }
    // A zero in channel 8 after the run means the eighth field of the lines was never stored.
    if (terminal.Channel(8).Value == 0.0)
        state.SkipWithError("no value arrived");
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeNumberLines(benchmark::State& state) { decodeLines(state, TInputFormat::NumberLines, numberLines()); }
BENCHMARK(BM_DecodeNumberLines);

void BM_DecodeJsonLines(benchmark::State& state) { decodeLines(state, TInputFormat::JsonLines, jsonLines()); }
BENCHMARK(BM_DecodeJsonLines);

// The numbers of the same lines read with a bare from_chars loop and stored nowhere.
void BM_FromCharsBaseline(benchmark::State& state) {
    const std::vector<std::string> lines = numberLines();
    size_t next = 0;
    for (auto _ : state) {
        const std::string& line = lines[next++ % lines.size()];
        const char* at = line.data();
        const char* end = at + line.size();
        double sum = 0;
        while (at < end) {
            double value = 0;
            // The +1 steps over the comma that follows each number.
            at = std::from_chars(at, end, value).ptr + 1;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromCharsBaseline);

} // namespace
