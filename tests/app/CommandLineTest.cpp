// The program's command line: --help, and a project file named on it opened at the start.
#include "app/CommandLine.h"
#include "ProgramFixture.h"
#include "core/SystemError.h"
#include "instruments/SGled.h"
#include "ui/FileHandling.h"
#include "ui/SheetSelect.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace {

// The whole program as main() starts it, its message boxes recorded.
class CommandLineTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        program->FileHandling->ShowError = [this](const QString& message) { errors << message; };
    }

    TCommandLine parse(const QStringList& arguments) {
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        EXPECT_TRUE(parser.parse(QStringList{QStringLiteral("signalo")} + arguments))
            << parser.errorText().toStdString();
        return ReadCommandLine(parser);
    }

    QTemporaryDir dir{QDir::tempPath() + "/signalo-command-line-XXXXXX"};
    QStringList errors;
};

TEST_F(CommandLineTest, HelpNamesTheProjectFileAndWhatAnUnreadableOneGives) {
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    const QString help = parser.helpText();
    EXPECT_TRUE(help.contains(QStringLiteral("[projekt.sgnl]"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QString::fromUtf8("Projektdatei (*.sgnl), die beim Start geöffnet wird.")));
    EXPECT_TRUE(help.contains(QString::fromUtf8("eine Meldung mit dem Grund und ein leeres Projekt.")));
    EXPECT_TRUE(help.contains(QStringLiteral("--help")));
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
}

struct AnswerCase {
    const char* name;
    QStringList arguments;
    QString output; // what standard output holds, or begins with for help
    bool exact;
};

// What the help says in one language: how Qt begins it, and the program's own lines.
struct HelpLanguage {
    const char* code; // SIGNALO_LANGUAGE
    const char* usage;
    const char* file;
    const char* fileLine;
};

// --help and --version answer before the window system starts: they work on a machine without
// a display (no DISPLAY, no Wayland, no platform chosen), where starting the window fails. They
// speak the language the windows would, Qt's own words included.
TEST(CommandLineWithoutDisplay, AnswersHelpAndVersion) {
    const HelpLanguage languages[] = {
        {"de", "Aufruf: ", "[projekt.sgnl]", "Projektdatei (*.sgnl), die beim Start geöffnet wird."},
        {"en", "Usage: ", "[project.sgnl]", "Project file (*.sgnl) to open at start."},
    };
    for (const HelpLanguage& language : languages) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("SIGNALO_LANGUAGE"), QString::fromLatin1(language.code));
        const QString usage = QString::fromUtf8(language.usage);
        const AnswerCase cases[] = {
            {"help", {QStringLiteral("--help")}, usage, false},
            {"short help", {QStringLiteral("-h")}, usage, false},
            {"version",
             {QStringLiteral("--version")},
             QStringLiteral("Signalo " SIGNALO_EXPECTED_VERSION "\n"),
             true},
            {"help beside a file", {QStringLiteral("a.sgnl"), QStringLiteral("--help")}, usage, false},
        };
        for (const AnswerCase& c : cases) {
            const std::string where = std::string(language.code) + ", " + c.name;
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(SIGNALO_PROGRAM), c.arguments);
            ASSERT_TRUE(process.waitForFinished(30000)) << where;
            const QString output = QString::fromUtf8(process.readAllStandardOutput());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << where;
            EXPECT_EQ(process.exitCode(), 0) << where << ": " << process.readAllStandardError().toStdString();
            if (c.exact) {
                EXPECT_EQ(output, c.output) << where;
                continue;
            }
            EXPECT_TRUE(output.startsWith(c.output)) << where << ": " << output.toStdString();
            EXPECT_TRUE(output.contains(QString::fromUtf8(language.file))) << where;
            EXPECT_TRUE(output.contains(QString::fromUtf8(language.fileLine))) << where;
        }
    }
}

TEST_F(CommandLineTest, WithoutAFileTheStartWorksheetStays) {
    const int32_t before = program->InstrumentList->Count();
    ASSERT_GT(before, 0);
    OpenFromCommandLine(*program, parse({}));
    EXPECT_EQ(program->InstrumentList->Count(), before);
    EXPECT_TRUE(program->FileHandling->FileName().empty());
    EXPECT_TRUE(errors.isEmpty());
}

struct OpenCase {
    const char* name;
    std::optional<std::string> content; // nullopt: the file does not exist
    int32_t instruments;
    int32_t ports;
    bool opened;        // the file became the project's file
    std::string reason; // why it was not opened
};

TEST_F(CommandLineTest, OpensTheNamedFileInPlaceOfTheStartWorksheet) {
    const OpenCase cases[] = {
        {"good",
         std::string("SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"15005\"\r\nSGLED\r\ndenom \"Lampe\"\r\n"), 1, 1,
         true, ""},
        // A blank file is the empty project, as saving one writes it.
        {"empty", std::string(), 0, 0, true, ""},
        {"missing", std::nullopt, 0, 0, false, SystemErrorText(ENOENT)},
        // Nothing in it is a section: not a project of this program.
        {"corrupt",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0garbage\r\nsize x=1 y=2\r\n",
                     26),
         0, 0, false, "Kein Signalo-Projekt"},
    };
    // The program main() starts for a named file has no start worksheet and port to replace;
    // the outcome is the same.
    for (const bool startContent : {true, false}) {
        for (const OpenCase& c : cases) {
            SCOPED_TRACE(startContent ? "after the start worksheet" : "without start content");
            program.reset();
            withStartContent = startContent;
            ProgramTest::SetUp();
            program->FileHandling->ShowError = [this](const QString& text) { errors << text; };
            errors.clear();
            EXPECT_EQ(program->InstrumentList->Count() > 0, startContent);
            EXPECT_EQ(ports().Count(), startContent ? 1 : 0);

            const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sgnl"));
            if (c.content) {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << c.name;
                out.write(c.content->data(), static_cast<qint64>(c.content->size()));
            }
            // A relative name, as typed in a terminal: the project's folder becomes absolute.
            ASSERT_TRUE(QDir::setCurrent(dir.path()));
            OpenFromCommandLine(*program, parse({QString::fromLatin1(c.name) + QStringLiteral(".sgnl")}));

            EXPECT_EQ(program->InstrumentList->Count(), c.instruments) << c.name;
            EXPECT_EQ(ports().Count(), c.ports) << c.name;
            const QString message = QString::fromUtf8("Die Datei „%1“ kann nicht geöffnet werden: %2")
                                        .arg(file, QString::fromStdString(c.reason));
            EXPECT_EQ(errors, c.opened ? QStringList() : QStringList{message}) << c.name;
            EXPECT_EQ(program->FileHandling->FileName(), c.opened ? file.toStdString() : std::string())
                << c.name;
            EXPECT_EQ(program->FileHandling->ProjectPath(),
                      c.opened ? dir.path().toStdString() + "/" : std::string())
                << c.name;
            EXPECT_EQ(program->TabBar->Current, kTabEdit) << c.name;
        }
    }
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
}

TEST_F(CommandLineTest, TheGoodFilesInstrumentIsTheOneItDescribes) {
    const QString file = dir.filePath(QStringLiteral("led.sgnl"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("SGLED\r\ndenom \"Lampe\"\r\nsource \"#14\"\r\n");
    out.close();
    OpenFromCommandLine(*program, parse({file}));
    ASSERT_EQ(program->InstrumentList->Count(), 1);
    const auto* led = dynamic_cast<TSGled*>((*program->InstrumentList)[0]);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->FSource, "#14");
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
