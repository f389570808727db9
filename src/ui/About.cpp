/*
 * Builds the About window and its text. AboutText puts together the version, build date, licence
 * place, linked libraries and disclaimer, and the dialog shows it read-only with a language choice
 * and two buttons. The example button stays off until SetOpenExample hands it a callback. Choosing
 * a language only stores it and posts a non-modal notice, because the windows take their language
 * at the next start.
 */
#include "ui/About.h"

#include "instruments/Texts.h"
#include "ui/Fonts.h"
#include "ui/Translations.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include <utility>

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction; the German text stays as it is here and
// goes through EngineText when AboutText is built.
const char* const kDisclaimer = QT_TRANSLATE_NOOP(
    "Signalo", "Haftungsausschluss:\n"
               "Diese Software wird ohne jede Gewährleistung zur Verfügung gestellt, so wie "
               "sie ist. Der Autor haftet nicht für Schäden an Geräten, Daten oder Anlagen, "
               "die aus ihrer Benutzung entstehen. Befehle, die das Programm an "
               "angeschlossene Geräte sendet, geschehen auf eigene Verantwortung des "
               "Anwenders. Das Programm ist nicht für sicherheitskritische Anwendungen "
               "bestimmt.");

// The libraries the program links, with their licences.
struct TLibrary {
    const char* Name;
    const char* Licence;
};
constexpr TLibrary kLibraries[] = {
    {"QCustomPlot", "GPL-3.0-or-later"},
    {"libserialport", "LGPL-3.0-or-later"},
    {"simdjson", "Apache-2.0"},
};

} // namespace

QString ProgramVersion() {
    // SIGNALO_VERSION is a string literal given to the compiler, made into a QString at compile
    // time.
    return QStringLiteral(SIGNALO_VERSION);
}

QString ProgramBuildDate() {
    return QStringLiteral(SIGNALO_BUILD_DATE);
}

QString LicenceTextPlace() {
    // The installed copy is looked for first, relative to the executable's folder, and the copy
    // named by SIGNALO_SOURCE_LICENSE second. The first one that exists as a file is returned with
    // links and ".." resolved. When neither exists, the licence's web address is returned.
    const QString program = QCoreApplication::applicationDirPath();
    const QString places[] = {program + QStringLiteral("/../share/doc/signalo/LICENSE"),
                              QStringLiteral(SIGNALO_SOURCE_LICENSE)};
    for (const QString& place : places)
        if (QFileInfo(place).isFile())
            return QFileInfo(place).canonicalFilePath();
    return QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html");
}

QString AboutText() {
    QString text = TTexts::tr("Version: %1\nErstellt am: %2\n\n").arg(ProgramVersion(), ProgramBuildDate());
    text += TTexts::tr("Lizenz: GPL-3.0-or-later (GNU General Public License, Version 3 oder jede "
                       "spätere Version)\nLizenztext: %1\n\n")
                .arg(LicenceTextPlace());
    // qVersion reports the Qt version the program runs with, read at run time.
    text += TTexts::tr("Verwendete Bibliotheken:\nQt %1 – LGPL-3.0\n").arg(QString::fromLatin1(qVersion()));
    // The library names and licences are ASCII literals, so Latin-1 reads them unchanged.
    for (const TLibrary& library : kLibraries)
        text += QString::fromUtf8("%1 – %2\n")
                    .arg(QString::fromLatin1(library.Name), QString::fromLatin1(library.Licence));
    text += QLatin1Char('\n');
    text += EngineText(kDisclaimer);
    return text;
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(TTexts::tr("Über Signalo"));
    setModal(false);
    setFont(UiFont(12));
    resize(480, 420);

    Heading = new QLabel(QStringLiteral("Signalo ") + ProgramVersion(), this);
    Heading->setObjectName(QStringLiteral("Heading"));
    Heading->setFont(UiFont(16, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(AboutText());

    ButtonExample = new QPushButton(TTexts::tr("Beispielprojekt öffnen"), this);
    ButtonExample->setObjectName(QStringLiteral("ButtonExample"));
    ButtonExample->setEnabled(false);
    connect(ButtonExample, &QPushButton::clicked, this, &TFormAbout::ButtonExampleClick);

    Button1 = new QPushButton(TTexts::tr("Schließen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);

    // The language is named in both, so that either reader finds it; each language by its own name.
    auto* languageLabel = new QLabel(QStringLiteral("Sprache / Language:"), this);
    LanguageChoice = new QComboBox(this);
    LanguageChoice->setObjectName(QStringLiteral("LanguageChoice"));
    LanguageChoice->addItem(QStringLiteral("Deutsch"), LanguageCode(TLanguage::German));
    LanguageChoice->addItem(QStringLiteral("English"), LanguageCode(TLanguage::English));
    // Uses the saved language when there is one, else the installed one. Index 1 is English,
    // following the order of the addItem calls above; every other language shows German.
    LanguageChoice->setCurrentIndex(SavedLanguage().value_or(InstalledLanguage()) == TLanguage::English ? 1
                                                                                                        : 0);
    // activated fires only on a user's choice, not when setCurrentIndex sets the index above, so
    // opening the window stores nothing.
    connect(LanguageChoice, &QComboBox::activated, this, &TFormAbout::LanguageChoiceSelect);
    auto* language = new QHBoxLayout;
    language->addWidget(languageLabel);
    language->addWidget(LanguageChoice);
    language->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonExample);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(Memo1, 1);
    layout->addLayout(language);
    layout->addLayout(buttons);
}

void TFormAbout::SetOpenExample(std::function<void()> openExample) {
    FOpenExample = std::move(openExample);
    // An empty function turns the button off, so ButtonExampleClick runs the callback only when
    // one was set.
    ButtonExample->setEnabled(static_cast<bool>(FOpenExample));
}

void TFormAbout::Button1Click() {
    close();
}

void TFormAbout::ButtonExampleClick() {
    // The project shows on the main window, which the About window would cover.
    close();
    if (FOpenExample)
        FOpenExample();
}

void TFormAbout::LanguageChoiceSelect(int index) {
    // Index 1 is English and any other index is German, matching the order of the addItem calls in
    // the constructor.
    const TLanguage chosen = index == 1 ? TLanguage::English : TLanguage::German;
    SaveLanguage(chosen);
    // The windows are made in one language; the other one comes with the next start. Said in
    // both languages, as the reader may know only the one just chosen.
    auto* notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Sprache / Language"),
                                   QString::fromUtf8("Die Sprache wechselt beim nächsten Start von Signalo.\n"
                                                     "The language changes the next time Signalo starts."),
                                   QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("LanguageNotice"));
    // The notice is non-modal and deletes itself when closed, so it needs no owner to free it and
    // the About window stays usable while it shows.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setModal(false);
    notice->show();
}
