#include "core/Formula.h"

#include "core/ElementBase.h"
#include "core/Interpreter.h"
#include "core/Lexer.h"
#include "core/Parser.h"
#include "core/Terminal.h"

void CompileAll(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList) {
    TDecoderLock lock(terminal, &kUserInterfaceOwner);
    terminal.ClearSubscriptions();
    for (TSGElementBase* element : instruments) {
        // The evaluation sequence refers to the tokens: forget it before they go.
        element->FRpn.Clear();
        while (!element->FTokens.empty())
            element->FTokens.pop_back();
        element->FChannels.Clear();
        element->FFormulaValid = Tokenise(element->FSource, element->FTokens, element->FChannels);
        if (element->FFormulaKind == kFormulaNumeric) {
            if (element->FFormulaValid)
                element->FFormulaValid = Parse(element->FTokens, element->FRpn);
        } else if (element->FFormulaValid) {
            element->FFormulaValid = element->FChannels.Count() == 1;
        }
        if (!element->FFormulaValid)
            continue;
        for (int32_t channel : element->FChannels)
            terminal.Subscribe(channel, element);
    }
    tickList.Clear();
    for (TSGElementBase* element : instruments)
        if (element->FWantsTick)
            tickList.Add(element);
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
