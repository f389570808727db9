/*
 * Tests the file recorder instrument end to end. The fixture places recorders on a host worksheet
 * and gives each a stream clock it controls plus a fixed wall clock. The test feeds values with
 * SetValue between StreamStart and StreamStop, then reads the written file back as CR LF lines and
 * compares it. UpdateDisplay plays the periodic tick, which writes the queued values and refreshes
 * the box. The fixture's projectFolder decides where a bare name lands. Other cases cover the
 * saved section, the property sheet rows, numbered backup names, failures shown on the run sheet,
 * and the real-to-text formatter.
 */
#include "instruments/SGFileRec.h"

#include "FileSizeLimit.h"
#include "InstrumentHostFixture.h"
#include "core/Conversions.h"
#include "core/SystemError.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The wall clock every recorder made by addRecorder reads; each start writes a header line built
// from it, given below as kHeader.
const QDateTime kWallClock(QDate(2026, 12, 14), QTime(14, 35, 10));
// The header one start writes; the tests expect one of these for every StreamStart, including a
// reconnect that appends to the same file.
const std::string kHeader = "--- 14.12.2026 14:35:10 ---";

// Reads the whole file as raw bytes, binary so CR LF pairs survive; a missing file fails to open
// and yields an empty string.
std::string contents(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a file whose every line ends with CR LF; a line without it is kept as it is,
// marked, so that a comparison shows it.
std::vector<std::string> linesOf(const std::string& fileName) {
    const std::string text = contents(fileName);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only CR LF splits lines, so a lone LF stays inside a line; for example "a\r\nb" gives "a"
    // and "[no line end] b", and a file ending in CR LF gives no empty trailing entry.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("[no line end] " + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Expected reason text for an errno value, taken from SystemErrorText so tests compare against
// that text rather than a literal message.
std::string reasonOf(int error) {
    return SystemErrorText(error);
}

// Replaces the file with exactly these bytes; used to plant earlier recordings or torn files
// before a start.
void writeFile(const std::string& fileName, const std::string& text) {
    std::ofstream(fileName, std::ios::binary) << text;
}

// True if a visible message box or any modal widget is up; the failure tests expect false, so
// errors must appear on the box itself and never in a dialog.
bool anyMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            return true;
    return QApplication::activeModalWidget() != nullptr;
}

// Recorders on a worksheet of their own, on a German system, with the project saved in a
// temporary folder and both clocks in the test's hand.
class FileRecTest : public InstrumentHostTest {
protected:
    // The German locale makes the decimal commas and German texts expected below apply;
    // projectFolder ends with a slash, so inFolder can append bare names directly.
    void SetUp() override {
        InstrumentHostTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(folder.isValid());
        projectFolder = folder.path().toStdString() + "/";
    }

    // Base teardown first, then previousLocale, captured when the fixture was built and before
    // SetUp changed it, becomes the default again.
    void TearDown() override {
        InstrumentHostTest::TearDown();
        QLocale::setDefault(previousLocale);
    }

    // The stream-clock lambda captures this and reads `now` on every call, so a test moves a
    // recorder's clock by assigning the member; the wall clock stays kWallClock. The default name
    // here differs from the recorder's own default record.dat.
    TSGFileRec* addRecorder(const std::string& fileName = "messung.txt") {
        auto* recorder = add<TSGFileRec>(TSGFileRec::Kind());
        recorder->SetClock([this] { return now; }, [] { return kWallClock; });
        recorder->SetFileName(fileName);
        return recorder;
    }

    // Full path a bare name is expected to resolve to under the current projectFolder.
    std::string inFolder(const std::string& name) const { return projectFolder + name; }

    // Sends count consecutive values first, first+1 and so on; with first 1 the plain form writes
    // "n n" lines that numberedLines reproduces.
    static void deliver(TSGFileRec& recorder, int count, int first = 1) {
        for (int i = 0; i < count; ++i)
            recorder.SetValue(first + i);
    }

    // Expected plain-form lines "number value"; for example count 2 with the defaults gives "1 1"
    // and "2 2", and firstNumber 4 with firstValue 9 gives "4 9".
    static std::vector<std::string> numberedLines(int count, int firstNumber = 1, int firstValue = 1) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(std::to_string(firstNumber + i) + " " + std::to_string(firstValue + i));
        return lines;
    }

    // True when the label text is pure red, the colour the failure tests expect and the notice
    // tests expect not to see.
    static bool shownRed(const QLabel& label) {
        return label.palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }

    // Default-constructed, so it holds whatever default locale was in effect when the fixture
    // object was created.
    QLocale previousLocale;
    QTemporaryDir folder;
    // Stream clock in milliseconds as the recorders read it; a value 3400 after the start is
    // written as the time stamp 3,40.
    int64_t now = 100000;
};

// Uses add directly instead of addRecorder, so no clock or file name is set and the box shows its
// own defaults, including record.dat in the project folder.
TEST_F(FileRecTest, ANewRecorderIsASmallGreyBoxWithItsDefaults) {
    TSGFileRec* recorder = add<TSGFileRec>(TSGFileRec::Kind());

    EXPECT_EQ(recorder->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(recorder->FKindCode, 10);
    EXPECT_EQ(recorder->FTypeName, "SGFileRec");
    EXPECT_EQ(recorder->FFormulaKind, kFormulaNumeric);
    EXPECT_TRUE(recorder->FWantsTick);
    EXPECT_TRUE(recorder->FWantsStream);
    EXPECT_TRUE(recorder->FHiddenInRun);
    EXPECT_EQ(recorder->FFrame->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(recorder->FFrame->BrushColor(), QColor(192, 192, 192));
    EXPECT_EQ(recorder->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(recorder->FCaption->geometry(), QRect(3, 0, 97, 20));
    EXPECT_EQ(recorder->FFileLabel->geometry(), QRect(3, 20, 97, 20));
    EXPECT_EQ(recorder->FCaption->text(), "Rekorder");
    EXPECT_FALSE(recorder->FCaption->isHidden());
    EXPECT_TRUE(recorder->FStatusLabel->isHidden());
    // The full name of the file it writes.
    EXPECT_EQ(recorder->FFileLabel->text().toStdString(), inFolder("record.dat"));
    EXPECT_FALSE(recorder->FileOpen());

    // The section lists every setting in a fixed order with CR LF endings; the stored file name
    // stays bare while the label shows the resolved path.
    EXPECT_EQ(sectionOf(*recorder), "SGFILEREC\r\n"
                                    "denom \"Rekorder\"\r\n"
                                    "source \"\"\r\n"
                                    "showDenom true\r\n"
                                    "showSource true\r\n"
                                    "position x=0 y=0\r\n"
                                    "size x=100 y=40\r\n"
                                    "file \"record.dat\"\r\n"
                                    "ordinal true\r\n"
                                    "timestamp false\r\n"
                                    "csvfile false\r\n");

    // The labels follow the width.
    recorder->SetWidth(150);
    // Both labels keep a 3 pixel left inset, so a width of 150 gives labels 147 wide, and the
    // frame grows with the box.
    EXPECT_EQ(recorder->FCaption->geometry(), QRect(3, 0, 147, 20));
    EXPECT_EQ(recorder->FFileLabel->geometry(), QRect(3, 20, 147, 20));
    EXPECT_EQ(recorder->FFrame->geometry(), QRect(0, 0, 150, 40));
}

// Loading this text must create exactly one recorder whose written section equals the input byte
// for byte.
TEST_F(FileRecTest, ASectionIsReadIntoANewRecorderAndWrittenBackTheSame) {
    const std::string text = "SGFILEREC\r\n"
                             "denom \"Ofen\"\r\n"
                             "source \"#3*2\"\r\n"
                             "showDenom false\r\n"
                             "showSource true\r\n"
                             "position x=40 y=30\r\n"
                             "size x=240 y=44\r\n"
                             "file \"ofen.csv\"\r\n"
                             "ordinal false\r\n"
                             "timestamp true\r\n"
                             "csvfile true\r\n";

    sectionFor(TSGFileRec::Kind());
    fileLoad.LoadFromText(text);

    ASSERT_EQ(instruments.Count(), 1);
    // A null result here means the loaded instrument is of another type.
    auto* recorder = dynamic_cast<TSGFileRec*>(AsWidget(instruments[0]));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->geometry(), QRect(40, 30, 240, 44));
    // showDenom false drops the name, so only "=" and the formula remain in the caption.
    EXPECT_EQ(recorder->FCaption->text(), "=#3*2");
    EXPECT_EQ(recorder->FFileLabel->text().toStdString(), inFolder("ofen.csv"));
    EXPECT_EQ(sectionOf(*recorder), text);

    // A loaded recorder starts its file afresh; the earlier run's file is kept beside it.
    recorder->SetClock([this] { return now; }, [] { return kWallClock; });
    // An earlier file of the same name, which the first start after loading must move aside before
    // writing.
    writeFile(inFolder("ofen.csv"), "from an earlier run\r\n");
    recorder->StreamStart();
    recorder->SetValue(2);
    recorder->StreamStop();
    // The csv form opens with sep=; and the time field is 0,00 because now does not move between
    // the start and the value.
    EXPECT_EQ(linesOf(inFolder("ofen.csv")), (std::vector<std::string>{"sep=;", kHeader, "0,00;2;"}));
    EXPECT_EQ(contents(inFolder("ofen-1.csv")), "from an earlier run\r\n");
    // The notice names the kept file without its folder.
    EXPECT_EQ(recorder->Notice(), "Vorherige Aufzeichnung gesichert als ofen-1.csv");
}

// The caption is the name, then "=" and the formula, each part present only when it is asked for
// and not empty; an empty name still leaves "=#5", an empty formula leaves no "=".
TEST_F(FileRecTest, TheCaptionShowsNameAndFormulaAsAsked) {
    struct TCase {
        const char* Name;
        bool ShowName;
        bool ShowSource;
        const char* Denom;
        const char* Source;
        const char* Caption;
    };
    const TCase cases[] = {
        {"both", true, true, "Druck", "#5*2", "Druck=#5*2"},
        {"only the name", true, false, "Druck", "#5*2", "Druck"},
        {"only the formula", false, true, "Druck", "#5*2", "=#5*2"},
        {"neither", false, false, "Druck", "#5*2", ""},
        {"empty name, both asked", true, true, "", "#5", "=#5"},
        {"empty formula, both asked", true, true, "Druck", "", "Druck"},
    };
    for (const TCase& c : cases) {
        TSGFileRec* recorder = addRecorder();
        recorder->SetName(c.Denom);
        recorder->SetSource(c.Source);
        recorder->SetShowName(c.ShowName);
        recorder->SetShowSource(c.ShowSource);
        EXPECT_EQ(recorder->FCaption->text().toStdString(), c.Caption) << c.Name;
    }
}

// Default plain form: "number value", with reals written as a project file writes them. That means
// a decimal comma, no trailing zeros and an exponent with E. So 0.1+0.2 becomes 0,3, and
// 123456789012345678 becomes 1,23456789012346E17 with fifteen significant digits.
TEST_F(FileRecTest, WithTheDefaultsEachValueIsItsNumberAndTheValueAsAProjectFileWritesIt) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    for (const double value : {12.3, -4.0, 0.1 + 0.2, 1.5e20, 1e-7, 123456789012345678.0})
        recorder->SetValue(value);
    recorder->UpdateDisplay();
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")),
              (std::vector<std::string>{kHeader, "1 12,3", "2 -4", "3 0,3", "4 1,5E20", "5 1E-7",
                                        "6 1,23456789012346E17"}));
    // StreamStop closes the file.
    EXPECT_FALSE(recorder->FileOpen());
}

// Field order is number, time, value. The csv form ends every field with a semicolon, including
// the last. A fresh csv file begins with the sep=; line before the header.
TEST_F(FileRecTest, EachLineFormHasItsFields) {
    struct TCase {
        const char* Name;
        bool Ordinal;
        bool Timestamp;
        bool Csv;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {"plain, numbered", true, false, false, {kHeader, "1 12,3"}},
        {"plain, numbered and timed", true, true, false, {kHeader, "1 3,40 12,3"}},
        {"plain, timed", false, true, false, {kHeader, "3,40 12,3"}},
        {"plain, value only", false, false, false, {kHeader, "12,3"}},
        {"spreadsheet, everything", true, true, true, {"sep=;", kHeader, "1;3,40;12,3;"}},
        {"spreadsheet, numbered", true, false, true, {"sep=;", kHeader, "1;12,3;"}},
        {"spreadsheet, timed", false, true, true, {"sep=;", kHeader, "3,40;12,3;"}},
        {"spreadsheet, value only", false, false, true, {"sep=;", kHeader, "12,3;"}},
    };
    int index = 0;
    for (const TCase& c : cases) {
        const std::string name = "form" + std::to_string(index++) + ".csv";
        TSGFileRec* recorder = addRecorder(name);
        recorder->SetOrdinal(c.Ordinal);
        recorder->SetTimestamp(c.Timestamp);
        recorder->SetCsv(c.Csv);
        // Start at 50000 and deliver 3400 later, so every timed case writes 3,40.
        now = 50000;
        recorder->StreamStart();
        now += 3400;
        recorder->SetValue(12.3);
        recorder->StreamStop();
        EXPECT_EQ(linesOf(inFolder(name)), c.Lines) << c.Name;
    }
}

// Only connected time counts. The first run ends at 1505 ms. The 10000 ms gap is skipped, and 1500
// ms into the second run the total is 3005 ms, written as 3,01.
TEST_F(FileRecTest, TimeStampsAreSecondsSinceTheStartAndAPauseAddsNothing) {
    TSGFileRec* recorder = addRecorder();
    recorder->SetTimestamp(true);
    now = 0;
    recorder->StreamStart();
    now = 1500;
    recorder->SetValue(7);
    now = 1504;
    recorder->SetValue(8);
    now = 1505;
    recorder->SetValue(9);
    recorder->StreamStop();
    // Ten seconds disconnected.
    now += 10000;
    recorder->StreamStart();
    now += 1500;
    recorder->SetValue(10);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")),
              (std::vector<std::string>{kHeader, "1 1,50 7", "2 1,50 8", "3 1,51 9", kHeader, "4 3,01 10"}));
}

// A StreamStop with no StreamStart before it must not add the time since the previous stop. The
// first run gives 1000 ms of connected time, the second run adds nothing before the value, so the
// stamp is 1,00. Each start still writes its header.
TEST_F(FileRecTest, AStopWithoutAStartAddsNoTime) {
    TSGFileRec* recorder = addRecorder();
    recorder->SetTimestamp(true);
    now = 0;
    recorder->StreamStart();
    now = 1000;
    recorder->StreamStop();
    now = 20000;
    // A connect that failed: a stop, no start.
    recorder->StreamStop();
    now = 30000;
    recorder->StreamStart();
    recorder->SetValue(1);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, kHeader, "1 1,00 1"}));
}

// A second start on the same recorder appends to the same file, adds one header, and continues the
// line count at 3 rather than starting over.
TEST_F(FileRecTest, AReconnectAddsOneHeaderAndTheNumbersGoOn) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 2);
    recorder->StreamStop();
    recorder->StreamStart();
    deliver(*recorder, 1, 3);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")),
              (std::vector<std::string>{kHeader, "1 1", "2 2", kHeader, "3 3"}));
}

// ResetValue while recording leaves the open file and its numbering alone. The next start then
// moves that file aside as messung-1.txt and begins a new one numbered from 1.
TEST_F(FileRecTest, ResettingValuesMakesTheNextStartBeginAFreshFileNumberedFromOne) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 2);
    recorder->UpdateDisplay();
    // "Werte löschen" while recording: the open file keeps its lines and its numbers.
    recorder->ResetValue();
    deliver(*recorder, 1, 3);
    recorder->StreamStop();
    ASSERT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 1", "2 2", "3 3"}));

    recorder->StreamStart();
    deliver(*recorder, 1, 9);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 9"}));
    EXPECT_EQ(linesOf(inFolder("messung-1.txt")), (std::vector<std::string>{kHeader, "1 1", "2 2", "3 3"}));
}

// The separator line is written only at the top of a fresh file. The appended second run gets just
// its header, and its time goes on from the first run's 1000 ms to 2,00.
TEST_F(FileRecTest, TheSpreadsheetFormStartsWithItsSeparatorLineOnlyInAFreshFile) {
    TSGFileRec* recorder = addRecorder("tabelle.csv");
    recorder->SetOrdinal(true);
    recorder->SetTimestamp(true);
    recorder->SetCsv(true);
    now = 0;
    recorder->StreamStart();
    now = 1000;
    recorder->SetValue(1.25);
    recorder->StreamStop();
    recorder->StreamStart();
    now = 2000;
    recorder->SetValue(2.5);
    recorder->StreamStop();

    EXPECT_EQ(contents(inFolder("tabelle.csv")),
              "sep=;\r\n" + kHeader + "\r\n1;1,00;1,25;\r\n" + kHeader + "\r\n2;2,00;2,5;\r\n");
}

// Bare and relative names are joined to the project folder, absolute names are kept as they are,
// and an empty name becomes record.dat. Dots in folder names are not taken for extensions, and a
// backslash name is an ordinary relative name.
TEST_F(FileRecTest, TheFileNameIsResolvedAgainstTheProjectFolder) {
    const std::string base = folder.path().toStdString();
    ASSERT_TRUE(fs::create_directory(base + "/v1.2"));
    ASSERT_TRUE(fs::create_directory(base + "/.local"));
    ASSERT_TRUE(fs::create_directory(base + "/other"));
    ASSERT_TRUE(fs::create_directory(base + "/daten"));
    struct TCase {
        const char* Name;
        std::string Project;
        std::string FileName;
        std::string Written;
    };
    const TCase cases[] = {
        {"a bare name lies in the project folder", base + "/", "messung.txt", base + "/messung.txt"},
        {"an absolute name is used unchanged", base + "/", base + "/other/m.txt", base + "/other/m.txt"},
        {"an empty name is record.dat in the project folder", base + "/", "", base + "/record.dat"},
        {"a project folder with a dot", base + "/v1.2/", "messung.txt", base + "/v1.2/messung.txt"},
        {"a hidden project folder", base + "/.local/", "", base + "/.local/record.dat"},
        {"an absolute name inside a folder with a dot", base + "/", base + "/v1.2/m2.txt",
         base + "/v1.2/m2.txt"},
        {"an absolute name without extension", base + "/v1.2/", base + "/other/log", base + "/other/log"},
        {"a name with a folder of its own lies below the project folder", base + "/", "daten/m.txt",
         base + "/daten/m.txt"},
        {"a name of a Windows drive is a name like any other", base + "/", "D:\\log\\m.txt",
         base + "/D:\\log\\m.txt"},
    };
    for (const TCase& c : cases) {
        // Set before addRecorder so the new recorder resolves its name against this case's folder.
        projectFolder = c.Project;
        TSGFileRec* recorder = addRecorder(c.FileName);
        EXPECT_EQ(recorder->ResolveFileName(), c.Written) << c.Name;
        EXPECT_EQ(recorder->FFileLabel->text().toStdString(), c.Written) << c.Name;
        recorder->StreamStart();
        recorder->SetValue(1);
        recorder->StreamStop();
        EXPECT_FALSE(recorder->Failed()) << c.Name << ": " << recorder->FailureReason();
        EXPECT_EQ(linesOf(c.Written), (std::vector<std::string>{kHeader, "1 1"})) << c.Name;
    }
}

// With an empty project folder the name stays relative. The file therefore lands in the process's
// working folder, which is switched to the temporary folder for this test.
TEST_F(FileRecTest, WithoutAFolderFromTheHostTheNameStaysInTheWorkingFolder) {
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    projectFolder.clear();
    // kDefaultFileName, with no project folder, resolves to the bare record.dat checked below.
    TSGFileRec* recorder = addRecorder(TSGFileRec::kDefaultFileName);

    recorder->StreamStart();
    recorder->SetValue(5);
    recorder->StreamStop();

    EXPECT_EQ(recorder->ResolveFileName(), "record.dat");
    const std::vector<std::string> lines = linesOf(folder.filePath("record.dat").toStdString());
    // The working folder is restored before the expectation, so a failing comparison still leaves
    // it as it was.
    ASSERT_TRUE(QDir::setCurrent(workingFolder));
    EXPECT_EQ(lines, (std::vector<std::string>{kHeader, "1 5"}));
}

// There is no merging of repeated values: each SetValue becomes its own numbered line.
TEST_F(FileRecTest, AValueDeliveredTwiceGivesTwoLines) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    recorder->SetValue(3.5);
    recorder->SetValue(3.5);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 3,5", "2 3,5"}));
}

TEST_F(FileRecTest, AHundredThousandValuesBetweenTwoTicksAllReachTheFile) {
    constexpr int kValues = 100000;
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    recorder->UpdateDisplay();
    deliver(*recorder, kValues);
    recorder->UpdateDisplay();

    std::vector<std::string> expected{kHeader};
    const std::vector<std::string> values = numberedLines(kValues);
    expected.insert(expected.end(), values.begin(), values.end());
    // The file is checked before StreamStop, so the second tick alone must have written all 100000
    // queued values.
    EXPECT_EQ(linesOf(inFolder("messung.txt")), expected);
    recorder->StreamStop();
}

// SetValue runs on a second thread while the main thread ticks. Every value must appear exactly
// once, in delivery order, with consecutive numbers.
TEST_F(FileRecTest, ValuesFromAnotherThreadWhileTicksRunAreAllWrittenInOrder) {
    constexpr int kValues = 200000;
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    std::atomic<bool> done{false};
    std::thread device([&] {
        deliver(*recorder, kValues);
        done.store(true);
    });
    int ticks = 0;
    // Ticks keep running for as long as the device thread delivers, so writes to the file
    // interleave with deliveries.
    while (!done.load()) {
        recorder->UpdateDisplay();
        ++ticks;
    }
    device.join();
    recorder->StreamStop();

    std::vector<std::string> expected{kHeader};
    const std::vector<std::string> values = numberedLines(kValues);
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(linesOf(inFolder("messung.txt")), expected);
    // At least one tick must have run during delivery, or the test would not have exercised
    // concurrent writes.
    EXPECT_GT(ticks, 0);
}

// StreamStart writes the header at once. Each tick then writes the values queued since the
// previous tick, and the file stays open between ticks.
TEST_F(FileRecTest, AfterEachTickTheFileHoldsThatTicksLines) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader}));

    deliver(*recorder, 2);
    recorder->UpdateDisplay();
    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 1", "2 2"}));

    deliver(*recorder, 1, 3);
    recorder->UpdateDisplay();
    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 1", "2 2", "3 3"}));
    EXPECT_TRUE(recorder->FileOpen());
    recorder->StreamStop();
}

TEST_F(FileRecTest, ValuesDeliveredWhileNotRecordingWaitForTheNextStart) {
    TSGFileRec* recorder = addRecorder();
    recorder->SetValue(4);
    recorder->UpdateDisplay();
    EXPECT_FALSE(fs::exists(inFolder("messung.txt")));

    recorder->StreamStart();
    recorder->UpdateDisplay();
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 4"}));
}

// Each path fails at StreamStart. The reason replaces the caption in red, the label shows the
// path, and the tooltip joins the path and the reason. The box becomes visible on the run sheet
// and no dialog opens. A good name and a new start restore the normal, hidden look.
TEST_F(FileRecTest, AFileThatCannotBeCreatedIsShownOnTheBoxUntilTheNextGoodStart) {
    const std::string plainFile = inFolder("plain");
    { std::ofstream(plainFile) << "a file, not a folder"; }
    struct TCase {
        const char* Name;
        std::string FileName;
        int Error;
    };
    const TCase cases[] = {
        {"below a regular file", plainFile + "/x.dat", ENOTDIR},
        {"in a missing folder", inFolder("missing/x.dat"), ENOENT},
        {"in the process file system", "/proc/signalo-recorder.dat", ENOENT},
        // Read-only or refused even to the administrator, depending on the system: any reason.
        {"in the kernel's file system", "/sys/signalo-recorder.dat", 0},
    };
    for (const TCase& c : cases) {
        TSGFileRec* recorder = addRecorder(c.FileName);
        // On the run sheet the recorder is hidden until it has something to show.
        SetRunVisibility(instruments, false);
        ASSERT_TRUE(recorder->isHidden()) << c.Name;

        recorder->StreamStart();

        EXPECT_TRUE(recorder->Failed()) << c.Name;
        EXPECT_FALSE(recorder->FileOpen()) << c.Name;
        // For /sys the errno differs between systems, so the expected reason is taken from the
        // recorder and only required to be non-empty.
        const std::string reason = c.Error != 0 ? reasonOf(c.Error) : recorder->FailureReason();
        EXPECT_FALSE(reason.empty()) << c.Name;
        EXPECT_EQ(recorder->FailureReason(), reason) << c.Name;
        // The reason in place of the caption, in red, above the file's name.
        EXPECT_EQ(recorder->FStatusLabel->text().toStdString(), reason) << c.Name;
        EXPECT_FALSE(recorder->FStatusLabel->isHidden()) << c.Name;
        EXPECT_TRUE(recorder->FCaption->isHidden()) << c.Name;
        EXPECT_TRUE(shownRed(*recorder->FStatusLabel)) << c.Name;
        EXPECT_EQ(recorder->FFileLabel->text().toStdString(), c.FileName) << c.Name;
        EXPECT_EQ(recorder->FStatusLabel->toolTip().toStdString(), c.FileName + ": " + reason) << c.Name;
        EXPECT_FALSE(recorder->isHidden()) << c.Name << ": the failure is in sight on the run sheet";
        EXPECT_FALSE(anyMessageBox()) << c.Name;

        // Values meanwhile are not kept for a file that cannot take them.
        deliver(*recorder, 3);
        recorder->UpdateDisplay();
        recorder->StreamStop();

        // A good name and the next start: the normal look again, hidden on the run sheet.
        recorder->SetFileName("gut.txt");
        recorder->StreamStart();
        EXPECT_FALSE(recorder->Failed()) << c.Name;
        EXPECT_EQ(recorder->FFileLabel->text().toStdString(), inFolder("gut.txt")) << c.Name;
        EXPECT_TRUE(recorder->FStatusLabel->isHidden()) << c.Name;
        EXPECT_FALSE(recorder->FCaption->isHidden()) << c.Name;
        EXPECT_TRUE(recorder->isHidden()) << c.Name;
        deliver(*recorder, 1, 7);
        recorder->StreamStop();
        EXPECT_EQ(linesOf(inFolder("gut.txt")), (std::vector<std::string>{kHeader, "1 7"})) << c.Name;
        // Removed so the next case's start finds no earlier gut.txt to move aside, which would add
        // a notice and a backup file.
        fs::remove(inFolder("gut.txt"));

        SetRunVisibility(instruments, true);
        EXPECT_FALSE(recorder->isHidden()) << c.Name;
        recorder->Destroy();
    }
}

// Every write to /dev/full fails with ENOSPC, so the failure shows right at the start, when the
// header is written. A second recorder on a normal file gets the same thousand values and must
// write every one of them.
TEST_F(FileRecTest, AFullDiskIsShownOnTheBoxAndAnotherRecorderLosesNothing) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    TSGFileRec* full = addRecorder("/dev/full");
    TSGFileRec* good = addRecorder("gut.txt");

    full->StreamStart();
    good->StreamStart();
    EXPECT_TRUE(full->Failed());
    EXPECT_EQ(full->FStatusLabel->text().toStdString(), reasonOf(ENOSPC));
    EXPECT_TRUE(shownRed(*full->FStatusLabel));
    EXPECT_FALSE(anyMessageBox());

    for (int i = 1; i <= 1000; ++i) {
        full->SetValue(i);
        good->SetValue(i);
    }
    full->UpdateDisplay();
    good->UpdateDisplay();
    full->StreamStop();
    good->StreamStop();

    std::vector<std::string> expected{kHeader};
    const std::vector<std::string> values = numberedLines(1000);
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(linesOf(inFolder("gut.txt")), expected);
    EXPECT_TRUE(full->Failed());
    EXPECT_FALSE(good->Failed());
}

// What a child process reports back about a recording past the file size limit.
struct TLimitReport {
    bool Failed = false;
    bool BoxShown = false;
    // Zero-filled, and the copy leaves the last byte untouched, so the parent always reads a
    // zero-terminated text.
    char StatusText[128] = {};
};

// A fork runs only the child under a file size limit. The child must survive the write that
// crosses it, show the failure, and leave the file cut exactly at the limit. The parent then
// continues the same file and checks that the torn tail is closed first.
TEST_F(FileRecTest, AWritePastTheFileSizeLimitFailsOnTheBoxAndTheProcessLives) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 3);
    recorder->UpdateDisplay();
    const std::string before = contents(inFolder("messung.txt"));
    SetRunVisibility(instruments, false);
    // Room for "4 4" with its line end and the start of the next line.
    constexpr size_t kAllowed = 7;

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child is the program; the limit lets the next tick's lines through only in part.
        StartAsProgramWithFileSizeLimit(before.size() + kAllowed);
        deliver(*recorder, 100, 4);
        recorder->UpdateDisplay();
        TLimitReport out;
        out.Failed = recorder->Failed();
        out.BoxShown = !recorder->isHidden();
        const std::string text = recorder->FStatusLabel->text().toStdString();
        text.copy(out.StatusText, sizeof out.StatusText - 1);
        // The exit code is 1 if the whole report could not be sent; _exit ends the child without
        // running the test framework's exit handlers.
        const bool sent = ::write(report[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    TLimitReport in;
    // Returns once the child has written its report or closed its end; got is checked only after
    // the child has been reaped.
    const ssize_t got = ::read(report[0], &in, sizeof in);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An end by signal would mean the write past the limit ended the process instead of failing.
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof in));
    EXPECT_TRUE(in.Failed);
    EXPECT_TRUE(in.BoxShown) << "the failure is in sight on the run sheet";
    EXPECT_EQ(std::string(in.StatusText), "Die Datei ist zu groß");

    // What the child wrote: the lines before intact, then a torn line cut at the limit.
    const std::string torn = contents(inFolder("messung.txt"));
    // The previous content plus exactly kAllowed more bytes, the last of which is not a line end.
    ASSERT_EQ(torn.size(), before.size() + kAllowed);
    EXPECT_EQ(torn.substr(0, before.size()), before);
    ASSERT_NE(torn.back(), '\n');

    // This process goes on with the same file, as the program would after its next start:
    // the header and every later line start on lines of their own.
    recorder->StreamStop();
    recorder->StreamStart();
    recorder->SetValue(200);
    recorder->StreamStop();
    const std::vector<std::string> lines = linesOf(inFolder("messung.txt"));
    ASSERT_GE(lines.size(), 4U);
    // Numbering goes on at 4 in this process, because the values the child wrote never reached the
    // parent's recorder.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{kHeader, "4 200"}));
    // The torn tail is closed with CR LF before the new header.
    EXPECT_EQ(contents(inFolder("messung.txt")).substr(0, torn.size() + 2), torn + "\r\n");
}

// Before appending, a start ends an unterminated last line. Nothing is added after CR LF or after
// a lone LF. LF completes a dangling CR, and a full CR LF ends a line cut in the middle.
TEST_F(FileRecTest, AStartOnAFileWhoseLastLineIsTornBeginsOnALineOfItsOwn) {
    struct TCase {
        const char* Name;
        std::string Tail;
        std::string Break;
    };
    const TCase cases[] = {
        {"a whole line", "", ""},
        {"cut inside a line", "2 1,2", "\r\n"},
        {"cut between CR and LF", "2 1,25\r", "\n"},
        {"a line ended by LF alone", "eine Zeile\n", ""},
    };
    int index = 0;
    for (const TCase& c : cases) {
        const std::string name = "riss" + std::to_string(index++) + ".txt";
        TSGFileRec* recorder = addRecorder(name);
        recorder->StreamStart();
        deliver(*recorder, 1);
        recorder->StreamStop();
        // What a write cut short by a full disk leaves behind.
        { std::ofstream(inFolder(name), std::ios::binary | std::ios::app) << c.Tail; }
        const std::string before = contents(inFolder(name));

        recorder->StreamStart();
        deliver(*recorder, 1, 5);
        recorder->StreamStop();

        EXPECT_EQ(contents(inFolder(name)), before + c.Break + kHeader + "\r\n2 5\r\n") << c.Name;
    }
}

// The number goes before the last dot of the final path part. A leading dot of a hidden name and
// dots in folder names do not count, so those names get the number at the end.
TEST(NumberedName, PutsTheNumberBeforeTheExtensionOrAtTheEnd) {
    struct TCase {
        const char* Name;
        const char* FileName;
        int Number;
        const char* Numbered;
    };
    const TCase cases[] = {
        {"extension", "messung.dat", 1, "messung-1.dat"},
        {"higher number", "messung.dat", 12, "messung-12.dat"},
        {"no extension", "messung", 1, "messung-1"},
        {"two extensions", "archiv.tar.gz", 2, "archiv.tar-2.gz"},
        {"hidden file", ".messung", 1, ".messung-1"},
        {"folder with a dot", "/daten/v1.2/messung", 3, "/daten/v1.2/messung-3"},
        {"folder and extension", "/daten/v1.2/messung.csv", 1, "/daten/v1.2/messung-1.csv"},
        {"hidden file in a folder", "/daten/.log", 1, "/daten/.log-1"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NumberedName(c.FileName, c.Number), c.Numbered) << c.Name;
}

// On the first start a non-empty earlier file is renamed to the lowest unused -n name. The
// recorder then shows a notice that is not red and becomes visible on the run sheet. With no
// earlier file there is no notice and the box stays hidden.
TEST_F(FileRecTest, AnEarlierRecordingIsKeptUnderTheNextFreeNumberedName) {
    struct TCase {
        const char* Name;
        const char* FileName;
        std::vector<std::string> Existing;
        // Empty when nothing is to be kept.
        std::string Kept;
    };
    const TCase cases[] = {
        {"the first keeps number one", "messung.dat", {"messung.dat"}, "messung-1.dat"},
        {"numbers in use are passed over", "messung.dat", {"messung.dat", "messung-1.dat"}, "messung-2.dat"},
        {"the first free number is taken", "messung.dat", {"messung.dat", "messung-1.dat", "messung-3.dat"},
         "messung-2.dat"},
        {"a name without extension", "messung", {"messung"}, "messung-1"},
        {"the spreadsheet form", "tabelle.csv", {"tabelle.csv"}, "tabelle-1.csv"},
        {"nothing there", "neu.dat", {}, ""},
    };
    int index = 0;
    for (const TCase& c : cases) {
        // A subfolder per case keeps files from earlier cases out of the numbering.
        const std::string subfolder = "keep" + std::to_string(index++) + "/";
        ASSERT_TRUE(fs::create_directory(inFolder(subfolder)));
        for (const std::string& existing : c.Existing)
            writeFile(inFolder(subfolder + existing), "frühere Aufzeichnung " + existing + "\r\n");
        TSGFileRec* recorder = addRecorder(subfolder + c.FileName);
        SetRunVisibility(instruments, false);

        recorder->StreamStart();
        deliver(*recorder, 1, 7);
        recorder->UpdateDisplay();

        // Every earlier file holds what it held; the kept one under its new name.
        for (const std::string& existing : c.Existing) {
            // The file that had the recorder's own name should now be found under the kept name
            // with its content unchanged.
            const std::string holder = existing == c.FileName ? c.Kept : existing;
            EXPECT_EQ(contents(inFolder(subfolder + holder)), "frühere Aufzeichnung " + existing + "\r\n")
                << c.Name << ": " << holder;
        }
        EXPECT_EQ(linesOf(inFolder(subfolder + c.FileName)), (std::vector<std::string>{kHeader, "1 7"})) << c.Name;
        EXPECT_FALSE(recorder->Failed()) << c.Name;
        if (c.Kept.empty()) {
            EXPECT_EQ(recorder->Notice(), "") << c.Name;
            EXPECT_TRUE(recorder->isHidden()) << c.Name << ": nothing to say on the run sheet";
        } else {
            const std::string notice = "Vorherige Aufzeichnung gesichert als " + c.Kept;
            EXPECT_EQ(recorder->Notice(), notice) << c.Name;
            EXPECT_EQ(recorder->FStatusLabel->text().toStdString(), notice) << c.Name;
            EXPECT_FALSE(shownRed(*recorder->FStatusLabel)) << c.Name;
            EXPECT_FALSE(recorder->isHidden()) << c.Name << ": the notice is in sight on the run sheet";
        }
        recorder->StreamStop();
        // A later start appends: nothing more to keep, nothing more to say.
        recorder->StreamStart();
        EXPECT_EQ(recorder->Notice(), "") << c.Name;
        EXPECT_TRUE(recorder->isHidden()) << c.Name;
        recorder->StreamStop();
        recorder->Destroy();
    }
}

// A zero-length earlier file is not kept aside; it is written into directly, with no numbered copy
// and no notice.
TEST_F(FileRecTest, AnEmptyEarlierFileIsUsedAgain) {
    writeFile(inFolder("messung.txt"), "");
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 1);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")), (std::vector<std::string>{kHeader, "1 1"}));
    EXPECT_FALSE(fs::exists(inFolder("messung-1.txt")));
    EXPECT_EQ(recorder->Notice(), "");
}

// When the rename fails, the earlier content stays and new lines are appended. The reason goes
// into the notice without the recorder counting as failed. The csv separator line is left out
// because the file is not new.
TEST_F(FileRecTest, AnEarlierRecordingThatCannotBeRenamedIsAppendedToNotReplaced) {
    // A name of the longest length a file may have leaves no room for a number.
    const std::string name = std::string(251, 'm') + ".dat";
    const std::string earlier = "1 1\r\n2 2\r\n3 3";
    writeFile(inFolder(name), earlier);
    TSGFileRec* recorder = addRecorder(name);
    recorder->SetCsv(true);
    recorder->StreamStart();
    deliver(*recorder, 1, 9);
    recorder->StreamStop();

    EXPECT_EQ(recorder->Notice(),
              "Vorherige Aufzeichnung nicht gesichert (Der Dateiname ist zu lang), neue Werte angehängt");
    EXPECT_FALSE(recorder->Failed());
    // No separator line in the middle of a file; the torn last line is ended first.
    EXPECT_EQ(contents(inFolder(name)), earlier + "\r\n" + kHeader + "\r\n1;9;\r\n");
}

// The line counter is 64-bit. Starting just below 2 to the 31st, the numbers pass 2147483647
// without wrapping and continue across a restart.
TEST_F(FileRecTest, LineNumbersGoOnPastThirtyOneBits) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    // Six hours at 100,000 values a second, less two.
    recorder->FLineNo = (int64_t{1} << 31) - 2;
    deliver(*recorder, 3);
    recorder->StreamStop();
    recorder->StreamStart();
    deliver(*recorder, 1, 4);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(inFolder("messung.txt")),
              (std::vector<std::string>{kHeader, "2147483647 1", "2147483648 2", "2147483649 3", kHeader,
                                        "2147483650 4"}));
}

// NotifyProjectFolderChanged updates the label at once. The next start writes a new file in the
// new folder, numbered from 1, and leaves the first file untouched.
TEST_F(FileRecTest, AnotherProjectFolderIsShownAtOnceAndTheNextStartBeginsAFreshFileThere) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 2);
    recorder->StreamStop();
    const std::string first = inFolder("messung.txt");

    // The project saved in another folder.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    projectFolder = other.path().toStdString() + "/";
    NotifyProjectFolderChanged(instruments);
    EXPECT_EQ(recorder->FFileLabel->text().toStdString(), projectFolder + "messung.txt");

    recorder->StreamStart();
    deliver(*recorder, 1, 3);
    recorder->StreamStop();

    EXPECT_EQ(linesOf(projectFolder + "messung.txt"), (std::vector<std::string>{kHeader, "1 3"}));
    EXPECT_EQ(linesOf(first), (std::vector<std::string>{kHeader, "1 1", "2 2"}));
    recorder->Destroy();
}

// Destroy while recording, with no tick and no StreamStop, must still write the five queued values
// and close the file.
TEST_F(FileRecTest, DestroyingARecordingRecorderCompletesAndClosesItsFile) {
    TSGFileRec* recorder = addRecorder();
    recorder->StreamStart();
    deliver(*recorder, 5);

    recorder->Destroy();

    std::vector<std::string> expected{kHeader};
    const std::vector<std::string> values = numberedLines(5);
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(linesOf(inFolder("messung.txt")), expected);
}

// A path that fits is left aligned. One too long for the label is right aligned so its end stays
// in view, and widening the box puts it back on the left.
TEST_F(FileRecTest, AFileNameTooLongForTheBoxShowsItsEnd) {
    projectFolder = "/d/";
    TSGFileRec* recorder = addRecorder("m.txt");
    EXPECT_EQ(recorder->FFileLabel->text(), "/d/m.txt");
    EXPECT_TRUE(recorder->FFileLabel->alignment() & Qt::AlignLeft);

    recorder->SetFileName("/ein/sehr/langer/ordner/mit/vielen/teilen/messung.txt");
    EXPECT_EQ(recorder->FFileLabel->text(), "/ein/sehr/langer/ordner/mit/vielen/teilen/messung.txt");
    EXPECT_TRUE(recorder->FFileLabel->alignment() & Qt::AlignRight);

    // Wide enough again: back to the left.
    recorder->SetWidth(1000);
    EXPECT_TRUE(recorder->FFileLabel->alignment() & Qt::AlignLeft);
}

// Lists the rows of a sheet with their captions and the file keys they are bound to.
class TRowList final : public TSheetBuilder {
public:
    // Each override appends one row naming the call, its captions and the Key() of each bound
    // setting. Settings whose key is not listed are shown by caption only.
    void Title(const QString& caption) override { add("Title " + caption); }
    void Line() override { add("Line"); }
    void Help(int, const QString& text) override { add("Help " + text); }
    void Text(const QString& caption, const TSetting<std::string>& text) override {
        add("Text " + caption + " " + key(text));
    }
    void Formula(const TSetting<std::string>& formula) override { add("Formula " + key(formula)); }
    void TextWithCheck(const QString& caption, const QString& checkCaption, const TSetting<std::string>& text,
                       const TSetting<bool>& check) override {
        add("TextWithCheck " + caption + "/" + checkCaption + " " + key(text) + "/" + key(check));
    }
    void FormulaWithCheck(const TSetting<std::string>& formula, const TSetting<bool>& check) override {
        add("FormulaWithCheck " + key(formula) + "/" + key(check));
    }
    void CaptionedFormulaWithCheck(const QString& caption, const QString& checkCaption,
                                   const TSetting<std::string>& formula, const TSetting<bool>& check) override {
        add("CaptionedFormulaWithCheck " + caption + "/" + checkCaption + " " + key(formula) + "/" + key(check));
    }
    void OutputWithCheck(const TSetting<std::string>& output, const TSetting<bool>& check) override {
        add("OutputWithCheck " + key(output) + "/" + key(check));
    }
    void IntPair(const QString& caption, const QString& caption1, const QString& caption2,
                 const TSetting<int32_t>& first, const TSetting<int32_t>& second) override {
        add("IntPair " + caption + " " + caption1 + "/" + caption2 + " " + key(first) + "/" + key(second));
    }
    void RealPair(const QString& caption, const QString&, const QString&, const TSetting<double>&,
                  const TSetting<double>&) override {
        add("RealPair " + caption);
    }
    void IntField(const QString& caption, const TSetting<int32_t>&) override { add("IntField " + caption); }
    void RealField(const QString& caption, const TSetting<double>&) override { add("RealField " + caption); }
    void IntDouble(const QString& caption1, const QString&, const TSetting<int32_t>&,
                   const TSetting<int32_t>&) override {
        add("IntDouble " + caption1);
    }
    void RealDouble(const QString& caption1, const QString&, const TSetting<double>&,
                    const TSetting<double>&) override {
        add("RealDouble " + caption1);
    }
    void Check(const QString& caption, const QString& checkCaption, const TSetting<bool>& value) override {
        add("Check " + caption + "/" + checkCaption + " " + key(value));
    }
    void Color(const QString& caption, const TSetting<TColor>&) override { add("Color " + caption); }
    void Font(const QString& caption, const TSetting<TFontData>&) override { add("Font " + caption); }
    void FileChoice(const QString& caption, const TSetting<std::string>& value) override {
        add("FileChoice " + caption + " " + key(value));
    }

    // Rows in call order, compared as a whole by the sheet test.
    std::vector<std::string> Rows;

private:
    // Key() of the setting; the sheet test expects the same names the saved section uses, such as
    // denom and showDenom.
    static QString key(const TSettingBase& setting) { return QString::fromStdString(setting.Key()); }
    void add(const QString& row) { Rows.push_back(row.toStdString()); }
};

// BuildSheet is called on the kind, with no recorder, and must emit exactly these rows in this
// order. The German captions and the help text are part of what is checked.
TEST_F(FileRecTest, TheSheetHasItsSeventeenRowsInOrder) {
    TRowList rows;
    TSGFileRec::Kind().BuildSheet(rows);

    EXPECT_EQ(rows.Rows,
              (std::vector<std::string>{
                  "Title Dateirekorder",
                  "Line",
                  "TextWithCheck Name/Zeigen denom/showDenom",
                  "FormulaWithCheck source/showSource",
                  "Line",
                  "IntPair Position X =/Y = position.x/position.y",
                  "IntPair Abmaße Breite/Höhe size.x/size.y",
                  "Line",
                  "FileChoice Dateiname file",
                  "Line",
                  "Check Nummerierung/Aufzeichnen ordinal",
                  "Check Zeitstempel/Aufzeichnen timestamp",
                  "Line",
                  "Check Dateiformat/csv-kompatibel csvfile",
                  "Line",
                  "Help Schreibt eingehende numerische Werte in Datei. Optional können die Werte "
                  "durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen "
                  "werden. Nach dem Öffnen des Projekts und nach \"Werte zurücksetzen\" beginnt eine "
                  "neue Datei. Ansonsten werden bei mehrmaligem Verbinden die Werte jeweils "
                  "angehängt.\nDie Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim "
                  "Öffnen der Datei mit Tabellenkalkulationen.",
                  "Line",
              }));
}

// AppendRealText must match FloatToText for fixed edge values (signed zero, NaN, the infinities,
// the largest double and the smallest denormal) and for 20000 random values.
TEST(AppendRealText, WritesWhatAProjectFileWritesForAReal) {
    // The global decimal separator is set to a comma, matching the ',' passed to AppendRealText,
    // and is set back to '.' after the loop.
    SetDecimalSeparator(',');
    std::vector<double> values = {0.0,
                                  -0.0,
                                  12.3,
                                  -4.0,
                                  0.1 + 0.2,
                                  1.5e20,
                                  1e-7,
                                  1e15,
                                  1e16,
                                  123456789012345678.0,
                                  0.000123456,
                                  2.0 / 3.0,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    // A fixed seed makes the same random values come back on every run.
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(mantissa(random), exponent(random) * 3));
    for (const double value : values) {
        bool ok = false;
        std::string written;
        AppendRealText(written, value, ',');
        // ok is not checked; only the text of both functions is compared.
        EXPECT_EQ(written, FloatToText(value, ok)) << value;
    }
    SetDecimalSeparator('.');
}

} // namespace
