// The program in English: its catalogue is complete, every page, sheet, box and message the
// program shows speaks English with no German text of the program's own left, Qt's dialogs follow,
// and a project saved in one language opens identically in the other.
#include "ui/Translations.h"
#include "ProgramFixture.h"
#include "core/SystemError.h"
#include "core/UiText.h"
#include "instruments/Texts.h"
#include "ports/NameLookup.h"
#include "project/FileLoad.h"
#include "project/PortKind.h"
#include "project/PortSections.h"
#include "ui/About.h"
#include "ui/InterfaceSheet.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/Recovery.h"
#include "ui/Refusal.h"
#include "ui/SheetSelect.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cerrno>
#include <functional>
#include <netdb.h>

namespace {

// The catalogue as lupdate keeps it: each German text with its English, and what is unfinished.
struct TCatalogue {
    QHash<QString, QString> English;
    QStringList Unfinished;
    // Words that occur in German texts and in no English one: none of them may show in English.
    QSet<QString> GermanWords;
};

QStringList wordsOf(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{3,}"));
    QStringList words;
    for (auto match = word.globalMatch(text); match.hasNext();)
        words << match.next().captured();
    return words;
}

TCatalogue readCatalogue() {
    TCatalogue catalogue;
    QFile file(QStringLiteral(SIGNALO_TRANSLATIONS_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return catalogue;
    QXmlStreamReader xml(&file);
    QString source;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished =
                xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString english = xml.readElementText();
            if (unfinished || english.isEmpty())
                catalogue.Unfinished << source;
            catalogue.English.insert(source, english);
        }
    }
    QSet<QString> englishWords;
    for (auto it = catalogue.English.cbegin(); it != catalogue.English.cend(); ++it)
        for (const QString& word : wordsOf(it.value()))
            englishWords.insert(word);
    for (auto it = catalogue.English.cbegin(); it != catalogue.English.cend(); ++it)
        for (const QString& word : wordsOf(it.key()))
            if (!englishWords.contains(word))
                catalogue.GermanWords.insert(word);
    return catalogue;
}

const TCatalogue& catalogue() {
    static const TCatalogue read = readCatalogue();
    return read;
}

// What of the program's German a text shown in English still holds: the whole text when it is a
// German text that has an English one, else its first German-only word or word with an umlaut;
// empty when none.
QString germanIn(const QString& shown) {
    const QString text = QString(shown).remove(QLatin1Char('&')).trimmed();
    if (text.isEmpty())
        return {};
    const auto english = catalogue().English.constFind(text);
    if (english != catalogue().English.cend() && english.value() != text)
        return text;
    for (const QString& word : wordsOf(text))
        if (catalogue().GermanWords.contains(word))
            return word;
    // A German text nobody marked for translation is not in the catalogue; its umlauts give it away.
    static const QRegularExpression umlaut(QStringLiteral("[A-Za-zÄÖÜäöüß]*[ÄÖÜäöüß][A-Za-zÄÖÜäöüß]*"));
    return umlaut.match(text).captured();
}

// Every text a widget and its children show or hold ready: captions, tips, items, entries, titles.
void collectTexts(const QWidget& root, std::vector<std::pair<QString, QString>>& texts) {
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        texts.emplace_back(name + QStringLiteral(" tip"), widget->toolTip());
        if (widget->isWindow())
            texts.emplace_back(name + QStringLiteral(" title"), widget->windowTitle());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.emplace_back(name, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts.emplace_back(name, button->text());
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts.emplace_back(name, edit->text() + QLatin1Char(' ') + edit->placeholderText());
        if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
            texts.emplace_back(name, memo->toPlainText());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            texts.emplace_back(name, group->title());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts.emplace_back(name + QStringLiteral(" item"), combo->itemText(i));
        for (const QAction* action : widget->actions())
            texts.emplace_back(name + QStringLiteral(" action"), action->text());
    }
}

// The program made in one language; German again afterwards, as the other tests expect.
class LanguageProgramTest : public ProgramTest {
protected:
    void SetUp() override {}
    void TearDown() override {
        ProgramTest::TearDown();
        RemoveTexts();
    }

    void startIn(TLanguage language) {
        ASSERT_TRUE(InstallTexts(language));
        ProgramTest::SetUp();
    }

    void expectEnglish(const std::vector<std::pair<QString, QString>>& texts, const std::string& where) {
        for (const auto& [name, text] : texts) {
            const QString german = germanIn(text);
            EXPECT_TRUE(german.isEmpty()) << where << ", " << name.toStdString() << ": \""
                                          << german.toStdString() << "\" in \"" << text.toStdString() << "\"";
        }
    }
};

TEST(Catalogue, EveryGermanTextHasItsEnglish) {
    ASSERT_GT(catalogue().English.size(), 250) << SIGNALO_TRANSLATIONS_FILE;
    EXPECT_TRUE(catalogue().Unfinished.isEmpty())
        << catalogue().Unfinished.join(QStringLiteral(" | ")).toStdString();
    // Each English keeps its text's value marks (%1, %2, ...), so that the values land in it,
    // and has no German letters.
    static const QRegularExpression valueMark(QStringLiteral("%\\d"));
    static const QRegularExpression umlaut(QString::fromUtf8("[ÄÖÜäöüß]"));
    const auto valueMarks = [](const QString& text) {
        QStringList found;
        for (auto match = valueMark.globalMatch(text); match.hasNext();)
            found << match.next().captured();
        found.sort();
        return found;
    };
    for (auto it = catalogue().English.cbegin(); it != catalogue().English.cend(); ++it) {
        EXPECT_EQ(valueMarks(it.value()), valueMarks(it.key())) << it.key().toStdString();
        EXPECT_FALSE(umlaut.match(it.value()).hasMatch()) << it.value().toStdString();
    }
    // The words the checks below look for are there: the test would find a German caption.
    for (const char* word : {"Verbinden", "Kanal", "Rahmenfarbe", "Schnittstelle"})
        EXPECT_TRUE(catalogue().GermanWords.contains(QString::fromUtf8(word))) << word;
    EXPECT_EQ(germanIn(QStringLiteral("Verbinden")), QStringLiteral("Verbinden"));
    EXPECT_EQ(germanIn(QStringLiteral("Frame colour")), QString());
    EXPECT_EQ(germanIn(QString::fromUtf8("Viele Grüße")), QString::fromUtf8("Grüße"));
}

struct TLanguageCase {
    const char* Name;
    QStringList UiLanguages;
    TLanguage Expected;
};

TEST(Language, EnglishSystemsStartInEnglishAllOthersInGerman) {
    const TLanguageCase cases[] = {
        {"English (US)", {QStringLiteral("en-US"), QStringLiteral("en")}, TLanguage::English},
        {"English (GB) before German",
         {QStringLiteral("en-GB"), QStringLiteral("de-DE")},
         TLanguage::English},
        {"German", {QStringLiteral("de-DE")}, TLanguage::German},
        {"French", {QStringLiteral("fr-FR"), QStringLiteral("en-US")}, TLanguage::German},
        {"nothing", {}, TLanguage::German},
    };
    for (const TLanguageCase& c : cases)
        EXPECT_EQ(SystemLanguage(c.UiLanguages), c.Expected) << c.Name;
}

// The choice is kept in the settings and wins over the system; SIGNALO_LANGUAGE wins over both.
TEST(Language, TheKeptChoiceAndTheEnvironmentDecide) {
    const QByteArray before = qgetenv("SIGNALO_LANGUAGE");
    const auto forget = [] {
        QSettings(QStringLiteral("Signalo"), QStringLiteral("Signalo")).remove(QStringLiteral("Language"));
    };
    // Forced for one run: nothing is kept.
    forget();
    qputenv("SIGNALO_LANGUAGE", "en");
    EXPECT_EQ(StartLanguage(), TLanguage::English);
    EXPECT_EQ(SavedLanguage(), std::nullopt);
    // The first start keeps the system's language.
    qunsetenv("SIGNALO_LANGUAGE");
    const TLanguage system = SystemLanguage(QLocale::system().uiLanguages());
    EXPECT_EQ(StartLanguage(), system);
    EXPECT_EQ(SavedLanguage(), system);
    for (const TLanguage language : {TLanguage::English, TLanguage::German}) {
        SaveLanguage(language);
        EXPECT_EQ(SavedLanguage(), language);
        EXPECT_EQ(ChosenLanguage(), language);
        EXPECT_EQ(StartLanguage(), language);
    }
    qputenv("SIGNALO_LANGUAGE", "en");
    EXPECT_EQ(ChosenLanguage(), TLanguage::English);
    qputenv("SIGNALO_LANGUAGE", "de");
    EXPECT_EQ(ChosenLanguage(), TLanguage::German);
    if (before.isEmpty())
        qunsetenv("SIGNALO_LANGUAGE");
    else
        qputenv("SIGNALO_LANGUAGE", before);
}

// Every page and tab, every instrument kind's sheet and worksheet widget, every port kind's box,
// the About window and the menus: no German text of the program's own.
TEST_F(LanguageProgramTest, EveryPageSheetAndBoxSpeaksEnglish) {
    newUser = true;
    startIn(TLanguage::English);
    EXPECT_EQ(form().ButtonConnect->text(), QStringLiteral("Connect"));
    EXPECT_EQ(program->TabBar->Captions[5], QStringLiteral("Ports"));
    // One port of every kind, each with its box on the interface sheet.
    clickTab(kTabInterface);
    for (const TPortKind* kind : PortKinds()) {
        auto* add = form().findChild<QPushButton*>(QString::fromLatin1(kind->Record.AddButton));
        ASSERT_NE(add, nullptr) << kind->Record.AddButton;
        click(add);
    }
    // One instrument of every kind.
    clickTab(kTabEdit);
    int kinds = 0;
    for (QPushButton* add : form().PageEdit->findChildren<QPushButton*>())
        if (add->objectName().startsWith(QLatin1String("ButtonAdd"))) {
            click(add);
            ++kinds;
        }
    EXPECT_EQ(kinds, 9);
    std::vector<std::pair<QString, QString>> texts;
    for (int32_t tab = 0; tab < kTabCount; ++tab) {
        clickTab(tab);
        texts.emplace_back(QStringLiteral("tab %1").arg(tab),
                           program->TabBar->Captions[static_cast<size_t>(tab)]);
        collectTexts(form(), texts);
    }
    // Every sheet, also of kinds the worksheet does not show now (asking builds those not shown yet).
    int sheets = 0;
    TPropertyForm& panel = *program->PropertyForm;
    for (size_t code = 0; code < panel.ListingTable.size(); ++code)
        if (const TEEListing* listing = panel.ListingAt(static_cast<int32_t>(code))) {
            for (const TEEEintrag* row : listing->Entries)
                collectTexts(*row, texts);
            ++sheets;
        }
    EXPECT_GE(sheets, 9);
    collectTexts(*program->About(), texts);
    EXPECT_GT(texts.size(), 500U);
    expectEnglish(texts, "window");
}

// Every kind of message the program shows, made as the program makes it: refusals, file and port
// errors, load reports, the recovery question, the system's reasons.
TEST_F(LanguageProgramTest, EveryMessageSpeaksEnglish) {
    startIn(TLanguage::English);
    struct TMessage {
        const char* Name;
        std::function<QString()> Make;
        QString Exact; // empty: only free of German
    };
    const QString missing = projectFolder.filePath(QStringLiteral("missing.sgnl"));
    const QString notProject = projectFolder.filePath(QStringLiteral("note.sgnl"));
    {
        QFile note(notProject);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("hello\n");
    }
    TLoadReport report;
    report.Problems = {{3, UiText(SG_TEXT("Signalo", "Zeile außerhalb eines Abschnitts"))}};
    report.ProblemCount = 12;
    report.SkippedInstruments = 2;
    report.FirstSkippedLine = 40;
    const auto openError = [this](const QString& file) {
        fileErrors.clear();
        program->FileHandling->OpenFile(file);
        return fileErrors.value(0);
    };
    const TMessage messages[] = {
        {"not a number", [] { return NotANumberText(); }, QStringLiteral("Not a number")},
        {"range", [] { return AllowedRangeText(1, 65535); }, QStringLiteral("Allowed: 1 to 65535")},
        {"no such file", [] { return QString::fromStdString(SystemErrorText(ENOENT)); },
         QStringLiteral("No such file or directory")},
        {"failure", [] { return QString::fromStdString(DescribeFailure("/tmp/x", EACCES)); },
         QStringLiteral("/tmp/x: Permission denied")},
        {"name lookup", [] { return QString::fromStdString(LookupErrorText(EAI_NONAME)); },
         QStringLiteral("Name or service not known")},
        {"port text",
         [] {
             uint16_t port = 0;
             std::string error;
             ParsePortText("70000", port, error);
             return QString::fromStdString(error);
         },
         QStringLiteral("Port \"70000\" is not a number from 1 to 65535")},
        {"load report", [&report] { return QString::fromStdString(LoadReportText(report)); },
         QString::fromUtf8("The file was only partly loaded:\nLine 3: Line outside a section\n… and 11 more\n"
                           "From line 40: 2 instruments not loaded, a project holds at most ") +
             QString::number(kMaxInstruments) + QStringLiteral(" instruments")},
        {"missing file", [&] { return openError(missing); }, QString()},
        {"not a project", [&] { return openError(notProject); }, QString()},
        {"recovery",
         [] {
             return RecoveryQuestion({"", "", QDateTime::currentDateTime()});
         },
         QString()},
        {"recovery of a file",
         [] {
             return RecoveryQuestion({"", "/tmp/a.sgnl", QDateTime::currentDateTime()});
         },
         QString()},
        {"title", [this] { return form().windowTitle(); }, QString()},
        {"status", [this] { return status(); }, QStringLiteral("Disconnected")},
    };
    for (const TMessage& m : messages) {
        const QString text = m.Make();
        EXPECT_FALSE(text.isEmpty()) << m.Name;
        EXPECT_TRUE(germanIn(text).isEmpty()) << m.Name << ": " << text.toStdString();
        if (!m.Exact.isEmpty()) {
            EXPECT_EQ(text, m.Exact) << m.Name;
        }
    }
    EXPECT_TRUE(germanIn(openError(notProject)).isEmpty());
    EXPECT_TRUE(openError(notProject).contains(QStringLiteral("Not a Signalo project")));
    // A failed connect: the line under the status names the port and the reason in English.
    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_TRUE(connectDone());
    EXPECT_EQ(status(), QStringLiteral("Disconnected"));
    const QString failure = form().ConnectFailureLine->text();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Serial port COM5: "))) << failure.toStdString();
    EXPECT_TRUE(germanIn(failure).isEmpty()) << failure.toStdString();
}

// The language is saved for the next start, and the About window says so in both languages.
TEST_F(LanguageProgramTest, TheAboutWindowKeepsTheChoiceForTheNextStart) {
    startIn(TLanguage::German);
    TFormAbout& about = *program->About();
    for (const TLanguage language : {TLanguage::English, TLanguage::German}) {
        const int index = language == TLanguage::English ? 1 : 0;
        about.LanguageChoice->setCurrentIndex(index);
        about.LanguageChoiceSelect(index);
        EXPECT_EQ(SavedLanguage(), language);
        // The running program keeps its language.
        EXPECT_EQ(form().ButtonConnect->text(), QStringLiteral("Verbinden"));
        auto* notice = about.findChild<QMessageBox*>(QStringLiteral("LanguageNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(
            notice->text().contains(QStringLiteral("The language changes the next time Signalo starts.")));
        EXPECT_TRUE(notice->text().contains(QString::fromUtf8("Die Sprache wechselt beim nächsten Start")));
        notice->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct TRoundTrip {
    const char* Name;
    TLanguage Saved;
    TLanguage Opened;
};

// The example project saved in one language opens in the other and saves again byte for byte,
// and both languages write the same file.
TEST_F(LanguageProgramTest, AProjectSavedInOneLanguageOpensIdenticallyInTheOther) {
    const TRoundTrip trips[] = {
        {"English to German", TLanguage::English, TLanguage::German},
        {"German to English", TLanguage::German, TLanguage::English},
    };
    QByteArray firstSaved;
    for (const TRoundTrip& trip : trips) {
        const auto saveIn = [this](TLanguage language, const QString& from, const QString& name) {
            startIn(language);
            program->FileHandling->OpenFile(from);
            EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QLatin1Char('\n')).toStdString();
            const QString file = useProjectFile(name);
            program->FileHandling->SaveProjectAs();
            TearDown();
            QFile saved(file);
            EXPECT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
            return std::make_pair(file, saved.readAll());
        };
        const auto [file, saved] =
            saveIn(trip.Saved, QStringLiteral(SIGNALO_SOURCE_DIR "/examples/demo.sgnl"),
                   QStringLiteral("saved.sgnl"));
        const auto [again, resaved] = saveIn(trip.Opened, file, QStringLiteral("again.sgnl"));
        ASSERT_FALSE(saved.isEmpty()) << trip.Name;
        EXPECT_EQ(saved, resaved) << trip.Name;
        if (firstSaved.isEmpty())
            firstSaved = saved;
        EXPECT_EQ(saved, firstSaved) << trip.Name;
    }
}

} // namespace
