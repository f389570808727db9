#pragma once

#include "core/ElementBase.h"

class TInterpreter;
class TTerminal;

// Compiles every instrument's formula, subscribes each to the channels it names and
// rebuilds the list of instruments that want the periodic tick. Holds the decoder lock
// while it runs, so that no decode sees a half-rebuilt formula.
void CompileAll(TTerminal& terminal, const TInstrumentList& instruments, TInstrumentList& tickList);

// Evaluates a valid numeric formula and hands the result to the instrument.
void Calculate(TInterpreter& interpreter, TSGElementBase& element);

// Hands the text of the formula's channel to a valid text instrument.
void TakeText(const TTerminal& terminal, TSGElementBase& element);
