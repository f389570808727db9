// The whole program while its ports run each on their own: editing goes on while values arrive,
// instruments made or changed follow their channels at once, each port's box tells how it stands
// and switches it alone, and the project may ask for all or none instead.

#include "ProgramFixture.h"

#include "instruments/SGNumericDisp.h"
#include "instruments/SGTimeChart.h"
#include "ui/IconButton.h"
#include "ui/InterfaceSheet.h"
#include "ui/RawDataView.h"
#include "ui/SheetSelect.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>

namespace {

bool sendTo(const std::string& port, const std::string& datagram) {
    TUdpSocket sender;
    return sender.SetRemote(kLoopback, port) && sender.Send(datagram);
}

class LiveConnectionTest : public GermanProgramTest {
protected:
    void SetUp() override {
        GermanProgramTest::SetUp();
        removeDefaultPort();
        receiver = addLoopbackReceiver();
    }

    void connectOnRunTab() {
        clickTab(kTabRun);
        click(form().ButtonConnect);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return ports().StateOf(*receiver) == TPortState::Connected; }, kWaitMs));
    }
    // Sends one command to the open port and waits until the element shows the value.
    bool deliver(const TSGElementBase& element, const std::string& command, double value) {
        return sendTo(receiver->Port, command) &&
               QTest::qWaitFor([&] { return element.Value() == value; }, kWaitMs);
    }
    TSGNumericDisp* demoDisplay() {
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* display = dynamic_cast<TSGNumericDisp*>(element))
                return display;
        return nullptr;
    }
    TPortBox* boxOf(const TSGPort& port) {
        for (TPortBox* box : program->InterfaceSheet->Boxes())
            if (box->Port == &port)
                return box;
        return nullptr;
    }

    TUDPRecv* receiver = nullptr;
};

TEST_F(LiveConnectionTest, EditingWhileConnectedKeepsValuesFlowingAndNewInstrumentsFollowAtOnce) {
    connectOnRunTab();
    TSGNumericDisp* display = demoDisplay();
    ASSERT_NE(display, nullptr);
    clickTab(kTabEdit);
    EXPECT_TRUE(terminal().IsConnected());
    EXPECT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_TRUE(deliver(*display, "#5F12,5;", 12.5));

    // Made in edit mode, it needs no trip to the run tab.
    auto* added = addBy<TSGNumericDisp>(form().ButtonAddDigital);
    ASSERT_NE(added, nullptr);
    added->SetSource("#8");
    added->SettingsChanged();
    EXPECT_TRUE(deliver(*added, "#8F3;", 3.0));
    // A formula changed while values arrive.
    added->SetSource("#8*2");
    added->SettingsChanged();
    EXPECT_TRUE(deliver(*added, "#8F4;", 8.0));
    // A deleted one is gone from its channel; the others go on.
    added->Destroy();
    EXPECT_TRUE(deliver(*display, "#5F7;", 7.0));
}

TEST_F(LiveConnectionTest, AChartPlacedWhileConnectedDrawsAtOnce) {
    connectOnRunTab();
    clickTab(kTabEdit);
    auto* chart = addBy<TSGTimeChart>(form().ButtonAddTimeChart);
    ASSERT_NE(chart, nullptr);
    chart->SetSource("#9");
    chart->SettingsChanged();
    // One value, and the chart samples it at its period from now on.
    ASSERT_TRUE(deliver(*chart, "#9F2;", 2.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart->PointCount(0) > 2; }, kWaitMs))
        << "the chart stayed empty";
}

TEST_F(LiveConnectionTest, EachBoxTellsHowItsPortStandsAndSwitchesItAlone) {
    TUdpSocket holder;
    ASSERT_TRUE(holder.Bind(kLoopback, "0"));
    TUDPRecv* taken = addLoopbackReceiver();
    taken->Port = std::to_string(holder.LocalPort());
    connectOnRunTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports().StateOf(*taken) == TPortState::Failed; }, kWaitMs));
    clickTab(kTabInterface);
    TPortBox* good = boxOf(*receiver);
    TPortBox* failed = boxOf(*taken);
    ASSERT_NE(good, nullptr);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(good->StateLabel->text().startsWith(QStringLiteral("Verbunden · ")))
        << good->StateLabel->text().toStdString();
    EXPECT_EQ(failed->StateLabel->text(), QStringLiteral("Fehlgeschlagen"));
    // What the good one reads: its values, their age and the lines it could not read.
    TSGNumericDisp* display = demoDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(deliver(*display, "#5F4;", 4.0));
    ASSERT_TRUE(sendTo(receiver->Port, "#5Fabc;"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->ReadStats().Rejected == 1; }, kWaitMs));
    program->InterfaceSheet->UpdateView();
    const QString reading = good->StateLabel->toolTip();
    EXPECT_TRUE(reading.contains(QStringLiteral("Werte/s"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("letzter Wert vor "))) << reading.toStdString();
    EXPECT_EQ(good->NoteLabel->toolTip(), QStringLiteral("1 Zeilen nicht lesbar"));
    ASSERT_NE(good->RawDataButton, nullptr);
    click(good->RawDataButton);
    EXPECT_NE(TRawDataView::Find(*receiver), nullptr);
    EXPECT_EQ(failed->NoteLabel->toolTip().toStdString(), taken->Live.Reason);
    EXPECT_FALSE(taken->Live.Reason.empty());
    EXPECT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().ConnectFailureLine->toolTip().toStdString(), taken->Live.Reason);
    EXPECT_TRUE(form().findChildren<QMessageBox*>().isEmpty());

    // The good port's own switch closes it alone; the failed one stays as it is.
    ASSERT_TRUE(good->SwitchButton->isVisible());
    EXPECT_EQ(good->SwitchButton->text(), QStringLiteral("Trennen"));
    click(good->SwitchButton);
    EXPECT_FALSE(receiver->IsConnected());
    EXPECT_EQ(good->StateLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(good->SwitchButton->text(), QStringLiteral("Verbinden"));
    // With nothing left running the connection ends.
    EXPECT_FALSE(terminal().IsConnected());

    // A free port number for the failed one, and its switch opens it.
    taken->Port = freeLoopbackPort();
    click(failed->SwitchButton);
    EXPECT_TRUE(terminal().IsConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports().StateOf(*taken) == TPortState::Connected; }, kWaitMs));
    EXPECT_EQ(ports().StateOf(*receiver), TPortState::Closed);
}

TEST_F(LiveConnectionTest, AllOrNoneIsSavedWithTheProjectOnlyWhileItIsOn) {
    const QString file = useProjectFile(QStringLiteral("together.sgnl"));
    clickTab(kTabInterface);
    QCheckBox* option = form().CheckAllOrNone.get();
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->isChecked());
    click(option);
    EXPECT_TRUE(ports().AllOrNone());
    click(form().IconButton3);
    ASSERT_TRUE(fileErrors.isEmpty()) << fileErrors.join('\n').toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("SGPORTLIST\r\nallOrNone true\r\n"));

    click(form().IconButton1);
    EXPECT_FALSE(ports().AllOrNone());
    EXPECT_FALSE(option->isChecked());
    click(form().IconButton2);
    EXPECT_TRUE(ports().AllOrNone());
    EXPECT_TRUE(option->isChecked());
}

} // namespace
