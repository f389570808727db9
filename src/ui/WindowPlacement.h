#pragma once

class QWidget;

// The main window's size, position and maximized state, kept between runs in the user's
// settings (QSettings, organisation and application "Signalo", group "MainWindow").
void SaveWindowPlacement(const QWidget& window);
// Gives the window the size and position kept last (a position off every screen is left
// alone); false, and the window unchanged, when nothing was kept.
bool RestoreWindowPlacement(QWidget& window);
