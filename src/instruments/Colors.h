#pragma once

#include "core/Conversions.h"
#include "core/Settings.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <algorithm>
#include <cstdint>

// The engine keeps colours as 0x00BBGGRR (red in the lowest byte); this is the one place
// where they become Qt colours and back.
inline QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

// The largest font size in points (or pixels when negative): a size typed or read from a file
// never makes the text system draw glyphs of any size asked for.
inline constexpr int32_t kMaxFontSize = 500;
inline constexpr TBounds<int32_t> kFontSizeBounds{-kMaxFontSize, kMaxFontSize};

// The font with its size within ±kMaxFontSize; every kind's font setter stores it so.
inline TFontData BoundedFont(TFontData data) {
    data.Size = std::clamp(data.Size, kFontSizeBounds.Low, kFontSizeBounds.High);
    return data;
}

// Fonts cross the same border as plain data: name, size in points (negative: pixels), colour
// and style bits. The colour is not part of a Qt font and travels beside it.
inline QFont ToQFont(const TFontData& bounded) {
    const TFontData data = BoundedFont(bounded);
    QFont font;
    if (!data.Name.empty() && data.Name != "default") {
        font.setFamilies({QString::fromStdString(data.Name), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
    }
    if (data.Size > 0)
        font.setPointSize(data.Size);
    if (data.Size < 0)
        font.setPixelSize(-data.Size);
    font.setBold((data.Style & fsBold) != 0);
    font.setItalic((data.Style & fsItalic) != 0);
    font.setUnderline((data.Style & fsUnderline) != 0);
    font.setStrikeOut((data.Style & fsStrikeOut) != 0);
    return font;
}

inline TFontData FromQFont(const QFont& font, TColor color) {
    TFontData data;
    const QStringList families = font.families();
    data.Name = (families.isEmpty() ? font.family() : families.first()).toStdString();
    if (font.pointSize() > 0)
        data.Size = font.pointSize();
    else if (font.pixelSize() > 0)
        data.Size = -font.pixelSize();
    data.Color = color;
    data.Style =
        static_cast<uint8_t>((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                             (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return data;
}
