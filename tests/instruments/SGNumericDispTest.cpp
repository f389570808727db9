/*
 * Tests the numeric display, which formats a stored number into its value label and puts a caption
 * of name and formula beside it inside a frame. A value reaches the label only through
 * UpdateDisplay, while ResetValue and SetDecimals redraw at once. Each test adds fresh displays
 * through the fixture and drives them with setters or by loading section text. It then reads back
 * widget geometry, label texts and the section that sectionOf writes. The expected number strings
 * use a comma as the decimal separator and cut surplus digits rather than round them.
 */
#include "instruments/SGNumericDisp.h"

#include "InstrumentHostFixture.h"
#include "core/Conversions.h"
#include "instruments/Colors.h"
#include "instruments/SGElement.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A display on a worksheet of its own.
class NumericDispTest : public InstrumentHostTest {
protected:
    // Each call adds another display, parented to the fixture's surface and counted in its
    // instrument list, so every loop case below works on a display of its own.
    TSGNumericDisp* addDisplay() { return add<TSGNumericDisp>(TSGNumericDisp::Kind()); }

    // Reads what the user sees in the value label, which can lag behind Value() until the next
    // UpdateDisplay.
    static std::string shown(const TSGNumericDisp& display) {
        return display.FValueLabel->text().toStdString();
    }
};

// How one value is shown under one set of format settings.
struct FormatCase {
    const char* name;
    double value;
    // How many digits after the comma are kept; further digits are dropped, so 2.999 with 2 gives
    // "2,99", not "3,00".
    int32_t decimals;
    // When set, trailing zeros are padded up to the decimals: 12.3 with 2 gives "12,30" instead of
    // "12,3".
    bool fixed;
    const char* unit;
    // The unit is appended exactly as stored, so a leading blank in it is what separates it from
    // the number.
    bool showUnit;
    const char* expected;
};

TEST_F(NumericDispTest, ShowsTheValueInItsFormatAtTheNextUpdate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same 12.3 under different settings shows how each flag alone changes the text. NaN
    // ignores both the decimals and the fixed flag.
    const FormatCase cases[] = {
        {"two decimals, not fixed", 12.3, 2, false, "", false, "12,3"},
        {"two decimals, fixed", 12.3, 2, true, "", false, "12,30"},
        {"no decimals", 12.3, 0, false, "", false, "12"},
        {"surplus digits are cut off", 2.999, 2, false, "", false, "2,99"},
        {"unit with a leading blank", 12.3, 2, false, " °C", true, "12,3 °C"},
        {"unit without blank", 12.3, 2, false, "V", true, "12,3V"},
        {"unit not shown", 12.3, 2, false, "V", false, "12,3"},
        {"whole number, fixed", 7.0, 3, true, "", false, "7,000"},
        {"negative", -0.25, 1, false, "", false, "-0,2"},
        {"not a number", nan, 2, false, "", false, "NaN"},
        {"not a number, fixed", nan, 2, true, "", false, "NaN"},
        // Exponent values keep their exponent; the decimals apply to the mantissa.
        {"small value in exponent form", 0.0000001234, 2, false, "", false, "1,23E-7"},
        {"large value in exponent form", 1.5e20, 2, false, "", false, "1,5E20"},
        {"exponent form, fixed", 1.5e20, 2, true, "", false, "1,50E20"},
        // Zero carries no sign ("-#5" with channel 5 at 0).
        {"negative zero", -0.0, 0, false, "", false, "0"},
        {"negative zero, fixed", -0.0, 2, true, "", false, "0,00"},
        {"cut to zero", -0.001, 2, false, "", false, "0,00"},
    };
    for (const FormatCase& c : cases) {
        TSGNumericDisp* display = addDisplay();
        display->SetDecimals(c.decimals);
        display->SetFixedDecimals(c.fixed);
        display->SetUnit(c.unit);
        display->SetShowUnit(c.showUnit);
        // Taken before SetValue so the next check can prove that storing a value leaves the label
        // untouched.
        const std::string before = shown(*display);

        display->SetValue(c.value);
        EXPECT_EQ(shown(*display), before) << c.name << ": storing a value draws nothing";
        // Only this call turns the stored value into text. Without it every expectation below
        // would still see the earlier text.
        display->UpdateDisplay();

        EXPECT_EQ(shown(*display), c.expected) << c.name;
    }
}

TEST_F(NumericDispTest, ANewDisplayHasItsDefaultsAndShowsZeroInItsFormat) {
    TSGNumericDisp* display = addDisplay();

    // A new display is placed on the fixture's surface, visible, at the origin with size 200 by
    // 50.
    EXPECT_EQ(display->parentWidget(), surface.get());
    EXPECT_FALSE(display->isHidden());
    EXPECT_EQ(display->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(display->FKindCode, 2);
    EXPECT_EQ(display->FTypeName, "SGNumericDisp");
    EXPECT_EQ(display->FFormulaKind, kFormulaNumeric);
    EXPECT_TRUE(display->FWantsTick);
    EXPECT_FALSE(display->FWantsStream);
    EXPECT_FALSE(display->FHiddenInRun);
    EXPECT_FALSE(display->FIsSubElement);
    // The display points at the one section object that the fixture keeps for its kind, the same
    // one that sectionFor returns.
    EXPECT_EQ(display->FFileSet, &sectionFor(TSGNumericDisp::Kind()));
    EXPECT_NE(display->FEditComp, nullptr);
    EXPECT_TRUE(display->ValueIsNumber());
    EXPECT_EQ(display->Value(), 0.0);
    EXPECT_EQ(shown(*display), "0");
    EXPECT_EQ(display->FCaption->text(), QString());
    EXPECT_EQ(display->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(display->frameShape(), QFrame::NoFrame);

    // The section is written in this fixed key order, each line ended by CR LF, with colors as a
    // dollar sign and eight hex digits. The load test below relies on the same layout to compare
    // round trips byte for byte.
    EXPECT_EQ(sectionOf(*display), "SGNUMERICDISP\r\n"
                                   "denom \"\"\r\n"
                                   "source \"\"\r\n"
                                   "unit \"\"\r\n"
                                   "position x=0 y=0\r\n"
                                   "size x=200 y=50\r\n"
                                   "showName false\r\n"
                                   "showSource false\r\n"
                                   "showUnit false\r\n"
                                   "decimal 2\r\n"
                                   "fixedDecimal false\r\n"
                                   "font name=\"default\" size=16 color=$20000000\r\n"
                                   "bckGndColor $00FFFFFF\r\n"
                                   "frameColor $00C0C0C0\r\n"
                                   "framewidth 6\r\n");
}

// Fixed decimals with the default 2 decimals turn 12.3 into "12,30", and after the reset the same
// format gives "0,00".
TEST_F(NumericDispTest, ResettingShowsZeroInTheFormatWithoutANewValue) {
    TSGNumericDisp* display = addDisplay();
    display->SetFixedDecimals(true);
    display->SetValue(12.3);
    display->UpdateDisplay();
    ASSERT_EQ(shown(*display), "12,30");
    // The flag is cleared here so the final check shows that ResetValue itself does not raise it
    // again.
    display->TakeNewValue();

    // Unlike SetValue, the reset redraws at once, without a call to UpdateDisplay.
    display->ResetValue();

    EXPECT_EQ(shown(*display), "0,00");
    EXPECT_EQ(display->Value(), 0.0);
    EXPECT_FALSE(display->HasNewValue());
}

// With the default 2 decimals the label first shows "3,14". Raising the decimals to 3 redraws
// "3,141" (cut, not rounded) without UpdateDisplay and marks a new value.
TEST_F(NumericDispTest, ChangingTheDecimalsRedrawsAtOnceAndRaisesTheNewValueFlag) {
    TSGNumericDisp* display = addDisplay();
    display->SetValue(3.14159);
    display->UpdateDisplay();
    display->TakeNewValue();

    display->SetDecimals(3);

    EXPECT_EQ(shown(*display), "3,141");
    EXPECT_TRUE(display->HasNewValue());
}

// A numeric display keeps showing its last number when it is given text. "Eins" never replaces
// "4,5".
TEST_F(NumericDispTest, ATextValueLeavesTheNumberShown) {
    TSGNumericDisp* display = addDisplay();
    display->SetValue(4.5);
    display->UpdateDisplay();

    display->SetText("Eins");
    display->UpdateDisplay();

    EXPECT_EQ(shown(*display), "4,5");
}

// Each part that is switched on and not empty is followed by "=": name "Temp" and formula "#5"
// give "Temp=#5=", and an empty part adds nothing, not even its "=".
TEST_F(NumericDispTest, TheCaptionIsMadeOfNameAndFormulaAsTheFlagsAsk) {
    struct CaptionCase {
        const char* name;
        const char* denom;
        const char* source;
        bool showName;
        bool showSource;
        const char* expected;
    };
    const CaptionCase cases[] = {
        {"both", "Temp", "#5", true, true, "Temp=#5="},
        {"name only", "Temp", "#5", true, false, "Temp="},
        {"formula only", "Temp", "#5", false, true, "#5="},
        {"neither", "Temp", "#5", false, false, ""},
        {"empty name is left out", "", "#5", true, true, "#5="},
        {"empty formula is left out", "Temp", "", true, true, "Temp="},
    };
    for (const CaptionCase& c : cases) {
        TSGNumericDisp* display = addDisplay();
        display->SetShowName(c.showName);
        display->SetShowSource(c.showSource);
        // The flags are set before the texts, so the expected caption also shows that the name and
        // source setters rebuild it.
        display->SetName(c.denom);
        display->SetSource(c.source);
        EXPECT_EQ(display->FCaption->text().toStdString(), c.expected) << c.name;
    }
}

// With the default frame 6 on 200 by 50, both labels start at (6,6) and are 50 − 2·6 = 38 high.
// The caption takes its text width and the value label the remaining 200 − 12 − captionWidth = 188
// − captionWidth.
TEST_F(NumericDispTest, TheCaptionTakesItsTextWidthAndTheNumberTheRest) {
    TSGNumericDisp* display = addDisplay();
    display->SetName("Temp");
    display->SetSource("#5");
    display->SetShowName(true);
    display->SetShowSource(true);
    // Measured with the caption's own font, so the expected rectangles follow whatever font the
    // platform supplies.
    const int captionWidth = TextWidthOf(QStringLiteral("Temp=#5="), display->FCaption->font());
    ASSERT_GT(captionWidth, 0);

    EXPECT_EQ(display->FCaption->geometry(), QRect(6, 6, captionWidth, 38));
    EXPECT_EQ(display->FValueLabel->geometry(), QRect(6 + captionWidth, 6, 188 - captionWidth, 38));

    display->SetWidth(300);
    display->SetHeight(80);
    // At 300 by 80 with frame 10, the height becomes 80 − 20 = 60 and the width left for both
    // labels 300 − 20 = 280.
    display->SetFrameWidth(10);
    EXPECT_EQ(display->FCaption->geometry(), QRect(10, 10, captionWidth, 60));
    EXPECT_EQ(display->FValueLabel->geometry(), QRect(10 + captionWidth, 10, 280 - captionWidth, 60));

    display->SetShowName(false);
    display->SetShowSource(false);
    // With both flags off the caption is empty, shrinks to width 0 and hands the whole inner width
    // of 280 to the value label.
    EXPECT_EQ(display->FCaption->width(), 0);
    EXPECT_EQ(display->FValueLabel->geometry(), QRect(10, 10, 280, 60));
}

// A frame of 51 on a width of 100 leaves 100 − 2·51 = −2 for the number. The label width is held
// at 0 rather than going negative, and it still starts at the frame's inner edge, 51.
TEST_F(NumericDispTest, AFrameWiderThanHalfTheWidthLeavesTheNumberNoRoom) {
    TSGNumericDisp* display = addDisplay();
    display->SetWidth(100);

    display->SetFrameWidth(51);

    EXPECT_EQ(display->FValueLabel->width(), 0);
    EXPECT_EQ(display->FValueLabel->x(), 51);
}

TEST_F(NumericDispTest, TheFontGoesToBothLabelsAndIsReadBack) {
    TSGNumericDisp* display = addDisplay();
    // The color integer keeps red in its low byte: 0x0000FF is read back below as QColor(255, 0,
    // 0).
    const TFontData font{"Arial", 20, 0x0000FF, fsBold | fsItalic};

    display->SetFont(font);

    TFontData read;
    display->GetFont(read);
    EXPECT_EQ(read, font);
    // The same font, style and color go to both the value label and the caption.
    for (QLabel* label : {display->FValueLabel, display->FCaption}) {
        EXPECT_EQ(label->font().pointSize(), 20);
        EXPECT_TRUE(label->font().bold());
        EXPECT_TRUE(label->font().italic());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }
}

// Stored texts are cut to fixed lengths: names to 32 characters, sources to 255 and units to 10,
// so "Kilowattstunden" keeps its first ten letters.
TEST_F(NumericDispTest, LongTextsAreCutWhenStored) {
    TSGNumericDisp* display = addDisplay();

    display->SetName(std::string(40, 'n'));
    display->SetSource(std::string(300, '1'));
    display->SetUnit("Kilowattstunden");

    EXPECT_EQ(display->FName, std::string(32, 'n'));
    EXPECT_EQ(display->FSource, std::string(255, '1'));
    EXPECT_EQ(display->FUnit, "Kilowattst");
}

// Each of these ten setters renews the overlay once and marks one frame update, 10 of each. While
// sync is suspended the widget still moves, but no renewal happens. Ending the suspension makes
// exactly one catch-up renewal, giving 11.
TEST_F(NumericDispTest, EverySetterRenewsTheOverlayUnlessSuspended) {
    TSGNumericDisp* display = addDisplay();
    overlayRenewals = 0;
    markFrameUpdates = 0;

    display->SetLeft(10);
    display->SetTop(20);
    display->SetWidth(120);
    display->SetHeight(40);
    display->SetName("A");
    display->SetSource("#1");
    display->SetUnit("V");
    display->SetShowUnit(true);
    display->SetDecimals(1);
    display->SetFrameWidth(2);
    EXPECT_EQ(overlayRenewals, 10);
    EXPECT_EQ(markFrameUpdates, 10);
    EXPECT_EQ(display->geometry(), QRect(10, 20, 120, 40));

    display->SetSyncSuspended(true);
    display->SetLeft(30);
    display->SetTop(40);
    EXPECT_EQ(overlayRenewals, 10);
    EXPECT_EQ(display->pos(), QPoint(30, 40));

    display->SetSyncSuspended(false);
    EXPECT_EQ(overlayRenewals, 11);
}

TEST_F(NumericDispTest, ADuplicateHasEverySettingAndSitsAtTheOrigin) {
    TSGNumericDisp* source = addDisplay();
    source->SetName("Temp");
    source->SetSource("#5+1");
    source->SetUnit(" V");
    source->SetLeft(120);
    source->SetTop(70);
    source->SetWidth(260);
    source->SetHeight(90);
    source->SetShowName(true);
    source->SetShowSource(true);
    source->SetShowUnit(true);
    source->SetDecimals(3);
    source->SetFixedDecimals(true);
    source->SetFont({"Arial", 12, 0x00FF00, fsUnderline});
    source->SetBackColor(0x112233);
    source->SetFrameColor(0x445566);
    source->SetFrameWidth(3);
    overlayRenewals = 0;

    // The copy is a new display appended at index 1 of the instrument list, placed at the origin
    // while the source keeps its place, and it gets an identifier of its own.
    TSGElement* made = source->Duplicate();

    auto* copy = dynamic_cast<TSGNumericDisp*>(made);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(instruments.Count(), 2);
    EXPECT_EQ(instruments[1], copy);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(source->pos(), QPoint(120, 70));
    EXPECT_GT(overlayRenewals, 0);
    EXPECT_NE(copy->Identifier(), source->Identifier());
    // Everything but the position is the source's.
    std::string expected = sectionOf(*source);
    const std::string position = "position x=120 y=70";
    // Only the position line is expected to differ, so it is swapped for the origin's before the
    // whole sections are compared.
    expected.replace(expected.find(position), position.size(), "position x=0 y=0");
    EXPECT_EQ(sectionOf(*copy), expected);
    EXPECT_EQ(copy->FCaption->text(), QStringLiteral("Temp=#5+1="));
    // A fresh copy shows 0 in the copied format: 3 fixed decimals and the shown unit " V" give
    // "0,000 V".
    EXPECT_EQ(shown(*copy), "0,000 V");
}

TEST_F(NumericDispTest, ASectionIsReadIntoANewDisplayAndWrittenBackTheSame) {
    const std::string text = "SGNUMERICDISP\r\n"
                             "denom \"Druck\"\r\n"
                             "source \"#3*2\"\r\n"
                             "unit \" bar\"\r\n"
                             "position x=40 y=30\r\n"
                             "size x=240 y=60\r\n"
                             "showName true\r\n"
                             "showSource false\r\n"
                             "showUnit true\r\n"
                             "decimal 1\r\n"
                             "fixedDecimal true\r\n"
                             "font name=\"Arial\" size=14 color=$000000FF style=bold\r\n"
                             "bckGndColor $00000000\r\n"
                             "frameColor $00FF0000\r\n"
                             "framewidth 4\r\n";

    sectionFor(TSGNumericDisp::Kind());
    fileLoad.LoadFromText(text);

    ASSERT_EQ(instruments.Count(), 1);
    auto* display = dynamic_cast<TSGNumericDisp*>(instruments[0]);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->geometry(), QRect(40, 30, 240, 60));
    EXPECT_EQ(display->FCaption->text(), QStringLiteral("Druck="));
    // Before any value arrives the loaded display already shows 0 in its format: 1 fixed decimal
    // plus the unit " bar".
    EXPECT_EQ(shown(*display), "0,0 bar");
    // Writing the loaded display back gives exactly the text it was read from.
    EXPECT_EQ(sectionOf(*display), text);
}

// Decimals beyond kMaxDecimals are held at kMaxDecimals on each of the three paths tested here:
// the setter, loading a section and duplicating. With fixed decimals the label then shows "0,"
// followed by kMaxDecimals zeros.
TEST_F(NumericDispTest, DecimalsAreBoundedToWhatADoubleCanShowWhereverTheyComeFrom) {
    constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
    const std::string fifteenZeros = "0," + std::string(static_cast<size_t>(kMaxDecimals), '0');

    // Typed (the property row calls the setter).
    TSGNumericDisp* typed = addDisplay();
    typed->SetFixedDecimals(true);
    typed->SetDecimals(kHuge);
    EXPECT_EQ(typed->FDecimals, kMaxDecimals);
    EXPECT_EQ(shown(*typed), fifteenZeros);

    // Loaded.
    sectionFor(TSGNumericDisp::Kind());
    fileLoad.LoadFromText("SGNUMERICDISP\r\ndecimal 2147483647\r\nfixedDecimal true\r\n");
    auto* loaded = dynamic_cast<TSGNumericDisp*>(instruments[instruments.Count() - 1]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FDecimals, kMaxDecimals);
    EXPECT_EQ(shown(*loaded), fifteenZeros);

    // Copied from a display whose field was set past the setter.
    TSGNumericDisp* source = addDisplay();
    // Written straight into the field to bypass the setter's bound. The label below shows that
    // formatting also stops at kMaxDecimals, and the copy shows that Duplicate bounds the field it
    // copies.
    source->FDecimals = kHuge;
    source->SetFixedDecimals(true);
    EXPECT_EQ(shown(*source), fifteenZeros);
    auto* copy = dynamic_cast<TSGNumericDisp*>(source->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FDecimals, kMaxDecimals);
}

// Extreme numbers in a file are held at their maxima: position at kMaxPlace, size at kMaxExtent,
// frame width at kMaxFrameWidth and font size at kMaxFontSize.
TEST_F(NumericDispTest, SizingSettingsReadFromAFileAreBounded) {
    sectionFor(TSGNumericDisp::Kind());
    fileLoad.LoadFromText("SGNUMERICDISP\r\n"
                          "position x=2147483647 y=2147483647\r\n"
                          "size x=100000 y=100000\r\n"
                          "font name=\"Arial\" size=2147483647 color=$00000000\r\n"
                          "framewidth 2147483647\r\n");
    ASSERT_EQ(instruments.Count(), 1);
    auto* display = dynamic_cast<TSGNumericDisp*>(instruments[0]);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->geometry(), QRect(kMaxPlace, kMaxPlace, kMaxExtent, kMaxExtent));
    EXPECT_EQ(display->FFrameWidth, kMaxFrameWidth);
    EXPECT_EQ(display->FFont.Size, kMaxFontSize);
    // The layout stays inside the display: no sum of the settings overflowed.
    EXPECT_EQ(display->FValueLabel->geometry(), QRect(kMaxFrameWidth, kMaxFrameWidth, 0, 0));
    EXPECT_EQ(display->FCaption->height(), 0);
}

// 40000.0 with one fixed decimal and the unit " °C" gives "40000,0 °C". At width 300 it fits. At
// 100 the font shrinks below the caption's. At 30 the text is also cut on the right, ending in an
// ellipsis, with the whole text moved to the tooltip.
TEST_F(NumericDispTest, AValueWiderThanItsPlaceNeverHidesItsLeadingDigits) {
    struct Case {
        const char* name;
        int width;
        bool shrinks;
        bool cut;
    };
    const Case cases[] = {
        {"fits", 300, false, false},
        {"a little too wide: a smaller font", 100, true, false},
        {"far too wide: cut on the right with a mark", 30, true, true},
    };
    const QString whole = QString::fromUtf8("40000,0 °C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSGNumericDisp* display = addDisplay();
        display->SetWidth(c.width);
        display->SetDecimals(1);
        display->SetFixedDecimals(true);
        display->SetUnit(" °C");
        display->SetShowUnit(true);
        display->SetValue(40000.0);
        display->UpdateDisplay();

        QLabel* label = display->FValueLabel;
        const QString text = label->text();
        // Whatever is shown fits and begins with the leading digit.
        EXPECT_TRUE(text.startsWith(QLatin1Char('4'))) << text.toStdString();
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(text), label->width());
        // The caption keeps the display's set font, so it serves as the reference for whether the
        // value label's font was made smaller.
        EXPECT_EQ(QFontInfo(label->font()).pixelSize() < QFontInfo(display->FCaption->font()).pixelSize(),
                  c.shrinks);
        EXPECT_EQ(text != whole, c.cut);
        EXPECT_EQ(text.endsWith(QChar(0x2026)), c.cut);
        EXPECT_EQ(label->toolTip(), c.cut ? whole : QString());
    }
}

} // namespace
