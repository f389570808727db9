#pragma once

#include "core/Conversions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

// The toolkit's "default colour" constant: the control's own default is used.
inline constexpr TColor kColorDefault = 0x20000000;

enum TFontStyle : uint8_t {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

// A font as plain data; the user interface turns it into a real font in one place.
struct TFontData {
    std::string Name = "default";
    int32_t Size = 0; // 0: the toolkit's default size
    TColor Color = kColorDefault;
    uint8_t Style = 0; // TFontStyle bits
    bool operator==(const TFontData&) const = default;
};

// Base of every object whose settings are described by accessor pairs (ports, instruments).
class TConfigurable {
public:
    virtual ~TConfigurable() = default;
};

// The values a number setting takes, both ends included; its setter bounds any other value.
template <class T> struct TBounds {
    T Low{};
    T High{};
    bool Holds(const T& value) const { return value >= Low && value <= High; }
};

// A getter/setter pair bound to a class, invoked on whatever object is current at call time.
template <class T>
class TAccessor {
public:
    virtual ~TAccessor() = default;
    // Both return false when the object is not of the class the pair was made for.
    virtual bool Get(const TConfigurable& object, T& value) const = 0;
    virtual bool Set(TConfigurable& object, const T& value) const = 0;
    // The values the setter keeps as given; none when it takes every value of its type.
    virtual std::optional<TBounds<T>> Bounds() const { return std::nullopt; }
};

template <class C, class T>
class TMemberAccessor final : public TAccessor<T> {
    static_assert(std::is_base_of_v<TConfigurable, C>, "accessors belong to a configurable class");

public:
    using Getter = void (C::*)(T&) const;
    using Setter = void (C::*)(const T&);

    TMemberAccessor(Getter getter, Setter setter, std::optional<TBounds<T>> bounds = std::nullopt)
        : FGetter(getter), FSetter(setter), FBounds(bounds) {}

    bool Get(const TConfigurable& object, T& value) const override {
        const C* concrete = dynamic_cast<const C*>(&object);
        if (!concrete)
            return false;
        (concrete->*FGetter)(value);
        return true;
    }
    bool Set(TConfigurable& object, const T& value) const override {
        C* concrete = dynamic_cast<C*>(&object);
        if (!concrete)
            return false;
        (concrete->*FSetter)(value);
        return true;
    }
    std::optional<TBounds<T>> Bounds() const override { return FBounds; }

private:
    Getter FGetter;
    Setter FSetter;
    std::optional<TBounds<T>> FBounds;
};

template <class C, class T>
std::unique_ptr<TAccessor<T>>
MakeAccessor(void (C::*getter)(T&) const, void (C::*setter)(const T&),
             std::optional<TBounds<std::type_identity_t<T>>> bounds = std::nullopt) {
    return std::make_unique<TMemberAccessor<C, T>>(getter, setter, bounds);
}
