/*
 * Tests the remote label, which shows the last text received on the single channel named by its
 * formula. The fixture links a TTerminal to the worksheet's instrument list and a tick list of its
 * own. receive passes one command to the terminal's decoder under a decoder lock, and a label only
 * redraws on terminal.Tick(). Until text arrives, or after a reset, the label shows "leer".
 */
#include "instruments/SGRemoteLabel.h"

#include "InstrumentHostFixture.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "instruments/SGElement.h"
#include "instruments/Shape.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Remote labels on a worksheet of their own, fed by a channel table of their own.
class RemoteLabelTest : public InstrumentHostTest {
protected:
    void SetUp() override {
        InstrumentHostTest::SetUp();
        // Gives the terminal the lists it compiles into and ticks. Without this neither CompileAll
        // nor Tick would reach the labels.
        terminal.SetInstrumentLists(&instruments, &tickList);
    }

    TSGRemoteLabel* addLabel(const std::string& source = "#5") {
        auto* label = add<TSGRemoteLabel>(TSGRemoteLabel::Kind());
        label->SetSource(source);
        return label;
    }

    // What a receive thread does with one command.
    void receive(const std::string& command) {
        // The lock is held for the whole Decoder call. Whether the command was processed is not
        // checked here.
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        bool processed = false;
        terminal.Decoder(command, processed);
    }

    static std::string shown(const TSGRemoteLabel& label) { return label.FTextLabel->text().toStdString(); }

    TTerminal terminal;
    TInstrumentList tickList;
};

TEST_F(RemoteLabelTest, ANewLabelShowsLeerWithItsDefaults) {
    TSGRemoteLabel* label = addLabel("");

    EXPECT_EQ(label->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(label->FKindCode, 5);
    EXPECT_EQ(label->FTypeName, "SGRemoteLabel");
    EXPECT_EQ(label->FFormulaKind, kFormulaText);
    EXPECT_TRUE(label->FWantsTick);
    EXPECT_FALSE(label->FWantsStream);
    EXPECT_EQ(shown(*label), "leer");
    EXPECT_EQ(label->Text(), "leer");
    EXPECT_FALSE(label->ValueIsNumber());
    EXPECT_TRUE(label->FTextLabel->wordWrap());
    EXPECT_EQ(label->FTextLabel->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->FTextLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->FTextLabel->font().pointSize(), 12);
    // The text label fills the inside of the default 6-pixel frame: 200 − 12 by 50 − 12.
    EXPECT_EQ(label->FTextLabel->geometry(), QRect(6, 6, 188, 38));
    EXPECT_EQ(label->FFrame->BrushColor(), QColor(255, 255, 255));
    EXPECT_EQ(label->FFrame->PenColor(), QColor(192, 192, 192));
    EXPECT_EQ(label->FFrame->PenWidth(), 6);

    EXPECT_EQ(sectionOf(*label), "SGREMOTELABEL\r\n"
                                 "denom \"\"\r\n"
                                 "source \"\"\r\n"
                                 "position x=0 y=0\r\n"
                                 "size x=200 y=50\r\n"
                                 "font name=\"default\" size=12 color=$20000000\r\n"
                                 "bckGndColor $00FFFFFF\r\n"
                                 "frameColor $00C0C0C0\r\n"
                                 "framewidth 6\r\n");
}

// What a label with one formula shows after some commands and one tick.
struct ReceiveCase {
    const char* name;
    const char* source;
    std::vector<std::string> commands;
    const char* expected;
};

// "#<channel>S<text>;" stores a text and "F" numbers are ignored. Leading zeros in the channel are
// dropped, and the text keeps its blanks and markup. A formula that is not exactly one channel
// reference leaves the label at "leer".
TEST_F(RemoteLabelTest, ShowsTheLastTextOfItsChannelAtTheNextTick) {
    const ReceiveCase cases[] = {
        {"a text", "#5", {"#5SEins;"}, "Eins"},
        {"the last of two texts", "#5", {"#5SEins;", "#5SZwei;"}, "Zwei"},
        {"a number is ignored", "#5", {"#5F12;"}, "leer"},
        {"a number after a text is ignored", "#5", {"#5SEins;", "#5F12;"}, "Eins"},
        {"another channel", "#5", {"#6SEins;"}, "leer"},
        {"an empty text", "#5", {"#5SEins;", "#5S;"}, ""},
        {"shown exactly as it arrived", "#5", {"#5S 12,50 <b>kg</b>;"}, " 12,50 <b>kg</b>"},
        {"leading zeros name the same channel", "#5", {"#005SNull;"}, "Null"},
        {"formula without a channel is invalid", "5", {"#5SEins;"}, "leer"},
        {"formula of two channels is invalid", "#5+#6", {"#5SEins;", "#6SZwei;"}, "leer"},
        {"an empty formula is invalid", "", {"#5SEins;"}, "leer"},
    };
    for (const ReceiveCase& c : cases) {
        TSGRemoteLabel* label = addLabel(c.source);
        // Formulas are bound to their channels before any command arrives.
        CompileAll(terminal, instruments, tickList);
        for (const std::string& command : c.commands)
            receive(command);
        EXPECT_EQ(shown(*label), "leer") << c.name << ": storing a text draws nothing";

        terminal.Tick();

        EXPECT_EQ(shown(*label), c.expected) << c.name;
        // The terminal and its channel table live across cases, so the label and its subscriptions
        // are removed and channels 5 and 6 are given empty texts. Without this, the next case
        // would start with text left over from this one.
        label->Destroy();
        terminal.ClearSubscriptions();
        receive("#5S;");
        receive("#6S;");
    }
}

TEST_F(RemoteLabelTest, TheValueResetShowsLeerAgain) {
    TSGRemoteLabel* label = addLabel();
    CompileAll(terminal, instruments, tickList);
    receive("#5SEins;");
    terminal.Tick();
    ASSERT_EQ(shown(*label), "Eins");

    // The reset redraws "leer" at once, and the following tick does not bring "Eins" back because
    // no new text came in.
    label->ResetValue();

    EXPECT_EQ(shown(*label), "leer");
    terminal.Tick();
    EXPECT_EQ(shown(*label), "leer");
}

TEST_F(RemoteLabelTest, ALongTextWrapsAtWordsInsideTheFrame) {
    TSGRemoteLabel* label = addLabel();
    label->SetText("Pumpe zwei meldet Überdruck im Kessel drei");
    label->UpdateDisplay();

    const QFontMetrics metrics(label->FTextLabel->font());
    // The text is wider than the label, so word wrapping needs at least two lines of height.
    ASSERT_GT(metrics.horizontalAdvance(label->FTextLabel->text()), label->FTextLabel->width());
    EXPECT_GE(label->FTextLabel->heightForWidth(label->FTextLabel->width()), 2 * metrics.lineSpacing());

    label->SetFrameWidth(10);
    // A frame of 10 leaves 200 − 20 by 50 − 20 for the text.
    EXPECT_EQ(label->FTextLabel->geometry(), QRect(10, 10, 180, 30));
}

TEST_F(RemoteLabelTest, ASectionIsReadIntoANewLabelAndWrittenBackTheSame) {
    const std::string text = "SGREMOTELABEL\r\n"
                             "denom \"Meldung\"\r\n"
                             "source \"#7\"\r\n"
                             "position x=200 y=50\r\n"
                             "size x=200 y=40\r\n"
                             "font name=\"Courier New\" size=9 color=$00000080 style=italic\r\n"
                             "bckGndColor $0000FFFF\r\n"
                             "frameColor $00FF0000\r\n"
                             "framewidth 1\r\n";

    sectionFor(TSGRemoteLabel::Kind());
    fileLoad.LoadFromText(text);

    ASSERT_EQ(instruments.Count(), 1);
    auto* label = dynamic_cast<TSGRemoteLabel*>(instruments[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(200, 50, 200, 40));
    // A 1-pixel frame leaves 198 by 38. The background $0000FFFF is read with red in its low byte,
    // giving yellow.
    EXPECT_EQ(label->FTextLabel->geometry(), QRect(1, 1, 198, 38));
    EXPECT_TRUE(label->FTextLabel->font().italic());
    EXPECT_EQ(label->FFrame->BrushColor(), QColor(255, 255, 0));
    EXPECT_EQ(shown(*label), "leer");
    EXPECT_EQ(sectionOf(*label), text);
}

} // namespace
