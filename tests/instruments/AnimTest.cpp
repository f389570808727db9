/*
 * Checks that a TAnim on a host shows a green, penless bar a third of the host's width at the top,
 * slides it right in equal steps, and then deletes both itself and the bar; it also checks that
 * two animations on one host each get a bar of their own.
 */
#include "instruments/Anim.h"

#include "instruments/Shape.h"

#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records where a widget is moved to.
class TMoveRecorder : public QObject {
public:
    std::vector<int> Lefts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move)
            Lefts.push_back(static_cast<QWidget*>(watched)->x());
        return QObject::eventFilter(watched, event);
    }
};

TEST(AnimTest, BarSlidesFromTheMiddleThirdToTheRightEdgeInSixStepsThenGoes) {
    QWidget host;
    host.resize(200, 50);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QPointer<TAnim> anim = new TAnim(&host, 6, 200);
    QPointer<TShape> bar = anim->Bar();
    EXPECT_EQ(bar->geometry(), QRect(66, 0, 66, 6));
    EXPECT_EQ(bar->BrushColor(), QColor(0, 128, 0));
    EXPECT_EQ(bar->PenWidth(), 0);
    TMoveRecorder moves;
    bar->installEventFilter(&moves);

    ASSERT_TRUE(QTest::qWaitFor([&] { return anim.isNull() && bar.isNull(); }, 5000));
    // The bar starts at 66 on a 200 px host and moves 22 px per step, since 198 - 66 = 132 spread
    // over 6 steps, so its recorded left edges run from 88 to 198.
    EXPECT_EQ(moves.Lefts, (std::vector<int>{88, 110, 132, 154, 176, 198}));
}

TEST(AnimTest, SeveralAnimationsRunOnOneHost) {
    QWidget host;
    host.resize(125, 4);
    auto* first = new TAnim(&host, 6, 125);
    auto* second = new TAnim(&host, 6, 125);
    EXPECT_NE(first->Bar(), second->Bar());
    EXPECT_EQ(host.findChildren<TShape*>().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.findChildren<TShape*>().isEmpty(); }, 5000));
}

} // namespace
