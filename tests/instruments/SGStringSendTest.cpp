/*
 * Tests the string sender: a text field and a send button in a dark box inside a frame, with an
 * optional caption line above. A click or Enter sends the typed text to the channel named by its
 * output formula and starts a short bar animation. The fixture overrides Send to record every
 * command the sender hands over before the host decides whether to pass it on into sent.
 * boundSender binds the formula with CompileAll as on entering run mode. Further tests cover
 * layout, glyph transparency, saving, loading and focus while editing.
 */
#include "instruments/SGStringSend.h"

#include "InstrumentHostFixture.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "instruments/Anim.h"
#include "instruments/Shape.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records where a widget is moved to.
class TMoveRecorder : public QObject {
public:
    // The x position after each Move event, in the order they arrive.
    std::vector<int> Lefts;

protected:
    // Only records; calling the base lets every event, moves included, go through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move)
            Lefts.push_back(static_cast<QWidget*>(watched)->x());
        return QObject::eventFilter(watched, event);
    }
};

// A string sender on a worksheet of its own, with every command it hands to the host recorded,
// also those the host would drop while disconnected.
class StringSendTest : public InstrumentHostTest {
protected:
    // Recorded before the host's own Send, so comparing handedOver with sent separates what the
    // sender produced from what the host let through.
    void Send(const std::string& command) override {
        handedOver.push_back(command);
        InstrumentHostTest::Send(command);
    }

    TSGStringSend* addSender() { return add<TSGStringSend>(TSGStringSend::Kind()); }

    // A sender with the output and the text, bound as on entering run mode.
    TSGStringSend* boundSender(const std::string& output, const QString& text) {
        TSGStringSend* sender = addSender();
        sender->SetSource(output);
        // Set directly on the field rather than typed.
        sender->FEdit->setText(text);
        CompileAll(terminal, instruments, tickList);
        return sender;
    }

    // The children of the sender of one class (which need not be a Qt class).
    template <class T> static int childrenOf(const TSGStringSend& sender) {
        int count = 0;
        for (const QObject* child : sender.children())
            count += dynamic_cast<const T*>(child) ? 1 : 0;
        return count;
    }
    // The send animations running on the sender.
    static int barsOn(const TSGStringSend& sender) { return childrenOf<TAnim>(sender); }

    TTerminal terminal;
    TInstrumentList tickList;
    std::vector<std::string> handedOver;
};

TEST_F(StringSendTest, ANewSenderHasItsDefaults) {
    TSGStringSend* sender = addSender();

    EXPECT_EQ(sender->parentWidget(), surface.get());
    EXPECT_EQ(sender->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(sender->FKindCode, 6);
    EXPECT_EQ(sender->FTypeName, "SGStringSend");
    EXPECT_EQ(sender->FFormulaKind, kFormulaOutput);
    EXPECT_FALSE(sender->FWantsTick);
    EXPECT_FALSE(sender->FWantsStream);
    EXPECT_FALSE(sender->FHiddenInRun);
    EXPECT_EQ(sender->FFrame->BrushColor(), QColor(255, 255, 255));
    EXPECT_EQ(sender->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(sender->FFrame->PenWidth(), 6);
    EXPECT_EQ(sender->FInner->BrushColor(), QColor(112, 112, 112));
    EXPECT_EQ(sender->FInner->PenColor(), QColor(112, 112, 112));
    EXPECT_FALSE(sender->FEdit->hasFrame());
    EXPECT_TRUE(sender->FEdit->text().isEmpty());
    EXPECT_TRUE(sender->FCaption->isHidden());
    EXPECT_EQ(sender->FCaptionHeight, 0);
    EXPECT_EQ(sender->FPicture.size(), QSize(100, 100));
    EXPECT_EQ(sectionOf(*sender), "SGSTRINGSEND\r\n"
                                  "denom \"\"\r\n"
                                  "source \"\"\r\n"
                                  "showName false\r\n"
                                  "showSource false\r\n"
                                  "position x=0 y=0\r\n"
                                  "size x=200 y=50\r\n"
                                  "font name=\"default\" size=0 color=$20000000\r\n"
                                  "bckGndColor $00FFFFFF\r\n"
                                  "editBackColor $20000000\r\n"
                                  "frameColor $00C0C0C0\r\n"
                                  "framewidth 6\r\n"
                                  "edittext \"\"\r\n");
}

// The name is followed by one blank and the output comes after "=> ". The caption line is hidden
// only when both flags are off. A flag whose text is empty still keeps a visible empty line that
// is one text height tall.
TEST_F(StringSendTest, TheCaptionShowsNameAndOutputAsTheFlagsSay) {
    struct CaptionCase {
        const char* name;
        const char* denom;
        const char* output;
        bool showName;
        bool showSource;
        const char* expected;
        bool shown;
    };
    const CaptionCase cases[] = {
        {"name only: the name and one blank", "Kessel", "#5", true, false, "Kessel ", true},
        {"output only", "Kessel", "#5", false, true, "=> #5", true},
        {"name and output", "Kessel", "#5", true, true, "Kessel => #5", true},
        {"neither: no caption line", "Kessel", "#5", false, false, "", false},
        {"an empty name is left out", "", "#5", true, true, "=> #5", true},
        {"an empty output is left out", "Kessel", "", true, true, "Kessel ", true},
        {"a flag without text keeps an empty line", "", "", true, false, "", true},
    };
    for (const CaptionCase& c : cases) {
        TSGStringSend* sender = addSender();
        sender->SetName(c.denom);
        sender->SetSource(c.output);
        sender->SetShowName(c.showName);
        sender->SetShowSource(c.showSource);
        EXPECT_EQ(sender->FCaption->text(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(!sender->FCaption->isHidden(), c.shown) << c.name;
        EXPECT_EQ(sender->FCaptionHeight, c.shown ? TextHeightOf(sender->FCaption->font()) : 0) << c.name;
        EXPECT_EQ(sender->FCaption->height(), sender->FCaptionHeight) << c.name;
    }
}

TEST_F(StringSendTest, TheChildrenArePlacedByFrameWidthAndCaptionHeight) {
    struct LayoutCase {
        const char* name;
        int32_t frameWidth;
        int32_t captionHeight;
        QSize size;
        QRect inner;
        QRect edit;
        QRect button;
        QRect caption;
    };
    // For the default case (frame 6, 200 by 50, no caption) the inner box is (6,6,188,38). The
    // button is a square one pixel taller than the box at each edge, side 38 + 2 = 40, at x = 6 +
    // 188 + 1 − 40 = 155. The edit starts one pixel inside the box, (7,7), is 38 − 2 = 36 high and
    // 155 − 7 + 1 = 149 wide. A caption moves the box down to frame + caption + 5, for example 6 +
    // 15 + 5 = 26.
    const LayoutCase cases[] = {
        {"default", 6, 0, {200, 50}, {6, 6, 188, 38}, {7, 7, 149, 36}, {155, 5, 40, 40}, {12, 9, 182, 0}},
        {"caption 15 on a 50-high sender",
         6,
         15,
         {200, 50},
         {6, 26, 188, 18},
         {7, 27, 169, 16},
         {175, 25, 20, 20},
         {12, 9, 182, 15}},
        {"no frame: the box fills the sender",
         0,
         0,
         {200, 50},
         {0, 0, 200, 50},
         {1, 1, 149, 48},
         {149, -1, 52, 52},
         {6, 3, 194, 0}},
        {"the demonstration sender",
         6,
         0,
         {130, 40},
         {6, 6, 118, 28},
         {7, 7, 89, 26},
         {95, 5, 30, 30},
         {12, 9, 112, 0}},
        {"frame 10 with a caption",
         10,
         20,
         {150, 80},
         {10, 35, 130, 35},
         {11, 36, 94, 33},
         {104, 34, 37, 37},
         {16, 13, 124, 20}},
    };
    for (const LayoutCase& c : cases) {
        TSGStringSend* sender = addSender();
        sender->SetWidth(c.size.width());
        sender->SetHeight(c.size.height());
        sender->SetFrameWidth(c.frameWidth);
        // The caption height is forced straight into the field so the layout can be checked
        // without depending on font metrics.
        sender->FCaptionHeight = c.captionHeight;
        sender->LayoutChildren();

        EXPECT_EQ(sender->FFrame->geometry(), QRect(QPoint(0, 0), c.size)) << c.name;
        EXPECT_EQ(sender->FInner->geometry(), c.inner) << c.name;
        EXPECT_EQ(sender->FEdit->geometry(), c.edit) << c.name;
        EXPECT_EQ(sender->FSendButton->geometry(), c.button) << c.name;
        EXPECT_EQ(sender->FCaption->geometry(), c.caption) << c.name;
        // The picture fills the square button but for 2 pixels on each side.
        EXPECT_EQ(sender->FGlyph.size(), QSize(c.button.width() - 4, c.button.width() - 4)) << c.name;
        EXPECT_EQ(sender->FSendButton->iconSize(), sender->FGlyph.size()) << c.name;
    }
}

// The glyph's background color is made transparent: the corners have alpha 0 and no opaque pixel
// keeps kGlyphTransparent. More than half of the middle row is opaque, which shows the drawing
// itself remains.
TEST_F(StringSendTest, TheSendButtonShowsThePictureWithItsGreyBackgroundLeftTransparent) {
    TSGStringSend* sender = addSender();
    const QImage glyph = sender->FGlyph.toImage();
    ASSERT_EQ(glyph.size(), QSize(36, 36));
    ASSERT_FALSE(sender->FSendButton->icon().isNull());

    // The picture's background shows through at its corners; its drawing does not.
    EXPECT_EQ(glyph.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(glyph.pixelColor(35, 35).alpha(), 0);
    int opaque = 0;
    for (int x = 0; x < glyph.width(); ++x)
        opaque += glyph.pixelColor(x, glyph.height() / 2).alpha() == 255 ? 1 : 0;
    EXPECT_GT(opaque, glyph.width() / 2);
    // The grey of the picture's background is left nowhere opaque.
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor pixel = glyph.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ASSERT_NE(pixel.rgb(), TSGStringSend::kGlyphTransparent.rgb()) << x << "," << y;
            }
        }
    }
}

// A send produces "#<channel>S<text>;" with the text unescaped and in UTF-8, and channel "#009"
// becomes "#9". Nothing is handed over for an empty text, an empty output, a formula of two
// channels or a disconnected host. The text stays in the field, and one animation starts in every
// case.
TEST_F(StringSendTest, AClickOrEnterSendsTheTextAsTypedOnlyWhenItCanAndAlwaysAnimates) {
    struct SendCase {
        const char* name;
        const char* output;
        const char* text;
        bool connected;
        std::vector<std::string> expected;
    };
    const SendCase cases[] = {
        {"text and output, connected", "#5", "Test12", true, {"#5STest12;"}},
        {"nothing is escaped", "#5", "a;b#c", true, {"#5Sa;b#c;"}},
        {"blanks are kept", "#42", " x y ", true, {"#42S x y ;"}},
        {"channel with leading zeros", "#009", "Hallo", true, {"#9SHallo;"}},
        {"umlauts go out as UTF-8",
         "#5",
         "Grüße",
         true,
         {"#5SGr\xC3\xBC\xC3\x9F"
          "e;"}},
        {"empty text", "#5", "", true, {}},
        {"empty output", "", "Test12", true, {}},
        {"two channels", "#5+#6", "Test12", true, {}},
        {"disconnected", "#5", "Test12", false, {}},
    };
    for (const SendCase& c : cases) {
        for (const bool byEnter : {false, true}) {
            const std::string name = std::string(c.name) + (byEnter ? ", Enter" : ", click");
            const QString text = QString::fromUtf8(c.text);
            TSGStringSend* sender = boundSender(c.output, text);
            // The fixture's connection flag is set after binding, just before the send.
            connected = c.connected;
            handedOver.clear();
            sent.clear();

            if (byEnter) {
                sender->FEdit->setFocus();
                // Return in the focused field sends just as a click on the button does.
                QTest::keyClick(sender->FEdit, Qt::Key_Return);
            } else {
                QTest::mouseClick(sender->FSendButton, Qt::LeftButton);
            }

            EXPECT_EQ(handedOver, c.expected) << name;
            EXPECT_EQ(sent, c.expected) << name;
            EXPECT_EQ(sender->FEdit->text(), text) << name << ": the text stays as it was";
            EXPECT_EQ(barsOn(*sender), 1) << name;
        }
    }
}

TEST_F(StringSendTest, EnterOnTheKeypadSendsTooAndOtherKeysAreTyped) {
    TSGStringSend* sender = boundSender("#5", QString());
    connected = true;
    sender->FEdit->setFocus();

    // The characters ";" and "#" are typed into the field like any others and go out unchanged.
    QTest::keyClicks(sender->FEdit, QStringLiteral("ab;#"));
    ASSERT_EQ(sender->FEdit->text(), QStringLiteral("ab;#"));
    // Enter on the keypad also sends.
    QTest::keyClick(sender->FEdit, Qt::Key_Enter, Qt::KeypadModifier);

    EXPECT_EQ(sent, std::vector<std::string>{"#5Sab;#;"});
    EXPECT_EQ(sender->FEdit->text(), QStringLiteral("ab;#"));
}

// The bar is 6 pixels high at the top: x = width / 3, and its width is the same. It then moves six
// times by barWidth / 3. For width 200: start 66, step 22, last x 66 + 6·22 = 198. Integer
// division gives 3, 3, 1 and 9 for width 10.
TEST_F(StringSendTest, TheAnimationBarSlidesAlongTheTopFromTheMiddleThirdToTheRightEdge) {
    struct AnimCase {
        int width;
        int start;
        int barWidth;
        int step;
        int end;
    };
    const AnimCase cases[] = {
        {200, 66, 66, 22, 198},
        {130, 43, 43, 14, 127},
        {100, 33, 33, 11, 99},
        {10, 3, 3, 1, 9},
    };
    for (const AnimCase& c : cases) {
        TSGStringSend* sender = boundSender("#5", QStringLiteral("x"));
        sender->SetWidth(c.width);

        QTest::mouseClick(sender->FSendButton, Qt::LeftButton);

        QPointer<TAnim> anim = sender->FAnim;
        ASSERT_FALSE(anim.isNull()) << c.width;
        QPointer<TShape> bar = anim->Bar();
        EXPECT_EQ(bar->parentWidget(), sender) << c.width;
        EXPECT_EQ(bar->geometry(), QRect(c.start, 0, c.barWidth, 6)) << c.width;
        TMoveRecorder moves;
        bar->installEventFilter(&moves);
        // Both guarded pointers become null once the animation and its bar have deleted
        // themselves, so the wait ends only after all moves are done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return anim.isNull() && bar.isNull(); }, 5000)) << c.width;
        ASSERT_EQ(moves.Lefts.size(), 6U) << c.width;
        for (size_t i = 0; i < moves.Lefts.size(); ++i)
            EXPECT_EQ(moves.Lefts[i], c.start + static_cast<int>(i + 1) * c.step) << c.width << " step " << i;
        EXPECT_EQ(moves.Lefts.back(), c.end) << c.width;
    }
}

// Each click starts an animation of its own, so three quick clicks run three bars side by side.
// Each animation and its bar are freed when it ends, leaving only the frame and the dark box.
TEST_F(StringSendTest, SeveralSendsAnimateAtOnceAndEveryAnimationFreesItself) {
    TSGStringSend* sender = boundSender("#5", QStringLiteral("x"));

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(sender->FSendButton, Qt::LeftButton);

    EXPECT_EQ(barsOn(*sender), 3);
    EXPECT_EQ(childrenOf<TShape>(*sender), 5) << "the frame, the dark box and three bars";
    EXPECT_TRUE(QTest::qWaitFor([&] { return barsOn(*sender) == 0; }, 5000));
    EXPECT_EQ(childrenOf<TShape>(*sender), 2) << "only the frame and the dark box remain";
}

TEST_F(StringSendTest, TheTypedTextAndEveryOtherSettingAreSavedAndRestored) {
    TSGStringSend* sender = addSender();
    sender->SetName("Befehl");
    sender->SetSource("#9");
    sender->SetShowName(true);
    sender->SetShowSource(true);
    sender->SetLeft(270);
    sender->SetTop(5);
    sender->SetWidth(130);
    sender->SetHeight(40);
    // The font color 0x00FF00 becomes the edit's text color, green, checked after loading.
    sender->SetFont(TFontData{"Arial", 11, 0x00FF00, fsItalic});
    sender->SetBackColor(0x00FFFF);
    sender->SetEditColor(0xEEEEEE);
    // 0x800000 is read with red in its low byte, giving the pen color (0,0,128) checked below.
    sender->SetFrameColor(0x800000);
    sender->SetFrameWidth(3);
    sender->FEdit->setFocus();
    QTest::keyClicks(sender->FEdit, QStringLiteral("Hallo; #1"));
    // The typed text, with its semicolon and "#", is saved inside quotes under edittext.
    const std::string text = sectionOf(*sender);
    EXPECT_NE(text.find("edittext \"Hallo; #1\"\r\n"), std::string::npos) << text;

    // The same section is loaded into a second sender, which becomes instruments[1].
    fileLoad.LoadFromText(text);

    ASSERT_EQ(instruments.Count(), 2);
    auto* loaded = dynamic_cast<TSGStringSend*>(AsWidget(instruments[1]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FEdit->text(), QStringLiteral("Hallo; #1"));
    EXPECT_EQ(loaded->FCaption->text(), QStringLiteral("Befehl => #9"));
    EXPECT_EQ(loaded->geometry(), QRect(270, 5, 130, 40));
    EXPECT_EQ(loaded->FEdit->palette().color(QPalette::Base), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(loaded->FEdit->palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_EQ(loaded->FFrame->BrushColor(), QColor(255, 255, 0));
    EXPECT_EQ(loaded->FFrame->PenColor(), QColor(0, 0, 128));
    EXPECT_EQ(loaded->FFrame->PenWidth(), 3);
    // The loaded sender writes back exactly the section it was read from.
    EXPECT_EQ(sectionOf(*loaded), text);

    // A duplicate carries the typed text as well.
    TSGElement* copy = loaded->Duplicate();
    auto* copied = dynamic_cast<TSGStringSend*>(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->FEdit->text(), QStringLiteral("Hallo; #1"));
}

TEST_F(StringSendTest, WhileEditingNeitherFieldNorButtonTakesTheFocus) {
    // The window must be active for hasFocus to report real focus.
    surface->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface.get()));
    TSGStringSend* sender = addSender();
    sender->FEdit->setFocus();
    ASSERT_TRUE(sender->FEdit->hasFocus());

    // Edit mode takes both children out of the focus chain and removes focus from the field.
    // Leaving edit mode restores strong focus to both.
    sender->SetEditing(true);

    EXPECT_EQ(sender->FEdit->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(sender->FSendButton->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(sender->FEdit->hasFocus());

    sender->SetEditing(false);

    EXPECT_EQ(sender->FEdit->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(sender->FSendButton->focusPolicy(), Qt::StrongFocus);
}

} // namespace
