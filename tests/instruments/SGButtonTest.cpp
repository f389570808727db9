/*
 * Tests the button instrument on a test host: its defaults and saved section, the caption built
 * from name and output, the inner button's inset from the frame width, what a click, a key press
 * or a press and release sends to the output channel, the font and frame settings, focus while
 * editing, and how a long caption first shrinks and then is cut. Each test adds buttons through
 * the fixture and binds the output with the same compile step run mode uses. It then drives the
 * inner push button with QTest and compares the recorded commands and the widget state.
 */
#include "instruments/SGButton.h"

#include "InstrumentHostFixture.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "instruments/Anim.h"
#include "instruments/Shape.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A button on a worksheet of its own, with every command it hands to the host recorded, also
// those the host would drop while disconnected.
class ButtonTest : public InstrumentHostTest {
protected:
    // Records each command before the base host sees it, so handedOver holds even the commands the
    // host drops while disconnected; comparing it with sent shows whether the button held a
    // command back or the host dropped it.
    void Send(const std::string& command) override {
        handedOver.push_back(command);
        InstrumentHostTest::Send(command);
    }

    // Goes through the fixture's add with the button's kind, so each button is created, listed and
    // placed as the host would do it.
    TSGButton* addButton() { return add<TSGButton>(TSGButton::Kind()); }

    // What entering run mode does to the output field.
    void compile() { CompileAll(terminal, instruments, tickList); }

    // A button with the output, bound as on entering run mode.
    TSGButton* boundButton(const std::string& output, bool onOff = false) {
        // The output must be set before compile(), because compiling reads the source to bind the
        // channel; onOff picks the press-and-release mode.
        TSGButton* button = addButton();
        button->SetSource(output);
        button->SetDoubleNotify(onOff);
        compile();
        return button;
    }

    // The send animations running on the button.
    static int barsOn(const TSGButton& button) {
        // Each send starts one animation as a child of the button, so counting TAnim children
        // counts the sends started, whether or not anything reached the host.
        int bars = 0;
        for (const QObject* child : button.children())
            bars += dynamic_cast<const TAnim*>(child) ? 1 : 0;
        return bars;
    }

    // Passed to CompileAll with the instrument list; the button itself gets no tick, since
    // FWantsTick is false.
    TTerminal terminal;
    TInstrumentList tickList;
    std::vector<std::string> handedOver;
};

// Pins the defaults and the exact saved section; the frameColor line is the same grey as PenColor,
// with every colour byte 0xC0 (192).
TEST_F(ButtonTest, ANewButtonHasItsDefaultsAndShowsStart) {
    TSGButton* button = addButton();

    EXPECT_EQ(button->parentWidget(), surface.get());
    EXPECT_EQ(button->geometry(), QRect(0, 0, 100, 50));
    EXPECT_EQ(button->FKindCode, 8);
    EXPECT_EQ(button->FTypeName, "SGButton");
    EXPECT_EQ(button->FFormulaKind, kFormulaOutput);
    EXPECT_FALSE(button->FWantsTick);
    EXPECT_FALSE(button->FWantsStream);
    EXPECT_FALSE(button->FHiddenInRun);
    EXPECT_EQ(button->Caption(), QStringLiteral("Start"));
    EXPECT_EQ(button->FFrame->geometry(), QRect(0, 0, 100, 50));
    EXPECT_EQ(button->FFrame->BrushColor(), QColor(112, 112, 112));
    EXPECT_EQ(button->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(button->FFrame->PenWidth(), 6);
    EXPECT_EQ(button->FButton->geometry(), QRect(5, 5, 90, 40));
    EXPECT_FALSE(button->FDoubleNotify);
    EXPECT_FALSE(button->FShowName);
    EXPECT_FALSE(button->FShowSource);
    EXPECT_EQ(sectionOf(*button), "SGBUTTON\r\n"
                                  "denom \"\"\r\n"
                                  "source \"\"\r\n"
                                  "showDenom false\r\n"
                                  "showSource false\r\n"
                                  "position x=0 y=0\r\n"
                                  "size x=100 y=50\r\n"
                                  "doubleNotify false\r\n"
                                  "font name=\"default\" size=0 color=$20000000\r\n"
                                  "frameColor $00C0C0C0\r\n"
                                  "framewidth 6\r\n");
}

// The caption is the name, a blank, then "=" and the output; the blank stays even for an empty
// name, as " =#5" shows.
TEST_F(ButtonTest, TheCaptionShowsNameAndOutputAsTheFlagsSay) {
    struct CaptionCase {
        const char* name;
        const char* denom;
        const char* output;
        bool showName;
        bool showSource;
        const char* expected;
    };
    const CaptionCase cases[] = {
        {"name and output", "Motor", "#5", true, true, "Motor =#5"},
        {"name only", "Motor", "#5", true, false, "Motor"},
        {"output only", "Motor", "#5", false, true, "=#5"},
        {"neither", "Motor", "#5", false, false, ""},
        {"an empty name still gets its blank", "", "#5", true, true, " =#5"},
        {"an ampersand is shown as typed", "Ein & Aus", "#13", true, false, "Ein & Aus"},
    };
    // Each case gets a fresh button, so settings from one case cannot leak into the next.
    for (const CaptionCase& c : cases) {
        TSGButton* button = addButton();
        button->SetName(c.denom);
        button->SetSource(c.output);
        button->SetShowName(c.showName);
        button->SetShowSource(c.showSource);
        EXPECT_EQ(button->Caption(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// The inner button sits frameWidth - 1 inside each edge: with frame 6 on 100x50 the inset is 5,
// giving 5,5 and 90x40; with frame 0 the inset is -1, so it spans 102x52.
TEST_F(ButtonTest, TheInnerButtonIsInsetByTheFrameWidthLessOne) {
    struct LayoutCase {
        const char* name;
        int32_t frameWidth;
        QSize size;
        QRect expected;
    };
    const LayoutCase cases[] = {
        {"default frame", 6, {100, 50}, {5, 5, 90, 40}},
        {"frame 10", 10, {100, 50}, {9, 9, 82, 32}},
        {"frame 1", 1, {100, 50}, {0, 0, 100, 50}},
        {"no frame: one pixel beyond every edge", 0, {100, 50}, {-1, -1, 102, 52}},
        {"the demonstration button", 6, {100, 80}, {5, 5, 90, 70}},
    };
    for (const LayoutCase& c : cases) {
        TSGButton* button = addButton();
        button->SetFrameWidth(c.frameWidth);
        button->SetWidth(c.size.width());
        button->SetHeight(c.size.height());
        EXPECT_EQ(button->FButton->geometry(), c.expected) << c.name;
        EXPECT_EQ(button->FFrame->geometry(), QRect(QPoint(0, 0), c.size)) << c.name;
        EXPECT_EQ(button->FFrame->PenWidth(), c.frameWidth) << c.name;
    }
}

// A click sends "#<channel>F1;" only for a formula with exactly one channel, normalising the
// channel ("#005" becomes "#5"); every case still starts exactly one animation.
TEST_F(ButtonTest, AClickSendsOneToTheOutputOnlyWhenItCanAndAlwaysAnimates) {
    struct SendCase {
        const char* name;
        const char* output;
        bool connected;
        std::vector<std::string> expected;
    };
    const SendCase cases[] = {
        {"valid output, connected", "#5", true, {"#5F1;"}},
        {"channel with leading zeros", "#005", true, {"#5F1;"}},
        {"three-digit channel", "#999", true, {"#999F1;"}},
        {"one channel in a formula", "#7+1", true, {"#7F1;"}},
        {"disconnected", "#5", false, {}},
        {"empty output", "", true, {}},
        {"no channel", "5", true, {}},
        {"two channels", "#5+#6", true, {}},
        {"not a formula", "#5#", true, {}},
    };
    for (const SendCase& c : cases) {
        // Compiling comes first, then the connection state and the cleared logs, so only the
        // click's own commands are compared.
        TSGButton* button = boundButton(c.output);
        connected = c.connected;
        handedOver.clear();
        sent.clear();

        QTest::mouseClick(button->FButton, Qt::LeftButton);

        // Both logs stay empty while disconnected, so the button checks the connection itself
        // instead of handing over a command for the host to drop.
        EXPECT_EQ(handedOver, c.expected) << c.name;
        EXPECT_EQ(sent, c.expected) << c.name;
        EXPECT_EQ(barsOn(*button), 1) << c.name;
        ASSERT_NE(button->FAnim, nullptr) << c.name;
        EXPECT_EQ(button->FAnim->Bar()->geometry(), QRect(33, 0, 33, 6)) << c.name;
    }
}

// In plain mode the space bar on the focused button sends like a click and starts one animation.
TEST_F(ButtonTest, TheFocusedButtonSendsOnTheSpaceBarInThePlainMode) {
    TSGButton* button = boundButton("#5");
    connected = true;
    button->FButton->setFocus();

    QTest::keyClick(button->FButton, Qt::Key_Space);

    EXPECT_EQ(sent, std::vector<std::string>{"#5F1;"});
    EXPECT_EQ(barsOn(*button), 1);
}

// In on/off mode a press sends 1 and a release sends 0, each with its own animation; the clicked
// signal that follows adds no third command.
TEST_F(ButtonTest, OnOffModeSendsOneOnThePressAndZeroOnTheReleaseAndNothingMore) {
    TSGButton* button = boundButton("#5", true);
    connected = true;

    QTest::mousePress(button->FButton, Qt::LeftButton);
    EXPECT_EQ(sent, std::vector<std::string>{"#5F1;"});
    EXPECT_EQ(barsOn(*button), 1);
    QTest::mouseRelease(button->FButton, Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<std::string>{"#5F1;", "#5F0;"}));
    EXPECT_EQ(barsOn(*button), 2);

    // A whole click: its press and its release, the click itself adds nothing.
    sent.clear();
    QTest::mouseClick(button->FButton, Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<std::string>{"#5F1;", "#5F0;"}));

    // Any mouse button counts.
    sent.clear();
    // A right click also sends the pair, so the press and release handling does not check which
    // mouse button was used.
    QTest::mouseClick(button->FButton, Qt::RightButton);
    EXPECT_EQ(sent, (std::vector<std::string>{"#5F1;", "#5F0;"}));
}

// The clicked signal is connected only to prove that the key reached the button; in on/off mode
// only mouse press and release send, so the space bar sends nothing and starts no animation.
TEST_F(ButtonTest, OnOffModeSendsNothingOnTheSpaceBar) {
    TSGButton* button = boundButton("#5", true);
    connected = true;
    button->FButton->setFocus();
    bool clicked = false;
    QObject::connect(button->FButton, &QPushButton::clicked, [&] { clicked = true; });

    QTest::keyClick(button->FButton, Qt::Key_Space);

    ASSERT_TRUE(clicked) << "the space bar activated the button";
    EXPECT_TRUE(handedOver.empty());
    EXPECT_EQ(barsOn(*button), 0);
}

// Disconnected, on/off mode still animates both the press and the release but hands nothing over.
TEST_F(ButtonTest, OnOffModeWhileDisconnectedOnlyAnimates) {
    TSGButton* button = boundButton("#5", true);
    connected = false;

    QTest::mouseClick(button->FButton, Qt::LeftButton);

    EXPECT_TRUE(handedOver.empty());
    EXPECT_EQ(barsOn(*button), 2);
}

// The colour 0x0000FF comes back as red (255,0,0) in the palette, so TFontData's colour holds red
// in its lowest byte; 0x00FF00 stays green either way.
TEST_F(ButtonTest, TheFontAndFrameSettingsReachTheControls) {
    TSGButton* button = addButton();
    const TFontData font{"Courier New", 14, 0x0000FF, fsBold};

    button->SetFont(font);
    button->SetFrameColor(0x00FF00);

    TFontData read;
    button->GetFont(read);
    EXPECT_EQ(read, font);
    EXPECT_EQ(button->FButton->font().pointSize(), 14);
    EXPECT_TRUE(button->FButton->font().bold());
    EXPECT_EQ(button->FButton->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(button->FFrame->PenColor(), QColor(0, 255, 0));

    // Back to the default font: the worksheet's, with the toolkit's text colour.
    button->SetFont(TFontData{});
    EXPECT_EQ(button->FButton->font().pointSize(), surface->font().pointSize());
    EXPECT_EQ(button->FButton->palette().color(QPalette::ButtonText),
              surface->palette().color(QPalette::ButtonText));
}

TEST_F(ButtonTest, WhileEditingTheButtonTakesNoFocusAndTakesItAgainAfterwards) {
    // The window must be active, or setFocus has no effect and the hasFocus precondition would
    // fail.
    surface->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface.get()));
    TSGButton* button = addButton();
    const Qt::FocusPolicy usual = button->FButton->focusPolicy();
    ASSERT_NE(usual, Qt::NoFocus);
    button->FButton->setFocus();
    ASSERT_TRUE(button->FButton->hasFocus());

    // Editing sets NoFocus and takes away focus the button already had; leaving edit mode puts
    // back the policy it had before, not a fixed one.
    button->SetEditing(true);

    EXPECT_EQ(button->FButton->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->FButton->hasFocus());

    button->SetEditing(false);

    EXPECT_EQ(button->FButton->focusPolicy(), usual);
}

// The room the button leaves its caption, as the style lays it out.
int captionRoom(const QPushButton& button) {
    // The width the style leaves for text: the push-button contents rect less the button margin;
    // the test uses it as the limit the caption must fit.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width() -
           button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
}

// A caption too wide for the button shrinks to fit, as the numeric display's value does; one too
// wide even at the smallest size is cut on the right with "…" and the whole caption as tooltip.
TEST_F(ButtonTest, ACaptionShrinksToFitAndIsCutWithAnEllipsisOnlyBelowTheSmallestSize) {
    // One button is reused through the steps, so each step also shows that the fit is worked out
    // again for every new name or width.
    TSGButton* button = addButton();
    button->SetWidth(100);
    button->SetShowName(true);
    const int fullPixels = QFontInfo(button->FButton->font()).pixelSize();

    button->SetName("Pumpe");
    EXPECT_EQ(button->FButton->text(), QStringLiteral("Pumpe"));
    EXPECT_EQ(QFontInfo(button->FButton->font()).pixelSize(), fullPixels)
        << "a caption that fits keeps its size";
    EXPECT_EQ(button->FButton->toolTip(), QString());

    const QString medium = QStringLiteral("Pumpe Nord 2");
    // Precondition that the medium name really overflows at full size; otherwise the shrink checks
    // below would pass without any shrinking.
    ASSERT_GT(QFontMetrics(button->FButton->font()).horizontalAdvance(medium), captionRoom(*button->FButton))
        << "a caption too wide at full size";
    button->SetName(medium.toStdString());
    EXPECT_EQ(button->FButton->text(), medium) << "shrunk, not cut";
    EXPECT_LT(QFontInfo(button->FButton->font()).pixelSize(), fullPixels);
    EXPECT_GE(QFontInfo(button->FButton->font()).pixelSize(), kMinFittedPixels);
    EXPECT_LE(button->FButton->fontMetrics().horizontalAdvance(button->FButton->text()),
              captionRoom(*button->FButton));
    EXPECT_EQ(button->FButton->toolTip(), QString());

    // As long as a name may be.
    const QString longest = QStringLiteral("Pumpe Nord & Sued, Stufe 2 links");
    button->SetName(longest.toStdString());
    EXPECT_EQ(QFontInfo(button->FButton->font()).pixelSize(), kMinFittedPixels);
    // The push button shows "&" doubled so that it is not taken as a mnemonic, so the test undoes
    // that before it measures and compares the shown text.
    const QString shown = button->FButton->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) drops the ellipsis; what remains must be a prefix of the name, so the cut is on
    // the right.
    EXPECT_TRUE(longest.startsWith(shown.chopped(1))) << "its beginning shows, not its middle";
    EXPECT_LE(button->FButton->fontMetrics().horizontalAdvance(shown), captionRoom(*button->FButton));
    EXPECT_EQ(button->FButton->toolTip(), longest);
    // Caption() still gives the whole text; only the shown text is cut.
    EXPECT_EQ(button->Caption(), longest);

    // Wide enough again, it shows whole in the button's own font.
    button->SetName("Pumpe");
    EXPECT_EQ(button->FButton->text(), QStringLiteral("Pumpe"));
    EXPECT_EQ(QFontInfo(button->FButton->font()).pixelSize(), fullPixels);
    EXPECT_EQ(button->FButton->toolTip(), QString());
    button->SetName(medium.toStdString());
    // Widening to 400 lets the medium name fit at full size again, so the fitted size is worked
    // out from the current width and is not kept as a minimum.
    button->SetWidth(400);
    EXPECT_EQ(QFontInfo(button->FButton->font()).pixelSize(), fullPixels)
        << "a wider button takes the size back";
}

} // namespace
