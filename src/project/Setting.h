#pragma once

#include "core/Settings.h"
#include "core/TextScan.h"
#include "project/FileEntries.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// One setting of a kind (instrument or port), declared once: its project-file key and its accessor pair.
// The kind's project-file section and its sheet or box page are both made from these objects.
class TSettingBase {
public:
    explicit TSettingBase(std::string key) : FKey(std::move(key)) {}
    virtual ~TSettingBase() = default;
    TSettingBase(const TSettingBase&) = delete;
    TSettingBase& operator=(const TSettingBase&) = delete;

    const std::string& Key() const { return FKey; }
    // The line of the project-file section that saves this setting.
    virtual std::unique_ptr<TFLEintrag> MakeEntry() const = 0;

private:
    std::string FKey;
};

namespace setting_detail {
template <class T> struct EntryOf;
template <> struct EntryOf<std::string> { using Type = TFLEString; };
template <> struct EntryOf<int32_t> { using Type = TFLEInteger; };
template <> struct EntryOf<double> { using Type = TFLEReal; };
template <> struct EntryOf<bool> { using Type = TFLEBool; };
template <> struct EntryOf<TColor> { using Type = TFLEColor; };
template <> struct EntryOf<TFontData> { using Type = TFLEFont; };
} // namespace setting_detail

// A text accessor that cuts what it sets to a number of characters, so that no way into the
// object (file, property row, file dialog, copy) can hand it a text of unbounded length.
class TLimitedTextAccessor final : public TAccessor<std::string> {
public:
    TLimitedTextAccessor(std::unique_ptr<TAccessor<std::string>> inner, std::size_t maxLength)
        : FInner(std::move(inner)), FMaxLength(maxLength) {}

    bool Get(const TConfigurable& object, std::string& value) const override { return FInner->Get(object, value); }
    bool Set(TConfigurable& object, const std::string& value) const override {
        return FInner->Set(object, CutToChars(value, FMaxLength));
    }

private:
    std::unique_ptr<TAccessor<std::string>> FInner;
    std::size_t FMaxLength;
};

// The value of a setting added to a kind after project files were written without it: the
// setting's line is saved only while it differs from this value (see TFLEOptional).
template <class T> struct TAddedLater { T Default{}; };

// A setting whose value has type T, reached through a getter and a setter of a class. A text
// setting keeps at most MaxLength characters.
template <class T> class TSetting final : public TSettingBase {
public:
    // Bounds, for a number: the values its setter keeps as given; a property row refuses others.
    template <class C>
    TSetting(std::string key, void (C::*getter)(T&) const, void (C::*setter)(const T&),
             std::optional<TBounds<T>> bounds = std::nullopt)
        : TSettingBase(std::move(key)),
          FMakeAccessor([getter, setter, bounds] { return MakeAccessor(getter, setter, bounds); }) {}
    // For a text: the most characters it keeps.
    template <class C>
    TSetting(std::string key, void (C::*getter)(T&) const, void (C::*setter)(const T&), std::size_t maxLength)
        : TSettingBase(std::move(key)), FMakeAccessor([getter, setter] { return MakeAccessor(getter, setter); }),
          FMaxLength(maxLength) {}

    // A setting added later, saved only while it differs from its default.
    template <class C>
    TSetting(std::string key, void (C::*getter)(T&) const, void (C::*setter)(const T&), TAddedLater<T> added,
             std::size_t maxLength = kMaxTextLength)
        : TSettingBase(std::move(key)),
          FMakeAccessor([getter, setter] { return MakeAccessor(getter, setter); }), FMaxLength(maxLength),
          FAddedLater(std::move(added)) {}
    // A number added later, with the values its setter keeps as given.
    template <class C>
    TSetting(std::string key, void (C::*getter)(T&) const, void (C::*setter)(const T&), TBounds<T> bounds,
             TAddedLater<T> added)
        : TSettingBase(std::move(key)),
          FMakeAccessor([getter, setter, bounds] {
              return MakeAccessor(getter, setter, std::optional<TBounds<T>>(bounds));
          }),
          FAddedLater(std::move(added)) {}

    std::size_t MaxLength() const { return FMaxLength; }

    // A fresh accessor pair for a file entry or a property row.
    std::unique_ptr<TAccessor<T>> Accessor() const {
        if constexpr (std::is_same_v<T, std::string>)
            return std::make_unique<TLimitedTextAccessor>(FMakeAccessor(), FMaxLength);
        else
            return FMakeAccessor();
    }

    std::unique_ptr<TFLEintrag> MakeEntry() const override {
        if (!FAddedLater)
            return makePlainEntry();
        const T fallback = FAddedLater->Default;
        std::shared_ptr<const TAccessor<T>> accessor = Accessor();
        return std::make_unique<TFLEOptional>(
            makePlainEntry(),
            [accessor, fallback](const TConfigurable& object) {
                T value{};
                return !accessor->Get(object, value) || value == fallback;
            },
            [accessor, fallback](TConfigurable& object) { accessor->Set(object, fallback); });
    }

private:
    std::unique_ptr<TFLEintrag> makePlainEntry() const {
        if constexpr (std::is_same_v<T, std::string>)
            return std::make_unique<TFLEString>(Key(), Accessor(), FMaxLength);
        else
            return std::make_unique<typename setting_detail::EntryOf<T>::Type>(Key(), Accessor());
    }

    std::function<std::unique_ptr<TAccessor<T>>()> FMakeAccessor;
    std::size_t FMaxLength = kMaxTextLength;
    std::optional<TAddedLater<T>> FAddedLater;
};

// Two integers saved in one line ("position x=10 y=20"), shown as a pair of fields.
class TIntXYSetting final : public TSettingBase {
public:
    // Bounds, when given, hold for both numbers.
    template <class CX, class CY>
    TIntXYSetting(std::string key, void (CX::*getterX)(int32_t&) const, void (CX::*setterX)(const int32_t&),
                  void (CY::*getterY)(int32_t&) const, void (CY::*setterY)(const int32_t&),
                  std::optional<TBounds<int32_t>> bounds = std::nullopt)
        : TSettingBase(key), X(key + ".x", getterX, setterX, bounds),
          Y(key + ".y", getterY, setterY, bounds) {}

    std::unique_ptr<TFLEintrag> MakeEntry() const override {
        return std::make_unique<TFLEIntXY>(Key(), X.Accessor(), Y.Accessor());
    }

    const TSetting<int32_t> X;
    const TSetting<int32_t> Y;
};

// The settings a kind saves, in the order of the lines of its section.
using TSettingList = std::vector<const TSettingBase*>;
