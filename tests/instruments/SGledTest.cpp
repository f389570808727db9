/*
 * Tests the lamp instrument on a worksheet of its own: its defaults and saved section, the switch
 * between the lit colour and its derived dark shade at a value of one half, and the caption's
 * text, geometry and colour. It also covers how values set from another thread reach the
 * user-interface thread as one recolour at a time. Each test adds lamps through the fixture,
 * drives them with SetValue and the setters, and reads back colours, widget state, the recolour
 * counters and the text that sectionOf writes.
 */
#include "instruments/SGled.h"

#include "InstrumentHostFixture.h"
#include "instruments/Colors.h"
#include "instruments/SGElement.h"
#include "instruments/Shape.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

namespace {

// Upper bound in milliseconds for each qWaitFor on a recolour to arrive.
constexpr int kWaitMs = 5000;
// TColor holds red in the low byte, as 0x0000FF matching QColor(255, 0, 0) below shows; kDark is
// kLit with each component divided by ten, so 0xF1 (241) becomes 0x18 (24).
constexpr TColor kLit = 0x07F113;
constexpr TColor kDark = 0x001801;

// A lamp on a worksheet of its own.
class LedTest : public InstrumentHostTest {
protected:
    // Adds a lamp of the registered lamp kind to the fixture's worksheet.
    TSGled* addLed() { return add<TSGled>(TSGled::Kind()); }
};

TEST_F(LedTest, ANewLampIsDarkWithItsDefaults) {
    TSGled* led = addLed();

    // A new lamp is dark; the frame's brush carries the lamp colour and its pen carries the frame
    // colour.
    EXPECT_EQ(led->geometry(), QRect(0, 0, 50, 50));
    EXPECT_EQ(led->FKindCode, 9);
    EXPECT_EQ(led->FTypeName, "SGLed");
    EXPECT_EQ(led->FFormulaKind, kFormulaNumeric);
    EXPECT_FALSE(led->FWantsTick);
    EXPECT_FALSE(led->FWantsStream);
    EXPECT_EQ(led->FOnColor, kLit);
    EXPECT_EQ(led->FOffColor, kDark);
    EXPECT_EQ(led->LampColor(), kDark);
    EXPECT_EQ(led->FFrame->BrushColor(), ToQColor(kDark));
    EXPECT_EQ(led->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(led->FFrame->PenWidth(), 6);
    EXPECT_EQ(led->FFrame->geometry(), QRect(0, 0, 50, 50));
    EXPECT_EQ(led->FCaption->text(), QString());
    // The caption sits inside the frame, inset by the frame width on every side: 50 - 2*6 = 38.
    EXPECT_EQ(led->FCaption->geometry(), QRect(6, 6, 38, 38));
    EXPECT_EQ(led->FCaption->alignment(), Qt::AlignCenter);
    // With the default font colour, the caption colour is chosen against the lamp, so it is white
    // on the dark shade.
    EXPECT_EQ(led->FCaption->palette().color(QPalette::WindowText), QColor(255, 255, 255))
        << "light on the dark lamp";
    // Nothing was set from another thread, so no recolour was posted.
    EXPECT_EQ(led->RecoloursPosted(), 0U);

    // Only the on colour is saved, as ledColor; the dark shade is not written and is derived from
    // it again on load.
    EXPECT_EQ(sectionOf(*led), "SGLED\r\n"
                               "denom \"\"\r\n"
                               "source \"\"\r\n"
                               "showDenom false\r\n"
                               "showSource false\r\n"
                               "position x=0 y=0\r\n"
                               "size x=50 y=50\r\n"
                               "ledColor $0007F113\r\n"
                               "font name=\"default\" size=0 color=$00808080\r\n"
                               "frameColor $00C0C0C0\r\n"
                               "framewidth 6\r\n");
}

// The lamp lights for values of 0.5 and up: 0.4999999 stays dark and infinity lights, while NaN,
// which fails every comparison, stays dark.
TEST_F(LedTest, LightsFromHalfUpAndIsDarkBelowAndForNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, bool> cases[] = {{0.5, true},   {1, true},         {1e300, true}, {inf, true},
                                             {0.49, false}, {0, false},        {-1, false},   {nan, false},
                                             {-inf, false}, {0.4999999, false}};
    TSGled* led = addLed();
    for (const auto& [value, lit] : cases) {
        // On the user-interface thread the lamp changes at once, without a tick.
        led->SetValue(value);
        EXPECT_EQ(led->LampColor(), lit ? kLit : kDark) << value;
        EXPECT_EQ(led->FFrame->BrushColor(), ToQColor(lit ? kLit : kDark)) << value;
    }
    // Setting from the user-interface thread never posts a recolour.
    EXPECT_EQ(led->RecoloursPosted(), 0U);
}

// Each component is divided by ten and truncated: 0x0A141E gives 0x010203, 0x09 gives 0, and 0xFF
// (255) gives 25, which is 0x19.
TEST_F(LedTest, TheDarkShadeIsATenthOfEachComponentWithTheFractionDropped) {
    const std::pair<TColor, TColor> cases[] = {{0xFFFFFF, 0x191919}, {0x07F113, 0x001801},
                                               {0x000000, 0x000000}, {0x0A141E, 0x010203},
                                               {0x090909, 0x000000}, {0x0000FF, 0x000019}};
    for (const auto& [on, dark] : cases)
        EXPECT_EQ(TSGled::DarkShade(on), dark) << std::hex << on;

    TSGled* led = addLed();
    // Setting the on colour recomputes the off colour as well.
    led->SetOnColor(0xFFFFFF);
    EXPECT_EQ(led->FOffColor, 0x191919U);
    EXPECT_EQ(led->LampColor(), 0x191919U);
    led->SetValue(1);
    EXPECT_EQ(led->LampColor(), 0xFFFFFFU);
    // A new lamp colour recolours a lit lamp at once.
    led->SetOnColor(0x0000FF);
    EXPECT_EQ(led->LampColor(), 0x0000FFU);
    // The brush shows the new lit colour; 0x0000FF as TColor is pure red.
    EXPECT_EQ(led->FFrame->BrushColor(), QColor(255, 0, 0));
}

// ResetValue followed by UpdateDisplay keeps both the stored value and the lit colour.
TEST_F(LedTest, TheValueResetLeavesTheLampAsItIs) {
    TSGled* led = addLed();
    led->SetValue(1);

    led->ResetValue();
    led->UpdateDisplay();

    EXPECT_EQ(led->LampColor(), kLit);
    EXPECT_EQ(led->Value(), 1.0);
}

// The caption joins the name, '=' and the formula, and drops whichever part's flag is off, so both
// flags off give an empty caption.
TEST_F(LedTest, TheTextOnTheLampIsNameAndFormulaAsTheFlagsAsk) {
    struct CaptionCase {
        const char* name;
        bool showName;
        bool showSource;
        const char* expected;
    };
    const CaptionCase cases[] = {
        {"both", true, true, "Led1=#5"},
        {"name only", true, false, "Led1"},
        {"formula only", false, true, "=#5"},
        {"neither", false, false, ""},
    };
    for (const CaptionCase& c : cases) {
        // Each case uses a fresh lamp, so flags from earlier cases do not carry over.
        TSGled* led = addLed();
        led->SetName("Led1");
        led->SetSource("#5");
        led->SetShowName(c.showName);
        led->SetShowSource(c.showSource);
        EXPECT_EQ(CaptionOf(*led->FCaption).toStdString(), c.expected) << c.name;
    }
}

TEST_F(LedTest, FrameAndFontFollowTheirSettings) {
    TSGled* led = addLed();
    led->SetWidth(80);
    led->SetHeight(60);
    led->SetFrameWidth(10);
    led->SetFrameColor(0x0000FF);
    led->SetFont({"Arial", 14, 0x00FF00, fsBold});

    // The caption is inset by the frame width: 80 - 2*10 = 60 wide and 60 - 2*10 = 40 high.
    EXPECT_EQ(led->FCaption->geometry(), QRect(10, 10, 60, 40));
    EXPECT_EQ(led->FFrame->geometry(), QRect(0, 0, 80, 60));
    EXPECT_EQ(led->FFrame->PenWidth(), 10);
    EXPECT_EQ(led->FFrame->PenColor(), QColor(255, 0, 0));
    EXPECT_EQ(led->FCaption->font().pointSize(), 14);
    EXPECT_TRUE(led->FCaption->font().bold());
    // A font colour other than the default is used as given.
    EXPECT_EQ(led->FCaption->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

// One caption-colour case: the lamp colour, the font colour to set, and the caption colours
// expected on the dark and the lit lamp.
struct CaptionColorCase {
    const char* name;
    TColor onColor;
    TColor fontColor;
    QColor dark; // the caption on the dark lamp
    QColor lit;  // on the lit one
};

// With the default font colour the caption reads on the lamp lit and dark: dark text on a
// bright lamp, light text on a dark one. A colour of the user's own stays as it is.
TEST_F(LedTest, TheCaptionColourFollowsTheLampsBrightness) {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // Dark blue 0x800000 stays dark even when lit, so its caption stays white; the font colours
    // named as the toolkit default and a system colour adapt just as the default caption colour
    // does.
    const CaptionColorCase cases[] = {
        {"default green", kLit, TSGled::kCaptionColor, white, black},
        {"yellow", 0x00FFFF, TSGled::kCaptionColor, white, black},
        {"dark blue: dark lit too", 0x800000, TSGled::kCaptionColor, white, white},
        {"white", 0xFFFFFF, TSGled::kCaptionColor, white, black},
        {"the toolkit's default colour", kLit, 0x1FFFFFFF, white, black},
        {"a system colour", kLit, 0xFF000008, white, black},
        {"the user's red", kLit, 0x0000FF, QColor(255, 0, 0), QColor(255, 0, 0)},
        {"the user's grey next to the default", kLit, 0x7F7F7F, QColor(127, 127, 127), QColor(127, 127, 127)},
    };
    for (const CaptionColorCase& c : cases) {
        TSGled* led = addLed();
        // The name is shown so that the caption has text.
        led->FShowName = true;
        led->SetName("Pumpe");
        led->SetOnColor(c.onColor);
        led->SetFont({"default", 0, c.fontColor, 0});
        // The sequence 0, then 1, then 0 checks that the caption colour follows the lamp in both
        // directions.
        led->SetValue(0.0);
        EXPECT_EQ(led->FCaption->palette().color(QPalette::WindowText), c.dark) << c.name << ", dark";
        led->SetValue(1.0);
        EXPECT_EQ(led->FCaption->palette().color(QPalette::WindowText), c.lit) << c.name << ", lit";
        led->SetValue(0.0);
        EXPECT_EQ(led->FCaption->palette().color(QPalette::WindowText), c.dark) << c.name << ", dark again";
    }
    // The edge of bright: a luma of exactly 128 counts as bright.
    EXPECT_EQ(TSGled::CaptionColorOn(0x808080), TSGled::kDarkCaption);
    EXPECT_EQ(TSGled::CaptionColorOn(0x7F7F7F), TSGled::kLightCaption);
}

// A receive thread sends values as fast as it can; the lamp ends on the last one, and at no
// time is more than one recolour on its way.
TEST_F(LedTest, AFloodFromAnotherThreadPostsAtMostOneRecolourAndEndsOnTheLatestValue) {
    // Each pass floods a new lamp with values alternating between 0 and 1, ending once on 1 and
    // once on 0.
    constexpr int kValues = 200000;
    for (const int last : {1, 0}) {
        TSGled* led = addLed();
        std::atomic<bool> done{false};
        std::atomic<uint64_t> mostAhead{0};
        std::thread receiver([&] {
            for (int i = 0; i < kValues; ++i) {
                // The last value sent is `last`.
                const int value = ((kValues - 1 - i) % 2 == 0) ? last : 1 - last;
                led->SetValue(value);
                // Posted first, then done: a recolour arriving in between can only shrink the gap.
                const uint64_t posted = led->RecoloursPosted();
                const uint64_t arrived = led->RecoloursDone();
                // Only the receiver thread writes mostAhead; it keeps the largest count of
                // recolours posted but not yet done.
                mostAhead.store(std::max(mostAhead.load(), posted - arrived));
            }
            done.store(true);
        });
        int turns = 0;
        // The user-interface thread turns its event loop while the flood runs, so recolours are
        // delivered and the lamp can post again.
        while (!done.load()) {
            QCoreApplication::processEvents();
            ++turns;
        }
        receiver.join();

        EXPECT_TRUE(QTest::qWaitFor([&] { return !led->RecolourPending(); }, kWaitMs)) << last;
        // At no time was more than one recolour outstanding.
        EXPECT_LE(mostAhead.load(), 1U) << last;
        EXPECT_GE(led->RecoloursPosted(), 1U) << last;
        EXPECT_EQ(led->RecoloursPosted(), led->RecoloursDone()) << last;
        // Each posted recolour is delivered before the next one is posted, so there are at most
        // one per loop turn plus one still on its way.
        EXPECT_LE(led->RecoloursPosted(), static_cast<uint64_t>(turns) + 1) << last;
        // The lamp ends on the last value sent, whether that is lit or dark.
        EXPECT_EQ(led->LampColor(), last == 1 ? kLit : kDark) << last;
        EXPECT_EQ(led->Value(), static_cast<double>(last)) << last;
    }
}

TEST_F(LedTest, WhileTheUserInterfaceIsBusyAnyNumberOfValuesPostsOneRecolour) {
    TSGled* led = addLed();
    // The user-interface thread does not turn its loop while the receiver sends.
    std::thread receiver([led] {
        for (int i = 0; i < 10000; ++i)
            led->SetValue(i % 3 == 0 ? 1.0 : 0.0);
        for (int i = 0; i < 10000; ++i)
            led->SetValue(1.0);
    });
    // join blocks the user-interface thread, so no posted event is delivered during the 20000
    // calls.
    receiver.join();

    // Only the first cross-thread SetValue posts a recolour; every later one finds a recolour
    // pending and posts nothing.
    EXPECT_EQ(led->RecoloursPosted(), 1U);
    // Nothing has been delivered yet, so the lamp still shows its initial dark shade.
    EXPECT_EQ(led->LampColor(), kDark);
    // The single recolour, once delivered, shows the latest value, 1.0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->LampColor() == kLit; }, kWaitMs));
    EXPECT_EQ(led->RecoloursDone(), 1U);
    EXPECT_FALSE(led->RecolourPending());
}

TEST_F(LedTest, ARecolourStillOnItsWayIsDroppedWithTheLamp) {
    TSGled* led = addLed();
    // The QPointer turns null once the lamp object is deleted.
    QPointer<QObject> watched(led);
    std::thread receiver([led] { led->SetValue(1); });
    receiver.join();
    // A set from another thread leaves a recolour posted and not yet delivered.
    ASSERT_TRUE(led->RecolourPending());

    led->Destroy();
    // One turn of the event loop lets the deletion run while the recolour is still queued for the
    // lamp.
    QCoreApplication::processEvents();

    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(instruments.Count(), 0);
}

TEST_F(LedTest, ASectionIsReadIntoANewLampAndWrittenBackTheSame) {
    const std::string text = "SGLED\r\n"
                             "denom \"Pumpe\"\r\n"
                             "source \"#4>2\"\r\n"
                             "showDenom true\r\n"
                             "showSource true\r\n"
                             "position x=300 y=20\r\n"
                             "size x=70 y=40\r\n"
                             "ledColor $000000FF\r\n"
                             "font name=\"Arial\" size=10 color=$00FFFFFF style=bold\r\n"
                             "frameColor $00000000\r\n"
                             "framewidth 2\r\n";

    sectionFor(TSGled::Kind());
    fileLoad.LoadFromText(text);

    ASSERT_EQ(instruments.Count(), 1);
    auto* led = dynamic_cast<TSGled*>(instruments[0]);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->geometry(), QRect(300, 20, 70, 40));
    EXPECT_EQ(CaptionOf(*led->FCaption), QStringLiteral("Pumpe=#4>2"));
    // ledColor $000000FF is the on colour 0x0000FF; the loaded lamp is dark, and 0xFF / 10 = 0x19
    // gives the dark shade 0x000019.
    EXPECT_EQ(led->LampColor(), 0x000019U);
    // Caption inset by a frame width of 2: 70 - 4 = 66 and 40 - 4 = 36.
    EXPECT_EQ(led->FCaption->geometry(), QRect(2, 2, 66, 36));
    // Writing the loaded lamp back gives the same text byte for byte, so every key survives a
    // round trip.
    EXPECT_EQ(sectionOf(*led), text);
}

} // namespace
