#pragma once

#include "core/ElementBase.h"

#include <string>
#include <string_view>

class TInterpreter;
class TTerminal;

// Compiles every instrument's formula, subscribes each to the channels it names and
// rebuilds the list of instruments that want the periodic tick. Holds the decoder lock
// while it runs, so that no decode sees a half-rebuilt formula.
void CompileAll(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList);

// Compiles only the instruments that were never compiled or whose formula changed since, moving
// their subscriptions under the decoder lock, and rebuilds the tick list if any was; the others
// keep receiving undisturbed. Returns whether any was compiled.
bool CompileChanged(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList);

// Evaluates a valid numeric formula and hands the result to the instrument.
void Calculate(TInterpreter& interpreter, TSGElementBase& element);

// Hands the text of the formula's channel to a valid text instrument.
void TakeText(const TTerminal& terminal, TSGElementBase& element);

// Why a formula of the given kind does not compile: the first report of the lexer or the
// parser (for a text or an output formula that names not exactly one channel, a report of its
// own); empty when it compiles.
std::string FormulaReport(std::string_view source, int32_t formulaKind);
