/*
 * Tests TFileLoad, which reads and writes project files made of sections: a header line beginning
 * with a registered set name, followed by one "key value" line per setting, each read and written
 * through a getter and setter registered on the set. The fixture registers a chart-like and an
 * LED-like test class, gives each test a fresh temporary folder, and records what loading creates,
 * the messages the loader sends and a log that shows when the before-load callback ran. Loading
 * creates objects through each set's factory and applies every line whose value parses; saving
 * walks the project items and writes each set's entries in registration order, with CRLF line
 * ends. Further groups cover line splitting, in-place and replacing saves that keep owner and
 * rights, refusals with their reasons, bounds and limits, and the load report.
 */
#include "project/FileLoad.h"

#include "core/SystemError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

namespace fs = std::filesystem;

// Every setting of the test chart, comparable as a whole.
struct TChartSettings {
    // Defaults differ from what the test files write, so a setting applied by mistake shows up as
    // a difference.
    std::string Denom = "Chart";
    std::string Source1 = "#1";
    bool Source1Active = false;
    int32_t Left = 10;
    int32_t Top = 20;
    int32_t Decimal = 2;
    double ScaleTMin = -1.0;
    bool ShowName = true;
    TColor BckGndColor = kColorDefault;
    // Deliberately not the TFontData defaults: a font line starts from TFontData{} (name
    // "default", size 0, kColorDefault, no style), so an applied font line changes all four
    // fields.
    TFontData Font{"Courier", 9, 0x00112233, fsBold};
    // Defaulted equality lets one EXPECT_EQ compare every setting while the case name identifies
    // the failure.
    bool operator==(const TChartSettings&) const = default;
};

// A chart-like test object with one setting of every entry kind.
class TTestChart : public TConfigurable {
public:
    TChartSettings S;
    std::vector<std::string> Calls; // setter calls in order, for the pair entry

    void GetDenom(std::string& v) const { v = S.Denom; }
    void SetDenom(const std::string& v) { S.Denom = v; }
    void GetSource1(std::string& v) const { v = S.Source1; }
    void SetSource1(const std::string& v) { S.Source1 = v; }
    void GetSource1Active(bool& v) const { v = S.Source1Active; }
    void SetSource1Active(const bool& v) { S.Source1Active = v; }
    void GetLeft(int32_t& v) const { v = S.Left; }
    // Records each call, so a test can see the order in which the pair entry calls its two
    // setters.
    void SetLeft(const int32_t& v) {
        S.Left = v;
        Calls.push_back("left");
    }
    void GetTop(int32_t& v) const { v = S.Top; }
    void SetTop(const int32_t& v) {
        S.Top = v;
        Calls.push_back("top");
    }
    void GetDecimal(int32_t& v) const { v = S.Decimal; }
    void SetDecimal(const int32_t& v) { S.Decimal = v; }
    void GetScaleTMin(double& v) const { v = S.ScaleTMin; }
    void SetScaleTMin(const double& v) { S.ScaleTMin = v; }
    void GetShowName(bool& v) const { v = S.ShowName; }
    void SetShowName(const bool& v) { S.ShowName = v; }
    void GetBckGndColor(TColor& v) const { v = S.BckGndColor; }
    void SetBckGndColor(const TColor& v) { S.BckGndColor = v; }
    void GetFont(TFontData& v) const { v = S.Font; }
    void SetFont(const TFontData& v) { S.Font = v; }
};

// A second, small class so that sections of different kinds can follow each other.
class TTestLed : public TConfigurable {
public:
    // LedColor's default 0x000000FF is what kLedText expects a saved default LED to write.
    std::string Denom = "LED";
    TColor LedColor = 0x000000FF;

    void GetDenom(std::string& v) const { v = Denom; }
    void SetDenom(const std::string& v) { Denom = v; }
    void GetLedColor(TColor& v) const { v = LedColor; }
    void SetLedColor(const TColor& v) { LedColor = v; }
};

// Registers the test sections, owns what loading creates and gives each test a fresh folder.
class FileLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetDecimalSeparator is a free function, so its setting outlives a test; one test
        // switches to a point, and TearDown sets the comma back for the next.
        SetDecimalSeparator(',');
        // The factory captures the fixture so every created object lands in Objects with its kind;
        // the order of the Add calls is the order in which entries are written.
        Files.AddSet("SGTIMECHART", [this] { return make<TTestChart>("chart"); })
            .Add<TFLEString>("denom", &TTestChart::GetDenom, &TTestChart::SetDenom)
            .Add<TFLEString>("source1", &TTestChart::GetSource1, &TTestChart::SetSource1)
            .Add<TFLEBool>("source1Active", &TTestChart::GetSource1Active, &TTestChart::SetSource1Active)
            .Add<TFLEIntXY>("position", &TTestChart::GetLeft, &TTestChart::SetLeft, &TTestChart::GetTop,
                            &TTestChart::SetTop)
            .Add<TFLEInteger>("decimal", &TTestChart::GetDecimal, &TTestChart::SetDecimal)
            .Add<TFLEReal>("scaleTMin", &TTestChart::GetScaleTMin, &TTestChart::SetScaleTMin)
            .Add<TFLEBool>("showName", &TTestChart::GetShowName, &TTestChart::SetShowName)
            .Add<TFLEColor>("bckGndColor", &TTestChart::GetBckGndColor, &TTestChart::SetBckGndColor)
            .Add<TFLEFont>("font", &TTestChart::GetFont, &TTestChart::SetFont);
        Files.AddSet("SGLED", [this] { return make<TTestLed>("led"); })
            .Add<TFLEString>("denom", &TTestLed::GetDenom, &TTestLed::SetDenom)
            .Add<TFLEColor>("ledColor", &TTestLed::GetLedColor, &TTestLed::SetLedColor);
        // Never reached: every header that begins with SGLEDX begins with SGLED, registered first.
        Files.AddSet("SGLEDX", [this] { return make<TTestLed>("ledx"); });
        // Saving asks this callback for the items to write, so tests fill Items before calling
        // SaveFile or SaveToText.
        Files.SetProjectObjects([this] { return Items; });
        // Collects the texts the loader reports, such as the one for an item without a set.
        Files.SetMessageHandler([this](const std::string& text) { Messages.push_back(text); });
        // Logged before any object is created, which lets a test check that LoadFile calls it
        // first.
        Files.SetBeforeLoad([this] { Log.push_back("before load"); });

        // mkdtemp replaces the six X characters in place with unique ones, so the pattern must be
        // a writable array.
        char pattern[] = "/tmp/signalo-project-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        SetDecimalSeparator(',');
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(Dir, error);
    }

    // Appends the object and its kind at the same index, so created() can pair Objects[i] with
    // Kinds[i]; Objects keeps ownership and the loader gets a raw pointer.
    template <class T> TConfigurable* make(const std::string& kind) {
        Objects.push_back(std::make_unique<T>());
        Kinds.push_back(kind);
        Log.push_back("create " + kind);
        return Objects.back().get();
    }

    // Dereferences without a check, so it is only for names registered in SetUp.
    const TFLSet& set(std::string_view name) const { return *Files.FindSet(name); }

    // What the load created, one "kind:denom" per object.
    std::vector<std::string> created() const {
        // Objects of any other type are skipped, so the result can be shorter than Objects.
        std::vector<std::string> result;
        for (std::size_t i = 0; i < Objects.size(); ++i) {
            if (const auto* chart = dynamic_cast<const TTestChart*>(Objects[i].get()))
                result.push_back(Kinds[i] + ":" + chart->S.Denom);
            else if (const auto* led = dynamic_cast<const TTestLed*>(Objects[i].get()))
                result.push_back(Kinds[i] + ":" + led->Denom);
        }
        return result;
    }

    TTestChart* onlyChart() const {
        // Gives nullptr also when a load made none or several objects, so ASSERT_NE on it checks
        // the count as well.
        if (Objects.size() != 1)
            return nullptr;
        return dynamic_cast<TTestChart*>(Objects.front().get());
    }

    static std::string readFile(const fs::path& path) {
        // Binary mode keeps CRLF line ends exactly as written.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Files left in the folder besides the ones named.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        // Sorted because directory order is unspecified.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Fresh for each test, since the test framework builds a new fixture for every test.
    TFileLoad Files;
    std::vector<std::unique_ptr<TConfigurable>> Objects;
    std::vector<std::string> Kinds;
    std::vector<TProjectItem> Items;
    std::vector<std::string> Messages;
    std::vector<std::string> Log;
    fs::path Dir;
};

// ---- line primitives ----

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// Any of CRLF, LF or CR ends a line; CR followed by LF counts once, but LF followed by CR is two
// ends. A last line without an end is still returned, empty text gives no line, and NUL bytes and
// trailing blanks stay in the line.
TEST_F(FileLoadTest, ReadLineSplitsAtCrLfLfAndCr) {
    using namespace std::string_literals;
    const LinesCase cases[] = {
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"Lf", "a\nb\n", {"a", "b"}},
        {"Cr", "a\rb\r", {"a", "b"}},
        {"NoFinalLineEnd", "a\r\nb", {"a", "b"}},
        {"EmptyLines", "a\n\n\r\n\rb", {"a", "", "", "", "b"}},
        {"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        {"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
        {"OnlyLineEnd", "\r\n", {""}},
        {"Empty", "", {}},
        {"NulBytesKept", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}},
        {"TrailingBlanksKept", "a  \r\n", {"a  "}},
    };
    for (const auto& c : cases) {
        Files.OpenText(c.text);
        std::vector<std::string> lines;
        std::string line;
        bool more = true;
        // The guard stops a reader that never reports the end from looping forever; 100 is far
        // above any case's line count.
        for (int guard = 0; guard < 100; ++guard) {
            // ReadLine signals the end by setting more to false; the line it leaves in that call
            // is not used.
            Files.ReadLine(line, more);
            if (!more)
                break;
            lines.push_back(line);
        }
        EXPECT_FALSE(more) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_TRUE(Files.CloseFile()) << c.name;
    }
}

// UnreadLine pushes back one line that the next ReadLine returns ahead of the file's remaining
// lines, even once the end has been reached.
TEST_F(FileLoadTest, UnreadLineIsReturnedByTheNextReadOnly) {
    Files.OpenText("a\r\nb\r\n");
    std::string line;
    bool more = false;
    Files.ReadLine(line, more);
    EXPECT_EQ(line, "a");
    Files.UnreadLine("pushed");
    Files.ReadLine(line, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(line, "pushed");
    Files.ReadLine(line, more);
    EXPECT_EQ(line, "b");
    Files.ReadLine(line, more);
    EXPECT_FALSE(more);
    // A line pushed back at the end is still delivered.
    Files.UnreadLine("last");
    Files.ReadLine(line, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(line, "last");
    Files.ReadLine(line, more);
    EXPECT_FALSE(more);
    Files.CloseFile();
}

// WriteLine strips trailing bytes from NUL up to the blank (control characters, tab, NUL, space)
// but keeps leading blanks and the 0x7F byte, then appends CRLF.
TEST_F(FileLoadTest, WriteLineRightTrimsControlCharactersAndEndsWithCrLf) {
    using namespace std::string_literals;
    Files.SetFileName((Dir / "lines.txt").string());
    bool ok = false;
    // OpenForWrite reports success through the out parameter rather than a return value.
    Files.OpenForWrite(ok);
    ASSERT_TRUE(ok);
    Files.WriteLine("abc \t\x01\x1f");
    Files.WriteLine("x\0 \0"s);
    Files.WriteLine("  ");
    Files.WriteLine(" lead");
    Files.WriteLine("a\x7f");
    EXPECT_TRUE(Files.CloseFile());
    EXPECT_EQ(readFile(Dir / "lines.txt"), "abc\r\nx\r\n\r\n lead\r\na\x7f\r\n");
}

// ---- reading sections ----

struct StructureCase {
    const char* name;
    std::string text;
    std::vector<std::string> created;
};

// A header is a line starting at its first byte, case-sensitively, with a registered name; the
// earliest registered match wins and the rest of the line is ignored. Inside a section a line
// starting with capital S ends it and is read again as a possible header, and an unknown section
// is skipped up to the next header. Keys must match whole and exactly, and of duplicate keys the
// last one takes effect.
TEST_F(FileLoadTest, SectionsAreFoundByTheirHeaderLines) {
    using namespace std::string_literals;
    const StructureCase cases[] = {
        {"TwoHeadersInARow", "SGLED\r\nSGLED\r\n", {"led:LED", "led:LED"}},
        {"HeaderMatchedAtTheStart", "SGTIMECHARTX\r\ndenom \"a\"\r\n", {"chart:a"}},
        {"TextAfterHeaderIgnored", "SGLED extra\r\ndenom \"a\"\r\n", {"led:a"}},
        {"FirstDescriptorInOrderWins", "SGLEDX\r\n", {"led:LED"}},
        {"UnknownSectionSkippedWhole", "SGWHATEVER\r\ndenom \"x\"\r\nSGLED\r\ndenom \"y\"\r\n", {"led:y"}},
        {"LinesBeforeFirstHeader", "hello\r\ndenom \"x\"\r\n\r\nSGLED\r\n", {"led:LED"}},
        {"EmptyLinesInsideSection", "SGLED\r\n\r\n\r\ndenom \"y\"\r\n\r\n", {"led:y"}},
        {"PushedBackHeaderIsRead",
         "SGLED\r\ndenom \"a\"\r\nSGTIMECHART\r\ndenom \"b\"\r\nSGLED\r\n",
         {"led:a", "chart:b", "led:LED"}},
        {"CapitalSEndsSection", "SGLED\r\nSomething\r\ndenom \"y\"\r\n", {"led:LED"}},
        {"LowerCaseHeaderIgnored", "sgled\r\ndenom \"y\"\r\n", {}},
        {"IndentedHeaderIgnored", " SGLED\r\n", {}},
        {"LfLineEnds", "SGLED\ndenom \"a\"\nSGLED\n", {"led:a", "led:LED"}},
        {"CrLineEnds", "SGLED\rdenom \"a\"\rSGLED\r", {"led:a", "led:LED"}},
        {"MixedLineEnds", "SGLED\rdenom \"a\"\nSGLED\r\ndenom \"b\"", {"led:a", "led:b"}},
        {"LastLineWithoutLineEnd", "SGLED\r\ndenom \"a\"", {"led:a"}},
        {"HeaderAsLastLineWithoutEnd", "SGLED", {"led:LED"}},
        {"CaseSensitiveKey", "SGLED\r\nDenom \"x\"\r\ndenOm \"y\"\r\n", {"led:LED"}},
        {"KeyAloneNotApplied", "SGLED\r\ndenom\r\n", {"led:LED"}},
        {"UnknownKeyIgnored", "SGLED\r\ncolour $00000000\r\ndenom \"z\"\r\n", {"led:z"}},
        {"LaterDuplicateWins", "SGLED\r\ndenom \"a\"\r\ndenom \"b\"\r\n", {"led:b"}},
        {"ReadLinesAreNotTrimmed", "SGLED\r\ndenom \"a\"  \r\n", {"led:LED"}},
        {"NulInsideText", "SGLED\r\ndenom \"a\0b\"\r\n"s, {"led:a\0b"s}},
        {"NulInsideKey", "SGLED\r\nden\0om \"a\"\r\n"s, {"led:LED"}},
        {"Empty", "", {}},
    };
    for (const auto& c : cases) {
        // Clearing both keeps created() to the objects of the current case.
        Objects.clear();
        Kinds.clear();
        Files.LoadFromText(c.text);
        EXPECT_EQ(created(), c.created) << c.name;
    }
}

// source1 is a prefix of source1Active, so a prefix match would set the wrong entry in either
// direction.
TEST_F(FileLoadTest, WholeKeyMatchingKeepsSimilarKeysApart) {
    Files.LoadFromText("SGTIMECHART\r\nsource1Active true\r\n");
    ASSERT_NE(onlyChart(), nullptr);
    EXPECT_TRUE(onlyChart()->S.Source1Active);
    EXPECT_EQ(onlyChart()->S.Source1, "#1");

    Objects.clear();
    Files.LoadFromText("SGTIMECHART\r\nsource1 \"#7\"\r\n");
    ASSERT_NE(onlyChart(), nullptr);
    EXPECT_EQ(onlyChart()->S.Source1, "#7");
    EXPECT_FALSE(onlyChart()->S.Source1Active);
}

struct ValueCase {
    const char* name;
    std::vector<std::string> lines;              // entry lines of one SGTIMECHART section
    std::function<void(TChartSettings&)> change; // from the defaults; nullptr: nothing applied
};

// Each case loads one chart section and compares every setting with the defaults as the case
// changes them; a value that does not parse leaves its setting untouched. Integers take only
// unsigned decimal digits up to 2147483647; reals take a comma or a point and an exponent;
// booleans look only at the lower-case start of the value; colours take decimal within a signed
// 32-bit int, where -1 becomes 0xFFFFFFFF, or $ with up to eight hex digits.
TEST_F(FileLoadTest, EntryValuesAreAppliedOnlyWhenTheyParse) {
    const ValueCase cases[] = {
        // texts
        {"Text", {"denom \"Druck\""}, [](TChartSettings& s) { s.Denom = "Druck"; }},
        {"TextWithBlanksInside", {"denom \" a b \""}, [](TChartSettings& s) { s.Denom = " a b "; }},
        {"TwoQuotesGiveEmptyText", {"denom \"\""}, [](TChartSettings& s) { s.Denom = ""; }},
        {"SingleQuoteGivesEmptyText", {"denom \""}, [](TChartSettings& s) { s.Denom = ""; }},
        {"QuoteInsideKept", {"denom \"a\"b\""}, [](TChartSettings& s) { s.Denom = "a\"b"; }},
        {"TextWithoutQuotes", {"denom Druck"}, nullptr},
        {"TextWithoutClosingQuote", {"denom \"Druck"}, nullptr},
        {"TextWithoutOpeningQuote", {"denom Druck\""}, nullptr},
        {"EmptyText", {"denom "}, nullptr},
        {"TextWithBlankAfterQuote", {"denom \"a\" "}, nullptr},
        // integers
        {"Decimal", {"decimal 5"}, [](TChartSettings& s) { s.Decimal = 5; }},
        {"DecimalLeadingZeros", {"decimal 007"}, [](TChartSettings& s) { s.Decimal = 7; }},
        {"DecimalLargest", {"decimal 2147483647"}, [](TChartSettings& s) { s.Decimal = 2147483647; }},
        {"DecimalPlusSign", {"decimal +7"}, nullptr},
        {"DecimalMinusSign", {"decimal -7"}, nullptr},
        {"DecimalWithPoint", {"decimal 7.0"}, nullptr},
        {"DecimalTooLarge", {"decimal 2147483648"}, nullptr},
        {"DecimalLeadingBlank", {"decimal  7"}, nullptr},
        {"DecimalTrailingBlank", {"decimal 7 "}, nullptr},
        {"DecimalHex", {"decimal $7"}, nullptr},
        {"DecimalEmpty", {"decimal "}, nullptr},
        // reals
        {"RealComma", {"scaleTMin 0,5"}, [](TChartSettings& s) { s.ScaleTMin = 0.5; }},
        {"RealPoint", {"scaleTMin 0.5"}, [](TChartSettings& s) { s.ScaleTMin = 0.5; }},
        {"RealExponent", {"scaleTMin -1,5E3"}, [](TChartSettings& s) { s.ScaleTMin = -1500.0; }},
        {"RealText", {"scaleTMin abc"}, nullptr},
        {"RealTwoSeparators", {"scaleTMin 1.000,5"}, nullptr},
        // booleans: the first line changes the default, so a wrongly applied second line shows
        {"BoolFalse", {"showName false"}, [](TChartSettings& s) { s.ShowName = false; }},
        {"BoolCapitalNotApplied",
         {"showName false", "showName True"},
         [](TChartSettings& s) { s.ShowName = false; }},
        {"BoolPrefixRead",
         {"showName false", "showName truely"},
         [](TChartSettings& s) { s.ShowName = true; }},
        {"BoolDigit", {"showName false", "showName 1"}, [](TChartSettings& s) { s.ShowName = false; }},
        {"BoolFalsePrefix", {"showName falsehood"}, [](TChartSettings& s) { s.ShowName = false; }},
        // colours
        {"ColorDecimal", {"bckGndColor 255"}, [](TChartSettings& s) { s.BckGndColor = 0x000000FF; }},
        {"ColorHex", {"bckGndColor $000000FF"}, [](TChartSettings& s) { s.BckGndColor = 0x000000FF; }},
        {"ColorShortHex", {"bckGndColor $ff8000"}, [](TChartSettings& s) { s.BckGndColor = 0x00FF8000; }},
        {"ColorNegative", {"bckGndColor -1"}, [](TChartSettings& s) { s.BckGndColor = 0xFFFFFFFF; }},
        {"ColorName", {"bckGndColor red"}, nullptr},
        {"ColorNineHexDigits", {"bckGndColor $1FFFFFFFF"}, nullptr},
        {"ColorTooLarge", {"bckGndColor 4294967295"}, nullptr},
        // pairs
        {"Pair",
         {"position x=5 y=10"},
         [](TChartSettings& s) {
             s.Left = 5;
             s.Top = 10;
         }},
        {"PairWithMore",
         {"position x=5 y=10 z=3"},
         [](TChartSettings& s) {
             // Text after the y value is ignored.
             s.Left = 5;
             s.Top = 10;
         }},
        {"PairLeadingZeros",
         {"position x=007 y=0"},
         [](TChartSettings& s) {
             // Leading zeros still read as decimal: 007 gives 7.
             s.Left = 7;
             s.Top = 0;
         }},
        {"PairOtherSeparators",
         {"position xx5;y:7"},
         [](TChartSettings& s) {
             // The character after each letter and the one before y are not checked, as xx5;y:7
             // giving 5 and 7 shows; the letters themselves must be lower-case x and y.
             s.Left = 5;
             s.Top = 7;
         }},
        {"PairNegativeX", {"position x=-5 y=10"}, nullptr},
        {"PairNegativeY", {"position x=5 y=-10"}, nullptr},
        {"PairXOnly", {"position x=5"}, nullptr},
        {"PairXAndBlankOnly", {"position x=5 "}, nullptr},
        {"PairEmptyY", {"position x=5 y="}, nullptr},
        {"PairWrongLetter", {"position x=5 z=10"}, nullptr},
        {"PairUpperCase", {"position X=5 Y=10"}, nullptr},
        {"PairTooLarge", {"position x=2147483648 y=1"}, nullptr},
        {"PairNoDigits", {"position x= y=1"}, nullptr},
        // fonts
        {"FontFull",
         {"font name=\"Arial\" size=12 color=$000000FF style=bold,italic"},
         [](TChartSettings& s) {
             // Style words are separated by commas and their flags combined.
             s.Font = {"Arial", 12, 0x000000FF, fsBold | fsItalic};
         }},
        {"FontWithoutSize",
         {"font name=\"Arial\" color=$000000FF"},
         [](TChartSettings& s) {
             // A font line starts from TFontData{}, so attributes it lacks take those defaults
             // rather than the chart's previous font.
             s.Font = {"Arial", 0, 0x000000FF, 0};
         }},
        {"FontSizeLastIsNotApplied",
         {"font name=\"Arial\" size=12"},
         [](TChartSettings& s) {
             s.Font = {"Arial", 0, kColorDefault, 0};
         }},
        {"FontStyleWordsSwapped",
         {"font style=italic,underline"},
         [](TChartSettings& s) {
             // Reading maps the word underline to fsStrikeOut and, in the next case, strikeout to
             // fsUnderline; writing maps them the same way back, so a saved font reloads with its
             // flags.
             s.Font = {"default", 0, kColorDefault, fsItalic | fsStrikeOut};
         }},
        {"FontStrikeoutWordIsUnderline",
         {"font size=3 style=strikeout"},
         [](TChartSettings& s) {
             s.Font = {"default", 3, kColorDefault, fsUnderline};
         }},
        {"FontAttributesInAnyOrder",
         {"font color=255 style=bold size=7 name=\"Mono\""},
         [](TChartSettings& s) {
             // Attributes are found by their names in any order; color takes the same decimal form
             // as a colour entry.
             s.Font = {"Mono", 7, 0x000000FF, fsBold};
         }},
        {"FontEmptyName",
         {"font name=\"\" size=4 "},
         [](TChartSettings& s) {
             // An empty quoted name keeps the default name, while the size is still applied.
             s.Font = {"default", 4, kColorDefault, 0};
         }},
        {"FontNameWithoutClosingQuote",
         {"font name=\"Arial size=5 x"},
         [](TChartSettings& s) {
             // Without a closing quote the name is not taken, yet a later size is still found.
             s.Font = {"default", 5, kColorDefault, 0};
         }},
        {"FontBadSizeAndColor",
         {"font name=\"Arial\" size=-3 color=blue"},
         [](TChartSettings& s) {
             // An unreadable size or colour falls back to its default without rejecting the whole
             // line.
             s.Font = {"Arial", 0, kColorDefault, 0};
         }},
        {"FontNothingGivesDefaults", {"font"}, [](TChartSettings& s) { s.Font = TFontData{}; }},
    };
    for (const auto& c : cases) {
        Objects.clear();
        Kinds.clear();
        // One chart section with CRLF after every line, so the cases differ only in their entry
        // lines.
        std::string text = "SGTIMECHART\r\n";
        for (const auto& line : c.lines)
            text += line + "\r\n";
        Files.LoadFromText(text);
        const TTestChart* chart = onlyChart();
        ASSERT_NE(chart, nullptr) << c.name;
        TChartSettings expected;
        // A null change means the lines must have changed nothing at all.
        if (c.change)
            c.change(expected);
        EXPECT_EQ(chart->S, expected) << c.name;
    }
}

// The first line fails at its negative x, and neither setter runs for it, so Calls holds only the
// second line's left then top.
TEST_F(FileLoadTest, PairSetsXThenYOrNeither) {
    Files.LoadFromText("SGTIMECHART\r\nposition x=-5 y=10\r\nposition x=1 y=2\r\n");
    ASSERT_NE(onlyChart(), nullptr);
    EXPECT_EQ(onlyChart()->Calls, (std::vector<std::string>{"left", "top"}));
}

// ---- writing ----

struct WriteCase {
    const char* name;
    std::function<void(TChartSettings&)> change;
    std::string line; // the line of the changed setting, without its line end
};

// Each case changes one setting, saves a single chart item and finds that setting's line by its
// key. Texts lose every quote and their trailing bytes up to blank, and line breaks become blanks;
// reals use the current separator, at most 15 significant digits and E notation for large values;
// colours are $ with eight hex digits; a font's style part appears only when a flag is set.
TEST_F(FileLoadTest, EntryValuesAreWrittenInTheirFormat) {
    const WriteCase cases[] = {
        {"Text", [](TChartSettings& s) { s.Denom = "Druck"; }, "denom \"Druck\""},
        {"TextTrailingBlanksDropped", [](TChartSettings& s) { s.Denom = "Druck \t\x01 "; },
         "denom \"Druck\""},
        {"TextLeadingBlanksKept", [](TChartSettings& s) { s.Denom = "  Druck"; }, "denom \"  Druck\""},
        {"EmptyText", [](TChartSettings& s) { s.Denom = ""; }, "denom \"\""},
        {"BlanksOnly", [](TChartSettings& s) { s.Denom = "   "; }, "denom \"\""},
        {"QuotesDropped", [](TChartSettings& s) { s.Denom = "a\"b\" "; }, "denom \"ab\""},
        {"LineBreaksBecomeBlanks", [](TChartSettings& s) { s.Denom = "a\r\nb\n"; }, "denom \"a  b\""},
        {"Integer", [](TChartSettings& s) { s.Decimal = 12; }, "decimal 12"},
        {"NegativeInteger", [](TChartSettings& s) { s.Decimal = -3; }, "decimal -3"},
        {"RealComma", [](TChartSettings& s) { s.ScaleTMin = 0.25; }, "scaleTMin 0,25"},
        {"RealWhole", [](TChartSettings& s) { s.ScaleTMin = 100.0; }, "scaleTMin 100"},
        {"RealLarge", [](TChartSettings& s) { s.ScaleTMin = 1.5e20; }, "scaleTMin 1,5E20"},
        {"RealFifteenDigits", [](TChartSettings& s) { s.ScaleTMin = 1.0 / 3.0; },
         "scaleTMin 0,333333333333333"},
        {"BoolTrue", [](TChartSettings& s) { s.Source1Active = true; }, "source1Active true"},
        {"BoolFalse", [](TChartSettings& s) { s.ShowName = false; }, "showName false"},
        {"Color", [](TChartSettings& s) { s.BckGndColor = 0x00FF8000; }, "bckGndColor $00FF8000"},
        {"ColorDefault", [](TChartSettings& s) { s.BckGndColor = kColorDefault; }, "bckGndColor $20000000"},
        {"Pair",
         [](TChartSettings& s) {
             s.Left = 24;
             s.Top = 16;
         },
         "position x=24 y=16"},
        {"PairNegative",
         [](TChartSettings& s) {
             s.Left = -5;
             s.Top = -7;
         },
         "position x=-5 y=-7"},
        {"FontPlain", [](TChartSettings& s) { s.Font = {}; }, "font name=\"default\" size=0 color=$20000000"},
        {"FontBoldUnderline",
         [](TChartSettings& s) {
             s.Font = {"Arial", 10, 0x000000FF, fsBold | fsUnderline};
         },
         "font name=\"Arial\" size=10 color=$000000FF style=bold,strikeout"},
        {"FontStrikeOutOnly",
         [](TChartSettings& s) {
             s.Font = {"Arial", 10, 0, fsStrikeOut};
         },
         "font name=\"Arial\" size=10 color=$00000000 style=underline"},
        {"FontAllStyles",
         [](TChartSettings& s) {
             s.Font = {"A B", 8, 0, fsBold | fsItalic | fsUnderline | fsStrikeOut};
         },
         "font name=\"A B\" size=8 color=$00000000 style=bold,italic,strikeout,underline"},
        {"FontNameQuotesDropped",
         [](TChartSettings& s) {
             s.Font = {"Say \"Hi\"", 8, 0, 0};
         },
         "font name=\"Say Hi\" size=8 color=$00000000"},
    };
    for (const auto& c : cases) {
        TTestChart chart;
        c.change(chart.S);
        // The third field marks an item as hidden; false here so the chart gets its own section.
        Items = {{&chart, &set("SGTIMECHART"), false}};
        const std::string text = Files.SaveToText();
        // Key plus its blank, e.g. "decimal " for "decimal 12", so the search cannot hit a longer
        // key with the same start, such as source1Active for source1.
        const std::string key = c.line.substr(0, c.line.find(' ') + 1);
        // Searching after a CRLF anchors the key at a line start, which a header line never is.
        const std::size_t at = text.find("\r\n" + key);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << text;
        // Skips the two CRLF bytes and takes the line up to its own CRLF.
        const std::size_t start = at + 2;
        EXPECT_EQ(text.substr(start, text.find("\r\n", start) - start), c.line) << c.name;
    }
}

// Reals are written with the separator set at save time, not always with a comma.
TEST_F(FileLoadTest, RealsAreWrittenWithTheShownSeparator) {
    SetDecimalSeparator('.');
    TTestChart chart;
    chart.S.ScaleTMin = 2.5;
    Items = {{&chart, &set("SGTIMECHART"), false}};
    EXPECT_NE(Files.SaveToText().find("\r\nscaleTMin 2.5\r\n"), std::string::npos);
}

TEST_F(FileLoadTest, SaveWritesTheExactTextAndLoadsItBack) {
    TTestChart chart;
    // Denom carries two trailing blanks that saving drops, hence the changed Denom expected after
    // loading.
    chart.S = {"Druck  ", "#5+1", true,  15,         30,
               3,         0.25,   false, 0x00FF8000, {"Arial", 12, 0x000000FF, fsBold | fsUnderline}};
    TTestChart companion; // a hidden companion: no section of its own
    TTestLed led;
    led.Denom = "Alarm";
    led.LedColor = 0x0000FF00;
    // Sections are written in Items order, so the LED comes first; the hidden chart writes
    // nothing.
    Items = {{&led, &set("SGLED"), false},
             {&chart, &set("SGTIMECHART"), false},
             {&companion, &set("SGTIMECHART"), true}};
    const fs::path path = Dir / "project.sgnl";
    Files.SetFileName(path.string());
    bool ok = false;
    Files.SaveFile(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(readFile(path), "SGLED\r\n"
                              "denom \"Alarm\"\r\n"
                              "ledColor $0000FF00\r\n"
                              "SGTIMECHART\r\n"
                              "denom \"Druck\"\r\n"
                              "source1 \"#5+1\"\r\n"
                              "source1Active true\r\n"
                              "position x=15 y=30\r\n"
                              "decimal 3\r\n"
                              "scaleTMin 0,25\r\n"
                              "showName false\r\n"
                              "bckGndColor $00FF8000\r\n"
                              "font name=\"Arial\" size=12 color=$000000FF style=bold,strikeout\r\n");
    // Only the target remains, so no temporary file from saving was left behind.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"project.sgnl"});
    EXPECT_TRUE(Messages.empty());

    // The same file loads back into new objects made by the factories; Items plays no part in
    // loading.
    Files.LoadFile(ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(Objects.size(), 2u);
    const auto* loadedLed = dynamic_cast<const TTestLed*>(Objects[0].get());
    const auto* loadedChart = dynamic_cast<const TTestChart*>(Objects[1].get());
    ASSERT_NE(loadedLed, nullptr);
    ASSERT_NE(loadedChart, nullptr);
    EXPECT_EQ(loadedLed->Denom, "Alarm");
    EXPECT_EQ(loadedLed->LedColor, 0x0000FF00u);
    TChartSettings expected = chart.S;
    // Only the trailing blanks of Denom are lost in the round trip.
    expected.Denom = "Druck";
    EXPECT_EQ(loadedChart->S, expected);
}

// Loading adds to objects already present rather than replacing them, and calls the before-load
// callback ahead of the first creation.
TEST_F(FileLoadTest, LoadAddsToExistingObjectsAfterTheBeforeLoadCall) {
    Files.LoadFromText("SGLED\r\n");
    // Forgets the first load's entries so only what LoadFile logged is compared.
    Log.clear();
    const fs::path path = Dir / "p.sgnl";
    writeFile(path, "SGLED\r\nSGTIMECHART\r\n");
    Files.SetFileName(path.string());
    bool ok = false;
    Files.LoadFile(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Log, (std::vector<std::string>{"before load", "create led", "create chart"}));
    EXPECT_EQ(Objects.size(), 3u);
}

// No items give a file of zero bytes that still exists, and loading it succeeds and creates
// nothing.
TEST_F(FileLoadTest, EmptyProjectWritesAnEmptyFileThatLoadsToNothing) {
    const fs::path path = Dir / "empty.sgnl";
    Files.SetFileName(path.string());
    bool ok = false;
    Files.SaveFile(ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    Files.LoadFile(ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Objects.empty());
}

// Replacing an existing file keeps its 0640 mode, and no second file is left in the folder.
TEST_F(FileLoadTest, SaveReplacesAnOldFileAndKeepsItsAccessRights) {
    const fs::path path = Dir / "p.sgnl";
    writeFile(path, "old content\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TTestLed led;
    Items = {{&led, &set("SGLED"), false}};
    Files.SetFileName(path.string());
    bool ok = false;
    Files.SaveFile(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(readFile(path), "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n");
    // Masking with perms::all drops the set-id and sticky bits, so only the nine permission bits
    // are compared.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"p.sgnl"});
}

// Saving through a symbolic link writes the file it points to and leaves the link a link; one
// entry in the real folder shows no temporary file stayed beside the target.
TEST_F(FileLoadTest, SaveThroughASymbolicLinkWritesTheLinkedFileAndKeepsTheLink) {
    fs::create_directory(Dir / "real");
    const fs::path real = Dir / "real" / "p.sgnl";
    writeFile(real, "old content\r\n");
    const fs::path link = Dir / "link.sgnl";
    fs::create_symlink(real, link);
    TTestLed led;
    Items = {{&led, &set("SGLED"), false}};
    Files.SetFileName(link.string());
    bool ok = false;
    Files.SaveFile(ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "real"), fs::directory_iterator{}), 1)
        << "no temporary file left";
}

// ---- saving keeps the user's file theirs ----

constexpr uid_t kOtherUser = 65534;
// Fixed ids other than root's 0, given to files and taken on by runAs in the ownership tests.
constexpr gid_t kOtherGroup = 65534;
// What saving the default TTestLed writes: header, denom and ledColor, each ended with CRLF.
const std::string kLedText = "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n";

bool isRoot() {
    return ::geteuid() == 0;
}

// Runs `work` in a child process as the given user and group (only root can become another
// user); true when it returned true there.
bool runAs(uid_t uid, gid_t gid, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    // A failed fork counts as the work having failed.
    if (child < 0)
        return false;
    if (child == 0) {
        // Supplementary groups are cleared and the group set before the user, since once setuid
        // has dropped root the process can no longer change its groups.
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && work();
        std::_Exit(ok ? 0 : 1); // leaves the test framework of the parent alone
    }
    int status = 0;
    // Retries when a signal interrupts waitpid, so the child's status is not lost.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with status 0 counts; a crash or a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A failed stat leaves the zeroed struct, so a caller sees inode 0 rather than garbage.
struct stat statOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

class FileLoadOwnerTest : public FileLoadTest {
protected:
    void SetUp() override {
        // Chains to the base SetUp first, which makes Dir and registers the sets this one needs.
        FileLoadTest::SetUp();
        // Another user must be able to reach the test folder.
        ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
        // Every test here saves this one LED, so each successful save writes kLedText.
        Items = {{&led, &set("SGLED"), false}};
    }
    // Points Files at path and returns SaveFile's success flag.
    bool save(const fs::path& path) {
        Files.SetFileName(path.string());
        bool ok = false;
        Files.SaveFile(ok);
        return ok;
    }

    TTestLed led;
};

// When root saves a file that another user owns, the result is a new inode that gets the old
// owner, group and mode; that user can still save the file afterwards.
TEST_F(FileLoadOwnerTest, SavedAsRootAUsersProjectKeepsItsOwnerAndGroup) {
    if (!isRoot())
        GTEST_SKIP() << "giving a file to another user needs root";
    const fs::path path = Dir / "p.sgnl";
    writeFile(path, "old content\r\n");
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const ino_t before = statOf(path).st_ino;

    ASSERT_TRUE(save(path));

    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_uid, kOtherUser);
    EXPECT_EQ(after.st_gid, kOtherGroup);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before) << "root can give the new file its owner, so it replaces the old one";
    EXPECT_EQ(readFile(path), kLedText);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"p.sgnl"});
    EXPECT_TRUE(runAs(kOtherUser, kOtherGroup, [&] { return save(path); })) << "the user can still save it";
}

// A user who may write the file but cannot give a new file root as its owner gets the file
// overwritten in place: same inode, owner, group and mode, with the old content cut to the new
// length.
TEST_F(FileLoadOwnerTest, AFileTheUserMayWriteButNotOwnIsWrittenInPlaceAndKeepsItsOwner) {
    if (!isRoot())
        GTEST_SKIP() << "becoming another user needs root";
    // The group may write the file; its member cannot give a new file root as owner.
    ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
    const fs::path path = Dir / "p.sgnl";
    // Old content longer than kLedText shows that writing in place also truncates what remains.
    writeFile(path, "old content that is longer than the new one\r\n" + std::string(100, 'x'));
    ASSERT_EQ(::chown(path.c_str(), 0, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const ino_t before = statOf(path).st_ino;

    EXPECT_TRUE(runAs(kOtherUser, kOtherGroup, [&] { return save(path); }));

    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, kOtherGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(readFile(path), kLedText) << "the old, longer content is cut off";
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"p.sgnl"});
}

struct InPlaceCase {
    const char* name;
    std::string oldContent;
};

// A file with a second hard link is written in place, so both names show the new content and still
// share one inode with link count 2, whether the old content was shorter, longer or empty.
TEST_F(FileLoadOwnerTest, AHardLinkedProjectKeepsItsLinks) {
    const InPlaceCase cases[] = {
        {"old content shorter", "old\r\n"},
        {"old content longer", std::string(5000, 'o')},
        {"old file empty", ""},
    };
    for (const InPlaceCase& c : cases) {
        const fs::path path = Dir / "p.sgnl";
        const fs::path other = Dir / "other.sgnl";
        // Removes both names left by the previous case; remove simply returns false for a missing
        // path.
        fs::remove(path);
        fs::remove(other);
        writeFile(path, c.oldContent);
        fs::create_hard_link(path, other);

        ASSERT_TRUE(save(path)) << c.name;

        EXPECT_EQ(readFile(path), kLedText) << c.name;
        EXPECT_EQ(readFile(other), kLedText) << c.name << ": the other name kept the old content";
        EXPECT_EQ(statOf(path).st_ino, statOf(other).st_ino) << c.name;
        EXPECT_EQ(statOf(path).st_nlink, 2u) << c.name;
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"other.sgnl", "p.sgnl"})) << c.name;
    }
}

// With writes failing after 0 and after 2 lines, a save of a hard-linked file must leave the old
// content under both names.
TEST_F(FileLoadOwnerTest, AFailedSaveInPlaceLeavesTheLinkedFileUntouched) {
    const fs::path path = Dir / "p.sgnl";
    writeFile(path, "old\r\n");
    fs::create_hard_link(path, Dir / "other.sgnl");
    for (const std::size_t failAfter : {std::size_t{0}, std::size_t{2}}) {
        // Makes the loader's writes fail after the given number of lines.
        Files.FailWritesAfter(failAfter);
        EXPECT_FALSE(save(path)) << failAfter;
        EXPECT_EQ(readFile(path), "old\r\n") << failAfter;
        EXPECT_EQ(readFile(Dir / "other.sgnl"), "old\r\n") << failAfter;
    }
}

// When the folder forbids creating a file but the file itself is writable, the save still succeeds
// by writing the same inode.
TEST_F(FileLoadOwnerTest, AWritableFileInAFolderTheUserCannotWriteStillSaves) {
    const fs::path folder = Dir / "shut";
    fs::create_directory(folder);
    const fs::path path = folder / "p.sgnl";
    writeFile(path, "old\r\n");
    const ino_t before = statOf(path).st_ino;
    bool saved = false;
    if (isRoot()) {
        // Root may write any folder: the save runs as the file's owner, who may not.
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        saved = runAs(kOtherUser, kOtherGroup, [&] { return save(path); });
    } else {
        // Without root, taking the folder's write right from the process's own user suffices; it
        // is given back right after so TearDown can delete the folder.
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        saved = save(path);
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(readFile(path), kLedText);
    EXPECT_EQ(statOf(path).st_ino, before);
    // A single entry: no temporary file got into the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);

    // Neither the folder nor the file writable: nothing is saved, and that is what is reported.
    const fs::path locked = folder / "locked.sgnl";
    writeFile(locked, "old\r\n");
    // A read-only file in a folder that cannot be written leaves no way to save, and the save has
    // to report that failure.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    if (isRoot()) {
        ASSERT_EQ(::chown(locked.c_str(), kOtherUser, kOtherGroup), 0);
        EXPECT_FALSE(runAs(kOtherUser, kOtherGroup, [&] { return save(locked); }));
    } else {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        EXPECT_FALSE(save(locked));
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_EQ(readFile(locked), "old\r\n");
}

// Saving works for names close to the common 255-byte limit for a file name, both for a new file
// and when replacing one, and leaves only that file in the folder.
TEST_F(FileLoadOwnerTest, AFileNameOf250BytesSaves) {
    for (const std::size_t length : {std::size_t{245}, std::size_t{250}, std::size_t{255}}) {
        // length counts the whole name, 5 bytes of which are the .sgnl extension.
        const fs::path path = Dir / (std::string(length - 5, 'p') + ".sgnl");
        ASSERT_TRUE(save(path)) << length << " bytes, new file";
        ASSERT_TRUE(save(path)) << length << " bytes, replacing the file";
        EXPECT_EQ(readFile(path), kLedText) << length;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{path.filename().string()}) << length;
        fs::remove(path);
    }
}

// ValueCopy carries every entry from source to dest through the set's getters and setters, so the
// pair entry calls SetLeft then SetTop.
TEST_F(FileLoadTest, ValueCopyCopiesEverySetting) {
    TTestChart source;
    source.S = {"Copy", "#9", true,  1,          2,
                4,      7.5,  false, 0x00010203, {"Mono", 11, 0x00AABBCC, fsItalic | fsStrikeOut}};
    TTestChart dest;
    set("SGTIMECHART").ValueCopy(dest, source);
    EXPECT_EQ(dest.S, source.S);
    EXPECT_EQ(dest.Calls, (std::vector<std::string>{"left", "top"}));

    TTestLed ledSource;
    ledSource.Denom = "Copied";
    ledSource.LedColor = 5;
    TTestLed ledDest;
    set("SGLED").ValueCopy(ledDest, ledSource);
    EXPECT_EQ(ledDest.Denom, "Copied");
    EXPECT_EQ(ledDest.LedColor, 5u);
}

// A set applied to objects of another class leaves the destination as it was.
TEST_F(FileLoadTest, ValueCopyBetweenDifferentClassesChangesNothing) {
    TTestChart chart;
    chart.S.Denom = "Chart text";
    TTestLed led;
    set("SGTIMECHART").ValueCopy(led, chart);
    EXPECT_EQ(led.Denom, "LED");
    EXPECT_EQ(led.LedColor, 0x000000FFu);
}

// ---- failures ----

TEST_F(FileLoadTest, ObjectWithoutDescriptorIsReportedAndLeftOut) {
    TTestLed first;
    TTestLed orphan;
    TTestLed hiddenOrphan;
    TTestLed last;
    last.Denom = "Last";
    // Items without a set are left out of the text, and the two of them, one hidden, give a single
    // message.
    Items = {{&first, &set("SGLED"), false},
             {&orphan, nullptr, false},
             {&hiddenOrphan, nullptr, true},
             {&last, &set("SGLED"), false}};
    // SaveToText builds the text without a file, so no file name is needed.
    const std::string text = Files.SaveToText();
    EXPECT_EQ(Messages, std::vector<std::string>{"SGFileLoadSet not assigned in Unit uInit!"});
    EXPECT_EQ(text, "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n"
                    "SGLED\r\ndenom \"Last\"\r\nledColor $000000FF\r\n");
}

// LoadFile fails for a missing file, a missing folder, a folder and an empty name, yet calls the
// before-load callback every time and creates nothing.
TEST_F(FileLoadTest, MissingFileLoadsNothing) {
    struct Case {
        const char* name;
        fs::path path;
    };
    const Case cases[] = {
        {"MissingFile", Dir / "missing.sgnl"},
        {"MissingFolder", Dir / "nowhere" / "p.sgnl"},
        {"Folder", Dir},
        {"NoName", fs::path()},
    };
    for (const auto& c : cases) {
        Log.clear();
        Files.SetFileName(c.path.string());
        bool ok = true;
        Files.LoadFile(ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(Objects.empty()) << c.name;
        EXPECT_EQ(Log, std::vector<std::string>{"before load"}) << c.name;
    }
}

struct SaveFailureCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare; // returns the target
    // nullopt lets every write succeed; a number makes writing fail after that many lines.
    std::optional<std::size_t> failAfterLines;
    std::string oldContent; // of the target after the failure; empty: no old file
};

// A save that cannot start, or fails after 0, 4 or 5 lines, leaves the old file byte for byte and
// no extra file in the folder; afterwards the same project saves normally.
TEST_F(FileLoadTest, FailedSaveLeavesTheOldFileUntouched) {
    const SaveFailureCase cases[] = {
        {"FolderMissing", [](const fs::path& dir) { return dir / "missing" / "p.sgnl"; }, std::nullopt, ""},
        {"FolderAtTarget",
         [](const fs::path& dir) {
             fs::create_directory(dir / "p.sgnl");
             return dir / "p.sgnl";
         },
         std::nullopt, ""},
        {"FailsAtFirstLine",
         [](const fs::path& dir) {
             writeFile(dir / "p.sgnl", "old\r\n");
             return dir / "p.sgnl";
         },
         0, "old\r\n"},
        {"FailsMidway",
         [](const fs::path& dir) {
             writeFile(dir / "p.sgnl", "SGLED\r\nold\r\n");
             return dir / "p.sgnl";
         },
         4, "SGLED\r\nold\r\n"},
        {"FailsAtLastLine",
         [](const fs::path& dir) {
             writeFile(dir / "p.sgnl", "old");
             return dir / "p.sgnl";
         },
         5, "old"},
    };
    TTestLed first;
    TTestLed second;
    // Two LED sections make six lines, so failing after 5 lines fails at the last one.
    Items = {{&first, &set("SGLED"), false}, {&second, &set("SGLED"), false}};
    for (const auto& c : cases) {
        // Empties the folder so each case starts with only what prepare makes.
        for (const auto& entry : fs::directory_iterator(Dir))
            fs::remove_all(entry.path());
        const fs::path target = c.prepare(Dir);
        const std::vector<std::string> before = folderEntries();
        Files.SetFileName(target.string());
        Files.FailWritesAfter(c.failAfterLines);
        bool ok = true;
        Files.SaveFile(ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(folderEntries(), before) << c.name; // no temporary file left behind
        // An empty oldContent means there is no old file to compare.
        if (!c.oldContent.empty()) {
            EXPECT_EQ(readFile(target), c.oldContent) << c.name;
        }
    }
    // The same project saves once writing works again.
    Files.FailWritesAfter(std::nullopt);
    bool ok = false;
    // The file name is still the last case's target, Dir/p.sgnl.
    Files.SaveFile(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(Dir / "p.sgnl"), "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n"
                                        "SGLED\r\ndenom \"LED\"\r\nledColor $000000FF\r\n");
}

// ---- damaged and hostile files ----

struct HostileFileCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;
    std::string reason;
};

// LoadFile reads only regular files no larger than kMaxProjectFileSize, and FailureReason explains
// a refusal: a fixed text for a pipe, a device or an oversized file, the system's message for a
// folder or a missing file.
TEST_F(FileLoadTest, OnlyRegularFilesUpToTheSizeLimitAreReadAndARefusalSaysWhy) {
    const HostileFileCase cases[] = {
        // Opening waits for no writer, and nothing is read from it.
        {"FIFO",
         [](const fs::path& dir) {
             // EXPECT rather than ASSERT, since ASSERT needs a function returning void and this
             // lambda returns a path.
             EXPECT_EQ(::mkfifo((dir / "pipe.sgnl").c_str(), 0600), 0);
             return dir / "pipe.sgnl";
         },
         "Keine gewöhnliche Datei, sondern eine Pipe (FIFO)"},
        // Endless zeros: refused before the first byte.
        {"DevZero", [](const fs::path&) { return fs::path("/dev/zero"); },
         "Keine gewöhnliche Datei, sondern ein Gerät"},
        {"Folder", [](const fs::path& dir) { return dir; }, SystemErrorText(EISDIR)},
        {"Missing", [](const fs::path& dir) { return dir / "missing.sgnl"; }, SystemErrorText(ENOENT)},
        // Sparse: one byte more than the limit costs no disk space.
        {"Oversized",
         [](const fs::path& dir) {
             writeFile(dir / "big.sgnl", "SGLED\r\n");
             fs::resize_file(dir / "big.sgnl", kMaxProjectFileSize + 1);
             return dir / "big.sgnl";
         },
         "Die Datei ist zu groß (mehr als 64 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Files.SetFileName(c.prepare(Dir).string());
        bool ok = true;
        Files.LoadFile(ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Files.FailureReason(), c.reason);
        EXPECT_TRUE(Objects.empty());
    }
    // Exactly at the limit is still read; one byte more is not.
    const std::string text = "SGLED\r\n";
    writeFile(Dir / "limit.sgnl", text);
    std::string content;
    std::string reason;
    // The last argument is the size limit in bytes: the 7 bytes of "SGLED\r\n" are read at a limit
    // of 7 and refused at 6.
    EXPECT_TRUE(ReadProjectFile((Dir / "limit.sgnl").string(), content, reason, text.size()));
    EXPECT_EQ(content, text);
    EXPECT_FALSE(ReadProjectFile((Dir / "limit.sgnl").string(), content, reason, text.size() - 1));
    EXPECT_EQ(reason, "Die Datei ist zu groß (mehr als 6 Bytes)");
    // On refusal the content is emptied, even though the previous call had filled it.
    EXPECT_EQ(content, "");
}

// Without read permission the reason is the system's EACCES text; root is skipped because it can
// read the file anyway.
TEST_F(FileLoadTest, AFileTheUserMayNotReadGivesTheSystemsReason) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeFile(Dir / "locked.sgnl", "SGLED\r\n");
    fs::permissions(Dir / "locked.sgnl", fs::perms::none);
    Files.SetFileName((Dir / "locked.sgnl").string());
    bool ok = true;
    Files.LoadFile(ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Files.FailureReason(), SystemErrorText(EACCES));
}

struct DamagedTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> created;
    std::string report; // empty: the whole text was read
};

// The sections of a whole file as the program writes them, for cutting up.
std::string twoSections() {
    // Thirteen lines, 3 for the LED and 10 for the chart with every chart entry present, so a cut
    // lands at a known point.
    return "SGLED\r\ndenom \"Erste\"\r\nledColor 255\r\n"
           "SGTIMECHART\r\ndenom \"Kurve\"\r\nsource1 \"#2\"\r\nsource1Active true\r\nposition x=5 y=6\r\n"
           "decimal 3\r\nscaleTMin 0,5\r\nshowName false\r\nbckGndColor $00FF0000\r\n"
           "font name=\"Arial\" size=9 color=$00000000\r\n";
}

// LoadReport collects one problem per unusable text line, numbered from 1, while everything
// readable is still applied.
TEST_F(FileLoadTest, EveryLineThatCannotBeReadIsReportedWithItsNumber) {
    const std::string whole = twoSections();
    // The cut case ends inside the ninth text line: "decim" is an unknown key, the chart lacks 5
    // of its entries (decimal through font), and the missing line end is a problem of its own;
    // junk after the whole text starts at the fourteenth line, since twoSections has 13.
    const DamagedTextCase cases[] = {
        {"Whole", whole, {"led:Erste", "chart:Kurve"}, ""},
        // Without the mark being skipped the first header would not begin with "S".
        {"ByteOrderMark", "\xEF\xBB\xBF" + whole, {"led:Erste", "chart:Kurve"}, ""},
        {"MalformedLine", "SGLED\r\nx=abc\r\ndenom \"A\"\r\n", {"led:A"},
         "Die Datei wurde nur teilweise geladen:\nZeile 2: unbekannter Eintrag „x=abc“"},
        {"ValuesThatDoNotParse", "SGTIMECHART\r\ndecimal abc\r\nposition x=-5 y=1\r\nshowName True\r\n",
         {"chart:Chart"},
         "Die Datei wurde nur teilweise geladen:\nZeile 2: Wert von „decimal“ nicht lesbar\n"
         "Zeile 3: Wert von „position“ nicht lesbar\nZeile 4: Wert von „showName“ nicht lesbar"},
        {"UnknownSectionAndTextBeforeTheFirst",
         "hallo\r\n\r\nSGWHATEVER\r\nport 1\r\nSGLED\r\ndenom \"B\"\r\n", {"led:B"},
         "Die Datei wurde nur teilweise geladen:\nZeile 1: Zeile außerhalb eines Abschnitts\n"
         "Zeile 3: unbekannter Abschnitt „SGWHATEVER“"},
        // Cut in the middle of the chart's "decimal" line: the rest of the chart is lost.
        {"CutInHalf", whole.substr(0, whole.find("decimal 3") + 5), {"led:Erste", "chart:Kurve"},
         "Die Datei wurde nur teilweise geladen:\nZeile 9: unbekannter Eintrag „decim“\n"
         "Zeile 9: Die Datei endet im Abschnitt „SGTIMECHART“, es fehlen 5 Einträge\n"
         "Zeile 9: Die Datei endet mitten in der Zeile"},
        {"JunkAfterAValidSection", whole + "\x01\x02junk\r\nmore junk", {"led:Erste", "chart:Kurve"},
         "Die Datei wurde nur teilweise geladen:\nZeile 14: unbekannter Eintrag „??junk“\n"
         "Zeile 15: unbekannter Eintrag „more“\nZeile 15: Die Datei endet mitten in der Zeile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Objects.clear();
        Kinds.clear();
        Files.LoadFromText(c.text);
        EXPECT_EQ(created(), c.created);
        EXPECT_EQ(LoadReportText(Files.LoadReport()), c.report);
        // Empty() must agree with the text: no problem means no text at all.
        EXPECT_EQ(Files.LoadReport().Empty(), c.report.empty());
    }
}

// Each of 100000 junk lines is counted in ProblemCount, but only the first kMaxListedProblems are
// listed; the shown text ends with how many more there were.
TEST_F(FileLoadTest, AMegabyteOfJunkIsListedUpToTheCapAndCountedBeyond) {
    std::string text = "SGLED\r\ndenom \"Vorne\"\r\nledColor 255\r\n";
    constexpr std::size_t kJunkLines = 100000;
    for (std::size_t i = 0; i < kJunkLines; ++i)
        text += "junk line\r\n";
    ASSERT_GT(text.size(), 1000000u);
    Files.LoadFromText(text);

    EXPECT_EQ(created(), std::vector<std::string>{"led:Vorne"});
    const TLoadReport& report = Files.LoadReport();
    EXPECT_EQ(report.ProblemCount, kJunkLines);
    ASSERT_EQ(report.Problems.size(), kMaxListedProblems);
    // The first junk line is the fourth, right after the three LED lines.
    EXPECT_EQ(report.Problems.front(), (TLoadProblem{4, "unbekannter Eintrag „junk“"}));
    const std::string shown = LoadReportText(report);
    // Ending at the twenty-third line with 99980 more fits a cap of 20: the fourth to twenty-third
    // lines are listed, and 100000 - 20 = 99980 are only counted.
    EXPECT_TRUE(shown.ends_with("\nZeile 23: unbekannter Eintrag „junk“\n… und 99980 weitere")) << shown;
}

// A number outside the values its setting takes is bounded by the setter, and the report says so
// with the range; one inside passes without a word.
TEST_F(FileLoadTest, ANumberOutsideItsSettingsRangeIsReportedWithTheRange) {
    // A separate loader, so the fixture's sets without bounds play no part.
    TFileLoad files;
    std::vector<std::unique_ptr<TTestChart>> charts;
    // Each MakeAccessor wraps a getter and setter pair with bounds; a value outside is limited by
    // the setter and reported with the range, a value on a bound is not reported.
    files.AddSet("SGBOUNDED", [&]() -> TConfigurable* {
             charts.push_back(std::make_unique<TTestChart>());
             return charts.back().get();
         })
        .Add<TFLEInteger>("decimal",
                          MakeAccessor(&TTestChart::GetDecimal, &TTestChart::SetDecimal, TBounds<int32_t>{0, 15}))
        .Add<TFLEReal>("scaleTMin",
                       MakeAccessor(&TTestChart::GetScaleTMin, &TTestChart::SetScaleTMin, TBounds<double>{0.01, 60.0}))
        .Add<TFLEIntXY>("position", MakeAccessor(&TTestChart::GetLeft, &TTestChart::SetLeft, TBounds<int32_t>{0, 4000}),
                        MakeAccessor(&TTestChart::GetTop, &TTestChart::SetTop, TBounds<int32_t>{0, 4000}));
    // The first section lies just outside each range (99, 0 and y=100000), the second exactly on
    // the bounds, which adds nothing to the report.
    files.LoadFromText("SGBOUNDED\r\ndecimal 99\r\nscaleTMin 0\r\nposition x=5 y=100000\r\n"
                       "SGBOUNDED\r\ndecimal 15\r\nscaleTMin 0,01\r\nposition x=4000 y=0\r\n");

    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(LoadReportText(files.LoadReport()),
              "Die Datei wurde nur teilweise geladen:\n"
              "Zeile 2: Wert von „decimal“ außerhalb von 0 bis 15, begrenzt\n"
              "Zeile 3: Wert von „scaleTMin“ außerhalb von 0,01 bis 60, begrenzt\n"
              "Zeile 4: Wert von „position“ außerhalb von 0 bis 4000, begrenzt");
}

TEST_F(FileLoadTest, InstrumentsBeyondTheLimitAreNotMadeAndAreReported) {
    TFileLoad files;
    std::vector<std::string> made;
    std::vector<std::unique_ptr<TTestLed>> leds;
    // Returns a factory that records its kind; kind is captured by value because makeLed's
    // argument ends with the call, while made and leds outlive every load.
    const auto makeLed = [&](const char* kind) {
        return [&, kind]() -> TConfigurable* {
            leds.push_back(std::make_unique<TTestLed>());
            made.push_back(kind);
            return leds.back().get();
        };
    };
    files.AddSet("SGLED", makeLed("led")).SetCountsAsInstrument(true);
    // A section that is no instrument, as a port's, is never held back.
    files.AddSet("SGPORT", makeLed("port"));
    // Starting 2 below the limit, 2 of the 5 LEDs are made and the other 3 are skipped from the
    // third text line on; the port is no instrument and is made anyway.
    files.SetInstrumentCount([] { return kMaxInstruments - 2; });
    std::string text;
    for (int i = 1; i <= 5; ++i)
        text += "SGLED\r\n";
    text += "SGPORT\r\n";
    files.LoadFromText(text);

    EXPECT_EQ(made, (std::vector<std::string>{"led", "led", "port"}));
    EXPECT_EQ(LoadReportText(files.LoadReport()),
              "Die Datei wurde nur teilweise geladen:\nAb Zeile 3: 3 Instrumente nicht geladen, ein Projekt hat "
              "höchstens 10000 Instrumente");
    // The next load counts afresh.
    files.SetInstrumentCount([] { return std::size_t{0}; });
    made.clear();
    files.LoadFromText("SGLED\r\n");
    EXPECT_EQ(made, std::vector<std::string>{"led"});
    EXPECT_TRUE(files.LoadReport().Empty());
}

// Text entries have a length limit, kMaxTextLength unless Add is given another; a longer text is
// cut to the limit counted in characters and reported.
TEST_F(FileLoadTest, TextsLongerThanTheirLimitAreCutAndReported) {
    TFileLoad files;
    TTestLed led;
    // The factory returns the same led every time, so each case reads into it.
    files.AddSet("SGLED", [&led] { return &led; })
        .Add<TFLEString>("denom", &TTestLed::GetDenom, &TTestLed::SetDenom)
        .Add<TFLEString>("file", &TTestLed::GetDenom, &TTestLed::SetDenom, kMaxPathLength);
    struct Case {
        const char* name;
        std::string line;
        std::string kept;
        std::string report;
    };
    // "ü" is two bytes and one character: the cut counts characters and splits none.
    const std::string longText = std::string(kMaxTextLength - 1, 'a') + "üü";
    // kMaxPathLength plus 11 single-byte characters, so the cut keeps the first kMaxPathLength
    // bytes.
    const std::string longPath = "/" + std::string(kMaxPathLength + 10, 'p');
    const Case cases[] = {
        {"AtTheLimit", "denom \"" + std::string(kMaxTextLength, 'a') + "\"", std::string(kMaxTextLength, 'a'), ""},
        {"Text", "denom \"" + longText + "\"", std::string(kMaxTextLength - 1, 'a') + "ü",
         "Die Datei wurde nur teilweise geladen:\nZeile 2: Text von „denom“ gekürzt"},
        {"Path", "file \"" + longPath + "\"", longPath.substr(0, kMaxPathLength),
         "Die Datei wurde nur teilweise geladen:\nZeile 2: Text von „file“ gekürzt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.LoadFromText("SGLED\r\n" + c.line + "\r\n");
        EXPECT_EQ(led.Denom, c.kept);
        EXPECT_EQ(LoadReportText(files.LoadReport()), c.report);
    }
}

// FailureReason gives the system's text for a failed save: ENOENT for a missing folder or an empty
// name, EISDIR when the target is a folder, EIO for an injected write failure and EACCES for a
// folder that cannot be written.
TEST_F(FileLoadTest, AFailedSaveSaysWhy) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> prepare;
        std::optional<std::size_t> failAfterLines;
        std::string reason;
    };
    const Case cases[] = {
        {"FolderMissing", [](const fs::path& dir) { return dir / "missing" / "p.sgnl"; }, std::nullopt,
         SystemErrorText(ENOENT)},
        {"FolderAtTarget",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder.sgnl");
             return dir / "folder.sgnl";
         },
         std::nullopt, SystemErrorText(EISDIR)},
        {"WriteFails", [](const fs::path& dir) { return dir / "p.sgnl"; }, 1, SystemErrorText(EIO)},
        {"NoName", [](const fs::path&) { return fs::path(); }, std::nullopt, SystemErrorText(ENOENT)},
    };
    TTestLed led;
    Items = {{&led, &set("SGLED"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Files.SetFileName(c.prepare(Dir).string());
        Files.FailWritesAfter(c.failAfterLines);
        bool ok = true;
        Files.SaveFile(ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Files.FailureReason(), c.reason);
    }
    // Writing works again before the last case, whose failure must come from the folder's rights
    // alone.
    Files.FailWritesAfter(std::nullopt);
    if (::geteuid() == 0)
        return; // root writes into any folder
    fs::create_directory(Dir / "locked");
    // Read and search rights only: the folder can be listed and entered, but no file can be
    // created in it.
    fs::permissions(Dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Files.SetFileName((Dir / "locked" / "p.sgnl").string());
    bool ok = true;
    Files.SaveFile(ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Files.FailureReason(), SystemErrorText(EACCES));
    // Gives the write right back so TearDown can remove the folder.
    fs::permissions(Dir / "locked", fs::perms::owner_all);
}

TEST_F(FileLoadTest, SaveWithoutFileNameFails) {
    Files.SetFileName("");
    bool ok = true;
    Files.SaveFile(ok);
    EXPECT_FALSE(ok);
}

// ExtractProjectPath returns everything through the last slash or backslash, but only when the
// name after that separator has a dot that is not its last character; otherwise it returns an
// empty text.
TEST(ExtractProjectPath, TakesEverythingUpToTheLastSeparatorWhenTheFileHasAnExtension) {
    struct TCase {
        const char* Name;
        const char* FileName;
        const char* Path;
    };
    const TCase cases[] = {
        {"folder with backslashes", "C:\\Daten\\anlage.sgnl", "C:\\Daten\\"},
        {"no folder", "anlage.sgnl", ""},
        {"no dot", "C:\\Daten\\anlage", ""},
        {"dot last", "C:\\Daten\\anlage.", ""},
        {"folder with slashes", "/home/u/p.sgnl", "/home/u/"},
        {"mixed separators, last one counts", "C:/Daten\\sub/p.sgnl", "C:/Daten\\sub/"},
        {"later dots in the name do not matter", "/home/u/p.v2.sgnl", "/home/u/"},
        {"empty", "", ""},
        {"dot in a folder name", "C:\\Daten.alt\\anlage.sgnl", "C:\\Daten.alt\\"},
        {"version number as folder", "/home/u/v1.2/anlage.sgnl", "/home/u/v1.2/"},
        {"hidden folder", "/home/u/.local/x.sgnl", "/home/u/.local/"},
        {"dotted folder, name without extension", "/home/u/v1.2/anlage", ""},
        {"dotted folder, name ending in its dot", "/home/u/v1.2/anlage.", ""},
        {"relative folder with a dot", "v1.2/m.txt", "v1.2/"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExtractProjectPath(c.FileName), c.Path) << c.Name;
}

} // namespace

namespace {

// A setting added after files were written without it: left out while it has its default, never
// missed in a section, and given its default where a section lacks it.
TEST(FileLoadOptionalTest, ALaterSettingIsWrittenOnlyAwayFromItsDefaultAndNeverMissed) {
    // TFLEOptional wraps an entry with a test for its default and a way to set it: saving leaves
    // the line out while the test holds, reading a section without the line sets the default, and
    // the end-of-file check never counts it as missing.
    constexpr TColor kDefault = 0x000000FF;
    TFileLoad files;
    std::vector<std::unique_ptr<TTestLed>> leds;
    const TFLSet& set =
        files
            .AddSet("SGLED",
                    [&]() -> TConfigurable* {
                        leds.push_back(std::make_unique<TTestLed>());
                        return leds.back().get();
                    })
            .Add<TFLEString>("denom", &TTestLed::GetDenom, &TTestLed::SetDenom)
            .Add(std::make_unique<TFLEOptional>(
                std::make_unique<TFLEColor>("ledColor", &TTestLed::GetLedColor, &TTestLed::SetLedColor),
                [](const TConfigurable& object) {
                    // The object arrives as TConfigurable and is cast back to TTestLed; a
                    // reference cast to the wrong class would throw bad_cast.
                    return dynamic_cast<const TTestLed&>(object).LedColor == kDefault;
                },
                [](TConfigurable& object) { dynamic_cast<TTestLed&>(object).LedColor = kDefault; }));
    TTestLed led;
    // Points the loader at a single LED item so SaveToText has something to write.
    files.SetProjectObjects([&] { return std::vector<TProjectItem>{{&led, &set, false}}; });

    // LedColor still holds the default, so no ledColor line is written.
    EXPECT_EQ(files.SaveToText(), "SGLED\r\ndenom \"LED\"\r\n");
    led.LedColor = 0x00123456;
    EXPECT_EQ(files.SaveToText(), "SGLED\r\ndenom \"LED\"\r\nledColor $00123456\r\n");

    // Read into an object that has it set, a section without the line gives the default.
    TFileLoad::ReadSection(set, led, "SGLED\r\ndenom \"Alt\"\r\n");
    EXPECT_EQ(led.Denom, "Alt");
    EXPECT_EQ(led.LedColor, kDefault);

    // A file cut off in the middle of its last line misses the lines the program always writes,
    // not the later one.
    files.LoadFromText("SGLED\r\ndenom \"Kurz\"\r\nledC");
    // ledC is an unknown key, and the always-written denom is present, so no missing-entry problem
    // appears.
    EXPECT_EQ(LoadReportText(files.LoadReport()),
              "Die Datei wurde nur teilweise geladen:\nZeile 3: unbekannter Eintrag „ledC“\n"
              "Zeile 3: Die Datei endet mitten in der Zeile");
    files.LoadFromText("SGLED\r\nledColor $00000011\r\nden");
    // Here denom is absent and counted as the one missing entry; the optional ledColor is never
    // counted.
    EXPECT_EQ(LoadReportText(files.LoadReport()),
              "Die Datei wurde nur teilweise geladen:\nZeile 3: unbekannter Eintrag „den“\n"
              "Zeile 3: Die Datei endet im Abschnitt „SGLED“, es fehlt 1 Eintrag\n"
              "Zeile 3: Die Datei endet mitten in der Zeile");
}

} // namespace
