#pragma once

#include "core/Settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>

// Section names and keys are at most this long; longer ones are cut when stored.
inline constexpr std::size_t kFileKeyLength = 16;
// Characters a text setting keeps where it has no limit of its own; longer texts are cut.
inline constexpr std::size_t kMaxTextLength = 255;
// Characters a file name or a device path keeps.
inline constexpr std::size_t kMaxPathLength = 4096;

// What reading one line did to its setting.
enum class TReadResult {
    Applied,
    // Applied, but cut to the entry's length limit.
    Shortened,
    // The text does not parse: the setting keeps its value.
    NotRead,
    // Applied, but outside the values the setting takes, so its setter bounded it.
    Bounded,
};

// One setting of a class as one line of its project-file section: the key, and how the value is
// written, read back and copied between two objects of the class.
class TFLEintrag {
public:
    explicit TFLEintrag(std::string name);
    virtual ~TFLEintrag() = default;
    TFLEintrag(const TFLEintrag&) = delete;
    TFLEintrag& operator=(const TFLEintrag&) = delete;

    const std::string& Name() const { return FName; }

    // The value text of the line (the part after the key and its blank).
    virtual std::string WriteValue(const TConfigurable& object) const = 0;
    // Applies the value when the text parses; otherwise the object keeps its setting.
    virtual TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const = 0;
    virtual void ValueCopy(const TConfigurable& source, TConfigurable& dest) const = 0;
    // The values the setting takes, as a load report names them ("0 bis 4000"); empty when it
    // takes every value of its type.
    virtual std::string AllowedRange() const { return {}; }
    // Whether the line is left out of the object's section (a setting newer than the format
    // is not written while it holds its default, so older files save as they were).
    virtual bool Omitted(const TConfigurable& /*object*/) const { return false; }
    // Whether a section may lack the line (it is then read as its default).
    virtual bool Optional() const { return false; }

private:
    std::string FName;
};

// An entry that is written only while its value differs from a default text: a file without
// the line reads as the default, and a file that never had it is saved without it.
class TFLEOmitDefault final : public TFLEintrag {
public:
    TFLEOmitDefault(std::unique_ptr<TFLEintrag> inner, std::string defaultText)
        : TFLEintrag(inner->Name()), FInner(std::move(inner)), FDefault(std::move(defaultText)) {}

    std::string WriteValue(const TConfigurable& object) const override { return FInner->WriteValue(object); }
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override {
        return FInner->ReadValue(object, valueText);
    }
    void ValueCopy(const TConfigurable& source, TConfigurable& dest) const override {
        FInner->ValueCopy(source, dest);
    }
    std::string AllowedRange() const override { return FInner->AllowedRange(); }
    bool Omitted(const TConfigurable& object) const override { return FInner->WriteValue(object) == FDefault; }
    bool Optional() const override { return true; }

private:
    std::unique_ptr<TFLEintrag> FInner;
    std::string FDefault;
};

// "low bis high" in the program's number format.
std::string RangeText(double low, double high);

// An entry whose value is reached through one accessor pair of type T.
template <class T> class TFLEValue : public TFLEintrag {
public:
    TFLEValue(std::string name, std::unique_ptr<TAccessor<T>> accessor)
        : TFLEintrag(std::move(name)), FAccessor(std::move(accessor)) {}

    template <class C>
    TFLEValue(std::string name, void (C::*getter)(T&) const, void (C::*setter)(const T&))
        : TFLEValue(std::move(name), MakeAccessor(getter, setter)) {}

    void ValueCopy(const TConfigurable& source, TConfigurable& dest) const override {
        T value{};
        if (FAccessor && FAccessor->Get(source, value))
            FAccessor->Set(dest, value);
    }

protected:
    // A fresh value filled by the getter (left at its default for an object of another class).
    T Get(const TConfigurable& object) const {
        T value{};
        if (FAccessor)
            FAccessor->Get(object, value);
        return value;
    }
    bool Set(TConfigurable& object, const T& value) const {
        return FAccessor && FAccessor->Set(object, value);
    }
    // Sets a value read from a file, telling whether the setter had to bound it.
    TReadResult SetRead(TConfigurable& object, const T& value) const {
        if (!Set(object, value))
            return TReadResult::NotRead;
        return Holds(value) ? TReadResult::Applied : TReadResult::Bounded;
    }
    bool Holds(const T& value) const {
        if constexpr (std::is_arithmetic_v<T>) {
            const auto bounds = FAccessor ? FAccessor->Bounds() : std::nullopt;
            return !bounds || bounds->Holds(value);
        } else {
            (void)value;
            return true;
        }
    }
    std::string RangeOf() const {
        if constexpr (std::is_arithmetic_v<T>) {
            if (const auto bounds = FAccessor ? FAccessor->Bounds() : std::nullopt)
                return RangeText(static_cast<double>(bounds->Low), static_cast<double>(bounds->High));
        }
        return {};
    }

private:
    std::unique_ptr<TAccessor<T>> FAccessor;
};

// A text, written between double quotes; a longer text than the limit is cut when read.
class TFLEString final : public TFLEValue<std::string> {
public:
    TFLEString(std::string name, std::unique_ptr<TAccessor<std::string>> accessor,
               std::size_t maxLength = kMaxTextLength)
        : TFLEValue(std::move(name), std::move(accessor)), FMaxLength(maxLength) {}

    template <class C>
    TFLEString(std::string name, void (C::*getter)(std::string&) const, void (C::*setter)(const std::string&),
               std::size_t maxLength = kMaxTextLength)
        : TFLEString(std::move(name), MakeAccessor(getter, setter), maxLength) {}

    std::size_t MaxLength() const { return FMaxLength; }
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;

private:
    std::size_t FMaxLength;
};

// A 32-bit integer; only plain digits are read back.
class TFLEInteger final : public TFLEValue<int32_t> {
public:
    using TFLEValue::TFLEValue;
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
    std::string AllowedRange() const override { return RangeOf(); }
};

// A real number, written with the shown decimal separator and read with either.
class TFLEReal final : public TFLEValue<double> {
public:
    using TFLEValue::TFLEValue;
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
    std::string AllowedRange() const override { return RangeOf(); }
};

// A flag written as "true" or "false".
class TFLEBool final : public TFLEValue<bool> {
public:
    using TFLEValue::TFLEValue;
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
};

// A colour, written as "$" and eight hexadecimal digits.
class TFLEColor final : public TFLEValue<TColor> {
public:
    using TFLEValue::TFLEValue;
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
};

// A font: face name, size, colour and style in one line.
class TFLEFont final : public TFLEValue<TFontData> {
public:
    using TFLEValue::TFLEValue;
    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
};

// Two integers (a position or a size) in one line, each with its own accessor pair.
class TFLEIntXY final : public TFLEintrag {
public:
    TFLEIntXY(std::string name, std::unique_ptr<TAccessor<int32_t>> x, std::unique_ptr<TAccessor<int32_t>> y);

    template <class CX, class CY>
    TFLEIntXY(std::string name, void (CX::*getterX)(int32_t&) const, void (CX::*setterX)(const int32_t&),
              void (CY::*getterY)(int32_t&) const, void (CY::*setterY)(const int32_t&))
        : TFLEIntXY(std::move(name), MakeAccessor(getterX, setterX), MakeAccessor(getterY, setterY)) {}

    std::string WriteValue(const TConfigurable& object) const override;
    TReadResult ReadValue(TConfigurable& object, std::string_view valueText) const override;
    void ValueCopy(const TConfigurable& source, TConfigurable& dest) const override;
    std::string AllowedRange() const override;

private:
    std::unique_ptr<TAccessor<int32_t>> FX;
    std::unique_ptr<TAccessor<int32_t>> FY;
};
