// Built as the program is, without the chart module: the module is opened when the first chart
// is made, not at start, and a project with charts loads whole through it. Built a second time
// where the module cannot be found (SIGNALO_CHARTS_MISSING): the user is told, once, and the
// rest of a project still loads.
#include "ProgramFixture.h"
#include "app/CommandLine.h"
#include "core/Conversions.h"
#include "instruments/ChartKinds.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"
#include "project/FileLoad.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

const QString kExample = QStringLiteral(SIGNALO_SOURCE_DIR "/examples/demo.sgnl");

class ChartModuleTest : public ProgramTest {
protected:
    // How many instruments of each kind the worksheet holds, by kind code.
    std::map<int32_t, int> kinds() const {
        std::map<int32_t, int> counts;
        for (const TSGElementBase* element : *program->InstrumentList)
            if (!element->FIsSubElement)
                ++counts[element->FKindCode];
        return counts;
    }
};

#ifndef SIGNALO_CHARTS_MISSING

std::string readFile(const QString& fileName) {
    std::ifstream in(fileName.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the library is in the process, without loading it.
bool loaded(const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

TEST_F(ChartModuleTest, TheFirstChartOpensTheModuleAndAProjectWithChartsLoadsWhole) {
    EXPECT_FALSE(loaded("libsignalo_charts.so")) << "opened at start";
    EXPECT_FALSE(loaded("libQCustomPlotQt6.so.2.1")) << "QCustomPlot loaded at start";

    const char separator = DecimalSeparator();
    SetDecimalSeparator('.');
    QStringList errors;
    program->FileLoad->SetMessageHandler(
        [&](const std::string& text) { errors << QString::fromStdString(text); });
    OpenFromCommandLine(*program, TCommandLine{kExample});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(loaded("libsignalo_charts.so"));
    std::map<int32_t, int> counts = kinds();
    EXPECT_GE(counts[TSGTimeChart::kKindCode], 1);
    EXPECT_GE(counts[TSGMultiTimeChart::kKindCode], 1);

    // Every chart setting was read and is written again: the project comes out as it went in.
    QTemporaryDir dir(QDir::tempPath() + "/signalo-charts-XXXXXX");
    const QString copy = dir.filePath(QStringLiteral("demo.sgnl"));
    program->FileLoad->SetFileName(copy.toStdString());
    bool ok = false;
    program->FileLoad->SaveFile(ok);
    SetDecimalSeparator(separator);
    ASSERT_TRUE(ok);
    EXPECT_EQ(readFile(copy), readFile(kExample));
}

TEST_F(ChartModuleTest, TheAddButtonsMakeChartsThroughTheModule) {
    click(form().ButtonAddTimeChart);
    click(form().ButtonAddMultiTimeChart);
    std::map<int32_t, int> counts = kinds();
    EXPECT_EQ(counts[TSGTimeChart::kKindCode], 1);
    EXPECT_EQ(counts[TSGMultiTimeChart::kKindCode], 1);
    const TChartModule* module = ChartModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(OpenChartKind(TimeChartKind()), module->TimeChart);
    EXPECT_EQ(OpenChartKind(MultiTimeChartKind()), module->MultiTimeChart);
}

#else

TEST_F(ChartModuleTest, WithoutTheModuleTheUserIsToldOnceAndTheRestOfAProjectLoads) {
    // The load report goes here, so that only the word on the charts shows as a message box.
    QStringList errors;
    program->FileLoad->SetMessageHandler(
        [&](const std::string& text) { errors << QString::fromStdString(text); });
    OpenFromCommandLine(*program, TCommandLine{kExample});
    click(form().ButtonAddTimeChart);
    QCoreApplication::processEvents();

    const QList<QMessageBox*> boxes = form().findChildren<QMessageBox*>(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1) << "told once for the two charts of the project and the one added";
    EXPECT_TRUE(
        boxes.front()->text().startsWith(QStringLiteral("Die Diagramme können nicht geladen werden (")))
        << boxes.front()->text().toStdString();
    EXPECT_TRUE(boxes.front()->text().contains(QStringLiteral("libsignalo_charts.so")))
        << boxes.front()->text().toStdString();
    std::map<int32_t, int> counts = kinds();
    EXPECT_EQ(counts[TSGTimeChart::kKindCode], 0);
    EXPECT_EQ(counts[TSGMultiTimeChart::kKindCode], 0);
    EXPECT_GE(counts.size(), 7u) << "the other kinds of the project";
    EXPECT_EQ(ChartModule(), nullptr);
}

#endif

} // namespace
