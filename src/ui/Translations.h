#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two languages the program speaks. German is the one its texts are written in.
enum class TLanguage { German, English };

// The language of this run: SIGNALO_LANGUAGE ("de" or "en") where set, else the user's choice
// kept in the settings, else the system's (English when its first UI language is English,
// German otherwise).
TLanguage ChosenLanguage();
// The language of a program start: ChosenLanguage, and at the first start (nothing chosen yet, no
// SIGNALO_LANGUAGE) the system's language is kept as the choice, so that the program stays in the
// language it first spoke.
TLanguage StartLanguage();
// The language a system whose UI languages are these starts in when nothing was chosen yet.
TLanguage SystemLanguage(const QStringList& uiLanguages);
// The choice kept in the settings, if the user (or the first start) made one.
std::optional<TLanguage> SavedLanguage();
// Keeps the choice for the next start; the running program keeps its language.
void SaveLanguage(TLanguage language);
// "de" or "en".
QString LanguageCode(TLanguage language);

// Installs the program's texts and Qt's own (the standard dialogs, the buttons of message boxes:
// "qtbase_de" or "qtbase_en" from Qt's translation folder, Debian: qt6-translations-l10n) in the
// language on the application, in place of what an earlier call installed; the engine's texts
// follow. Widgets made afterwards speak the language. False when a catalogue is missing (the
// program's own is built in; Qt's may not be installed).
bool InstallTexts(TLanguage language);
// Takes away what InstallTexts installed: the program's texts as written, Qt's in English.
void RemoveTexts();
// The language InstallTexts last installed (German before any call).
TLanguage InstalledLanguage();
