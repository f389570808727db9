#include "ui/IconButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor kSilver(192, 192, 192);

// A title-strip button on a window, with a red picture on a silver ground.
class IconButtonTest : public ::testing::Test {
protected:
    IconButtonTest() : Button(&Window) {
        Window.resize(100, 60);
        Button.setGeometry(10, 10, 29, 29);
        Button.SetColor(kSilver);
        QPixmap picture(10, 10);
        picture.fill(kSilver);
        {
            QPainter painter(&picture);
            painter.fillRect(0, 0, 5, 10, Qt::red);
        }
        Button.SetPicture(picture);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    QImage shown() { return Button.grab().toImage(); }

    QWidget Window;
    TIconButton Button;
};

TEST_F(IconButtonTest, LightsUpUnderThePointerAndLooksPressedWhileHeld) {
    QSignalSpy clicks(&Button, &TIconButton::clicked);
    // The offscreen platform tracks no pointer between windows, so the pointer's arrival and
    // departure are handed to the button as the window system would.
    QEnterEvent enter(QPointF(14, 14), QPointF(24, 24), QPointF(24, 24));
    QCoreApplication::sendEvent(&Button, &enter);
    EXPECT_EQ(Button.Color(), TIconButton::kHoverColor);

    QTest::mousePress(&Button, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(Button.Color(), TIconButton::kPressedColor);
    EXPECT_TRUE(Button.Lowered());
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseRelease(&Button, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(Button.Color(), TIconButton::kHoverColor);
    EXPECT_FALSE(Button.Lowered());
    EXPECT_EQ(clicks.count(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&Button, &leave);
    EXPECT_EQ(Button.Color(), kSilver);
}

TEST_F(IconButtonTest, DrawsThePictureStretchedInsideAOnePixelMarginWithAlphaTransparent) {
    const QImage image = shown();
    EXPECT_EQ(image.pixelColor(0, 0), kSilver);
    EXPECT_EQ(image.pixelColor(3, 14), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(24, 14), kSilver);

    // With another colour as Alpha the silver half of the picture is drawn over the background.
    Button.SetColor(Qt::blue);
    EXPECT_EQ(shown().pixelColor(24, 14), QColor(Qt::blue));
    Button.SetAlpha(Qt::red);
    const QImage other = shown();
    EXPECT_EQ(other.pixelColor(24, 14), kSilver);
    EXPECT_EQ(other.pixelColor(3, 14), QColor(Qt::blue));
}

} // namespace
