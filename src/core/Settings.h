#pragma once

#include "core/Conversions.h"

#include <cstdint>
#include <memory>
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

// A getter/setter pair bound to a class, invoked on whatever object is current at call time.
template <class T>
class TAccessor {
public:
    virtual ~TAccessor() = default;
    // Both return false when the object is not of the class the pair was made for.
    virtual bool Get(const TConfigurable& object, T& value) const = 0;
    virtual bool Set(TConfigurable& object, const T& value) const = 0;
};

template <class C, class T>
class TMemberAccessor final : public TAccessor<T> {
    static_assert(std::is_base_of_v<TConfigurable, C>, "accessors belong to a configurable class");

public:
    using Getter = void (C::*)(T&) const;
    using Setter = void (C::*)(const T&);

    TMemberAccessor(Getter getter, Setter setter) : FGetter(getter), FSetter(setter) {}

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

private:
    Getter FGetter;
    Setter FSetter;
};

template <class C, class T>
std::unique_ptr<TAccessor<T>> MakeAccessor(void (C::*getter)(T&) const, void (C::*setter)(const T&)) {
    return std::make_unique<TMemberAccessor<C, T>>(getter, setter);
}
