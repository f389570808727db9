#pragma once

#include <QPixmap>
#include <QString>

// The program's own pictures, painted on first use and looked up by name without regard to
// case; an unknown name gives a null pixmap. Needs a running QGuiApplication.
const QPixmap& Picture(const QString& name);
