// The two charts in a whole program: added with their buttons, configured in the property
// panel, fed over UDP on the loopback address, saved and opened, deleted, and zoomed only in run mode.
#include "ChartSamples.h"
#include "ProgramFixture.h"
#include "core/Conversions.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGTimeChart.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/IconButton.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Fixture over ProgramTest that switches number text to a decimal comma for each test and clears
// away every demonstration instrument except the numeric display. The numeric display stays on, so
// the list counts in the tests start at one plus what each test adds.
class ChartWorksheetTest : public ProgramTest {
protected:
    // The base setup runs first so that program exists. The current separator is saved before it
    // is overwritten, so TearDown can put it back.
    void SetUp() override {
        ProgramTest::SetUp();
        separator = DecimalSeparator();
        SetDecimalSeparator(',');
        // These tests count instruments beside the demonstration display: the other
        // demonstration instruments go.
        const std::vector<TSGElementBase*> demo(program->InstrumentList->begin(), program->InstrumentList->end());
        // The list is copied first because destroying a widget changes InstrumentList.
        // Sub-elements are skipped, and Contains is asked again for each one, because destroying
        // one instrument can take others out of the list with it. The delete test shows a multi
        // chart taking its companions along.
        for (TSGElementBase* element : demo)
            if (!element->FIsSubElement && !dynamic_cast<TSGNumericDisp*>(element) &&
                program->InstrumentList->Contains(element))
                AsWidget(element)->Destroy();
    }
    // The separator is restored after the base teardown, so a test that fails still leaves the
    // next test with the separator it found.
    void TearDown() override {
        ProgramTest::TearDown();
        SetDecimalSeparator(separator);
    }

    // Clicks the add button, then walks the whole list and keeps the last element that casts to T.
    // The result is the newest T in list order, or nullptr if the click made none.
    template <class T> T* addBy(QPushButton* button) {
        click(button);
        T* last = nullptr;
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* chart = dynamic_cast<T*>(element))
                last = chart;
        return last;
    }
    // Each add button is paired with the chart class it is expected to produce.
    TSGTimeChart* addTimeChart() { return addBy<TSGTimeChart>(form().ButtonAddTimeChart); }
    TSGMultiTimeChart* addMultiChart() { return addBy<TSGMultiTimeChart>(form().ButtonAddMultiTimeChart); }

    TPropertyForm& properties() { return *program->PropertyForm; }
    // The property form keeps one listing per kind code. The result of ListingAt is dereferenced
    // without a check, so the code must name a kind that has a sheet.
    TEEListing& sheet(int32_t code) { return *properties().ListingAt(code); }
    // In edit mode an overlay widget lies over each instrument. Clicking it selects the instrument
    // and brings its sheet into the property panel, which the tests then read.
    void clickOverlay(TSGElement& element) {
        TEditComp* overlay = program->EditPanel->OverlayOf(element);
        ASSERT_NE(overlay, nullptr);
        click(overlay);
    }

    // The values recorded on one curve.
    static std::vector<double> valuesOf(const TSGTimeChartBase& chart, int curve) {
        std::vector<double> values;
        for (const QCPGraphData& sample : KeptSamples(chart, curve))
            values.push_back(sample.value);
        return values;
    }

    // Holds the separator that was in force before SetUp, so it can be restored.
    char separator = '.';
};

// The caption of a row and, for rows with a check box, the box's caption.
struct RowCase {
    // Position of the row in Entries. It must be below the count handed to expectRows.
    int index;
    // One of the kind strings that expectRows tests. Each string selects the row class that
    // dynamic_cast must find.
    const char* kind;
    const char* caption;
    // Caption of the row's check box. It is left empty for rows that have no box.
    const char* check;
};

// Checks the kind and the captions of every row listed, and that the rest are lines.
void expectRows(const TEEListing& listing, const std::vector<RowCase>& rows, size_t count) {
    ASSERT_EQ(listing.Entries.size(), count);
    // Marks which indices the caller listed, so that only the others are held to be lines.
    std::vector<bool> described(count, false);
    for (const RowCase& row : rows) {
        TEEEintrag* entry = listing.Entries.at(static_cast<size_t>(row.index));
        described[static_cast<size_t>(row.index)] = true;
        const std::string kind = row.kind;
        QLabel* label = nullptr;
        if (kind == "title") {
            auto* title = dynamic_cast<TEEETitel*>(entry);
            ASSERT_NE(title, nullptr) << row.index;
            label = title->Label;
        } else if (kind == "formula" || kind == "text") {
            auto* withCheck = dynamic_cast<TEEEZeichenUAuswahl*>(entry);
            ASSERT_NE(withCheck, nullptr) << row.index;
            // Text and formula rows share the TEEEZeichenUAuswahl base, and only formula rows are
            // also TEEEEingangUAuswahl. The Name row at index 2 must therefore have a check box
            // but must not be an input row.
            EXPECT_EQ(dynamic_cast<TEEEEingangUAuswahl*>(entry) != nullptr, kind == "formula") << row.index;
            label = withCheck->Label;
            EXPECT_EQ(withCheck->Check->text(), QString::fromUtf8(row.check)) << row.index;
        } else if (kind == "plaintext") {
            auto* field = dynamic_cast<TEEEZeichenfeld*>(entry);
            ASSERT_NE(field, nullptr) << row.index;
            label = field->Label;
        } else if (kind == "check") {
            auto* flag = dynamic_cast<TEEEAuswahlFeld*>(entry);
            ASSERT_NE(flag, nullptr) << row.index;
            label = flag->Label;
            EXPECT_EQ(flag->Check->text(), QString::fromUtf8(row.check)) << row.index;
        } else if (kind == "intpair") {
            auto* pair = dynamic_cast<TEEEIntPaar*>(entry);
            ASSERT_NE(pair, nullptr) << row.index;
            label = pair->Label;
        } else if (kind == "realpair") {
            auto* pair = dynamic_cast<TEEERealPaar*>(entry);
            ASSERT_NE(pair, nullptr) << row.index;
            label = pair->Label;
        } else if (kind == "real") {
            auto* field = dynamic_cast<TEEERealFeld*>(entry);
            ASSERT_NE(field, nullptr) << row.index;
            label = field->Label;
        } else if (kind == "int") {
            auto* field = dynamic_cast<TEEEIntFeld*>(entry);
            ASSERT_NE(field, nullptr) << row.index;
            label = field->Label;
        } else if (kind == "check") {
            auto* check = dynamic_cast<TEEEAuswahlFeld*>(entry);
            ASSERT_NE(check, nullptr) << row.index;
            label = check->Label;
            EXPECT_EQ(check->Check->text(), QString::fromUtf8(row.check)) << row.index;
        } else if (kind == "color") {
            auto* color = dynamic_cast<TEEEFarbe*>(entry);
            ASSERT_NE(color, nullptr) << row.index;
            label = color->Label;
        } else if (kind == "help") {
            ASSERT_NE(dynamic_cast<TEEEBeschreibung*>(entry), nullptr) << row.index;
            // Help rows have no single caption label, so the caption check is skipped.
            continue;
        }
        ASSERT_NE(label, nullptr) << row.index;
        EXPECT_EQ(label->text(), QString::fromUtf8(row.caption)) << row.index;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!described[i]) {
            EXPECT_NE(dynamic_cast<TEEELinie*>(listing.Entries[i]), nullptr) << i << " should be a line";
        }
    }
}

// Of the 27 rows, 19 are listed. The other eight, at 1, 5, 8, 12, 16, 18, 24 and 26, must be
// separator lines.
TEST_F(ChartWorksheetTest, TheTimeChartSheetHasItsTwentySevenRows) {
    expectRows(sheet(TSGTimeChart::kKindCode),
               {{0, "title", "Zeitdiagramm", ""},
                {2, "text", "Name", "Zeigen"},
                {3, "formula", "Eingang", "Zeigen"},
                {4, "text", "Einheit", "Zeigen"},
                {6, "intpair", "Position", ""},
                {7, "intpair", "Abmaße", ""},
                {9, "real", "Abtastperiode/Sek", ""},
                {10, "check", "Abtastung", "Jeden Wert"},
                {11, "real", "Verlauf/Std", ""},
                {13, "realpair", "Zeitskala X", ""},
                {14, "realpair", "Werteskala Y", ""},
                {15, "check", "Werteskala", "Y automatisch"},
                {17, "intpair", "Skalenteilung", ""},
                {19, "color", "Hintergrundfarbe", ""},
                {20, "color", "Kurvenhintergrund", ""},
                {21, "color", "Farbe Messkurve", ""},
                {22, "color", "Rahmenfarbe", ""},
                {23, "int", "Rahmenbreite", ""},
                {25, "help", "", ""}},
               27);
    auto* help = dynamic_cast<TEEEBeschreibung*>(sheet(TSGTimeChart::kKindCode).Entries[25]);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->Text->toPlainText().endsWith(
        QStringLiteral("Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"")));
    // Besides its main caption, the realpair row labels its two fields Min and Max.
    auto* scale = dynamic_cast<TEEERealPaar*>(sheet(TSGTimeChart::kKindCode).Entries[13]);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->Label1->text(), QStringLiteral("Min"));
    EXPECT_EQ(scale->Label2->text(), QStringLiteral("Max"));
}

// Of the 39 rows, 30 are listed. The remaining nine, at 1, 8, 14, 17, 21, 25, 27, 36 and 38, must
// be lines.
TEST_F(ChartWorksheetTest, TheFourCurveChartSheetHasItsThirtyNineRows) {
    expectRows(sheet(TSGMultiTimeChart::kKindCode),
               {{0, "title", "Mehrfach-Zeitdiagramm", ""},
                {2, "text", "Name", "Zeigen"},
                {3, "formula", "Eingang Kanal 1", "Aktiv"},
                {4, "formula", "Eingang Kanal 2", "Aktiv"},
                {5, "formula", "Eingang Kanal 3", "Aktiv"},
                {6, "formula", "Eingang Kanal 4", "Aktiv"},
                {7, "text", "Einheit", "Zeigen"},
                {9, "plaintext", "Name Kanal 1", ""},
                {10, "plaintext", "Name Kanal 2", ""},
                {11, "plaintext", "Name Kanal 3", ""},
                {12, "plaintext", "Name Kanal 4", ""},
                {13, "check", "Legende", "Zeigen"},
                {15, "intpair", "Position", ""},
                {16, "intpair", "Abmaße", ""},
                {18, "real", "Abtastperiode/Sek", ""},
                {19, "check", "Abtastung", "Jeden Wert"},
                {20, "real", "Verlauf/Std", ""},
                {22, "realpair", "Zeitskala X", ""},
                {23, "realpair", "Werteskala Y", ""},
                {24, "check", "Werteskala", "Y automatisch"},
                {26, "intpair", "Skalenteilung", ""},
                {28, "color", "Hintergrundfarbe", ""},
                {29, "color", "Kurvenhintergrund", ""},
                {30, "color", "Farbe Messkurve 1", ""},
                {31, "color", "Farbe Messkurve 2", ""},
                {32, "color", "Farbe Messkurve 3", ""},
                {33, "color", "Farbe Messkurve 4", ""},
                {34, "color", "Rahmenfarbe", ""},
                {35, "int", "Rahmenbreite", ""},
                {37, "help", "", ""}},
               39);
    // Rows 3 to 6 hold the four channel formulas, and all four share one background colour.
    for (int index : {3, 4, 5, 6})
        EXPECT_EQ(sheet(TSGMultiTimeChart::kKindCode).Entries[static_cast<size_t>(index)]->palette().color(
                      QPalette::Window),
                  QColor(220, 237, 254))
            << index;
}

TEST_F(ChartWorksheetTest, UntickingAktivInThePanelHidesTheCurveAtOnce) {
    TSGMultiTimeChart* chart = addMultiChart();
    ASSERT_NE(chart, nullptr);
    clickOverlay(*chart);
    // Entry 5 is "Eingang Kanal 3", so it drives index 2 of FSourceActive and FSeries.
    auto* third = dynamic_cast<TEEEEingangUAuswahl*>(sheet(TSGMultiTimeChart::kKindCode).Entries[5]);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(third->Check->isChecked());

    // The click goes through the mouse, 8 pixels in from the left and halfway down the box, so the
    // toggle takes the same path as a user's click.
    QTest::mouseClick(third->Check, Qt::LeftButton, {}, QPoint(8, third->Check->height() / 2));

    EXPECT_FALSE(chart->FSourceActive[2]);
    EXPECT_FALSE(chart->FSeries[2]->visible());
    // The neighbouring curve stays visible, so only the unticked channel is hidden.
    EXPECT_TRUE(chart->FSeries[1]->visible());
}

TEST_F(ChartWorksheetTest, ValuesSentOverUdpAreRecordedOnEveryCurveOfBothCharts) {
    // With the default port removed, the loopback receiver is the only place the sent datagram can
    // arrive.
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    TSGTimeChart* single = addTimeChart();
    ASSERT_NE(single, nullptr);
    single->SetSource("#5*10");
    TSGMultiTimeChart* multi = addMultiChart();
    ASSERT_NE(multi, nullptr);
    // A new multi chart reads channel 5 by default, so one message feeds both charts.
    ASSERT_EQ(multi->FSource, "#5");

    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
    // A single value of 1 on channel 5 must show as 1 × 10 = 10 on the single chart. On the four
    // curves it shows as 1, 3, 5 and 7, so each curve's default input works the value differently.
    ASSERT_TRUE(device.Send("#5F1;"));

    // A value that arrives once is recorded at every period from then on.
    const auto lastIs = [](const TSGTimeChartBase& chart, int curve, double value) {
        const std::vector<double> values = valuesOf(chart, curve);
        return values.size() >= 2 && values.back() == value && values[values.size() - 2] == value;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return lastIs(*multi, 0, 1) && lastIs(*multi, 1, 3) && lastIs(*multi, 2, 5) && lastIs(*multi, 3, 7) &&
                   lastIs(*single, 0, 10);
        },
        kWaitMs));

    click(form().ButtonDisconnect);
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    // Disconnecting stops the sampling timer of each chart.
    EXPECT_FALSE(multi->Timer().Enabled());
    EXPECT_FALSE(single->Timer().Enabled());
}

TEST_F(ChartWorksheetTest, SavingAndOpeningKeepsAnInactiveCurveAndMakesNewCompanions) {
    ASSERT_TRUE(projectFolder.isValid());
    useProjectFile(QStringLiteral("kurven.sgnl"));
    TSGMultiTimeChart* chart = addMultiChart();
    ASSERT_NE(chart, nullptr);
    // Curve 2 is switched off, which is index 1 of FSourceActive.
    chart->SetSourceActive2(false);
    // The third source is held by Companion(1), so companion i carries the input of curve i + 2.
    chart->SetSource3("#8");
    std::vector<TSGElementBase*> before(program->InstrumentList->begin(), program->InstrumentList->end());
    ASSERT_EQ(before.size(), 5U) << "the demonstration display, the chart and its three companions";

    // The icon buttons save, start a new program, which empties the list, and open the saved file
    // again, in that order.
    click(form().IconButton3);
    click(form().IconButton1);
    EXPECT_EQ(program->InstrumentList->Count(), 0);
    click(form().IconButton2);

    EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(program->InstrumentList->Count(), 5);
    // The reopened chart comes right after the demonstration display at index 0.
    auto* loaded = dynamic_cast<TSGMultiTimeChart*>((*program->InstrumentList)[1]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->FSourceActive[1]);
    EXPECT_FALSE(loaded->FSeries[1]->visible());
    EXPECT_EQ(loaded->Companion(1)->FSource, "#8");
    // The companions are new objects, yet they sit directly after their chart in list order.
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
        EXPECT_EQ((*program->InstrumentList)[i + 2], loaded->Companion(i)) << i;
}

TEST_F(ChartWorksheetTest, DeletingTheChartInEditModeTakesItsCompanionsAlong) {
    TSGMultiTimeChart* chart = addMultiChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(program->InstrumentList->Count(), 5);
    clickTab(kTabRun);
    // Channel subscriptions are checked in run mode. There, the first companion listens on channel
    // 5 beside the display.
    ASSERT_TRUE(terminal().Channel(5).Subscribers.Contains(chart->Companion(0)));
    clickTab(kTabEdit);
    clickOverlay(*chart);

    // Deleting the selected chart also removes its three companions and their channel
    // subscriptions.
    click(form().ButtonDelete);

    EXPECT_EQ(program->InstrumentList->Count(), 1);
    EXPECT_EQ(terminal().Channel(5).Subscribers.Count(), 1) << "only the demonstration display";
}

TEST_F(ChartWorksheetTest, InEditModeTheOverlayCoversTheChartAndInRunModeTheChartTakesTheMouse) {
    TSGTimeChart* chart = addTimeChart();
    ASSERT_NE(chart, nullptr);
    // The chart is moved away from the origin, so its centre is a point on the sheet that belongs
    // to the chart alone.
    chart->SetLeft(300);
    chart->SetTop(200);
    QWidget* surface = program->RunSheet->Surface();
    const QPoint middle = chart->geometry().center();

    // In edit mode the topmost widget at the chart's centre is its overlay, not the plot.
    EXPECT_EQ(surface->childAt(middle), program->EditPanel->OverlayOf(*chart));

    clickTab(kTabRun);
    QWidget* hit = surface->childAt(middle);
    ASSERT_NE(hit, nullptr);
    // In run mode the hit is the plot itself or a widget inside it, so mouse zooming reaches the
    // plot.
    EXPECT_TRUE(hit == chart->FChart || chart->FChart->isAncestorOf(hit));
}

TEST_F(ChartWorksheetTest, ResettingValuesEmptiesTheCurves) {
    TSGTimeChart* chart = addTimeChart();
    ASSERT_NE(chart, nullptr);
    // The value 4 is sampled at times 200, 400 and 600. Once the display is updated this gives
    // three points.
    chart->SetValue(4.0);
    for (int i = 1; i <= 3; ++i)
        chart->TakeSample(200 * i);
    chart->UpdateDisplay();
    ASSERT_EQ(chart->PointCount(0), 3);

    clickTab(kTabRun);
    // Resetting values in run mode empties the curve and sets the sample time back to zero.
    click(form().ButtonValReset);

    EXPECT_EQ(chart->PointCount(0), 0);
    EXPECT_EQ(chart->SampleTime(), 0.0);
}

} // namespace
