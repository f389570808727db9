/*
 * Checks the window that lists the lines a port received, as a user meets it. The fixture shows a
 * user's window with a text field, and makes a UDP receive port that reads number lines. Its input
 * is fed by hand, so each test decides exactly which lines arrive. `TRawDataView::ShowFor` opens
 * or raises the port's single view, and `Find` looks that view up. The tests cover the red
 * rejected lines, the refresh of later lines, the text shown while nothing arrived, keyboard
 * focus, and the view closing with its port.
 */
#include "ui/RawDataView.h"

#include "core/Terminal.h"
#include "ports/UdpPort.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The view picks lines up on its refresh, not during `Feed`, so every later check polls for up to
// this long.
constexpr int kWaitMs = 5000;
// The exact foreground colour expected on a line the port could not read; other lines only have to
// differ from it.
const QColor kRejected(190, 30, 30);

// A window the user types in, and a UDP port reading number lines fed by hand.
class RawDataViewTest : public ::testing::Test {
protected:
    // The port gets its address and input format before `MakeInput` creates the hand-fed stream
    // input.
    RawDataViewTest() {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        port = std::make_unique<TUDPRecv>(TPortContext{&terminal});
        port->IP = "127.0.0.1";
        port->SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
        input = port->MakeInput(TPortInput::TFraming::Stream);
    }
    // The input goes before the port that made it.
    ~RawDataViewTest() override {
        input.reset();
        port.reset();
    }

    // Texts of the view's list from top to bottom, so index 0 is the oldest line.
    QStringList shownLines(const TRawDataView& view) const {
        QStringList lines;
        for (int i = 0; i < view.List()->count(); ++i)
            lines << view.List()->item(i)->text();
        return lines;
    }

    TTerminal terminal;
    QWidget window;
    QLineEdit* edit = nullptr;
    std::unique_ptr<TUDPRecv> port;
    std::unique_ptr<TPortInput> input;
};

TEST_F(RawDataViewTest, ShowsTheLinesNewestLastWithTheRejectedInRed) {
    // Fed before the view exists, so the view must show what already arrived when it opens. "x,3"
    // is rejected because its first field is not a number.
    input->Feed("1,2\nx,3\n", false);
    TRawDataView* view = TRawDataView::ShowFor(*port, &window);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Rohdaten"));
    EXPECT_EQ(view->PortLabel()->text(), QStringLiteral("UDP 127.0.0.1:15005"));
    EXPECT_EQ(shownLines(*view),
              (QStringList{QStringLiteral("1,2"),
                           QStringLiteral("x,3  \u2190 Zeile nicht lesbar: Feld 1 „x“ ist keine Zahl")}));
    EXPECT_NE(view->List()->item(0)->foreground().color(), kRejected);
    EXPECT_EQ(view->List()->item(1)->foreground().color(), kRejected);
    EXPECT_EQ(view->List()->item(1)->toolTip(),
              QStringLiteral("Zeile nicht lesbar: Feld 1 „x“ ist keine Zahl"));

    // What arrives later shows within a refresh.
    EXPECT_TRUE(view->Refreshing());
    // A line fed while the view is open only appears after a refresh, hence the wait.
    input->Feed("4\n", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->List()->count() == 3; }, kWaitMs));
    EXPECT_EQ(view->List()->item(2)->text(), QStringLiteral("4"));

    // Asked again, the port's one view comes to the front.
    EXPECT_EQ(TRawDataView::ShowFor(*port, &window), view);
    EXPECT_EQ(TRawDataView::Find(*port), view);
    // Hiding the view stops its refreshing.
    view->hide();
    EXPECT_FALSE(view->Refreshing());
}

// Shown, the view leaves the window active (the test platform activates every window it shows,
// so the user's window is made active again first); refreshing and raising it never take the
// keyboard.
TEST_F(RawDataViewTest, NeverTakesTheKeyboard) {
    TRawDataView* view = TRawDataView::ShowFor(*port, &window);
    EXPECT_TRUE(view->testAttribute(Qt::WA_ShowWithoutActivating));
    // The platform activates every window it shows, so the user's window is activated again only
    // after the view is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // Each round waits for one more list row than before, raises the view again, and processes
    // events so any activation it queued has happened before focus is checked.
    for (const char* line : {"1\n", "2\n"}) {
        input->Feed(line, false);
        const int count = view->List()->count();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->List()->count() == count + 1; }, kWaitMs));
        TRawDataView::ShowFor(*port, &window);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
}

TEST_F(RawDataViewTest, SaysSoWhileNothingArrived) {
    TRawDataView* view = TRawDataView::ShowFor(*port, &window);
    // Found by object name; the label stands in for the list until the first line arrives.
    const auto* empty = view->findChild<QLabel*>(QStringLiteral("RawDataEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Noch nichts empfangen."));
    EXPECT_FALSE(view->List()->isVisible());
    input->Feed("5\n", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->List()->isVisible(); }, kWaitMs));
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(RawDataViewTest, ClosesWhenItsPortGoes) {
    // The `QPointer` turns null once the view is deleted, which happens later than the port's
    // destruction, hence the wait.
    QPointer<TRawDataView> view = TRawDataView::ShowFor(*port, &window);
    input.reset();
    port.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, kWaitMs));

    // A port asked for at once before it goes takes its view with it.
    port = std::make_unique<TUDPRecv>(TPortContext{&terminal});
    view = TRawDataView::ShowFor(*port, &window);
    TRawDataView::CloseFor(*port);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(TRawDataView::Find(*port), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, kWaitMs));
}

} // namespace
