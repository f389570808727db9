/*
 * Checks each row type of the property sheet: where its controls sit, which captions and colours
 * it carries, how it loads the shown instrument, and what it applies, refuses or reports when the
 * user types, clicks or answers a dialog. Every test works on the fixture's gauge and reads
 * Gauge.Calls to see which setters ran and in which order; showGauge clears that log after
 * loading. Table-driven tests reset the values they touch before each case and click the worksheet
 * after it, so the next case starts with no field focused.
 */
#include "ui/PropertyRows.h"

#include "ui/PropertyFixture.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {

using TCalls = std::vector<std::string>;

// The colour both swatches show before any instrument has been loaded into them.
const QColor kSwatchStart(255, 128, 64);
// The gauge's own colour, $004080FF, happens to be the same orange.
const QColor kGaugeColour(255, 128, 64);

class PropertyRowsTest : public PropertyFixture {};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(PropertyRowsTest, ControlsSitAtTheirPlacesInTheirRows) {
    struct TCase {
        const char* name;
        QWidget* control;
        QRect place;
    };
    // Geometries are relative to each control's own row; a refused value's report line sits below
    // the edit at y 27.
    const TCase cases[] = {
        {"Titel caption", Rows.Titel->Label, {10, 10, 200, 20}},
        {"Linie line", Rows.Linie->Line, {10, 0, 350, 1}},
        {"Beschreibung text", Rows.Help->Text, {6, 10, 360, kHelpHeight}},
        {"Zeichenfeld caption", Rows.Name->Label, {10, 10, 130, 20}},
        {"Zeichenfeld edit", Rows.Name->Edit, {140, 7, 220, 20}},
        {"Eingang caption", Rows.Source->Label, {10, 10, 130, 20}},
        {"Eingang edit", Rows.Source->Edit, {140, 7, 220, 20}},
        {"ZeichenUAuswahl edit", Rows.Unit->Edit, {140, 7, 150, 20}},
        {"ZeichenUAuswahl check", Rows.Unit->Check, {300, 9, 60, 20}},
        {"EingangUAuswahl edit", Rows.Input->Edit, {140, 7, 150, 20}},
        {"AusgangUAuswahl check", Rows.Output->Check, {300, 9, 60, 20}},
        {"IntPaar caption", Rows.Position->Label, {10, 10, 130, 20}},
        {"IntPaar first caption", Rows.Position->Label1, {145, 10, 50, 20}},
        {"IntPaar first edit", Rows.Position->Edit1, {195, 7, 50, 20}},
        {"IntPaar second caption", Rows.Position->Label2, {260, 10, 50, 20}},
        {"IntPaar second edit", Rows.Position->Edit2, {310, 7, 50, 20}},
        {"RealPaar second edit", Rows.Range->Edit2, {310, 7, 50, 20}},
        {"IntFeld edit", Rows.Decimals->Edit, {140, 7, 90, 20}},
        {"RealFeld edit", Rows.Scale->Edit, {140, 7, 90, 20}},
        {"IntDoppel first caption", Rows.Size->Label1, {10, 10, 130, 20}},
        {"IntDoppel first edit", Rows.Size->Edit1, {140, 7, 50, 20}},
        {"IntDoppel second caption", Rows.Size->Label2, {200, 10, 310, 20}},
        {"IntDoppel second edit", Rows.Size->Edit2, {310, 7, 50, 20}},
        {"RealDoppel second edit", Rows.Limits->Edit2, {310, 7, 50, 20}},
        {"Farbe edit", Rows.Color->Edit, {140, 7, 90, 20}},
        {"Farbe swatch", Rows.Color->Swatch, {235, 8, 92, 26}},
        {"Farbe button", Rows.Color->Button, {332, 7, 28, 28}},
        {"Font name", Rows.Font->NameEdit, {140, 7, 90, 20}},
        {"Font size", Rows.Font->SizeEdit, {235, 7, 35, 20}},
        {"Font swatch", Rows.Font->Swatch, {275, 8, 52, 26}},
        {"Font button", Rows.Font->Button, {332, 7, 28, 28}},
        {"AuswahlFeld check", Rows.Frame->Check, {145, 9, 60, 20}},
        {"Dateiauswahl edit", Rows.File->Edit, {140, 7, 187, 20}},
        {"Dateiauswahl button", Rows.File->Button, {332, 7, 28, 28}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.control->geometry(), c.place) << c.name;
}

// "=" and "=>" keep their left and top and take the width their text needs, ending before the
// formula field at 140.
TEST_F(PropertyRowsTest, TheSymbolsBeforeAFormulaFieldShowWholeAndEndBeforeIt) {
    struct TCase {
        const char* name;
        QLabel* label;
        QRect place;
    };
    // Only the top-left and height are fixed; the width may grow to fit the text as long as the
    // label ends before x 140.
    const TCase cases[] = {
        {"Eingang equals", Rows.Source->EqualsLabel, {128, 10, 8, 20}},
        {"EingangUAuswahl equals", Rows.Input->EqualsLabel, {128, 10, 8, 20}},
        {"AusgangUAuswahl arrow", Rows.Output->ArrowLabel, {118, 10, 12, 20}},
    };
    for (const TCase& c : cases) {
        const QRect shown = c.label->geometry();
        EXPECT_EQ(shown.topLeft(), c.place.topLeft()) << c.name;
        EXPECT_EQ(shown.height(), c.place.height()) << c.name;
        EXPECT_GE(shown.width(), c.place.width()) << c.name;
        EXPECT_GE(shown.width(), c.label->fontMetrics().horizontalAdvance(c.label->text())) << c.name;
        EXPECT_LE(shown.right(), 139) << c.name;
    }
}

TEST_F(PropertyRowsTest, AClickOnTheSecondFieldOfADoubleRowReachesTheFieldNotTheCaptionBelowIt) {
    // The point (335, 17) lies inside both the second edit and the wide second caption, so the
    // edit must sit above the caption to take the click.
    EXPECT_EQ(Rows.Size->childAt(335, 17), Rows.Size->Edit2);
    EXPECT_EQ(Rows.Limits->childAt(335, 17), Rows.Limits->Edit2);
}

TEST_F(PropertyRowsTest, SignalRowsCarryFixedCaptions) {
    struct TCase {
        const char* name;
        QString shown;
        QString expected;
    };
    const TCase cases[] = {
        {"Eingang", Rows.Source->Label->text(), "Signaleingang"},
        {"Eingang equals", Rows.Source->EqualsLabel->text(), "="},
        {"EingangUAuswahl", Rows.Input->Label->text(), "Eingang"},
        {"EingangUAuswahl check", Rows.Input->Check->text(), "Zeigen"},
        {"EingangUAuswahl equals", Rows.Input->EqualsLabel->text(), "="},
        {"AusgangUAuswahl", Rows.Output->Label->text(), "Signalausgang"},
        {"AusgangUAuswahl check", Rows.Output->Check->text(), "Zeigen"},
        {"AusgangUAuswahl arrow", Rows.Output->ArrowLabel->text(), "=>"},
        {"caption passed in", Rows.Unit->Label->text(), "Einheit"},
        {"check caption passed in", Rows.Frame->Check->text(), "Ja"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.name;
    EXPECT_TRUE(Rows.Titel->Label->font().bold());
    EXPECT_FALSE(Rows.Name->Label->font().bold());
}

TEST_F(PropertyRowsTest, OnlyTheInputAndOutputRowsAreTinted) {
    showGauge();
    // These three rows fill their background with kSignalRowColor; pixel (2, 2) lies inside each
    // row and outside its controls.
    const std::vector<QWidget*> tinted = {Rows.Source, Rows.Input, Rows.Output};
    for (QWidget* row : tinted)
        EXPECT_EQ(row->grab().toImage().pixelColor(2, 2), kSignalRowColor);
    const std::vector<QWidget*> plain = {Rows.Titel,    Rows.Name,  Rows.Unit,
                                         Rows.Position, Rows.Color, Rows.File};
    // The other rows fill nothing and inherit the sheet's window colour.
    const QColor sheetColour = Rows.Listing->Box->widget()->palette().color(QPalette::Window);
    for (QWidget* row : plain) {
        EXPECT_FALSE(row->autoFillBackground());
        EXPECT_EQ(row->palette().color(QPalette::Window), sheetColour);
    }
}

TEST_F(PropertyRowsTest, TheSeparatorIsOneSilverPixelHigh) {
    showGauge();
    EXPECT_EQ(Rows.Linie->height(), 1);
    EXPECT_EQ(Rows.Linie->width(), kRowWidth);
    // Samples both ends of the one-pixel line at x 10 and 359.
    const QImage image = Rows.Linie->grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 0), kLineColor);
    EXPECT_EQ(image.pixelColor(359, 0), kLineColor);
}

TEST_F(PropertyRowsTest, TheHelpTextIsReadOnlyWrappedAndTakesNoFocus) {
    EXPECT_TRUE(Rows.Help->Text->isReadOnly());
    EXPECT_EQ(Rows.Help->Text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Rows.Help->Text->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Rows.Help->height(), kHelpHeight);
    EXPECT_EQ(Rows.Help->Text->toPlainText(), "Ein Instrument zum Testen aller Zeilen.");
}

// ---------------------------------------------------------------------------------------------
// Loading values

TEST_F(PropertyRowsTest, LoadingShowsEveryValueOfTheInstrumentWithoutApplyingAnything) {
    // Set to true so the loaded check boxes must come out checked, not just stay at their default.
    Gauge.ShowUnit = true;
    Gauge.Frame = true;
    showGauge();
    // Showing the same gauge once more reloads it and must still call no setter.
    Form->ShowObject(&Gauge);
    EXPECT_TRUE(Gauge.Calls.empty());

    struct TCase {
        const char* name;
        QLineEdit* edit;
        QString expected;
    };
    const TCase cases[] = {
        {"name", Rows.Name->Edit, "Gauge"},
        {"formula", Rows.Source->Edit, "#5+1"},
        {"formula with flag", Rows.Input->Edit, "#5+1"},
        {"output channel", Rows.Output->Edit, "12"},
        {"unit", Rows.Unit->Edit, "V"},
        {"x", Rows.Position->Edit1, "10"},
        {"y", Rows.Position->Edit2, "20"},
        {"min", Rows.Range->Edit1, "0,5"},
        {"max", Rows.Range->Edit2, "2,25"},
        {"decimals", Rows.Decimals->Edit, "3"},
        {"scale", Rows.Scale->Edit, "1,5"},
        {"width", Rows.Size->Edit1, "100"},
        {"height", Rows.Size->Edit2, "50"},
        {"low", Rows.Limits->Edit1, "-1,25"},
        {"high", Rows.Limits->Edit2, "8"},
        {"colour", Rows.Color->Edit, "$004080FF"},
        {"font name", Rows.Font->NameEdit, "Courier"},
        {"font size", Rows.Font->SizeEdit, "9"},
        {"file", Rows.File->Edit, "record.dat"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.edit->text(), c.expected) << c.name;
    EXPECT_TRUE(Rows.Input->Check->isChecked());
    EXPECT_FALSE(Rows.Output->Check->isChecked());
    EXPECT_TRUE(Rows.Unit->Check->isChecked());
    EXPECT_TRUE(Rows.Frame->Check->isChecked());
    // 0x004080FF loads as red 255, green 128, blue 64: the lowest byte is red.
    EXPECT_EQ(Rows.Color->Swatch->BrushColor(), QColor(255, 128, 64));
    // The font colour 0x00112233 gives red 0x33, green 0x22, blue 0x11 in the same way.
    EXPECT_EQ(Rows.Font->Swatch->BrushColor(), QColor(0x33, 0x22, 0x11));
    EXPECT_EQ(Rows.File->FileName(), "record.dat");
}

TEST_F(PropertyRowsTest, SwatchesShowOrangeUntilTheFirstLoad) {
    // Changed before any load, so the swatch still shows its start colour until the sheet loads
    // the gauge, and 0x00FF0000 then shows as blue.
    Gauge.Color = 0x00FF0000;
    EXPECT_EQ(Rows.Color->Swatch->BrushColor(), kSwatchStart);
    EXPECT_EQ(Rows.Font->Swatch->BrushColor(), kSwatchStart);
    showGauge();
    EXPECT_EQ(Rows.Color->Swatch->BrushColor(), QColor(0, 0, 255));
}

TEST_F(PropertyRowsTest, TheFontSwatchIsBlackForTheDefaultColour) {
    // kColorDefault has no colour of its own in these bytes, so the font swatch shows black for
    // it.
    Gauge.Font.Color = kColorDefault;
    showGauge();
    EXPECT_EQ(Rows.Font->Swatch->BrushColor(), QColor(Qt::black));
}

// ---------------------------------------------------------------------------------------------
// Text and flag rows

// The main window is silver (192, 192, 192), and so is a common frame colour: a white ring
// inside the swatch's outline keeps such a colour visible.
TEST_F(PropertyRowsTest, ASilverSwatchStandsOutOnTheSilverPanel) {
    const QColor silver(192, 192, 192);
    const QColor white(Qt::white);
    // The outline is the outermost pixel on each side, the white ring the next one in, and the
    // swatch colour fills the rest.
    for (TSwatch* swatch : {Rows.Color->Swatch, Rows.Font->Swatch}) {
        swatch->SetBrushColor(silver);
        const QImage image = swatch->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        const int midX = w / 2;
        const int midY = h / 2;
        EXPECT_EQ(image.pixelColor(0, midY), kSwatchPenColor);
        EXPECT_EQ(image.pixelColor(w - 1, midY), kSwatchPenColor);
        EXPECT_EQ(image.pixelColor(midX, 0), kSwatchPenColor);
        EXPECT_EQ(image.pixelColor(midX, h - 1), kSwatchPenColor);
        EXPECT_EQ(image.pixelColor(1, midY), white);
        EXPECT_EQ(image.pixelColor(w - 2, midY), white);
        EXPECT_EQ(image.pixelColor(midX, 1), white);
        EXPECT_EQ(image.pixelColor(midX, h - 2), white);
        EXPECT_EQ(image.pixelColor(2, 2), silver);
        EXPECT_EQ(image.pixelColor(midX, midY), silver);
    }
}

TEST_F(PropertyRowsTest, TextRowsApplyWhateverIsTypedOnEnter) {
    struct TCase {
        const char* name;
        QLineEdit* edit;
        QString typed;
        TCalls calls;
        std::function<std::string()> stored;
    };
    // The name and formula rows go through setters of the element base class, which log nothing,
    // so those cases check the stored value instead of Calls.
    const std::vector<TCase> cases = {
        {"name", Rows.Name->Edit, "Tank 1", {}, [&] { return Gauge.FName; }},
        {"formula", Rows.Source->Edit, "#7*2", {}, [&] { return Gauge.FSource; }},
        {"formula with flag", Rows.Input->Edit, "min(#1;#2)", {}, [&] { return Gauge.FSource; }},
        {"output channel", Rows.Output->Edit, "abc", {"Output=abc"}, [&] { return Gauge.Output; }},
        {"unit", Rows.Unit->Edit, "", {"Unit="}, [&] { return Gauge.Unit; }},
        {"file", Rows.File->Edit, "C:\\x.dat", {"FileName=C:\\x.dat"}, [&] { return Gauge.FileName; }},
    };
    for (const TCase& c : cases) {
        showGauge();
        typeInto(c.edit, c.typed);
        EXPECT_EQ(Gauge.Calls, c.calls) << c.name;
        EXPECT_EQ(c.stored(), c.typed.toStdString()) << c.name;
        clickWorksheet();
    }
    // The file row's FileName() follows the last applied text.
    EXPECT_EQ(Rows.File->FileName(), "C:\\x.dat");
}

TEST_F(PropertyRowsTest, ATextWithACheckBoxAppliesOnlyThePartThatChanged) {
    showGauge();
    typeInto(Rows.Output->Edit, "33");
    EXPECT_EQ(Gauge.Calls, TCalls({"Output=33"}));

    Gauge.Calls.clear();
    QTest::mouseClick(Rows.Output->Check, Qt::LeftButton);
    // Clicking the check box takes the focus from the output field, which applies its text again
    // before the box applies its own state.
    EXPECT_EQ(Gauge.Calls, TCalls({"Output=33", "ShowOutput=1"}))
        << "the field reports once more as it loses the focus, then the check box applies its state";
    EXPECT_TRUE(Gauge.ShowOutput);
}

TEST_F(PropertyRowsTest, ACheckBoxAppliesAtEveryChangeOfItsState) {
    showGauge();
    QTest::mouseClick(Rows.Frame->Check, Qt::LeftButton);
    // Space toggles the box just as a click does, and each toggle calls the setter.
    QTest::keyClick(Rows.Frame->Check, Qt::Key_Space);
    EXPECT_EQ(Gauge.Calls, TCalls({"Frame=1", "Frame=0"}));
    EXPECT_FALSE(Gauge.Frame);
}

// ---------------------------------------------------------------------------------------------
// Number rows

// A refused text is not applied: the field shows the value in force again and the line under it
// says why.
TEST_F(PropertyRowsTest, AnIntegerFieldTakesAWholeNumberWithinItsBoundsAndSaysWhyItRefusesOthers) {
    struct TCase {
        const char* name;
        QString typed;
        TCalls calls;
        QString shownAfter;
        int32_t stored;
        QString report;
    };
    // Leading zeros are accepted, as "007" gives 7; an over-long number such as 2147483648 is
    // refused with the bounds text, not as no number.
    const TCase cases[] = {
        {"negative", "-5", {}, "3", 3, "Erlaubt: 0 bis 15"},
        {"empty", "", {}, "3", 3, "Keine Zahl"},
        {"letter after digits", "12a", {}, "3", 3, "Keine Zahl"},
        {"leading blank", " 12", {}, "3", 3, "Keine Zahl"},
        {"eleven digits", "12345678901", {}, "3", 3, "Erlaubt: 0 bis 15"},
        {"just over 32 bits", "2147483648", {}, "3", 3, "Erlaubt: 0 bis 15"},
        {"just over the bound", "16", {}, "3", 3, "Erlaubt: 0 bis 15"},
        {"leading zeros", "007", {"Decimals=7"}, "7", 7, ""},
        {"largest", "15", {"Decimals=15"}, "15", 15, ""},
        {"smallest", "0", {"Decimals=0"}, "0", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge.Decimals = 3;
        showGauge();
        typeInto(Rows.Decimals->Edit, c.typed);
        EXPECT_EQ(Gauge.Calls, c.calls);
        EXPECT_EQ(Rows.Decimals->Edit->text(), c.shownAfter);
        EXPECT_EQ(Gauge.Decimals, c.stored);
        EXPECT_EQ(Rows.Decimals->Report->text(), c.report);
        // The row's tooltip carries the same text as its report line.
        EXPECT_EQ(Rows.Decimals->toolTip(), c.report);
        clickWorksheet();
        // Losing the focus applies the restored text again and leaves the report as it was.
        EXPECT_EQ(Rows.Decimals->Report->text(), c.report) << "leaving the field is no news";
    }
    // The report line sits under the edit, 12 pixels high, across the row's field area.
    EXPECT_EQ(Rows.Decimals->Report->geometry(), QRect(140, 27, 220, 12));
}

TEST_F(PropertyRowsTest, ARealFieldReadsEitherSeparatorAndShowsTheComma) {
    struct TCase {
        const char* name;
        QString typed;
        TCalls calls;
        QString shownAfter;
        QString report;
    };
    // A point and a comma both parse, and the field then shows the value in its normal form with a
    // comma, e.g. "2,50" as "2,5".
    const TCase cases[] = {
        {"point", "1.5", {"Scale=1.5"}, "1,5", ""},
        {"comma", "1,5", {"Scale=1.5"}, "1,5", ""},
        {"normal form", "2,50", {"Scale=2.5"}, "2,5", ""},
        {"no bounds declared", "-1e300", {"Scale=-1e+300"}, "-1E300", ""},
        {"two separators", "1.2.3", {}, "1,5", "Keine Zahl"},
        {"letters", "x", {}, "1,5", "Keine Zahl"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge.Scale = 1.5;
        showGauge();
        typeInto(Rows.Scale->Edit, c.typed);
        EXPECT_EQ(Gauge.Calls, c.calls);
        EXPECT_EQ(Rows.Scale->Edit->text(), c.shownAfter);
        EXPECT_EQ(Rows.Scale->Report->text(), c.report);
        clickWorksheet();
    }
}

TEST_F(PropertyRowsTest, LettersInARealPairRestoreBothFieldsToTheCurrentValues) {
    showGauge();
    // Changed directly, so the sheet still shows 2,25 while the instrument holds 4.75.
    Gauge.Max = 4.75; // changed behind the sheet's back
    typeInto(Rows.Range->Edit1, "abc");
    EXPECT_TRUE(Gauge.Calls.empty());
    // After a refused text, both fields reload from the instrument, so the second shows the
    // changed 4.75.
    EXPECT_EQ(Rows.Range->Edit1->text(), "0,5");
    EXPECT_EQ(Rows.Range->Edit2->text(), "4,75");
    EXPECT_EQ(Rows.Range->Report->text(), "Keine Zahl");

    typeInto(Rows.Range->Edit2, "6.125");
    EXPECT_EQ(Gauge.Calls, TCalls({"Min=0.5", "Max=6.125"}))
        << "the first field reports its restored value once more as it loses the focus";
    EXPECT_EQ(Rows.Range->Edit2->text(), "6,125");
    EXPECT_EQ(Rows.Range->Report->text(), "");
}

TEST_F(PropertyRowsTest, AnIntegerPairAppliesOnlyTheFieldThatReported) {
    showGauge();
    // Changed directly; only the field that reported is applied, so Left keeps 99.
    Gauge.Left = 99; // the first field still shows 10
    typeInto(Rows.Position->Edit2, "33");
    EXPECT_EQ(Gauge.Calls, TCalls({"Top=33"}));
    EXPECT_EQ(Gauge.Left, 99);

    clickWorksheet();
    Gauge.Calls.clear();
    typeInto(Rows.Position->Edit1, "4x");
    EXPECT_TRUE(Gauge.Calls.empty());
    // The refusal reloads both fields, so the first now shows the 99 set earlier.
    EXPECT_EQ(Rows.Position->Edit1->text(), "99") << "a refused text gives way to the value in force";
    EXPECT_EQ(Rows.Position->Edit2->text(), "33");
    EXPECT_EQ(Rows.Position->Report->text(), "Keine Zahl");

    // A position may lie left of the origin, within its bounds.
    typeInto(Rows.Position->Edit1, "-40");
    EXPECT_EQ(Gauge.Left, -40);
    EXPECT_EQ(Rows.Position->Report->text(), "");
    // One below the lower bound is refused, and the field falls back to -40.
    typeInto(Rows.Position->Edit1, "-1000001");
    EXPECT_EQ(Gauge.Left, -40);
    EXPECT_EQ(Rows.Position->Edit1->text(), "-40");
    EXPECT_EQ(Rows.Position->Report->text(), "Erlaubt: -1000000 bis 1000000");
}

TEST_F(PropertyRowsTest, EditingTheSecondFieldOfADoubleRowReappliesTheFirst) {
    struct TCase {
        const char* name;
        std::function<void()> changeFirstBehind;
        TEEEDoppelFeld* row;
        QString typed;
        TCalls calls;
        QString shownAfter;
        QString report;
    };
    // Editing the second field also applies the first field's shown text, 100, over the 5 set
    // behind the sheet; a refused second value still applies the first and then reloads the second
    // from the instrument.
    const std::vector<TCase> cases = {
        {"integers", [&] { Gauge.Width = 5; }, Rows.Size, "9", {"Width=100", "Height=9"}, "9", ""},
        {"integers, second refused", [&] { Gauge.Width = 5; }, Rows.Size, "-9", {"Width=100"}, "50",
         "Erlaubt: 0 bis 4000"},
        {"integers, second too large", [&] { Gauge.Width = 5; }, Rows.Size, "100000", {"Width=100"}, "50",
         "Erlaubt: 0 bis 4000"},
        {"reals", [&] { Gauge.Low = 5; }, Rows.Limits, "9,5", {"Low=-1.25", "High=9.5"}, "9,5", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge.Width = 100;
        Gauge.Height = 50;
        showGauge();
        c.changeFirstBehind();
        typeInto(c.row->Edit2, c.typed);
        EXPECT_EQ(Gauge.Calls, c.calls);
        EXPECT_EQ(c.row->Edit2->text(), c.shownAfter) << "the field shows the value in force";
        EXPECT_EQ(c.row->Report->text(), c.report);
        clickWorksheet();
    }
}

// ---------------------------------------------------------------------------------------------
// Colour row

TEST_F(PropertyRowsTest, AColourFieldTakesAnIntegerInDecimalOrHexadecimal) {
    struct TCase {
        const char* name;
        QString typed;
        TCalls calls;
        QColor swatch;
        QString shownAfter;
        QString report;
    };
    // "$FF" and "255" both give $000000FF, pure red; a word or an empty field is refused and the
    // swatch keeps the gauge's orange.
    const TCase cases[] = {
        {"hexadecimal", "$FF", {"Color=$000000FF"}, QColor(255, 0, 0), "$000000FF", ""},
        {"decimal", "255", {"Color=$000000FF"}, QColor(255, 0, 0), "$000000FF", ""},
        {"blue", "$00FF0000", {"Color=$00FF0000"}, QColor(0, 0, 255), "$00FF0000", ""},
        {"a word", "red", {}, kGaugeColour, "$004080FF", "Keine Zahl"},
        {"empty", "", {}, kGaugeColour, "$004080FF", "Keine Zahl"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge.Color = 0x004080FF;
        showGauge();
        typeInto(Rows.Color->Edit, c.typed);
        EXPECT_EQ(Gauge.Calls, c.calls);
        EXPECT_EQ(Rows.Color->Edit->text(), c.shownAfter) << "the field shows the colour in force";
        EXPECT_EQ(Rows.Color->Swatch->BrushColor(), c.swatch);
        EXPECT_EQ(Rows.Color->Report->text(), c.report);
        clickWorksheet();
    }
}

TEST_F(PropertyRowsTest, ATypedColourIsWhatTheDialogOpensWith) {
    showGauge();
    // Typed and applied first, so the dialog opens with red instead of the gauge's former orange.
    typeInto(Rows.Color->Edit, "$FF");
    QTest::mouseClick(Rows.Color->Button, Qt::LeftButton);
    ASSERT_EQ(ColorDialogOpenedWith.size(), 1u);
    EXPECT_EQ(ColorDialogOpenedWith[0], QColor(255, 0, 0));
}

TEST_F(PropertyRowsTest, AColourChosenInTheDialogIsAppliedAndShown) {
    // The swatch and the button each open the same colour dialog.
    for (QWidget* opener :
         {static_cast<QWidget*>(Rows.Color->Swatch), static_cast<QWidget*>(Rows.Color->Button)}) {
        Gauge.Color = 0x004080FF;
        showGauge();
        ColorDialogOpenedWith.clear();
        ColorAnswer = QColor(0, 255, 0);
        QTest::mouseClick(opener, Qt::LeftButton);
        ASSERT_EQ(ColorDialogOpenedWith.size(), 1u);
        // The dialog opens with the gauge's colour, and the chosen green comes back as $0000FF00.
        EXPECT_EQ(ColorDialogOpenedWith[0], QColor(255, 128, 64));
        EXPECT_EQ(Gauge.Calls, TCalls({"Color=$0000FF00"}));
        EXPECT_EQ(Rows.Color->Edit->text(), "$0000FF00");
        EXPECT_EQ(Rows.Color->Swatch->BrushColor(), QColor(0, 255, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Font row

TEST_F(PropertyRowsTest, AFontSizeWithALetterKeepsTheSizeButTheTypedNameIsApplied) {
    showGauge();
    // The name is typed without Enter, so it is applied only when the focus moves to the size
    // field.
    typeInto(Rows.Font->NameEdit, "Arial", false);
    typeInto(Rows.Font->SizeEdit, "1x");
    ASSERT_FALSE(Gauge.Calls.empty());
    // The refused size keeps 9, but the typed name Arial is applied together with it.
    EXPECT_EQ(Gauge.Calls.back(), "Font=Arial/9/$00112233/1");
    EXPECT_EQ(Gauge.Font, (TFontData{"Arial", 9, 0x00112233, fsBold}));
    EXPECT_EQ(Rows.Font->SizeEdit->text(), "9");
    EXPECT_EQ(Rows.Font->Report->text(), "Keine Zahl");

    typeInto(Rows.Font->SizeEdit, "600");
    EXPECT_EQ(Gauge.Font.Size, 9);
    EXPECT_EQ(Rows.Font->SizeEdit->text(), "9");
    // 600 is beyond the size bounds, so the size keeps 9 and the report names the bounds.
    EXPECT_EQ(Rows.Font->Report->text(), "Erlaubt: -500 bis 500");

    typeInto(Rows.Font->SizeEdit, "-12");
    EXPECT_EQ(Gauge.Font.Size, -12) << "a negative size is one in pixels";
    EXPECT_EQ(Rows.Font->Report->text(), "");
}

TEST_F(PropertyRowsTest, AValidFontSizeIsAppliedWithTheName) {
    showGauge();
    typeInto(Rows.Font->SizeEdit, "14");
    EXPECT_EQ(Gauge.Calls, TCalls({"Font=Courier/14/$00112233/1"}));
}

TEST_F(PropertyRowsTest, AFontChosenInTheDialogIsAppliedAndShown) {
    showGauge();
    // The chosen font is italic, logged as style 2.
    FontAnswer = TFontData{"Times", 12, 0x00112233, fsItalic};
    QTest::mouseClick(Rows.Font->Button, Qt::LeftButton);
    ASSERT_EQ(FontDialogOpenedWith.size(), 1u);
    EXPECT_EQ(FontDialogOpenedWith[0], (TFontData{"Courier", 9, 0x00112233, fsBold}));
    EXPECT_EQ(Gauge.Calls, TCalls({"Font=Times/12/$00112233/2"}));
    EXPECT_EQ(Rows.Font->NameEdit->text(), "Times");
    EXPECT_EQ(Rows.Font->SizeEdit->text(), "12");
}

TEST_F(PropertyRowsTest, AColourChosenForTheFontKeepsTheRestOfTheFont) {
    showGauge();
    ColorAnswer = QColor(255, 0, 0);
    // The font row's swatch opens the colour dialog with the font's colour and applies only a new
    // colour, keeping name, size and style.
    QTest::mouseClick(Rows.Font->Swatch, Qt::LeftButton);
    ASSERT_EQ(ColorDialogOpenedWith.size(), 1u);
    EXPECT_EQ(ColorDialogOpenedWith[0], QColor(0x33, 0x22, 0x11));
    EXPECT_EQ(Gauge.Calls, TCalls({"Font=Courier/9/$000000FF/1"}));
    EXPECT_EQ(Rows.Font->Swatch->BrushColor(), QColor(255, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Cancelled dialogs

TEST_F(PropertyRowsTest, ACancelledDialogAppliesTheValueShownBefore) {
    struct TCase {
        const char* name;
        std::function<void()> prepare;
        std::function<QWidget*()> opener;
        TCalls calls;
        std::function<bool()> unchanged;
    };
    const TFontData font{"Courier", 9, 0x00112233, fsBold};
    // No answer is set, so each dialog is cancelled; the row still applies the value it showed
    // once, kColorDefault coming out as "$20000000" and an empty font name as "default".
    const std::vector<TCase> cases = {
        {"colour row, swatch",
         [] {},
         [&] { return Rows.Color->Swatch; },
         {"Color=$004080FF"},
         [&] { return Gauge.Color == 0x004080FF; }},
        {"colour row, default colour",
         [&] { Gauge.Color = kColorDefault; },
         [&] { return Rows.Color->Button; },
         {"Color=$20000000"},
         [&] { return Gauge.Color == kColorDefault; }},
        {"font row, font dialog",
         [] {},
         [&] { return Rows.Font->Button; },
         {"Font=Courier/9/$00112233/1"},
         [&] { return Gauge.Font == font; }},
        {"font row, colour dialog",
         [] {},
         [&] { return Rows.Font->Swatch; },
         {"Font=Courier/9/$00112233/1"},
         [&] { return Gauge.Font == font; }},
        {"font row, default colour",
         [&] { Gauge.Font.Color = kColorDefault; },
         [&] { return Rows.Font->Swatch; },
         {"Font=Courier/9/$20000000/1"},
         [&] { return Gauge.Font.Color == kColorDefault; }},
        {"font row, empty name becomes default",
         [&] { Gauge.Font.Name = ""; },
         [&] { return Rows.Font->Button; },
         {"Font=default/9/$00112233/1"},
         [&] { return Gauge.Font.Name == "default"; }},
    };
    for (const TCase& c : cases) {
        Gauge.Color = 0x004080FF;
        Gauge.Font = font;
        c.prepare();
        showGauge();
        QTest::mouseClick(c.opener(), Qt::LeftButton);
        EXPECT_EQ(Gauge.Calls, c.calls) << c.name;
        EXPECT_TRUE(c.unchanged()) << c.name;
    }
    // The last case leaves the name field showing the name that was applied.
    EXPECT_EQ(Rows.Font->NameEdit->text(), "default");
}

// ---------------------------------------------------------------------------------------------
// File row

TEST_F(PropertyRowsTest, AFileInTheProjectFolderIsKeptByItsBareName) {
    struct TCase {
        const char* name;
        std::string projectPath;
        QString chosen;
        std::string stored;
    };
    // The bare name is kept only for a file directly in the project folder; a sub-folder, a file
    // without extension or no project folder keeps the full path.
    const TCase cases[] = {
        {"in the project folder", "/data/proj/", "/data/proj/rec.dat", "rec.dat"},
        {"in a project folder with a dot", "/data/v1.2/", "/data/v1.2/rec.dat", "rec.dat"},
        {"in another folder", "/data/proj/", "/data/other/rec.dat", "/data/other/rec.dat"},
        {"in a sub-folder", "/data/proj/", "/data/proj/sub/rec.dat", "/data/proj/sub/rec.dat"},
        {"without extension", "/data/proj/", "/data/proj/rec", "/data/proj/rec"},
        {"no project folder", "", "/data/proj/rec.dat", "/data/proj/rec.dat"},
    };
    for (const TCase& c : cases) {
        ProjectPath = c.projectPath;
        FileAnswer = c.chosen;
        showGauge();
        QTest::mouseClick(Rows.File->Button, Qt::LeftButton);
        EXPECT_EQ(Gauge.Calls, TCalls({"FileName=" + c.stored})) << c.name;
        EXPECT_EQ(Rows.File->Edit->text().toStdString(), c.stored) << c.name;
        EXPECT_EQ(Rows.File->FileName(), c.stored) << c.name;
    }
}

TEST_F(PropertyRowsTest, ACancelledFileDialogAppliesNothing) {
    showGauge();
    // An empty answer is a cancelled dialog, which leaves the field and the gauge as they were.
    FileAnswer.reset();
    QTest::mouseClick(Rows.File->Button, Qt::LeftButton);
    EXPECT_EQ(FileDialogOpenedIn.size(), 1u);
    EXPECT_TRUE(Gauge.Calls.empty());
    EXPECT_EQ(Rows.File->Edit->text(), "record.dat");
}

TEST_F(PropertyRowsTest, TheFileDialogStartsInTheProjectFolderElseInTheWorkingFolderOfBuildTime) {
    // Remembers the folder that was current when the fixture built the sheet; changing it now must
    // not move where the dialog opens.
    const QString buildFolder = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    showGauge();
    QTest::mouseClick(Rows.File->Button, Qt::LeftButton);
    // With a project path set, the next opening uses that folder instead.
    ProjectPath = "/data/proj/";
    QTest::mouseClick(Rows.File->Button, Qt::LeftButton);
    // Restores the working folder before the checks, so a failing assertion cannot leave it in the
    // temporary folder.
    EXPECT_TRUE(QDir::setCurrent(buildFolder));
    EXPECT_EQ(FileDialogOpenedIn, std::vector<QString>({buildFolder, "/data/proj/"}));
}

TEST_F(PropertyRowsTest, AFormulaRowTellsWhyItsFormulaDoesNotCompile) {
    struct TCase {
        const char* name;
        QWidget* row;
        QLineEdit* edit;
        QLabel* report;
        QString typed;
        QString expected;
    };
    // A formula that does not compile is still applied, and its report explains why; an empty
    // formula compiles to no report, and the output row accepts exactly one channel.
    const std::vector<TCase> cases = {
        {"formula", Rows.Source, Rows.Source->Edit, Rows.Source->Report, "#1000",
         "Lexer: Highest allowed Channel number #999: #1000"},
        {"formula that compiles", Rows.Source, Rows.Source->Edit, Rows.Source->Report, "#5*2", ""},
        {"empty formula: it names nothing yet", Rows.Source, Rows.Source->Edit, Rows.Source->Report, "", ""},
        {"formula with flag", Rows.Input, Rows.Input->Edit, Rows.Input->Report, "#5+*2)(",
         "Unclassifiable statement, expected operand"},
        {"formula with flag that compiles", Rows.Input, Rows.Input->Edit, Rows.Input->Report, "min(#1;#2)", ""},
        {"output channel naming two", Rows.Output, Rows.Output->Edit, Rows.Output->Report, "#1+#2",
         "Binding: Exactly one channel expected"},
        {"output channel", Rows.Output, Rows.Output->Edit, Rows.Output->Report, "#9", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        showGauge();
        typeInto(c.edit, c.typed);
        EXPECT_EQ(c.report->toolTip(), c.expected);
        EXPECT_EQ(c.row->toolTip(), c.expected);
        // The line shows as much of the report as fits.
        EXPECT_EQ(c.report->text(), c.report->fontMetrics().elidedText(c.expected, Qt::ElideRight, c.report->width()));
        EXPECT_EQ(c.report->text().isEmpty(), c.expected.isEmpty());
        clickWorksheet();
    }
    EXPECT_EQ(Rows.Source->Report->geometry(), QRect(140, 27, 220, 12));
    // Rows without a formula have no report line.
    EXPECT_EQ(Rows.Unit->Report, nullptr) << "only formula rows report";

    // Showing an instrument whose formula does not compile tells it at once.
    Gauge.FSource = "#5+$";
    showGauge();
    EXPECT_EQ(Rows.Source->Report->toolTip(), "Lexer: Unclassifiable statement: $");
}

TEST_F(PropertyRowsTest, FormulaFieldsTakeAtMostTheCharactersAFormulaKeeps) {
    // Each formula field cuts input at 255 characters, so 300 typed characters leave 255.
    for (TRowEdit* edit : {Rows.Source->Edit, Rows.Input->Edit, Rows.Output->Edit}) {
        EXPECT_EQ(edit->maxLength(), 255);
        showGauge();
        typeInto(edit, QString(300, QLatin1Char('1')), false);
        EXPECT_EQ(edit->text().size(), 255);
        clickWorksheet();
    }
    // The source and input rows both set FSource, so it holds the 255 characters applied when the
    // focus left the field.
    EXPECT_EQ(Gauge.FSource, std::string(255, '1'));
}

} // namespace
