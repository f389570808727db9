/*
 * Tests the five-tab bar: its layout, where the current tab is 4 px wider and taller than the rest
 * and touches the top of the 30 px bar, the colours of its painted faces and background, and how a
 * mouse press or SelectTab changes Current and fires OnChange. The fixture sets the captions
 * before Layout(), hooks OnChange, then shows its own window.
 */
#include "ui/TabBar.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bar of five tabs laid out as the program does it, on a window of its own.
class TabBarTest : public ::testing::Test {
protected:
    TabBarTest() : Bar(&Window, 5) {
        Window.resize(900, 40);
        Bar.setGeometry(120, 0, 699, 30);
        for (size_t i = 0; i < 5; ++i)
            Bar.Captions[i] = QStringLiteral("Tab %1").arg(i);
        Bar.Layout();
        // The bar is passed to the hook, and Current is read inside it, so the tests see the value
        // it already holds when it fires.
        Bar.OnChange = [this](TTabBar* sender) {
            Senders.push_back(sender);
            Selected.push_back(sender->Current);
        };
        Window.show();
        // Presses only reach the tab widgets once the window is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    void press(int32_t index) { QTest::mousePress(Bar.Tabs[static_cast<size_t>(index)], Qt::LeftButton); }

    QWidget Window;
    TTabBar Bar;
    std::vector<TTabBar*> Senders;
    std::vector<int32_t> Selected;
};

TEST_F(TabBarTest, LayoutPlacesTabsSideBySideAndTheCurrentOneLarger) {
    // Lefts step by 101, one more than a normal tab's width, from 2: the fourth tab is 2 + 3 × 101
    // = 305.
    EXPECT_EQ(Bar.Lefts, (std::vector<int32_t>{2, 103, 204, 305, 406}));
    // The current tab grows by 2 px on each side and 4 px upward: x 2 − 2 = 0, width 100 + 4 =
    // 104, y 4 − 4 = 0, height 26 + 4 = 30.
    EXPECT_EQ(Bar.Tabs[0]->geometry(), QRect(0, 0, 104, 30));
    EXPECT_TRUE(Bar.Tabs[0]->Selected);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(Bar.Tabs[i]->geometry(), QRect(Bar.Lefts[i], 4, 100, 26)) << i;
        EXPECT_FALSE(Bar.Tabs[i]->Selected) << i;
        EXPECT_EQ(Bar.Tabs[i]->Index, static_cast<int32_t>(i));
        EXPECT_EQ(Bar.Tabs[i]->Caption, QStringLiteral("Tab %1").arg(i));
    }
    EXPECT_EQ(Bar.Tabs[2]->NormalFace().size(), QSize(100, 26));
    EXPECT_EQ(Bar.Tabs[2]->SelectedFace().size(), QSize(104, 30));
}

TEST_F(TabBarTest, FacesAndBackgroundHaveTheirColours) {
    const QImage normal = Bar.Tabs[1]->NormalFace().toImage();
    EXPECT_EQ(normal.pixelColor(0, 10), QColor(143, 143, 143));
    EXPECT_EQ(normal.pixelColor(50, 1), QColor(242, 242, 242));
    EXPECT_EQ(normal.pixelColor(50, 8), QColor(221, 221, 221));
    const QImage selected = Bar.Tabs[1]->SelectedFace().toImage();
    EXPECT_EQ(selected.pixelColor(0, 10), QColor(143, 143, 143));
    EXPECT_EQ(selected.pixelColor(50, 0), QColor(143, 143, 143));
    // Column 103 is the last of the 104 px selected face, so this checks its right border.
    EXPECT_EQ(selected.pixelColor(103, 10), QColor(143, 143, 143));
    // Open at the bottom, where it joins the page below.
    EXPECT_EQ(selected.pixelColor(2, 29), QColor(Qt::white));
    const QImage background = Bar.Background().toImage();
    EXPECT_EQ(background.pixelColor(600, 29), QColor(143, 143, 143));
}

TEST_F(TabBarTest, PressingAnotherTabSelectsItAndFiresWithTheBar) {
    press(3);
    EXPECT_EQ(Bar.Current, 3);
    EXPECT_EQ(Senders, std::vector<TTabBar*>{&Bar});
    EXPECT_EQ(Selected, std::vector<int32_t>{3});
    EXPECT_TRUE(Bar.Tabs[3]->Selected);
    // The tab at Lefts 305 moves to 305 − 2 = 303 once it is current.
    EXPECT_EQ(Bar.Tabs[3]->geometry(), QRect(303, 0, 104, 30));
    EXPECT_FALSE(Bar.Tabs[0]->Selected);
    EXPECT_EQ(Bar.Tabs[0]->geometry(), QRect(2, 4, 100, 26));
    EXPECT_TRUE(Bar.Tabs[0]->isVisible());
}

TEST_F(TabBarTest, PressingTheCurrentTabDoesNothing) {
    press(0);
    EXPECT_TRUE(Selected.empty());
    press(2);
    press(2);
    EXPECT_EQ(Selected, std::vector<int32_t>{2});
}

TEST_F(TabBarTest, SelectTabFromCodeFiresAlsoForTheCurrentTabAndIgnoresBadIndexes) {
    Bar.SelectTab(0);
    // Indexes −1 and 5 lie outside the five tabs, so these calls add nothing to Selected.
    Bar.SelectTab(-1);
    Bar.SelectTab(5);
    Bar.SelectTab(4);
    EXPECT_EQ(Selected, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(Bar.Current, 4);
}

TEST_F(TabBarTest, ResizingStretchesTheBackgroundButKeepsTheTabs) {
    // The width grows from 699 to 899, and the tabs keep their places.
    Bar.resize(899, 30);
    EXPECT_EQ(Bar.Background().width(), 899);
    EXPECT_EQ(Bar.Tabs[1]->geometry(), QRect(103, 4, 100, 26));
    EXPECT_EQ(Bar.Tabs[0]->geometry(), QRect(0, 0, 104, 30));
}

} // namespace
