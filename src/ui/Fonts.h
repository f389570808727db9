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
