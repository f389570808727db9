/*
 * Tests for the quick view: the FreePlaces grid that finds spots for new instruments, and the
 * quick view sheet, which lists every incoming channel while the run connection stays open. The
 * parameterised cases check FreePlaces on its own against exact rectangles. The fixture tests
 * drive the German-language program through its tabs and buttons, with a loopback UDP socket
 * standing in for the device. Each test connects first, sends channel messages, and waits for rows
 * to appear. Only then does it use row menus, double-clicks or tool tips, because these act on
 * rows that already exist.
 */
#include "ProgramFixture.h"

#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGTimeChart.h"
#include "instruments/SGled.h"
#include "ui/EditHistory.h"
#include "ui/FreePlaces.h"
#include "ui/MainForm.h"
#include "ui/QuickViewSheet.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QToolTip>

namespace {

// One FreePlaces call and its exact result. Name also becomes the generated test name, so it must
// be a valid identifier and unique.
struct FreePlacesCase {
    const char* Name;
    std::vector<QRect> Taken;
    QSize Size;
    int Count;
    int AreaWidth;
    std::vector<QRect> Expected;
};

class FreePlacesTest : public ::testing::TestWithParam<FreePlacesCase> {};

// Besides matching Expected exactly, each placed rectangle is checked against the taken ones and
// the earlier placed ones. QRect::intersects is false for an empty rectangle, so in the zero-size
// case only Expected shows that the instrument still blocks its spot.
TEST_P(FreePlacesTest, FillsTheGridAroundWhatStands) {
    const FreePlacesCase& c = GetParam();
    const std::vector<QRect> placed = FreePlaces(c.Taken, c.Size, c.Count, c.AreaWidth);
    EXPECT_EQ(placed, c.Expected);
    for (size_t i = 0; i < placed.size(); ++i) {
        for (const QRect& other : c.Taken)
            EXPECT_FALSE(placed[i].intersects(other)) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j])) << i << " " << j;
    }
}

// The expected values form a grid with a margin of 8. Cells step 108 across (100 wide plus an 8
// gap) and 58 down (50 high plus 8). With an area of 330, a third cell at 224 would reach 324,
// leaving less than the margin, so it wraps to y 66. In the gap case, the cell at 116,8 ends at y
// 58, only 2 above the instrument at y 60, so it is passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreePlacesTest,
    ::testing::Values(
        FreePlacesCase{"EmptySheet", {}, {100, 50}, 3, 400, {{8, 8, 100, 50}, {116, 8, 100, 50}, {224, 8, 100, 50}}},
        FreePlacesCase{"WrapsAtTheAreaWidth", {}, {100, 50}, 4, 330,
                       {{8, 8, 100, 50}, {116, 8, 100, 50}, {8, 66, 100, 50}, {116, 66, 100, 50}}},
        FreePlacesCase{"NarrowAreaStillOneColumn", {}, {300, 50}, 2, 100, {{8, 8, 300, 50}, {8, 66, 300, 50}}},
        FreePlacesCase{"SkipsTakenCells", {{0, 0, 150, 40}}, {100, 50}, 2, 400, {{224, 8, 100, 50}, {8, 66, 100, 50}}},
        FreePlacesCase{"KeepsTheGapToAnInstrumentBelow", {{120, 60, 20, 20}}, {100, 50}, 2, 250,
                       {{8, 8, 100, 50}, {8, 66, 100, 50}}},
        FreePlacesCase{"InstrumentOfNoSizeStillStands", {{30, 30, 0, 0}}, {100, 50}, 1, 250, {{116, 8, 100, 50}}},
        FreePlacesCase{"NothingAskedNothingPlaced", {{0, 0, 10, 10}}, {100, 50}, 0, 400, {}}),
    [](const ::testing::TestParamInfo<FreePlacesCase>& info) { return std::string(info.param.Name); });

class QuickViewTest : public GermanProgramTest {
protected:
    // The default port is removed so that the loopback receiver is the only input, and channel
    // sources stay predictable.
    void SetUp() override {
        GermanProgramTest::SetUp();
        removeDefaultPort();
        receiver = addLoopbackReceiver();
    }

    TQuickViewSheet& sheet() { return *program->QuickViewSheet; }
    // These ASSERTs end only this helper, not the calling test. The device socket can only be
    // aimed once the receiver's port exists.
    void connectAndOpenQuickView() {
        clickTab(kTabRun);
        click(form().ButtonConnect);
        ASSERT_EQ(status(), QStringLiteral("Verbunden"));
        ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
        clickTab(kTabQuickView);
    }
    // Channels in row order, which follows ascending channel number, not arrival order.
    std::vector<int32_t> shownChannels() {
        std::vector<int32_t> channels;
        for (const TQuickRow& row : sheet().Model().Rows())
            channels.push_back(row.Channel);
        return channels;
    }
    // Waits for the quick view to show these channels, ticking as the display tick does.
    bool showsChannels(const std::vector<int32_t>& channels) {
        return QTest::qWaitFor([&] { return shownChannels() == channels; }, kWaitMs);
    }
    // The menu entry of a row, by its caption.
    QAction* menuEntry(int row, const QString& caption) {
        for (QAction* action : sheet().RowMenu(row)->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }
    // The horizontal middle of a row, 20 px in from the left edge, below the header.
    QPoint rowPoint(int row) const {
        return {20, TQuickViewSheet::kHeaderHeight + row * TQuickViewSheet::kRowHeight + TQuickViewSheet::kRowHeight / 2};
    }
    // Top-level instruments in list order, so newly added ones come last. Sub-elements are left
    // out.
    std::vector<TSGElement*> instruments() {
        std::vector<TSGElement*> all;
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* instrument = dynamic_cast<TSGElement*>(element); instrument && !element->FIsSubElement)
                all.push_back(instrument);
        return all;
    }

    TUDPRecv* receiver = nullptr;
    TUdpSocket device;
};

TEST_F(QuickViewTest, ShowsEveryChannelAsItArrivesWhileStayingConnected) {
    EXPECT_EQ(program->TabBar->Captions[kTabQuickView], QStringLiteral("Schnellansicht"));
    connectAndOpenQuickView();
    // The quick view works beside the worksheet: the run page's tools, the connection kept.
    EXPECT_EQ(form().Notebook1->currentIndex(), ToolPageOf(kTabRun));
    EXPECT_TRUE(sheet().isVisible());
    EXPECT_FALSE(program->RunSheet->isVisible());
    EXPECT_TRUE(terminal().IsConnected());
    EXPECT_EQ(sheet().EmptyText(), QStringLiteral("Verbunden – noch kein Wert empfangen."));

    // "F" carries a number with a decimal comma, giving 12.3, and "S" carries text. Both are sent
    // channel 5 first, yet the rows come out as 2, 5.
    ASSERT_TRUE(device.Send("#5F12,3;"));
    ASSERT_TRUE(device.Send("#2SPumpe an;"));
    ASSERT_TRUE(showsChannels({2, 5}));
    const TQuickRow* text = sheet().Model().RowOf(2);
    const TQuickRow* value = sheet().Model().RowOf(5);
    EXPECT_TRUE(text->IsText);
    EXPECT_EQ(text->Text, "Pumpe an");
    EXPECT_FALSE(value->IsText);
    EXPECT_DOUBLE_EQ(value->Value, 12.3);
    // One value sent once still gains points, so a row records on the display tick and not only on
    // arrival.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet().Model().RowOf(5)->PointCount() >= 2; }, kWaitMs));

    // The rows are painted: text in the value column of both rows, nothing below them.
    const QImage picture = sheet().RowsWidget()->grab().toImage();
    // A row counts as painted if any pixel in a 150 by 16 box in the value column is dark
    // (lightness below 100). Row 2 lies below the two rows and must stay blank.
    const auto ink = [&](int row) {
        const QRect cell(240, rowPoint(row).y() - 8, 150, 16);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (picture.pixelColor(x, y).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(ink(0));
    EXPECT_TRUE(ink(1));
    EXPECT_FALSE(ink(2));

    // Hidden, the view takes nothing; shown again, it catches up at once.
    clickTab(kTabConsole);
    ASSERT_TRUE(device.Send("#7F1;"));
    // Under the decoder lock, this confirms that the terminal did receive channel 7 while the
    // sheet was hidden. A missing row then proves the sheet ignored it, not that the data was
    // late.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            TDecoderLock lock(terminal(), this);
            return terminal().Channel(7).Updates > 0;
        },
        kWaitMs));
    // A tick on the hidden sheet must not add the row. The shown sheet must add it without waiting
    // for a tick.
    sheet().Tick();
    EXPECT_EQ(sheet().Model().RowOf(7), nullptr);
    clickTab(kTabQuickView);
    EXPECT_NE(sheet().Model().RowOf(7), nullptr);
    EXPECT_TRUE(terminal().IsConnected());

    // After the end of the connection the rows stay; a new one starts over.
    click(form().ButtonDisconnect);
    EXPECT_EQ(shownChannels(), (std::vector<int32_t>{2, 5, 7}));
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_TRUE(shownChannels().empty());
}

TEST_F(QuickViewTest, AllAsTimeChartsLaysAGridAroundExistingInstruments) {
    // The worksheet the program starts with, and one more display at its top left.
    clickTab(kTabEdit);
    // The display is enlarged to 300 by 120 at the top left, so the grid has a large instrument to
    // work around.
    auto* display = addBy<TSGNumericDisp>(form().ButtonAddDigital);
    ASSERT_NE(display, nullptr);
    display->SetWidth(300);
    display->SetHeight(120);
    const std::vector<TSGElement*> standing = instruments();
    ASSERT_GT(standing.size(), 1u);
    connectAndOpenQuickView();
    for (const char* command : {"#3F1;", "#1F2;", "#4F3;"})
        ASSERT_TRUE(device.Send(command));
    ASSERT_TRUE(showsChannels({1, 3, 4}));

    // The all-channels entry is reached through any row's menu. Here it is row 0.
    QAction* all = menuEntry(0, QStringLiteral("Alle als Zeitdiagramme"));
    ASSERT_NE(all, nullptr);
    const int before = program->InstrumentList->Count();
    all->trigger();

    // The three charts follow the standing instruments in channel order, whatever order the
    // messages arrived in. Each one is named after its source, and none overlaps anything before
    // it.
    const std::vector<TSGElement*> now = instruments();
    ASSERT_EQ(now.size(), standing.size() + 3);
    std::vector<std::string> sources;
    for (size_t i = standing.size(); i < now.size(); ++i) {
        auto* chart = dynamic_cast<TSGTimeChart*>(now[i]);
        ASSERT_NE(chart, nullptr) << i;
        sources.push_back(chart->FSource);
        std::string name;
        chart->GetName(name);
        EXPECT_EQ(name, chart->FSource);
        bool automatic = false;
        chart->GetAutoScale(automatic);
        EXPECT_TRUE(automatic);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(chart->geometry().intersects(now[j]->geometry())) << i << " " << j;
    }
    EXPECT_EQ(sources, (std::vector<std::string>{"#1", "#3", "#4"}));
    // On the worksheet, still connected, the charts take their channels at once.
    EXPECT_EQ(program->TabBar->Current, kTabRun);
    EXPECT_TRUE(terminal().IsConnected());
    // One subscriber on channel 3 shows the new chart bound right away, without reconnecting.
    EXPECT_EQ(terminal().Channel(3).Subscribers.Count(), 1);
    EXPECT_TRUE(program->FileHandling->IsModified());

    // One step to undo, in edit mode as every step.
    clickTab(kTabEdit);
    // Undo runs in edit mode. The count returning to before shows that all three charts came as
    // one undo step.
    program->History->Undo();
    EXPECT_EQ(program->InstrumentList->Count(), before);
}

TEST_F(QuickViewTest, RowMenuAndDoubleClickPutOneInstrument) {
    connectAndOpenQuickView();
    ASSERT_TRUE(device.Send("#8F1;"));
    ASSERT_TRUE(device.Send("#9Soffen;"));
    ASSERT_TRUE(showsChannels({8, 9}));

    struct Entry {
        int Row;
        const char* Caption;
        int KindCode;
    };
    // The caption "Als Anzeige" yields a numeric display for a number row (channel 8) and a text
    // label for a text row (channel 9). So the kind depends on the row's value type as well as the
    // caption.
    const Entry entries[] = {{0, "Als Anzeige", TSGNumericDisp::kRecord.KindCode},
                             {0, "Als LED", TSGled::kRecord.KindCode},
                             {1, "Als Anzeige", TSGRemoteLabel::kRecord.KindCode},
                             {0, "Als Zeitdiagramm", TSGTimeChart::kRecord.KindCode}};
    for (const Entry& entry : entries) {
        // Each placement switches away from the quick view, so the tab is opened again before
        // every menu use.
        clickTab(kTabQuickView);
        QAction* action = menuEntry(entry.Row, QString::fromUtf8(entry.Caption));
        ASSERT_NE(action, nullptr) << entry.Caption;
        action->trigger();
        const TSGElement* added = instruments().back();
        EXPECT_EQ(added->FKindCode, entry.KindCode) << entry.Caption;
        EXPECT_EQ(added->FSource, entry.Row == 0 ? "#8" : "#9") << entry.Caption;
    }

    // A double-click: a chart for a number, a text display for a text.
    clickTab(kTabQuickView);
    QTest::mouseDClick(sheet().RowsWidget(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(instruments().back()->FKindCode, TSGTimeChart::kRecord.KindCode);
    clickTab(kTabQuickView);
    QTest::mouseDClick(sheet().RowsWidget(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(instruments().back()->FKindCode, TSGRemoteLabel::kRecord.KindCode);
    // Below the rows nothing happens.
    const int count = program->InstrumentList->Count();
    clickTab(kTabQuickView);
    // Row 5 is below the two rows, so no instrument is added.
    QTest::mouseDClick(sheet().RowsWidget(), Qt::LeftButton, {}, rowPoint(5));
    EXPECT_EQ(program->InstrumentList->Count(), count);

    // None of the instruments stands on another.
    const std::vector<TSGElement*> placed = instruments();
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry())) << i << " " << j;
}

TEST_F(QuickViewTest, NamesComeFromThePortsInputFormat) {
    // With name-value input, names take channels in the order they appear in the line: Temp
    // becomes 1 and Hum becomes 2.
    receiver->Input.Format = TInputFormat::NameValues;
    connectAndOpenQuickView();
    ASSERT_TRUE(device.Send("Temp:22.5 Hum:40.1\n"));
    ASSERT_TRUE(showsChannels({1, 2}));
    // A row can show up before its name does, so the name is waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet().Model().RowOf(2)->Name == "Hum"; }, kWaitMs));
    EXPECT_EQ(sheet().Model().RowOf(1)->Name, "Temp");
    EXPECT_DOUBLE_EQ(sheet().Model().RowOf(1)->Value, 22.5);
}

// A channel written by two ports says so in its name column and its tool tip, until the next
// connection starts afresh.
TEST_F(QuickViewTest, AChannelWrittenByTwoPortsSaysWhich) {
    // The second port uses name-value input, so "Temp" maps to channel 1, the same channel the
    // first port writes with "#1F5;".
    TUDPRecv* second = addLoopbackReceiver();
    second->Input.Format = TInputFormat::NameValues;
    connectAndOpenQuickView();
    TUdpSocket otherDevice;
    ASSERT_TRUE(otherDevice.SetRemote(kLoopback, second->Port));
    ASSERT_TRUE(device.Send("#1F5;"));
    ASSERT_TRUE(showsChannels({1}));
    ASSERT_TRUE(otherDevice.Send("Temp:7\n"));
    // The expected text names the second port before the first.
    const QString expected =
        QStringLiteral("Temp \u26A0 von UDP 127.0.0.1:%1 und UDP 127.0.0.1:%2 beschrieben")
            .arg(QString::fromStdString(second->Port), QString::fromStdString(receiver->Port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet().NameText(0) == expected; }, kWaitMs))
        << sheet().NameText(0).toStdString();
    // A tool-tip event at row 0 must show the same warning text as the name column.
    QHelpEvent help(QEvent::ToolTip, rowPoint(0), sheet().RowsWidget()->mapToGlobal(rowPoint(0)));
    QApplication::sendEvent(sheet().RowsWidget(), &help);
    EXPECT_EQ(QToolTip::text(), expected);

    // Connected again, the ports start without a clash.
    clickTab(kTabRun);
    click(form().ButtonDisconnect);
    ASSERT_EQ(status(), QStringLiteral("Getrennt"));
    connectAndOpenQuickView();
    // After reconnecting, only the second port writes, so the name goes back to plain Temp with no
    // warning.
    ASSERT_TRUE(otherDevice.Send("Temp:8\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet().NameText(0) == QStringLiteral("Temp"); }, kWaitMs))
        << sheet().NameText(0).toStdString();
}

} // namespace
