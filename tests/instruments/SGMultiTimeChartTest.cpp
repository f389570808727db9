/*
 * Tests for the four-curve time chart. Adding one chart puts three companion elements into the
 * instrument list right after it, and these supply the values of curves two to four. The chart
 * samples all four curves together and saves them in a single project section. The fixture adds
 * charts through the host fixture and feeds samples with rising time stamps. It then reads the
 * results back as kept samples, grabbed pixels, project text and written data files. A derived
 * fixture adds a manual timer clock and helpers that parse the semicolon-separated data files the
 * chart writes.
 */
#include "instruments/SGMultiTimeChart.h"

#include "ChartSamples.h"
#include "InstrumentHostFixture.h"
#include "core/Conversions.h"
#include "core/ManualTimerClock.h"
#include "project/FileLoad.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A four-curve chart on a worksheet of its own, fed samples as its timer would take them.
class MultiTimeChartTest : public InstrumentHostTest {
protected:
    // The chart is added by its kind alone; the three companions in the list come from the chart
    // itself, as the first test checks.
    TSGMultiTimeChart* addChart() { return add<TSGMultiTimeChart>(TSGMultiTimeChart::Kind()); }

    // The counter fed persists across calls, so time stamps keep rising: two calls of three pass
    // 200, 400, 600 and then 800, 1000, 1200. UpdateDisplay runs once after the loop, and the
    // tests read points only after it.
    void feed(TSGMultiTimeChart& chart, int count) {
        for (int i = 0; i < count; ++i) {
            ++fed;
            chart.TakeSample(fed * 200);
        }
        chart.UpdateDisplay();
    }
    // The values every curve holds, curve by curve.
    static std::vector<std::vector<double>> valuesOf(const TSGMultiTimeChart& chart) {
        // An empty curve still yields an empty inner vector, so the outer vector always has
        // kMaxCurves entries in curve order.
        std::vector<std::vector<double>> curves;
        for (int curve = 0; curve < TSGTimeChartBase::kMaxCurves; ++curve) {
            std::vector<double> values;
            for (const QCPGraphData& sample : KeptSamples(chart, curve))
                values.push_back(sample.value);
            curves.push_back(values);
        }
        return curves;
    }
    // The immediate replot makes the grab reflect visibility changes made just before. Only exact
    // colour matches count, so the first pixel of exactly that colour returns true.
    static bool drawsColor(TSGMultiTimeChart& chart, const QColor& color) {
        chart.FChart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage image = chart.FChart->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }
    // The project file's text for every listed instrument, companions marked as such.
    std::string projectText() {
        // Only TSGElement widgets carry a file set; other elements get nullptr. The sub-element
        // flag is what tells the saver which entries are companions.
        fileLoad.SetProjectObjects([this] {
            std::vector<TProjectItem> items;
            for (const TSGElementBase* element : instruments) {
                const auto* widget = dynamic_cast<const TSGElement*>(element);
                items.push_back({element, widget ? widget->FFileSet : nullptr, element->FIsSubElement});
            }
            return items;
        });
        return fileLoad.SaveToText();
    }

    // Index of the last sample fed; it is shared by every feed call within one test.
    int64_t fed = 0;
};

TEST_F(MultiTimeChartTest, ANewChartIsFollowedInTheListByThreeUnseenCompanionsWithTheirFormulas) {
    TSGMultiTimeChart* chart = addChart();
    ASSERT_NE(chart, nullptr);

    EXPECT_EQ(chart->FKindCode, 4);
    EXPECT_EQ(chart->FTypeName, "SGMultiTimeChart");
    EXPECT_EQ(chart->FSource, "#5");
    EXPECT_TRUE(chart->FWantsTick);
    EXPECT_TRUE(chart->FWantsStream);
    EXPECT_EQ(chart->geometry(), QRect(0, 0, 300, 200));
    ASSERT_EQ(instruments.Count(), 4);
    EXPECT_EQ(instruments[0], chart);
    // Companion i holds the chart's formula plus 2, 4 or 6, for curves two to four.
    const char* const typeNames[] = {"SGMulTimeChrtCH2", "SGMulTimeChrtCH3", "SGMulTimeChrtCH4"};
    const char* const formulas[] = {"#5+2", "#5+4", "#5+6"};
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i) {
        TSGElement* companion = chart->Companion(i);
        ASSERT_NE(companion, nullptr) << i;
        EXPECT_EQ(instruments[i + 1], companion) << i;
        EXPECT_TRUE(companion->FIsSubElement) << i;
        EXPECT_EQ(companion->FTypeName, typeNames[i]) << i;
        EXPECT_EQ(companion->FSource, formulas[i]) << i;
        EXPECT_EQ(companion->FFormulaKind, kFormulaNumeric) << i;
        EXPECT_FALSE(companion->FWantsTick) << i;
        EXPECT_FALSE(companion->FWantsStream) << i;
        // No file set, no edit component and zero size inside the chart: the companions are never
        // seen as instruments of their own on the sheet.
        EXPECT_EQ(companion->FFileSet, nullptr) << i;
        EXPECT_EQ(companion->FEditComp, nullptr) << i;
        EXPECT_EQ(companion->parentWidget(), chart) << i;
        EXPECT_EQ(companion->size(), QSize(0, 0)) << i;
    }
    // The curve colours; the section below stores them as $00BBGGRR, so (240, 70, 28) becomes
    // $001C46F0.
    const QColor colors[] = {{240, 70, 28}, {33, 98, 146}, {21, 136, 15}, {167, 52, 78}};
    ASSERT_EQ(chart->FChart->graphCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart->FSeries[static_cast<size_t>(i)]->pen().color(), colors[i]) << i;
        EXPECT_EQ(chart->FSeries[static_cast<size_t>(i)]->scatterStyle().brush().color(), colors[i]) << i;
        EXPECT_TRUE(chart->FSeries[static_cast<size_t>(i)]->visible()) << i;
    }

    // The keys come in this fixed order with CRLF line ends, and the duty cycle uses a decimal
    // comma. showLegend and curve names are absent at their defaults, as a later test checks.
    EXPECT_EQ(sectionOf(*chart), "SGMULTITIMECHART\r\n"
                                 "denom \"\"\r\n"
                                 "source1 \"#5\"\r\n"
                                 "source2 \"#5+2\"\r\n"
                                 "source3 \"#5+4\"\r\n"
                                 "source4 \"#5+6\"\r\n"
                                 "unit \"\"\r\n"
                                 "position x=0 y=0\r\n"
                                 "size x=300 y=200\r\n"
                                 "showName false\r\n"
                                 "showUnit false\r\n"
                                 "source1Active true\r\n"
                                 "source2Active true\r\n"
                                 "source3Active true\r\n"
                                 "source4Active true\r\n"
                                 "dutycycle 0,2\r\n"
                                 "scaleTMin 0\r\n"
                                 "scaleTMax 20\r\n"
                                 "scaleYMin 0\r\n"
                                 "scaleYMax 10\r\n"
                                 "spacing x=5 y=5\r\n"
                                 "bckGndColor $00F0F0F0\r\n"
                                 "curveBackColor $00FFFFFF\r\n"
                                 "curve1Color $001C46F0\r\n"
                                 "curve2Color $00926221\r\n"
                                 "curve3Color $000F8815\r\n"
                                 "curve4Color $004E34A7\r\n"
                                 "frameColor $00C0C0C0\r\n"
                                 "framewidth 6\r\n");
}

TEST_F(MultiTimeChartTest, EachCurveRecordsItsOwnValueAllSampledTogether) {
    TSGMultiTimeChart* chart = addChart();
    // Curve one takes the chart's own value, and curves two to four take their companions' values.
    chart->SetValue(1.0);
    const double values[] = {3.0, 5.0, 7.0};
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
        chart->Companion(i)->SetValue(values[i]);

    // Each sample holds the value current at that moment, so every curve gets three equal points.
    feed(*chart, 3);

    EXPECT_EQ(valuesOf(*chart), (std::vector<std::vector<double>>{{1, 1, 1}, {3, 3, 3}, {5, 5, 5}, {7, 7, 7}}));
    for (int curve = 0; curve < 4; ++curve)
        EXPECT_EQ(chart->PointCount(curve), 3) << curve;
}

TEST_F(MultiTimeChartTest, UntickingACurveHidesItAtOnceAndTickingShowsWhatWasRecordedMeanwhile) {
    TSGMultiTimeChart* chart = addChart();
    // Without the legend only the curve itself draws its colour.
    chart->SetShowLegend(false);
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
        chart->Companion(i)->SetValue(2.0 * (i + 1));
    feed(*chart, 10);
    const QColor third(21, 136, 15);
    ASSERT_TRUE(drawsColor(*chart, third));

    // Unticking changes the series' visibility at once, without waiting for UpdateDisplay.
    chart->SetSourceActive3(false);

    EXPECT_FALSE(chart->FSeries[2]->visible());
    EXPECT_FALSE(drawsColor(*chart, third));
    feed(*chart, 10);
    // The ten samples before hiding plus the ten taken while hidden give 20.
    EXPECT_EQ(chart->PointCount(2), 20) << "a hidden curve is still recorded";

    chart->SetSourceActive3(true);

    EXPECT_TRUE(chart->FSeries[2]->visible());
    EXPECT_TRUE(drawsColor(*chart, third));
    EXPECT_EQ(chart->PointCount(2), 20);
}

TEST_F(MultiTimeChartTest, TheFormulasOfCurvesTwoToFourAreTheCompanionsFormulas) {
    TSGMultiTimeChart* chart = addChart();
    // Curve n's formula lives in companion n-2, so curve three writes companion 1 and leaves
    // companion 0 untouched.
    chart->SetSource3("max(#1;#2)");
    std::string read;
    chart->GetSource3(read);
    EXPECT_EQ(read, "max(#1;#2)");
    EXPECT_EQ(chart->Companion(1)->FSource, "max(#1;#2)");
    EXPECT_EQ(chart->Companion(0)->FSource, "#5+2");
}

TEST_F(MultiTimeChartTest, OneSectionHoldsChartAndCompanionsAndLoadingItMakesThreeNewCompanions) {
    TSGMultiTimeChart* chart = addChart();
    chart->SetName("Kessel");
    chart->SetSource("#1");
    chart->SetSource2("#2");
    chart->SetSource3("#3");
    chart->SetSource4("#4");
    chart->SetSourceActive2(false);
    const std::string saved = projectText();
    // Counts every occurrence of the section name in the saved text.
    size_t sections = 0;
    for (size_t at = saved.find("SGMULTITIMECHART"); at != std::string::npos;
         at = saved.find("SGMULTITIMECHART", at + 1))
        ++sections;
    EXPECT_EQ(sections, 1U);
    // No companion type name is written, so the companions never get sections of their own;
    // loading the chart's section recreates them.
    EXPECT_EQ(saved.find("SGMulTimeChrt"), std::string::npos);

    destroyAll();
    ASSERT_EQ(instruments.Count(), 0);
    fileLoad.LoadFromText(saved);

    ASSERT_EQ(instruments.Count(), 4);
    auto* loaded = dynamic_cast<TSGMultiTimeChart*>(instruments[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FName, "Kessel");
    EXPECT_EQ(loaded->FSource, "#1");
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i) {
        ASSERT_EQ(instruments[i + 1], loaded->Companion(i)) << i;
        EXPECT_EQ(loaded->Companion(i)->FSource, "#" + std::to_string(i + 2)) << i;
    }
    // Only curve two was unticked; the loaded chart hides its series as well.
    EXPECT_EQ(loaded->FSourceActive, (std::array<bool, 4>{true, false, true, true}));
    EXPECT_FALSE(loaded->FSeries[1]->visible());
    // Saving the loaded project reproduces the text byte for byte.
    EXPECT_EQ(projectText(), saved);
}

TEST_F(MultiTimeChartTest, TheFirstFormulaAndItsFlagAreReadFromTheirOwnLines) {
    // A section with only these two lines, the flag before the formula: key order does not matter,
    // and four instruments are still created.
    fileLoad.LoadFromText(std::string(sectionFor(TSGMultiTimeChart::Kind()).Name()) +
                          "\r\nsource1Active false\r\nsource1 \"#9\"\r\n");

    ASSERT_EQ(instruments.Count(), 4);
    auto* loaded = dynamic_cast<TSGMultiTimeChart*>(instruments[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FSource, "#9");
    EXPECT_FALSE(loaded->FSourceActive[0]);
    EXPECT_FALSE(loaded->FSeries[0]->visible());
}

TEST_F(MultiTimeChartTest, DeletingTheChartTakesItsCompanionsOutOfTheList) {
    TSGMultiTimeChart* chart = addChart();
    std::vector<const TSGElement*> companions;
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
        companions.push_back(chart->Companion(i));

    // Destroying the chart also removes its companions, so the list empties, and each companion
    // shows up in the fixture's destroyed record.
    chart->Destroy();

    EXPECT_EQ(instruments.Count(), 0);
    for (const TSGElement* companion : companions)
        EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), companion), destroyed.end());
}

TEST_F(MultiTimeChartTest, ADuplicateGetsCompanionsOfItsOwnWithTheSameFormulas) {
    TSGMultiTimeChart* chart = addChart();
    chart->SetSource4("#44");
    chart->SetSourceActive4(false);

    // The copy brings three new companions of its own, so the list grows from 4 to 8.
    auto* copy = dynamic_cast<TSGMultiTimeChart*>(chart->Duplicate());

    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(instruments.Count(), 8);
    EXPECT_NE(copy->Companion(2), chart->Companion(2));
    EXPECT_EQ(copy->Companion(2)->FSource, "#44");
    EXPECT_FALSE(copy->FSourceActive[3]);
}

TEST_F(MultiTimeChartTest, TheCaptionShowsNameAndUnitButNeverTheFormulas) {
    TSGMultiTimeChart* chart = addChart();
    chart->SetName("Drücke");
    chart->SetUnit("bar");
    // Showing the source does not reveal the caption; only the name and unit flags do.
    chart->SetShowSource(true);
    EXPECT_TRUE(chart->FCaption->isHidden());

    chart->SetShowName(true);
    chart->SetShowUnit(true);

    EXPECT_FALSE(chart->FCaption->isHidden());
    // With both flags set, the caption reads name, "in", unit.
    EXPECT_EQ(chart->FCaption->text(), QStringLiteral("Drücke in bar"));
}

TEST_F(MultiTimeChartTest, TheLegendNamesEachActiveCurveInItsColourByNameOrFormula) {
    TSGMultiTimeChart* chart = addChart();
    struct TItem {
        std::string name;
        QColor color;
        bool operator==(const TItem&) const = default;
    };
    // Collects only plottable legend items, each with its name and text colour; any other legend
    // item is skipped.
    const auto legend = [chart] {
        std::vector<TItem> items;
        QCPLegend& shown = *chart->FChart->legend;
        for (int i = 0; i < shown.itemCount(); ++i) {
            auto* item = dynamic_cast<QCPPlottableLegendItem*>(shown.item(i));
            if (item)
                items.push_back({item->plottable()->name().toStdString(), item->textColor()});
        }
        return items;
    };
    // These are the same colours as the pens in the first test, written in hex.
    const QColor blue(0x21, 0x62, 0x92);
    const QColor red(0xF0, 0x46, 0x1C);
    const QColor green(0x15, 0x88, 0x0F);
    const QColor brown(0xA7, 0x34, 0x4E);
    EXPECT_TRUE(chart->FChart->legend->visible());
    // By default each curve is named by its formula.
    EXPECT_EQ(legend(), (std::vector<TItem>{{"#5", red}, {"#5+2", blue}, {"#5+4", green}, {"#5+6", brown}}));

    chart->SetCurve2Name("Druck");
    chart->SetSource3("#9*2");
    chart->SetSourceActive4(false);
    chart->SetCurve1Color(0x00FF00);

    // Curve four leaves the legend while unticked, curve two shows its name and curve three its
    // new formula.
    EXPECT_EQ(legend(), (std::vector<TItem>{{"#5", QColor(0, 255, 0)}, {"Druck", blue}, {"#9*2", green}}));
    // Ticked again, the curve is named again; a name emptied gives the formula back.
    chart->SetSourceActive4(true);
    chart->SetCurve2Name("");
    EXPECT_EQ(legend(), (std::vector<TItem>{
                            {"#5", QColor(0, 255, 0)}, {"#5+2", blue}, {"#9*2", green}, {"#5+6", brown}}));

    chart->SetShowLegend(false);
    EXPECT_FALSE(chart->FChart->legend->visible());
}

TEST_F(MultiTimeChartTest, NamesAndTheLegendFlagAreSavedOnlyWhenSetAndReadBack) {
    TSGMultiTimeChart* chart = addChart();
    // The default section contains none of these keys.
    const std::string plain = sectionOf(*chart);
    for (const char* key : {"showLegend", "curve1Name", "curve4Name", "autoScaleY"})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;

    chart->SetCurve1Name("Temperatur");
    // A 40-character name is kept as 32 characters, both in the saved text and after loading.
    chart->SetCurve4Name(std::string(40, 'x'));
    chart->SetShowLegend(false);
    const std::string named = sectionOf(*chart);
    // The extra keys are appended after the plain section, the legend flag first, and only the
    // names that were set are written.
    EXPECT_EQ(named, plain + "showLegend false\r\ncurve1Name \"Temperatur\"\r\ncurve4Name \"" +
                         std::string(32, 'x') + "\"\r\n");

    destroyAll();
    fileLoad.LoadFromText(named);
    auto* loaded = dynamic_cast<TSGMultiTimeChart*>(instruments[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FCurveNames, (std::array<std::string, 4>{"Temperatur", "", "", std::string(32, 'x')}));
    EXPECT_FALSE(loaded->FChart->legend->visible());
    // Saving the loaded chart gives the same section again.
    EXPECT_EQ(sectionOf(*loaded), named);
}

} // namespace

namespace {

// Adds helpers that read the data files the chart writes, plus a manual clock for streamed values.
class MultiTimeChartDataTest : public MultiTimeChartTest {
protected:
    // The chart's curves take these values (curve 1 its own, 2 to 4 its companions').
    static void setValues(TSGMultiTimeChart& chart, double base) {
        chart.SetValue(base);
        for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
            chart.Companion(i)->SetValue(base + 0.25 * (i + 1));
    }
    // The lines of a data file the chart wrote.
    static std::vector<std::string> savedLines(const TSGMultiTimeChart& chart, bool all) {
        // The temporary folder is removed when this returns, so the file is read to the end before
        // then.
        QTemporaryDir folder;
        const std::string name = folder.filePath(QStringLiteral("daten.csv")).toStdString();
        std::string error;
        // On failure, SaveData leaves its message in error, which is printed with the check.
        EXPECT_TRUE(chart.SaveData(name, all, error)) << error;
        std::ifstream file(name, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            // Every line must end in CR before LF; the CR is dropped before the line is stored.
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
            line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // Splits on ';' and expects a trailing ';': "a;b;" gives {"a", "b"}, while "a;b" fails the
    // check and loses "b".
    static std::vector<std::string> fields(const std::string& line) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t end = line.find(';'); end != std::string::npos; end = line.find(';', start)) {
            parts.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_EQ(start, line.size()) << "every field ends with a ';': " << line;
        return parts;
    }
    // Parses the saved decimal-comma text, so "12,25" reads as 12.25, and flags any text that
    // fails to parse.
    static double number(const std::string& text) {
        bool ok = false;
        const double value = TextToFloat(text, ok);
        EXPECT_TRUE(ok) << text;
        return value;
    }

    // The manual clock is used only by the streamed-values test, which hands it to the chart.
    TManualTimerClock clock;
};

TEST_F(MultiTimeChartDataTest, TheSavedRowsAreTheKeptSamplesOfAllOrOfTheVisibleRange) {
    TSGMultiTimeChart* chart = addChart();
    // With a 0.25 s period, sample i lands at key i × 0.25, so 40 samples span 0.25 to 10.
    chart->SetPeriod(0.25);
    for (int i = 1; i <= 40; ++i) {
        setValues(*chart, i * 1.5);
        chart->TakeSample(0);
    }
    chart->UpdateDisplay();

    struct Case {
        const char* name;
        bool all;
        double from;
        double to;
    } const cases[] = {{"all", true, 0.0, 10.0}, {"visible", false, 2.0, 4.5}};
    for (const Case& c : cases) {
        // Zooms the x range to 2 to 4.5 and the y range to 0 to 100; saving the visible part keeps
        // only keys inside the x range, ends included.
        if (!c.all)
            chart->ZoomTo(c.from, c.to, 0.0, 100.0);
        const std::vector<std::string> lines = savedLines(*chart, c.all);
        ASSERT_GE(lines.size(), 2U) << c.name;
        EXPECT_EQ(lines[0], "sep=;") << c.name;
        EXPECT_EQ(lines[1], "Zeit/s;#5;#5+2;#5+4;#5+6;") << c.name;
        // The expected rows are the kept samples filtered the same way, curve by curve.
        std::vector<std::vector<QCPGraphData>> kept;
        for (int curve = 0; curve < 4; ++curve) {
            kept.push_back({});
            for (const QCPGraphData& sample : KeptSamples(*chart, curve))
                if (sample.key >= c.from && sample.key <= c.to)
                    kept.back().push_back(sample);
        }
        // Two header lines come first: "sep=;" and the column titles, which are the time and the
        // four formulas.
        ASSERT_EQ(lines.size() - 2, kept[0].size()) << c.name;
        for (size_t row = 0; row < kept[0].size(); ++row) {
            const std::vector<std::string> parts = fields(lines[row + 2]);
            ASSERT_EQ(parts.size(), 5U) << lines[row + 2];
            // The time passes through text, so it is compared within a tolerance.
            EXPECT_NEAR(number(parts[0]), kept[0][row].key, 1e-12) << c.name << " " << row;
            for (size_t curve = 0; curve < 4; ++curve)
                EXPECT_EQ(number(parts[curve + 1]), kept[curve][row].value) << c.name << " " << row;
        }
    }
    // The first visible key, 2, is sample 8: 8 × 1.5 = 12, and the companions add 0.25, 0.5 and
    // 0.75.
    EXPECT_EQ(savedLines(*chart, false)[2], "2;12;12,25;12,5;12,75;");
    // The last kept sample is number 40, at key 10 with value 60.
    EXPECT_EQ(savedLines(*chart, true).back(), "10;60;60,25;60,5;60,75;");

    // The chart's context menu offers both beside the picture; the last writes every kept sample.
    QMenu menu;
    chart->FillContextMenu(menu);
    QStringList offered;
    for (const QAction* action : menu.actions())
        offered << action->text();
    ASSERT_EQ(offered, (QStringList{QStringLiteral("Bild speichern…"), QStringLiteral("Daten speichern…"),
                                    QStringLiteral("Alle Daten speichern…")}));
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("alles.csv"));
    // Replacing the chooser lets the action write its file without a dialog.
    chart->ChooseDataFile = [&chosen] { return chosen; };
    // The third action writes every kept sample.
    menu.actions()[2]->trigger();
    std::ifstream file(chosen.toStdString(), std::ios::binary);
    std::vector<std::string> written;
    for (std::string line; std::getline(file, line);)
        written.push_back(line);
    ASSERT_EQ(written.size(), KeptSamples(*chart, 0).size() + 2);
    // std::getline keeps the CR here, unlike in savedLines.
    EXPECT_EQ(written.back(), "10;60;60,25;60,5;60,75;\r");
}

TEST_F(MultiTimeChartDataTest, ValuesRecordedAtTheirArrivalAreSavedInLinesOfTheirTime) {
    TSGMultiTimeChart* chart = addChart();
    chart->UseTimerClock(clock);
    ASSERT_TRUE(clock.RunTo(0));
    // Each value is recorded when it arrives rather than at a sampling tick.
    chart->SetEveryValue(true);
    chart->StreamStart();
    ASSERT_TRUE(clock.RunTo(0));

    // Values arrive at 0.1, 0.3 and 0.5 s after the stream starts at 0.
    ASSERT_TRUE(clock.RunTo(100));
    chart->SetValue(1.0);
    chart->Companion(0)->SetValue(2.0);
    ASSERT_TRUE(clock.RunTo(300));
    chart->Companion(0)->SetValue(3.0);
    chart->Companion(2)->SetValue(4.5);
    ASSERT_TRUE(clock.RunTo(500));
    chart->SetValue(5.0);
    chart->UpdateDisplay();
    chart->StreamStop();

    // Curve one gets 1.0 and 5.0, curve two 2.0 and 3.0, curve three nothing, and curve four 4.5.
    EXPECT_EQ(chart->PointCount(0), 2);
    EXPECT_EQ(chart->PointCount(1), 2);
    EXPECT_EQ(chart->PointCount(2), 0);
    EXPECT_EQ(chart->PointCount(3), 1);
    // There is one line per arrival time; a curve with no value at that time leaves an empty
    // field, as in "0,3;;3;;4,5;".
    EXPECT_EQ(savedLines(*chart, true),
              (std::vector<std::string>{"sep=;", "Zeit/s;#5;#5+2;#5+4;#5+6;", "0,1;1;2;;;", "0,3;;3;;4,5;",
                                        "0,5;5;;;;"}));
}

TEST_F(MultiTimeChartDataTest, HoveringReadsEveryShownCurveAtTheNearestSample) {
    TSGMultiTimeChart* chart = addChart();
    // With a 0.5 s period, sample i sits at key i × 0.5 with curve one's value i.
    chart->SetPeriod(0.5);
    for (int i = 1; i <= 10; ++i) {
        setValues(*chart, i);
        chart->TakeSample(0);
    }
    chart->UpdateDisplay();
    // Curve three is unticked, so the readout must leave it out.
    chart->SetSourceActive3(false);
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);

    // x = 3.1 is nearest to key 3.0, which is sample 6 with values 6, 6.25, 6.5 and 6.75.
    const QPointF at(chart->FChart->xAxis->coordToPixel(3.1), chart->FChart->yAxis->coordToPixel(5.0));
    QMouseEvent move(QEvent::MouseMove, at, chart->FChart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart->FChart, &move);

    // The time is shown in seconds with a decimal comma, and the hidden curve three is skipped.
    EXPECT_EQ(chart->ReadoutText(), QStringLiteral("3 s\nKurve 1: 6\nKurve 2: 6,25\nKurve 4: 6,75"));
}

} // namespace
