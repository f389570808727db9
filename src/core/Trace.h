#pragma once

#include <string>
#include <string_view>

// Diagnostic trace: lexer, parser, interpreter and a few other places hand their
// reports here. The default hook discards them; tests install a capturing hook.
using TraceHook = void (*)(std::string_view message, std::string_view before, std::string_view after);

// Installs a hook (nullptr restores the discarding default). Safe from any thread.
void SetTraceHook(TraceHook hook);

// Hands one report to the installed hook.
void Trace(std::string_view message, std::string_view before = {}, std::string_view after = {});

// While it lives, keeps the first report handed to Trace on this thread (the property panel
// shows why a formula does not compile). Reports still reach the hook. Not nested: an inner
// one takes over until it goes.
class TFirstReport {
public:
    TFirstReport();
    ~TFirstReport();
    TFirstReport(const TFirstReport&) = delete;
    TFirstReport& operator=(const TFirstReport&) = delete;

    bool Taken() const { return FTaken; }
    const std::string& Message() const { return FMessage; }
    // The part of the source from the place the report points at on.
    const std::string& After() const { return FAfter; }

private:
    friend void Trace(std::string_view message, std::string_view before, std::string_view after);

    TFirstReport* FOuter = nullptr;
    bool FTaken = false;
    std::string FMessage;
    std::string FAfter;
};
