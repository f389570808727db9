#include "ui/Translations.h"

#include "core/UiText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace {

// The settings the main window keeps too (TMainForm::SettingsOrganization); this unit stays
// without widgets for signalo-demo.
const QString kOrganisation = QStringLiteral("Signalo");
const QString kApplication = QStringLiteral("Signalo");
const QString kLanguageKey = QStringLiteral("Language");
// The program's English texts, compiled from translations/signalo_en.ts into the program.
const QString kProgramCatalogue = QStringLiteral(":/translations/signalo_en.qm");

TLanguage gInstalled = TLanguage::German;
// Kept here rather than by the application: --help is answered by a program object of its own
// that is gone before the one with windows is made.
std::unique_ptr<QTranslator> gProgramTexts;
std::unique_ptr<QTranslator> gQtTexts;

std::optional<TLanguage> languageOf(const QString& code) {
    if (code == QLatin1String("de"))
        return TLanguage::German;
    if (code == QLatin1String("en"))
        return TLanguage::English;
    return std::nullopt;
}

void removeTranslator(std::unique_ptr<QTranslator>& translator) {
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

// The catalogue, loaded and installed; null when either fails.
std::unique_ptr<QTranslator> installed(std::unique_ptr<QTranslator> translator, bool loaded) {
    if (!loaded || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

// The engine's marked texts, looked up in the same catalogue as the window's.
std::string engineText(const char* german) {
    return QCoreApplication::translate("Signalo", german).toStdString();
}

} // namespace

TLanguage SystemLanguage(const QStringList& uiLanguages) {
    if (!uiLanguages.isEmpty() && uiLanguages.first().startsWith(QLatin1String("en")))
        return TLanguage::English;
    return TLanguage::German;
}

std::optional<TLanguage> SavedLanguage() {
    const QSettings settings(kOrganisation, kApplication);
    return languageOf(settings.value(kLanguageKey).toString());
}

void SaveLanguage(TLanguage language) {
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(kLanguageKey, LanguageCode(language));
}

TLanguage ChosenLanguage() {
    if (const auto forced = languageOf(QString::fromLocal8Bit(qgetenv("SIGNALO_LANGUAGE"))))
        return *forced;
    if (const auto saved = SavedLanguage())
        return *saved;
    return SystemLanguage(QLocale::system().uiLanguages());
}

TLanguage StartLanguage() {
    const TLanguage language = ChosenLanguage();
    if (!SavedLanguage() && qEnvironmentVariableIsEmpty("SIGNALO_LANGUAGE"))
        SaveLanguage(language);
    return language;
}

QString LanguageCode(TLanguage language) {
    return language == TLanguage::English ? QStringLiteral("en") : QStringLiteral("de");
}

bool InstallTexts(TLanguage language) {
    if (!QCoreApplication::instance())
        return false;
    RemoveTexts();
    gInstalled = language;
    bool complete = true;
    if (language == TLanguage::English) {
        auto program = std::make_unique<QTranslator>();
        const bool loaded = program->load(kProgramCatalogue);
        gProgramTexts = installed(std::move(program), loaded);
        complete = gProgramTexts != nullptr;
        SetUiTextTranslator(&engineText);
    }
    auto qt = std::make_unique<QTranslator>();
    const QLocale locale = language == TLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                          : QLocale(QLocale::German, QLocale::Germany);
    const bool loaded = qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    gQtTexts = installed(std::move(qt), loaded);
    // Qt's own texts are English as written: its English catalogue is empty (and so not taken),
    // and English needs none.
    return complete && (gQtTexts != nullptr || language == TLanguage::English);
}

void RemoveTexts() {
    removeTranslator(gProgramTexts);
    removeTranslator(gQtTexts);
    SetUiTextTranslator(nullptr);
    gInstalled = TLanguage::German;
}

TLanguage InstalledLanguage() {
    return gInstalled;
}
