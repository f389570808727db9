#pragma once

#include "core/Lists.h"
#include "core/Rpn.h"
#include "core/Settings.h"
#include "core/Token.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

inline constexpr size_t kMaxNameLength = 32;
inline constexpr size_t kMaxSourceLength = 255;
inline constexpr size_t kMaxUnitLength = 10;
inline constexpr size_t kMaxTypeNameLength = 16;

inline constexpr int32_t kFormulaNumeric = 1;
inline constexpr int32_t kFormulaText = 2;
inline constexpr int32_t kFormulaOutput = 3;

// The engine's view of an instrument: its formula and compiled form, the value handed over
// from the receive threads, and the operations the channel table drives it with.
class TSGElementBase : public TConfigurable {
public:
    TSGElementBase() = default;
    TSGElementBase(const TSGElementBase&) = delete;
    TSGElementBase& operator=(const TSGElementBase&) = delete;
    ~TSGElementBase() override = default;

    // Receive side (inside the decoder lock): store and raise the new-value flag, draw nothing.
    virtual void SetValue(double value);
    void SetText(const std::string& text);

    // User-interface side.
    virtual void UpdateDisplay() {}
    virtual void ResetValue() {}
    virtual void StreamStart() {}
    virtual void StreamStop() {}
    virtual void UpdateCaption() {}
    virtual void SourceChanged() {}
    // Called after name, formula, position or size changed, so that an overlay can follow.
    virtual void SettingsChanged() {}

    // The last value handed over. Each is read whole: no torn reads.
    double Value() const { return FValue.load(std::memory_order_acquire); }
    bool ValueIsNumber() const { return FValueIsNumber.load(std::memory_order_acquire); }
    std::string Text() const;
    // Returns whether a value arrived since the last call, and clears the flag.
    bool TakeNewValue() { return FNewValue.exchange(false, std::memory_order_acq_rel); }
    bool HasNewValue() const { return FNewValue.load(std::memory_order_acquire); }
    // For ResetValue of the kinds: sets the shown value without raising the flag.
    void StoreValue(double value) { FValue.store(value, std::memory_order_release); }

    // Accessors shared by every kind.
    void GetName(std::string& value) const { value = FName; }
    void SetName(const std::string& value);
    void GetSource(std::string& value) const { value = FSource; }
    void SetSource(const std::string& value);

    int32_t FKindCode = 0;
    std::string FName;
    std::string FSource;
    std::string FTypeName;
    int32_t FFormulaKind = kFormulaNumeric;
    TTokenList FTokens;
    TRpn FRpn;
    bool FFormulaValid = false;
    TIntList FChannels;
    // The formula text the tokens, the evaluation sequence and the subscriptions were made from,
    // and whether they were made at all (user-interface thread only).
    std::string FCompiledSource;
    bool FCompiled = false;
    bool FWantsTick = false;
    bool FIsSubElement = false;
    bool FHiddenInRun = false;
    bool FWantsStream = false;

private:
    std::atomic<double> FValue{0.0};
    std::atomic<bool> FValueIsNumber{false};
    std::atomic<bool> FNewValue{false};
    mutable std::mutex FTextLock;
    std::string FText;
};

// Instruments in creation order (also their stacking order and their order in project files),
// and the subscriber lists of the channels.
using TInstrumentList = TPtrList<TSGElementBase>;
