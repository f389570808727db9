#pragma once

#include <string_view>

// Diagnostic trace: lexer, parser, interpreter and a few other places hand their
// reports here. The default hook discards them; tests install a capturing hook.
using TraceHook = void (*)(std::string_view message, std::string_view before, std::string_view after);

// Installs a hook (nullptr restores the discarding default). Safe from any thread.
void SetTraceHook(TraceHook hook);

// Hands one report to the installed hook.
void Trace(std::string_view message, std::string_view before = {}, std::string_view after = {});
