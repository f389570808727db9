/*
 * Tests a straight analog gauge hosted on a worksheet fixture: where its needle and ticks fall in
 * the rendered scale, how a caption and labels take height from the scale, and whether its text
 * section reads back unchanged. Each test adds a gauge through the fixture and changes it with
 * setters. It then checks fields, the shown label widgets, or exact pixel runs of the image the
 * scale renders once a value has gone through SetValue and UpdateDisplay. Expected runs are built
 * with line(). Most positions derive from the default 200 by 40 gauge, whose scale is 188 wide
 * with ends at 23 and 164.
 */
#include "instruments/SGAnalogDisp.h"

#include "InstrumentHostFixture.h"
#include "core/Conversions.h"
#include "instruments/SGElement.h"
#include "instruments/Shape.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Exact colours the pixel checks look for. They match the default needle, scale and background
// settings, so any blending or other colour in a pixel makes it miss every run.
const QColor kNeedle(255, 0, 0);
const QColor kTick(0, 0, 0);
const QColor kBack(255, 255, 255);

// The runs of one colour along a row of an image, as first and last column.
using TRuns = std::vector<std::pair<int, int>>;

TRuns runsOf(const QImage& image, int row, const QColor& colour) {
    TRuns runs;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, row) != colour)
            continue;
        // A match continues the last run only when it touches the previous column.
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// Formats a number the way the gauge formats its labels. The success flag is ignored, because the
// result is only compared with label text.
std::string numberText(double value) {
    bool ok = false;
    return FloatToText(value, ok);
}

// A line of the given width centred on x, an even width one pixel more to the left.
std::pair<int, int> line(int x, int width) {
    // For example, width 5 at 93 gives 91..95, and width 2 at 23 gives 22..23.
    return {x - width / 2, x - width / 2 + width - 1};
}

// A gauge on a worksheet of its own.
class AnalogDispTest : public InstrumentHostTest {
protected:
    // Each call adds a new gauge at the fixture's default place and size. Loops therefore get a
    // fresh gauge per case.
    TSGAnalogDisp* addGauge() { return add<TSGAnalogDisp>(TSGAnalogDisp::Kind()); }

    // The gauge's scale as painted after the value reached it at a tick.
    static QImage showValue(TSGAnalogDisp& gauge, double value) {
        // SetValue only stores the value; UpdateDisplay is the tick that moves the scale's needle.
        // Without it the image would still show the previous value.
        gauge.SetValue(value);
        gauge.UpdateDisplay();
        return gauge.FScale->Render();
    }

    // Collects the texts of the labels currently shown, in the order ShownLabels returns them.
    static std::vector<std::string> labelTexts(const TSGAnalogDisp& gauge) {
        std::vector<std::string> texts;
        for (const QLabel* label : gauge.ShownLabels())
            texts.push_back(label->text().toStdString());
        return texts;
    }

    // The gauge's section read into a new gauge of this worksheet.
    TSGAnalogDisp* readBack(const std::string& text) {
        // A successful load must add exactly one instrument. The new one is then at index before,
        // and the dynamic_cast yields null if it is not a gauge.
        const int before = instruments.Count();
        fileLoad.LoadFromText(text);
        if (instruments.Count() != before + 1)
            return nullptr;
        return dynamic_cast<TSGAnalogDisp*>(instruments[before]);
    }
};

// Pins down a fresh gauge: a 6-pixel frame leaves a 188 by 28 scale inside 200 by 40, there is no
// caption and there are no labels.
TEST_F(AnalogDispTest, ANewGaugeHasItsDefaults) {
    TSGAnalogDisp* gauge = addGauge();

    EXPECT_EQ(gauge->geometry(), QRect(0, 0, 200, 40));
    EXPECT_EQ(gauge->FKindCode, 1);
    EXPECT_EQ(gauge->FTypeName, "SGAnalogDisp");
    EXPECT_EQ(gauge->FFormulaKind, kFormulaNumeric);
    EXPECT_TRUE(gauge->FWantsTick);
    EXPECT_FALSE(gauge->FWantsStream);
    EXPECT_FALSE(gauge->FHiddenInRun);
    EXPECT_NE(gauge->FEditComp, nullptr);
    EXPECT_EQ(gauge->FScale->geometry(), QRect(6, 6, 188, 28));
    EXPECT_EQ(gauge->FFrame->geometry(), QRect(0, 0, 200, 40));
    EXPECT_EQ(gauge->FFrame->BrushColor(), kBack);
    EXPECT_EQ(gauge->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(gauge->FFrame->PenWidth(), 6);
    EXPECT_TRUE(gauge->FCaption->isHidden());
    EXPECT_EQ(gauge->FCaptionHeight, 0);
    EXPECT_TRUE(gauge->ShownLabels().empty());

    // Colours are written as $00 followed by six hex digits with red in the lowest byte. That is
    // why the red needle appears as $000000FF and the white background as $00FFFFFF.
    EXPECT_EQ(sectionOf(*gauge), "SGANALOGDISP\r\n"
                                 "denom \"\"\r\n"
                                 "source \"\"\r\n"
                                 "unit \"\"\r\n"
                                 "showName false\r\n"
                                 "showSource false\r\n"
                                 "showUnit false\r\n"
                                 "position x=0 y=0\r\n"
                                 "size x=200 y=40\r\n"
                                 "scaleLabeling false\r\n"
                                 "decimal 2\r\n"
                                 "minScale 0\r\n"
                                 "maxScale 100\r\n"
                                 "spacing 4\r\n"
                                 "subspacing 5\r\n"
                                 "thickness 3\r\n"
                                 "subThickness 2\r\n"
                                 "bckGndColor $00FFFFFF\r\n"
                                 "scaleBckGndColor $00FFFFFF\r\n"
                                 "needleColor $000000FF\r\n"
                                 "scaleColor $00000000\r\n"
                                 "frameColor $00C0C0C0\r\n"
                                 "framewidth 6\r\n");
}

TEST_F(AnalogDispTest, NearestRoundsAHalfToTheEvenNeighbour) {
    // Halves go to the even neighbour in both signs, so 70.5 gives 70 but 71.5 gives 72. The last
    // two pairs are the raw offsets 141 * 0.25 and 141 * 0.75 used by the needle test.
    const std::pair<double, int64_t> cases[] = {{70.5, 70},  {71.5, 72},   {2.5, 2},  {3.5, 4},
                                                {-2.5, -2},  {-3.5, -4},   {0.49, 0}, {0.51, 1},
                                                {35.25, 35}, {105.75, 106}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(TAnalogDisp::Nearest(x), expected) << x;
    // NaN maps to 0, which is what keeps a NaN needle at the left end.
    EXPECT_EQ(TAnalogDisp::Nearest(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Where the needle of a 200 pixels wide gauge stands: its scale is 188 wide, L = 23, R = 164.
struct NeedleCase {
    const char* name;
    double min;
    double max;
    double value;
    // Expected centre column of the needle within the scale image.
    int x;
};

TEST_F(AnalogDispTest, TheNeedleStandsAtTheValuesPositionWithinTheEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The offset is Nearest(141 * fraction of the range) added to 23. For example, 50 of 0..100
    // gives 70.5, which becomes 70, so the needle is at 93. A reversed 100..0 range puts 25 at
    // fraction 0.75: 105.75 becomes 106, so the needle is at 129. Out-of-range values clamp to an
    // end, and equal ends rest at 23.
    const NeedleCase cases[] = {
        {"half of 0..100 (70.5 gives the even 70)", 0, 100, 50, 93},
        {"minimum", 0, 100, 0, 23},
        {"maximum", 0, 100, 100, 164},
        {"a quarter (35.25)", 0, 100, 25, 58},
        {"below the minimum", 0, 100, -10, 23},
        {"above the maximum", 0, 100, 150, 164},
        {"infinitely above", 0, 100, inf, 164},
        {"not a number rests at the minimum", 0, 100, nan, 23},
        {"a shifted range", -50, 50, 0, 93},
        {"a reversed range", 100, 0, 25, 129},
        {"equal ends rest at the left end", 10, 10, 10, 23},
        {"equal ends, value above", 10, 10, 20, 23},
    };
    for (const NeedleCase& c : cases) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetMin(c.min);
        gauge->SetMax(c.max);

        const QImage image = showValue(*gauge, c.value);

        // A wrong size would make every row check meaningless, so the loop stops here.
        ASSERT_EQ(image.size(), QSize(188, 28)) << c.name;
        // Above the ticks the needle shows whole: nearest(3) + 2 = 5 pixels wide.
        EXPECT_EQ(runsOf(image, 1, kNeedle), TRuns{line(c.x, 5)}) << c.name;
        // Row 27 is the bottom row of the 28-high scale, so the needle spans the full height.
        EXPECT_EQ(runsOf(image, 27, kNeedle), TRuns{line(c.x, 5)}) << c.name;
    }
}

// A NaN value is kept at the minimum as a number, not only drawn there: the stored needle value
// becomes 20.
TEST_F(AnalogDispTest, ANeedleThatIsNotANumberIsKeptAtTheMinimum) {
    TSGAnalogDisp* gauge = addGauge();
    gauge->SetMin(20);

    showValue(*gauge, std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ(gauge->FScale->FValue, 20.0);
}

TEST_F(AnalogDispTest, SpacingFourAndSubSpacingFiveGiveFiveMajorAndFourMinorTicksPerDivision) {
    TSGAnalogDisp* gauge = addGauge();
    // With 0..100 and spacing 4, the majors lie at 23 + (j * 141) div 4, that is, offsets 0, 35,
    // 70, 105 and 141. These are integer divisions, unlike the needle's rounding.
    const QImage image = showValue(*gauge, 50);

    // Row 4 carries only the major ticks (3 wide, from 3 to 25), row 14 the minor ones too
    // (2 wide, from 5 to 22); the needle at 93 lies under the middle major tick.
    const int majors[] = {23, 58, 93, 128, 164};
    TRuns expectedMajors;
    for (int x : majors)
        expectedMajors.push_back(line(x, 3));
    EXPECT_EQ(runsOf(image, 4, kTick), expectedMajors);
    // Major ticks start at row 3 and minor ticks at row 5, so rows 3 and 4 show majors alone and
    // row 2 shows no tick at all.
    EXPECT_EQ(runsOf(image, 3, kTick), expectedMajors);
    EXPECT_EQ(runsOf(image, 2, kTick), TRuns{});

    TRuns expectedAll;
    for (int i = 0; i < 4; ++i) {
        expectedAll.push_back(line(majors[i], 3));
        // ((j * 141) div 4) div 5 for j = 1..4: 7, 14, 21, 28.
        for (int offset : {7, 14, 21, 28})
            expectedAll.push_back(line(majors[i] + offset, 2));
    }
    expectedAll.push_back(line(164, 3));
    EXPECT_EQ(runsOf(image, 14, kTick), expectedAll);
    // Four divisions, each with one major and four minor ticks, plus the closing major at the
    // right end.
    EXPECT_EQ(expectedAll.size(), 21U);
    // The ticks are drawn over the needle, which shows only beside the middle tick.
    EXPECT_EQ(runsOf(image, 14, kNeedle), (TRuns{{91, 91}, {95, 95}}));
    // The scale background is left bare outside the ends.
    EXPECT_EQ(image.pixelColor(0, 14), kBack);
    EXPECT_EQ(image.pixelColor(187, 14), kBack);
}

TEST_F(AnalogDispTest, ThicknessesAreRoundedToWholePixelsWithAHalfGoingToTheEvenNeighbour) {
    // Thickness, tick width, needle width (2 more, a pen of 0 or less drawing a hairline).
    const std::tuple<double, int, int> cases[] = {{3.0, 3, 5}, {2.5, 2, 4},  {3.5, 4, 6}, {1.5, 2, 4},
                                                  {0.4, 1, 2}, {-4.0, 1, 1}, {6.2, 6, 8}};
    for (const auto& [thickness, pixels, needle] : cases) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetThickness(thickness);
        const QImage image = showValue(*gauge, 0);

        // Row 4 shows the major ticks only; the one at 58 is far from the needle.
        const TRuns row4 = runsOf(image, 4, kTick);
        ASSERT_EQ(row4.size(), 5U) << thickness;
        EXPECT_EQ(row4[1], line(58, pixels)) << thickness;
        // With value 0 the needle sits at the left end, 23, well away from the checked tick at 58.
        EXPECT_EQ(runsOf(image, 0, kNeedle), TRuns{line(23, needle)}) << thickness;
    }
}

TEST_F(AnalogDispTest, ColoursOfScaleNeedleAndTicksAreTheirSettings) {
    TSGAnalogDisp* gauge = addGauge();
    // Colours are given with red in the low byte, so 0x00FFFF is yellow, 0x00FF00 is green and
    // 0xFF0000 is blue.
    gauge->SetScaleBackColor(0x00FFFF);
    gauge->SetNeedleColor(0x00FF00);
    gauge->SetScaleColor(0xFF0000);

    const QImage image = showValue(*gauge, 100);

    // Pixel (0,0) is bare background. Column 164 is the needle at the maximum, and (58,14) lies on
    // the second major tick.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(164, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(58, 14), QColor(0, 0, 255));
}

TEST_F(AnalogDispTest, StoringAValueDrawsNothingUntilTheTickAndResetGoesBackToZero) {
    TSGAnalogDisp* gauge = addGauge();
    // Until UpdateDisplay the scale keeps its previous needle value.
    gauge->SetValue(80);
    EXPECT_EQ(gauge->FScale->FValue, 0.0);

    gauge->UpdateDisplay();
    EXPECT_EQ(gauge->FScale->FValue, 80.0);

    // After a number has arrived, a reset clears both the scale and the gauge's stored value to
    // zero.
    gauge->ResetValue();
    EXPECT_EQ(gauge->FScale->FValue, 0.0);
    EXPECT_EQ(gauge->Value(), 0.0);
}

TEST_F(AnalogDispTest, ANeedleSetDirectlyStaysUntilTheFirstNumberArrives) {
    TSGAnalogDisp* gauge = addGauge();
    // The needle is placed on the scale directly, bypassing the gauge's stored value.
    gauge->FScale->SetValue(30);

    gauge->UpdateDisplay();
    // No number has arrived yet, so neither the tick nor the reset moves the needle.
    gauge->ResetValue();
    EXPECT_EQ(gauge->FScale->FValue, 30.0);

    // Text that is not a number also leaves the needle where it is.
    gauge->SetText("Eins");
    gauge->UpdateDisplay();
    EXPECT_EQ(gauge->FScale->FValue, 30.0);
}

TEST_F(AnalogDispTest, LabelsOfZeroToHundredWithSpacingFourAreWholeNumbersUnderTheirTicks) {
    TSGAnalogDisp* gauge = addGauge();
    gauge->SetScaleLabeling(true);

    // Each label text is the value at its major tick: 0..100 split into 4 divisions.
    EXPECT_EQ(labelTexts(*gauge), (std::vector<std::string>{"0", "25", "50", "75", "100"}));
    // Instrument coordinates: the first tick at 6 + 188 div 8 = 29, the span 141.
    const int ticks[] = {29, 64, 99, 134, 170};
    const std::vector<const QLabel*> shown = gauge->ShownLabels();
    ASSERT_EQ(shown.size(), 5U);
    const int labelHeight = TextHeightOf(shown[0]->font());
    ASSERT_GT(labelHeight, 0);
    for (size_t i = 0; i < shown.size(); ++i) {
        const int w = TextWidthOf(shown[i]->text(), shown[i]->font());
        // Each label is as wide as its text and is centred on its tick, with an odd width leaning
        // one pixel left.
        EXPECT_EQ(shown[i]->x(), ticks[i] - w / 2) << i;
        EXPECT_EQ(shown[i]->width(), w) << i;
        // Labels sit at the bottom of the inner area.
        EXPECT_EQ(shown[i]->y(), 6 + 28 - labelHeight) << i;
    }
    EXPECT_EQ(gauge->FLabelHeight, labelHeight);
    // The labels' height is taken from the bottom of the scale, and it comes back when labelling
    // is turned off.
    EXPECT_EQ(gauge->FScale->geometry(), QRect(6, 6, 188, 28 - labelHeight));

    gauge->SetScaleLabeling(false);
    EXPECT_TRUE(gauge->ShownLabels().empty());
    EXPECT_EQ(gauge->FScale->geometry(), QRect(6, 6, 188, 28));
}

TEST_F(AnalogDispTest, LabelsFollowDecimalsRangeAndSpacing) {
    struct LabelCase {
        const char* name;
        double min;
        double max;
        int32_t spacing;
        int32_t decimals;
        std::vector<std::string> expected;
    };
    // Label values are cut, not rounded, to the given decimals and written with a decimal comma:
    // one third becomes 0,33 and two thirds 0,66. The ends are shown without trailing zeros. A
    // spacing of 0 or less labels only the minimum.
    const LabelCase cases[] = {
        {"thirds cut to two decimals", 0, 1, 3, 2, {"0", "0,33", "0,66", "1"}},
        {"thirds cut to no decimals", 0, 10, 3, 0, {"0", "3", "6", "10"}},
        {"negative range", -20, 20, 2, 2, {"-20", "0", "20"}},
        {"one division", 5, 7.5, 1, 1, {"5", "7,5"}},
        {"no division: only the minimum", 0, 100, 0, 2, {"0"}},
        {"negative spacing: only the minimum", 0, 100, -3, 2, {"0"}},
    };
    for (const LabelCase& c : cases) {
        TSGAnalogDisp* gauge = addGauge();
        // The wider gauge gives every label of these cases room, so no case is thinned.
        gauge->SetWidth(400);
        gauge->SetScaleLabeling(true);
        gauge->SetDecimals(c.decimals);
        gauge->SetMin(c.min);
        gauge->SetMax(c.max);
        gauge->SetSpacing(c.spacing);
        EXPECT_EQ(labelTexts(*gauge), c.expected) << c.name;
    }
}

TEST_F(AnalogDispTest, ANarrowGaugeThinsItsLabelsAndStillLabelsTheMaximum) {
    bool gaveWay = false;
    bool thinned = false;
    // Sweeps widths to find those where labels must be dropped to avoid overlap. The minimum is
    // always kept, and the maximum is kept whenever more than one label fits.
    for (int width = 60; width <= 400; width += 2) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetScaleLabeling(true);
        gauge->SetWidth(width);
        const std::vector<std::string> texts = labelTexts(*gauge);
        const std::vector<const QLabel*> shown = gauge->ShownLabels();
        ASSERT_FALSE(texts.empty()) << width;
        EXPECT_EQ(texts.front(), "0") << width;
        // Labels never overlap.
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_LT(shown[i - 1]->geometry().right(), shown[i]->x()) << width << ": " << texts[i];
        if (texts.size() > 1) {
            EXPECT_EQ(texts.back(), "100") << width;
            // The right end of the scale in instrument coordinates: frame 6 plus 7/8 of the scale
            // width, which is the gauge width less 12.
            const int endTick = 6 + (7 * (width - 12)) / 8;
            EXPECT_EQ(shown.back()->x(), endTick - shown.back()->width() / 2) << width;
        }
        thinned = thinned || (texts.size() > 1 && texts.size() < 5);
        // Shows that when room runs out near the right end, the label at 75 is dropped in favour
        // of 100.
        gaveWay = gaveWay || texts == std::vector<std::string>{"0", "25", "50", "100"};
        // Each pass adds a gauge, so it is removed before the next width.
        gauge->Destroy();
    }
    EXPECT_TRUE(thinned) << "no width showed fewer labels than divisions";
    EXPECT_TRUE(gaveWay) << "no width made the last intermediate label give way to the maximum";

    // Twenty divisions on a 120-wide gauge cannot all be labelled. Some thinning must happen while
    // the maximum is still shown.
    TSGAnalogDisp* many = addGauge();
    many->SetScaleLabeling(true);
    many->SetWidth(120);
    many->SetSpacing(20);
    const std::vector<std::string> texts = labelTexts(*many);
    EXPECT_GT(texts.size(), 2U);
    EXPECT_LT(texts.size(), 21U);
    EXPECT_EQ(texts.back(), "100");
}

TEST_F(AnalogDispTest, TheCaptionIsMadeOfNameUnitAndFormulaAsTheFlagsAsk) {
    struct CaptionCase {
        const char* name;
        bool showName;
        bool showUnit;
        bool showSource;
        const char* unit;
        const char* expected;
    };
    // The caption is the name, then " in " and the unit, then " =" and the formula. Parts whose
    // flag is off are left out, and so is an empty unit. Leading spaces remain when the name is
    // hidden.
    const CaptionCase cases[] = {
        {"all three", true, true, true, "bar", "Druck in bar =#3"},
        {"name only", true, false, false, "bar", "Druck"},
        {"unit only", false, true, false, "bar", " in bar"},
        {"formula only", false, false, true, "bar", " =#3"},
        {"name and formula", true, false, true, "bar", "Druck =#3"},
        {"an empty unit is left out", true, true, false, "", "Druck"},
    };
    for (const CaptionCase& c : cases) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetName("Druck");
        gauge->SetSource("#3");
        gauge->SetUnit(c.unit);
        gauge->SetShowName(c.showName);
        gauge->SetShowUnit(c.showUnit);
        gauge->SetShowSource(c.showSource);

        EXPECT_FALSE(gauge->FCaption->isHidden()) << c.name;
        EXPECT_EQ(gauge->FCaption->text().toStdString(), c.expected) << c.name;
        const int captionHeight = TextHeightOf(gauge->FCaption->font());
        EXPECT_EQ(gauge->FCaptionHeight, captionHeight) << c.name;
        // The caption is placed 6 pixels further in than the frame, at x 12 and y 9, and is 182
        // wide. The scale moves down by the caption height plus a 5-pixel gap.
        EXPECT_EQ(gauge->FCaption->geometry(), QRect(12, 9, 182, captionHeight)) << c.name;
        EXPECT_EQ(gauge->FScale->geometry(), QRect(6, 6 + captionHeight + 5, 188, 28 - captionHeight - 5))
            << c.name;
    }

    TSGAnalogDisp* plain = addGauge();
    plain->SetShowName(true);
    // Turning the only flag off again must hide the caption and give all the height back to the
    // scale.
    plain->SetShowName(false);
    EXPECT_TRUE(plain->FCaption->isHidden());
    EXPECT_EQ(plain->FCaptionHeight, 0);
    EXPECT_EQ(plain->FScale->geometry(), QRect(6, 6, 188, 28));
}

TEST_F(AnalogDispTest, CaptionAndLabelsShareTheHeightWithTheScale) {
    TSGAnalogDisp* gauge = addGauge();
    // A taller gauge with a thinner frame leaves an inner area of 192 by 72 for caption, gap,
    // scale and labels together.
    gauge->SetHeight(80);
    gauge->SetFrameWidth(4);
    gauge->SetShowName(true);
    gauge->SetScaleLabeling(true);
    const int captionHeight = gauge->FCaptionHeight;
    const int labelHeight = gauge->FLabelHeight;
    ASSERT_GT(captionHeight, 0);
    ASSERT_GT(labelHeight, 0);

    const int scaleTop = 4 + captionHeight + 5;
    const int scaleHeight = 72 - captionHeight - 5 - labelHeight;
    EXPECT_EQ(gauge->FScale->geometry(), QRect(4, scaleTop, 192, scaleHeight));
    // Labels start directly below the scale.
    EXPECT_EQ(gauge->FLabelTop, scaleTop + scaleHeight);
    for (const QLabel* label : gauge->ShownLabels())
        EXPECT_EQ(label->y(), scaleTop + scaleHeight);
}

// Settings that leave nothing sensible to draw, as the sheet or a project file may give them:
// the gauge still draws at once, keeps only as many labels as fit, and saves the value as it
// was given. (Negative counts are never read from either; they are drawn in a test below.)
struct UndrawableCase {
    const char* name;
    double min;
    double max;
    int32_t spacing;
    int32_t subSpacing;
    double thickness;
    const char* line;
};

TEST_F(AnalogDispTest, SettingsThatCannotBeDrawnDrawPromptlyAndAreSavedUnchanged) {
    // Each case names the section line that must carry the given value unchanged, even though it
    // cannot be drawn as given. The drawing still has to finish.
    const UndrawableCase cases[] = {
        {"a million divisions", 0, 100, 1000000, 5, 3.0, "spacing 1000000"},
        {"a million subdivisions", 0, 100, 4, 1000000, 3.0, "subspacing 1000000"},
        {"a million of both", 0, 100, 1000000, 1000000, 3.0, "subspacing 1000000"},
        {"the largest divisions", 0, 100, 2147483647, 2147483647, 3.0, "spacing 2147483647"},
        {"no division", 0, 100, 0, 5, 3.0, "spacing 0"},
        {"equal ends", 50, 50, 4, 5, 3.0, "maxScale 50"},
        {"a huge thickness", 0, 100, 4, 5, 1e9, "thickness 1000000000"},
    };
    for (const UndrawableCase& c : cases) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetScaleLabeling(true);
        gauge->SetMin(c.min);
        gauge->SetMax(c.max);
        gauge->SetSpacing(c.spacing);
        gauge->SetSubSpacing(c.subSpacing);
        gauge->SetThickness(c.thickness);

        const QImage image = showValue(*gauge, 75);
        ASSERT_FALSE(image.isNull()) << c.name;
        // Forces a synchronous paint of the whole gauge with these settings, not only the scale
        // image.
        gauge->repaint();
        // However many divisions, no more labels than the width has room for.
        EXPECT_LE(gauge->FScaleLabels.size(), static_cast<size_t>(gauge->width() / 5)) << c.name;
        ASSERT_FALSE(gauge->ShownLabels().empty()) << c.name;
        // The minimum is always labelled first, formatted like any label.
        EXPECT_EQ(gauge->ShownLabels().front()->text().toStdString(), numberText(c.min)) << c.name;

        const std::string text = sectionOf(*gauge);
        EXPECT_NE(text.find(std::string(c.line) + "\r\n"), std::string::npos) << c.name << "\n" << text;
        TSGAnalogDisp* loaded = readBack(text);
        ASSERT_NE(loaded, nullptr) << c.name;
        // Reading the written section back and writing it again must give the same text, so no
        // value is clamped on either path.
        EXPECT_EQ(sectionOf(*loaded), text) << c.name;
        loaded->Destroy();
        gauge->Destroy();
    }
}

TEST_F(AnalogDispTest, MoreDivisionsThanPixelsFillTheSpanWithTicks) {
    TSGAnalogDisp* gauge = addGauge();
    gauge->SetSpacing(1000000);
    const QImage image = showValue(*gauge, 100);

    // Every column from L - 1 to R + 1 is a major tick.
    EXPECT_EQ(runsOf(image, 4, kTick), (TRuns{{22, 165}}));
    EXPECT_EQ(image.pixelColor(21, 4), kBack);
}

TEST_F(AnalogDispTest, WithoutDivisionsOnlyTheClosingTickIsDrawn) {
    for (int32_t spacing : {0, -1, -1000}) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetSpacing(spacing);
        const QImage image = showValue(*gauge, 50);

        // With no division only the right end gets a tick, so the needle at 93 shows whole.
        EXPECT_EQ(runsOf(image, 14, kTick), TRuns{line(164, 3)}) << spacing;
        EXPECT_EQ(runsOf(image, 14, kNeedle), TRuns{line(93, 5)}) << spacing;
    }
}

TEST_F(AnalogDispTest, ASubSpacingOfOneOrLessDrawsNoMinorTicks) {
    for (int32_t subSpacing : {1, 0, -5}) {
        TSGAnalogDisp* gauge = addGauge();
        gauge->SetSubSpacing(subSpacing);
        const QImage image = showValue(*gauge, 0);

        // Row 14 would show minor ticks if any were drawn. Matching row 4 means only the five
        // majors exist.
        EXPECT_EQ(runsOf(image, 14, kTick), runsOf(image, 4, kTick)) << subSpacing;
        EXPECT_EQ(runsOf(image, 14, kTick).size(), 5U) << subSpacing;
    }
}

TEST_F(AnalogDispTest, ASectionIsReadIntoANewGaugeAndWrittenBackTheSame) {
    const std::string text = "SGANALOGDISP\r\n"
                             "denom \"Druck\"\r\n"
                             "source \"#3*2\"\r\n"
                             "unit \"bar\"\r\n"
                             "showName true\r\n"
                             "showSource true\r\n"
                             "showUnit true\r\n"
                             "position x=40 y=30\r\n"
                             "size x=240 y=70\r\n"
                             "scaleLabeling true\r\n"
                             "decimal 1\r\n"
                             "minScale -1,5\r\n"
                             "maxScale 1,5\r\n"
                             "spacing 3\r\n"
                             "subspacing 2\r\n"
                             "thickness 2,5\r\n"
                             "subThickness 1\r\n"
                             "bckGndColor $00EEEEEE\r\n"
                             "scaleBckGndColor $00FFFF00\r\n"
                             "needleColor $0000FF00\r\n"
                             "scaleColor $00800000\r\n"
                             "frameColor $00404040\r\n"
                             "framewidth 3\r\n";

    // Prepares the fixture's loader for this instrument kind before the section is read.
    sectionFor(TSGAnalogDisp::Kind());
    TSGAnalogDisp* gauge = readBack(text);

    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->geometry(), QRect(40, 30, 240, 70));
    EXPECT_EQ(gauge->FCaption->text(), QStringLiteral("Druck in bar =#3*2"));
    // Range -1,5..1,5 in 3 divisions gives steps of 1, each written with one decimal.
    EXPECT_EQ(labelTexts(*gauge), (std::vector<std::string>{"-1,5", "-0,5", "0,5", "1,5"}));
    EXPECT_EQ(gauge->FFrame->BrushColor(), QColor(238, 238, 238));
    EXPECT_EQ(gauge->FFrame->PenWidth(), 3);
    // The decimal-comma numbers and colour codes are written back exactly as read.
    EXPECT_EQ(sectionOf(*gauge), text);
}

TEST_F(AnalogDispTest, EverySetterRenewsTheOverlay) {
    TSGAnalogDisp* gauge = addGauge();
    overlayRenewals = 0;

    gauge->SetUnit("V");
    gauge->SetShowUnit(true);
    gauge->SetScaleLabeling(true);
    gauge->SetDecimals(1);
    gauge->SetMin(-1);
    gauge->SetMax(1);
    gauge->SetSpacing(2);
    gauge->SetSubSpacing(3);
    gauge->SetThickness(1);
    gauge->SetSubThickness(1);
    gauge->SetBackColor(0);
    gauge->SetScaleBackColor(0);
    gauge->SetNeedleColor(0);
    gauge->SetScaleColor(0);
    gauge->SetFrameColor(0);
    gauge->SetFrameWidth(2);

    // One renewal per setter call above: 16 calls, none of them skipped and none counted twice.
    EXPECT_EQ(overlayRenewals, 16);
}

} // namespace
