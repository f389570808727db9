// Feeds arbitrary commands to the decoder of a channel table with subscribed instruments
// of every formula kind and an enabled console.
#include "core/Console.h"
#include "core/ElementBase.h"
#include "core/Formula.h"
#include "core/Terminal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Sets only the formula text, its kind and the tick wish; every other field keeps the base's
// defaults.
class TFuzzInstrument : public TSGElementBase {
public:
    TFuzzInstrument(const char* source, int32_t kind) {
        FSource = source;
        FFormulaKind = kind;
        FWantsTick = true;
    }
};

// Members are destroyed in reverse order, so the two instrument lists go before the owned elements
// their pointers refer to.
struct TEngine {
    TEngine() {
        // The console is attached before it is enabled, and both happen before the instruments are
        // compiled.
        terminal.SetConsole(&console);
        console.SetEnabled(true);
        const char* numeric[] = {"#1", "#1+#2*3", "min(#1;#2;#3)/#4", "2^#5", "#999-#0"};
        for (const char* source : numeric)
            owned.push_back(std::make_unique<TFuzzInstrument>(source, kFormulaNumeric));
        owned.push_back(std::make_unique<TFuzzInstrument>("#1", kFormulaText));
        owned.push_back(std::make_unique<TFuzzInstrument>("#25", kFormulaText));
        owned.push_back(std::make_unique<TFuzzInstrument>("#13", kFormulaOutput));
        for (auto& element : owned)
            instruments.Add(element.get());
        CompileAll(terminal, instruments, tickList);
    }

    TTerminal terminal;
    TCons console;
    std::vector<std::unique_ptr<TFuzzInstrument>> owned;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input only, so every later input decodes against the same compiled table
    // and console.
    static TEngine engine;
    // Longer inputs are cut to the terminal's command limit rather than skipped.
    if (size > TTerminal::kMaxCommandLength)
        size = TTerminal::kMaxCommandLength;
    const std::string_view command(reinterpret_cast<const char*>(data), size);
    bool processed = false;
    // The lock lives until the function returns, so the decode runs with it held.
    TDecoderLock lock(engine.terminal, &engine);
    engine.terminal.Decoder(command, processed);
    return 0;
}
