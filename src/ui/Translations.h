#pragma once

class QTranslator;

// Qt's own texts in its standard dialogs (file, colour and font dialogs, the buttons of message
// boxes) in German whatever the system language, like the program's own texts. Installs Qt's
// German catalogue "qtbase_de" from Qt's translation folder (Debian: qt6-translations-l10n) on
// the application, which owns it; null when the catalogue is not installed.
QTranslator* InstallGermanQtTexts();
