#pragma once

#include <QFont>
#include <QStringList>

// The window font of the program, "Segoe UI" where it is installed and the system's sans
// serif elsewhere, at a size in pixels.
inline QFont UiFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A fixed-pitch font for the monitor views.
inline QFont FixedFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

// The property panel's font. Its rows place captions and fields at fixed pixels (captions 130
// wide, check boxes 60 wide with their box, fields 20 high), so it takes a narrow sans serif at
// 13 pixels: DejaVu Sans Condensed, which Linux desktops carry, or a narrow face of the same
// width elsewhere. The window font's 15 pixels of a normal-width face cut captions such as
// "Nachkommastellen" and "Zeigen".
inline constexpr int kPanelFontPixels = 13;

inline QFont PanelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Arial Narrow"), QStringLiteral("Segoe UI"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kPanelFontPixels);
    return font;
}
