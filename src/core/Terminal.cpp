#include "core/Terminal.h"

#include "core/Console.h"
#include "core/Conversions.h"
#include "core/ElementBase.h"
#include "core/Formula.h"
#include "core/Term.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

const char kUserInterfaceOwner = 0;

namespace {

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

bool isTypeLetter(char c) { return c == 'F' || c == 'S'; }

} // namespace

TTerminal::TTerminal() : Channels(kChannelCount), FInterpreter(FStack, Channels.data()) { ResetChannels(); }

void TTerminal::LockDecoder(const void* owner) {
    // Decodes are short: spin, and after a while let the other thread run.
    unsigned spins = 0;
    for (;;) {
        const void* expected = nullptr;
        if (FDecoderOwner.compare_exchange_weak(expected, owner, std::memory_order_acquire,
                                                std::memory_order_relaxed))
            return;
        if (++spins < 64) {
            cpuRelax();
            continue;
        }
        std::this_thread::yield();
    }
}

void TTerminal::UnlockDecoder() { FDecoderOwner.store(nullptr, std::memory_order_release); }

void TTerminal::Decoder(std::string_view instruction, bool& processed) {
    processed = false;
    const size_t length = instruction.size();
    if (length == 0 || instruction.front() != '#' || instruction.back() != ';')
        return;
    // The type letter stands at position 3, 4 or 5 (1-based), before the final ";".
    size_t digits = 0;
    for (size_t d = 1; d <= 3; ++d) {
        const size_t typeIndex = d + 1;
        if (typeIndex < length - 1 && isTypeLetter(instruction[typeIndex])) {
            digits = d;
            break;
        }
    }
    if (digits == 0)
        return;
    bool ok = false;
    const int32_t channel = ParseChannelNumber(instruction.substr(1, digits), ok);
    processed = ok;
    if (!ok)
        return;
    const char type = instruction[digits + 1];
    const size_t payloadStart = digits + 2;
    const std::string_view payload = instruction.substr(payloadStart, length - 1 - payloadStart);
    if (channel == 0) {
        if (FConsole && FConsole->Enabled()) {
            FConsole->Write(instruction.substr(digits + 1, length - 1 - (digits + 1)));
            return;
        }
        processed = false;
        return;
    }
    TKanal& target = Channel(channel);
    processed = false;
    if (type == 'F') {
        const double value = TextToFloat(payload, ok);
        if (!ok)
            return;
        target.Value = value;
        for (TSGElementBase* subscriber : target.Subscribers) {
            Calculate(FInterpreter, *subscriber);
            processed = true;
        }
        return;
    }
    target.Text.assign(payload);
    for (TSGElementBase* subscriber : target.Subscribers) {
        TakeText(*this, *subscriber);
        processed = true;
    }
}

void TTerminal::Send(std::string_view command) {
    if (!IsConnected() || !FPorts)
        return;
    FPorts->SendAll(command);
}

void TTerminal::Subscribe(int32_t channel, TSGElementBase* instrument) {
    if (channel < 0 || channel >= kChannelCount)
        return;
    TPtrList<TSGElementBase>& subscribers = Channel(channel).Subscribers;
    if (!subscribers.Contains(instrument))
        subscribers.Add(instrument);
}

void TTerminal::ClearSubscriptions() {
    for (TKanal& channel : Channels)
        channel.Subscribers.Clear();
}

void TTerminal::Unsubscribe(const TSGElementBase* instrument) {
    TDecoderLock lock(*this, &kUserInterfaceOwner);
    for (TKanal& channel : Channels)
        channel.Subscribers.Remove(instrument);
}

void TTerminal::ResetChannels() {
    for (TKanal& channel : Channels) {
        channel.Value = 0.0;
        channel.Subscribers.Clear();
    }
}

void TTerminal::Connect() {
    if (IsConnected())
        return;
    if (FView) {
        FView->ShowStatus(kStatusYellow, "Verbinden...");
        FView->ProcessEvents();
    }
    const bool ok = FPorts ? FPorts->ConnectAll() : true;
    Connected.store(ok, std::memory_order_release);
    if (FView)
        FView->UpdateFrames();
    if (!ok) {
        // Recording instruments hear a stop although nothing started: they close cleanly.
        StopStream();
        if (FView) {
            FView->ShowStatus(kStatusSilver, "Getrennt");
            FView->ShowAlive(false);
        }
        return;
    }
    if (FPorts)
        FPorts->StartAll();
    StartStream();
    if (!FView)
        return;
    FView->ShowStatus(kStatusGreen, "Verbunden");
    FView->ShowAlive(true);
    FView->SetConnectionPass(true);
}

void TTerminal::Disconnect() {
    if (!IsConnected())
        return;
    if (FView)
        FView->SetConnectionPass(false);
    if (FPorts)
        FPorts->DisconnectAll();
    Connected.store(false, std::memory_order_release);
    StopStream();
    Tick();
    if (!FView)
        return;
    FView->ShowStatus(kStatusSilver, "Getrennt");
    FView->ShowAlive(false);
    FView->UpdateFrames();
}

void TTerminal::ConnectionPass() {
    if (!IsConnected())
        return;
    if (FTerm && FTerm->Enabled() && FView)
        FView->RefreshTerminal();
    if (FPorts && FPorts->AnyLost())
        Disconnect();
}

void TTerminal::Tick() {
    if (FTickList)
        for (TSGElementBase* element : *FTickList)
            element->UpdateDisplay();
    AliveOn = !AliveOn;
    if (FView)
        FView->SetAliveColor(AliveOn ? kAliveWhite : kAliveBlack);
}

void TTerminal::StartStream() {
    if (FView)
        FView->SetTickTimer(true);
    if (!FInstruments)
        return;
    for (TSGElementBase* element : *FInstruments)
        if (element->FWantsStream)
            element->StreamStart();
}

void TTerminal::StopStream() {
    if (FView)
        FView->SetTickTimer(false);
    if (!FInstruments)
        return;
    for (TSGElementBase* element : *FInstruments)
        if (element->FWantsStream)
            element->StreamStop();
}
