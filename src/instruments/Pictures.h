#pragma once

#include <QPixmap>
#include <QString>

// The program's own pictures, painted on first use and looked up by name without regard to
// case; an unknown name gives a null pixmap. Needs a running QGuiApplication.
const QPixmap& Picture(const QString& name);

// A picture of the program as the glyph of a square button: scaled from 100 by 100 to `side`,
// its grey background (221,221,221) left transparent.
QPixmap Glyph(const QString& name, int side);
