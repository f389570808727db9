// Holding a chart's view, scrolling it back through what it keeps, the value axis that follows
// the data, and saving the chart's picture: driven with mouse and keys as in run mode.
#include "instruments/ChartControls.h"

#include "ChartSamples.h"
#include "InstrumentHostFixture.h"
#include "instruments/SGTimeChart.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class ChartControlsTest : public InstrumentHostTest {
protected:
    void SetUp() override {
        InstrumentHostTest::SetUp();
        chart = add<TSGTimeChart>(TSGTimeChart::Kind());
        ASSERT_NE(chart, nullptr);
        chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    }

    // Samples as the timer takes them at the default period (0.2 s), `count` more of them, with a
    // display tick every two.
    void feed(int count, double value = 1.0) {
        chart->SetValue(value);
        for (int i = 0; i < count; ++i) {
            ++fed;
            chart->TakeSample(fed * 200);
            if (fed % 2 == 0)
                chart->UpdateDisplay();
        }
        chart->UpdateDisplay();
    }
    QCPRange timeShown() const { return chart->FChart->xAxis->range(); }
    QCPRange valueShown() const { return chart->FChart->yAxis->range(); }
    QToolButton& pauseButton() const { return *chart->Controls().PauseButton; }
    QScrollBar& scrollBar() const { return *chart->Controls().ScrollBar; }
    void pressSpace() {
        chart->FChart->setFocus();
        QTest::keyClick(chart->FChart, Qt::Key_Space);
    }
    static void expectRange(const QCPRange& shown, double lower, double upper, const char* what) {
        EXPECT_NEAR(shown.lower, lower, 1e-9) << what;
        EXPECT_NEAR(shown.upper, upper, 1e-9) << what;
    }

    TSGTimeChart* chart = nullptr;
    int64_t fed = 0;
};

TEST_F(ChartControlsTest, HoldingTheViewKeepsRecordingAndGoingOnShowsTheLiveWindow) {
    feed(50);
    EXPECT_EQ(pauseButton().text(), QStringLiteral("Anhalten"));
    EXPECT_TRUE(pauseButton().isVisible());
    const QRect liveGeometry = chart->FChart->geometry();
    EXPECT_FALSE(scrollBar().isVisible());

    QTest::mouseClick(&pauseButton(), Qt::LeftButton);

    ASSERT_TRUE(chart->Paused());
    EXPECT_EQ(pauseButton().text(), QStringLiteral("Weiter"));
    // The scroll bar takes its place under the chart.
    ASSERT_TRUE(scrollBar().isVisible());
    EXPECT_EQ(chart->FChart->geometry().height(), liveGeometry.height() - scrollBar().height());
    EXPECT_EQ(scrollBar().geometry().top(), chart->FChart->geometry().bottom() + 1);

    const std::vector<QCPGraphData> drawnWhenHeld = DrawnPoints(*chart, 0);
    ASSERT_EQ(drawnWhenHeld.size(), 50U);
    feed(300);

    expectRange(timeShown(), 0, 20, "held");
    EXPECT_EQ(chart->PointCount(0), 350);
    // The held view shows what it showed, although samples of its range kept coming.
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    const std::vector<QCPGraphData> drawnWhileHeld = DrawnPoints(*chart, 0);
    ASSERT_EQ(drawnWhileHeld.size(), drawnWhenHeld.size());
    EXPECT_NEAR(drawnWhileHeld.back().key, 10.0, 1e-9);
    EXPECT_EQ(chart->PendingShift(), 60.0);

    pressSpace();

    EXPECT_FALSE(chart->Paused());
    EXPECT_EQ(pauseButton().text(), QStringLiteral("Anhalten"));
    expectRange(timeShown(), 60, 80, "live again");
    EXPECT_FALSE(scrollBar().isVisible());
    EXPECT_EQ(chart->FChart->geometry(), liveGeometry);
    // Every sample taken while held is kept, and the live window draws its own.
    EXPECT_EQ(chart->PointCount(0), 350);
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    const std::vector<QCPGraphData> drawnLive = DrawnPoints(*chart, 0);
    ASSERT_FALSE(drawnLive.empty());
    EXPECT_NEAR(drawnLive.front().key, 59.8, 1e-9);
    EXPECT_NEAR(drawnLive.back().key, 70.0, 1e-9);
    feed(51);
    expectRange(timeShown(), 80, 100, "on page by page");
}

TEST_F(ChartControlsTest, TheSpaceBarHoldsTheChartThatHasTheFocus) {
    feed(10);
    pressSpace();
    EXPECT_TRUE(chart->Paused());
    EXPECT_EQ(pauseButton().text(), QStringLiteral("Weiter"));
    // Another key leaves it held.
    QTest::keyClick(chart->FChart, Qt::Key_A);
    EXPECT_TRUE(chart->Paused());
    pressSpace();
    EXPECT_FALSE(chart->Paused());
}

TEST_F(ChartControlsTest, WhileHeldDraggingAndTheScrollBarMoveThroughTheWholeHistory) {
    feed(350);
    expectRange(timeShown(), 60, 80, "live");
    pressSpace();
    ASSERT_TRUE(chart->Paused());
    // The first sample is at 0.2 s; the live window ends at 80 s.
    EXPECT_DOUBLE_EQ(chart->PanRange().First, 0.2);
    EXPECT_DOUBLE_EQ(chart->PanRange().Last, 80.0);
    EXPECT_EQ(scrollBar().maximum(), 59800);
    EXPECT_EQ(scrollBar().pageStep(), 20000);
    EXPECT_EQ(scrollBar().value(), 59800);

    // Dragging to the right shows earlier times: the time under the pointer stays under it.
    QWidget* plot = chart->FChart;
    const QPoint from(plot->width() / 2, plot->height() / 2);
    const double secondsPerPixel = 20.0 / chart->FChart->axisRect()->width();
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from + QPoint(50, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(50, 0));
    expectRange(timeShown(), 60 - 50 * secondsPerPixel, 80 - 50 * secondsPerPixel, "dragged");
    EXPECT_EQ(scrollBar().value(), static_cast<int>(std::lround((59.8 - 50 * secondsPerPixel) * 1000)));
    // The live window stays where it was; only the view moved.
    EXPECT_EQ(chart->Extent().XMin, 60.0);

    // The scroll bar reaches the oldest sample and a page further.
    scrollBar().triggerAction(QAbstractSlider::SliderToMinimum);
    expectRange(timeShown(), 0.2, 20.2, "scrolled to the start");
    scrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    expectRange(timeShown(), 20.2, 40.2, "a page on");

    // A drag past the start stops at the oldest sample.
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from + QPoint(plot->width(), 0));
    QTest::mouseMove(plot, from + QPoint(2 * plot->width(), 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(2 * plot->width(), 0));
    expectRange(timeShown(), 0.2, 20.2, "dragged past the start");

    // The recording goes on meanwhile and the scroll bar's range grows with it.
    feed(100);
    EXPECT_EQ(chart->PointCount(0), 450);
    expectRange(timeShown(), 0.2, 20.2, "held while recording");
    scrollBar().triggerAction(QAbstractSlider::SliderToMaximum);
    expectRange(timeShown(), 80, 100, "scrolled to the end");

    QTest::mouseDClick(plot, Qt::LeftButton, {}, from);
    EXPECT_FALSE(chart->Paused());
    EXPECT_FALSE(scrollBar().isVisible());
    expectRange(timeShown(), 80, 100, "live after the double-click");
}

TEST_F(ChartControlsTest, TheViewMovesThroughTheKeptHistoryOnly) {
    // 36 s are kept: of 70 s recorded, the samples from 34 s on.
    chart->SetHistoryHours(0.01);
    feed(350);
    pressSpace();
    ASSERT_TRUE(chart->Paused());
    EXPECT_DOUBLE_EQ(chart->PanRange().First, 34.0);
    EXPECT_DOUBLE_EQ(chart->PanRange().Last, 80.0);
    EXPECT_EQ(scrollBar().minimum(), 0);
    EXPECT_EQ(scrollBar().maximum(), 26000);

    chart->PanTo(0.0);
    expectRange(timeShown(), 34, 54, "at the oldest kept sample");
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    const std::vector<QCPGraphData> drawn = DrawnPoints(*chart, 0);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(drawn.front().key, 34.0, 1e-9);
    EXPECT_NEAR(drawn.back().key, 54.2, 1e-9);
    scrollBar().triggerAction(QAbstractSlider::SliderToMaximum);
    expectRange(timeShown(), 60, 80, "at the end of the live window");
}

TEST_F(ChartControlsTest, AZoomedViewDrawsNewSamplesOfItsRangeAndFreshOnesAfterAReset) {
    feed(100, 2);
    chart->ZoomTo(0, 10, 0, 10);
    feed(50, 3);
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    std::vector<QCPGraphData> drawn = DrawnPoints(*chart, 0);
    ASSERT_EQ(drawn.size(), 51U);
    EXPECT_EQ(drawn.back().value, 2.0);
    // Recorded again from the start with other values, the same view draws the new ones.
    chart->ResetValue();
    chart->ZoomTo(0, 10, 0, 10);
    fed = 0;
    feed(150, 7);
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    drawn = DrawnPoints(*chart, 0);
    ASSERT_EQ(drawn.size(), 51U);
    for (const QCPGraphData& point : drawn)
        EXPECT_EQ(point.value, 7.0) << point.key;
}

TEST_F(ChartControlsTest, TheAutomaticValueAxisCoversEverySampleOfANarrowChart) {
    // Far more samples than pixel columns: the axis still covers the one high sample.
    chart->resize(80, 120);
    chart->SetAutoScale(true);
    feed(40, 1);
    feed(1, 50);
    feed(40, 1);
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_LT(chart->FChart->axisRect()->width(), 40);
    EXPECT_LE(valueShown().lower, 1.0);
    EXPECT_GE(valueShown().upper, 50.0);
}

TEST_F(ChartControlsTest, AZoomedViewScrollsWhileLiveDraggingStillZooms) {
    feed(190);
    expectRange(timeShown(), 20, 40, "live");
    // Live, a drag draws a rectangle to zoom into, and the view does not scroll.
    chart->PanTo(0);
    expectRange(timeShown(), 20, 40, "live views are not scrolled");

    QWheelEvent wheel(QPointF(chart->FChart->width() / 2.0, 20), QPointF(), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->FChart, &wheel);
    ASSERT_TRUE(chart->Zoomed());
    EXPECT_FALSE(chart->Paused());
    ASSERT_TRUE(scrollBar().isVisible());
    const double width = timeShown().size();

    scrollBar().triggerAction(QAbstractSlider::SliderToMinimum);

    expectRange(timeShown(), 0.2, 0.2 + width, "zoomed view at the start");
}

TEST_F(ChartControlsTest, TheValueAxisFollowsTheDataWithoutJitterAndTheFixedScaleComesBack) {
    chart->SetAutoScale(true);
    expectRange(valueShown(), 0, 10, "no data yet");

    feed(5, 2);
    feed(5, 3);
    expectRange(valueShown(), 1.5, 4, "the first data");
    feed(1, 5);
    expectRange(valueShown(), 1, 6, "widened at once");
    // The page turns at 20 s; the smaller data from there must stay a page before it narrows.
    feed(139, 2.5);
    expectRange(valueShown(), 1, 6, "30 s, less than a page of smaller data");
    feed(48, 2.5);
    expectRange(valueShown(), 1, 6, "39.6 s");
    feed(7, 2.5);
    expectRange(valueShown(), 2.3, 2.8, "narrowed after a page");
    // The marks split the axis into the divisions on round numbers.
    chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(chart->FChart->yAxis->tickVector().size(), 6);
    EXPECT_NEAR(chart->FChart->yAxis->tickVector()[1], 2.4, 1e-9);

    chart->SetAutoScale(false);
    expectRange(valueShown(), 0, 10, "the fixed scale");
    feed(10, 50);
    expectRange(valueShown(), 0, 10, "the fixed scale whatever comes");
}

TEST_F(ChartControlsTest, TheFlagIsSavedOnlyWhenSetSoOldFilesSaveAsTheyWere) {
    const std::string plain = sectionOf(*chart);
    EXPECT_EQ(plain.find("autoScaleY"), std::string::npos);
    chart->SetAutoScale(true);
    const std::string automatic = sectionOf(*chart);
    EXPECT_EQ(automatic, plain + "autoScaleY true\r\n");

    // A section without the line gives the flag its default, also to a chart that has it set.
    TFileLoad::ReadSection(*chart->FFileSet, *chart, plain);
    EXPECT_FALSE(chart->FAutoScale);
    TFileLoad::ReadSection(*chart->FFileSet, *chart, automatic);
    EXPECT_TRUE(chart->FAutoScale);
}

TEST_F(ChartControlsTest, BildSpeichernWritesThePictureAsPngOrPdf) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    feed(50, 4);
    chart->resize(420, 260);
    QString chosen;
    chart->ChoosePictureFile = [&chosen] { return chosen; };
    QMenu menu;
    chart->FillContextMenu(menu);
    ASSERT_EQ(menu.actions().size(), 3);
    QAction* save = menu.actions().front();
    EXPECT_EQ(save->text(), QStringLiteral("Bild speichern…"));

    chosen = folder.filePath(QStringLiteral("kurve.png"));
    save->trigger();
    const QImage picture(chosen);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), chart->FChart->size());
    EXPECT_EQ(picture.size(), QSize(408, 248));

    chosen = folder.filePath(QStringLiteral("kurve.pdf"));
    save->trigger();
    QFile pdf(chosen);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));

    // Nothing chosen, nothing written.
    chosen.clear();
    save->trigger();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ChartControlsTest, APictureThatCannotBeWrittenSaysWhy) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("fehlt/kurve.png"));
    QString error;
    EXPECT_FALSE(chart->SavePicture(missing, error));
    EXPECT_EQ(error,
              QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden: Datei oder Verzeichnis nicht "
                             "gefunden")
                  .arg(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
