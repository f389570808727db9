#include "core/Formula.h"

#include "core/ElementBase.h"
#include "core/Interpreter.h"
#include "core/Lexer.h"
#include "core/Parser.h"
#include "core/Terminal.h"
#include "core/Trace.h"

namespace {

constexpr const char* kOneChannel = "Binding: Exactly one channel expected";

// Lexes and, for a numeric formula, parses; a text or output formula names exactly one channel.
bool compile(std::string_view source, int32_t formulaKind, TTokenList& tokens, TRpn& rpn, TIntList& channels) {
    if (!Tokenise(source, tokens, channels))
        return false;
    if (formulaKind == kFormulaNumeric)
        return Parse(tokens, rpn);
    if (channels.Count() == 1)
        return true;
    Trace(kOneChannel);
    return false;
}

} // namespace

namespace {

// Compiles one instrument and subscribes it to its channels; the caller holds the decoder lock.
void compileElement(TTerminal& terminal, TSGElementBase& element) {
    // The evaluation sequence refers to the tokens: forget it before they go.
    element.FRpn.Clear();
    while (!element.FTokens.empty())
        element.FTokens.pop_back();
    element.FChannels.Clear();
    element.FFormulaValid =
        compile(element.FSource, element.FFormulaKind, element.FTokens, element.FRpn, element.FChannels);
    element.FCompiledSource = element.FSource;
    element.FCompiled = true;
    if (!element.FFormulaValid)
        return;
    for (int32_t channel : element.FChannels)
        terminal.Subscribe(channel, &element);
}

void rebuildTickList(const TInstrumentList& instruments, TInstrumentList& tickList) {
    tickList.Clear();
    for (TSGElementBase* element : instruments)
        if (element->FWantsTick)
            tickList.Add(element);
}

bool needsCompile(const TSGElementBase& element) {
    return !element.FCompiled || element.FCompiledSource != element.FSource;
}

} // namespace

void CompileAll(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList) {
    TDecoderLock lock(terminal, &kUserInterfaceOwner);
    terminal.ClearSubscriptions();
    for (TSGElementBase* element : instruments)
        compileElement(terminal, *element);
    rebuildTickList(instruments, tickList);
}

bool CompileChanged(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList) {
    bool any = false;
    for (const TSGElementBase* element : instruments)
        any = any || needsCompile(*element);
    if (!any)
        return false;
    {
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        for (TSGElementBase* element : instruments) {
            if (!needsCompile(*element))
                continue;
            // It leaves the channels of its old formula before it joins those of the new one.
            for (int32_t channel : element->FChannels)
                if (channel >= 0 && channel < kChannelCount)
                    terminal.Channel(channel).Subscribers.Remove(element);
            compileElement(terminal, *element);
        }
    }
    rebuildTickList(instruments, tickList);
    return true;
}

void Calculate(TInterpreter& interpreter, TSGElementBase& element) {
    if (!element.FFormulaValid || element.FFormulaKind != kFormulaNumeric)
        return;
    element.SetValue(interpreter.Interpret(element.FRpn));
}

void TakeText(const TTerminal& terminal, TSGElementBase& element) {
    if (!element.FFormulaValid || element.FFormulaKind != kFormulaText)
        return;
    element.SetText(terminal.Channel(element.FChannels[0]).Text);
}

std::string FormulaReport(std::string_view source, int32_t formulaKind) {
    TFirstReport report;
    TTokenList tokens;
    TRpn rpn;
    TIntList channels;
    const bool valid = compile(source, formulaKind, tokens, rpn, channels);
    // The evaluation sequence refers to the tokens: it goes first.
    rpn.Clear();
    if (valid)
        return {};
    std::string text = report.Taken() ? report.Message() : std::string(kOneChannel);
    // Reports end in ", " where the lexer meant to add the place; the place is added here.
    while (!text.empty() && (text.back() == ' ' || text.back() == ','))
        text.pop_back();
    if (!report.After().empty() && report.After() != "-")
        text += ": " + report.After();
    return text;
}
