// The push button and the string sender in a whole program: what they deliver to a device
// behind a UDP send port on the loopback address, what edit mode lets through to them, and
// what a project file keeps of them.
#include "ProgramFixture.h"
#include "instruments/Anim.h"
#include "instruments/SGButton.h"
#include "instruments/SGStringSend.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/IconButton.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Goes out through the channel table after the commands under test; arriving next, it shows
// that nothing else was delivered before it.
constexpr const char* kMarker = "#0SMarke;";

// A row of a property sheet as the user reads it: its kind and its captions.
std::string describe(const TEEEintrag* row) {
    // Reads a label's caption as a std::string, so every kind of row is described with the same
    // captions the user sees.
    const auto text = [](const QLabel* label) { return label->text().toStdString(); };
    // Each row kind is tried in turn and the first cast that succeeds names the row, so a row
    // class that derived from one listed later would have to stay above it.
    if (const auto* r = dynamic_cast<const TEEETitel*>(row))
        return "Titel " + text(r->Label);
    if (dynamic_cast<const TEEELinie*>(row))
        return "Linie";
    // A help row is described by its pixel height, as in "Beschreibung 140" on the button sheet.
    if (const auto* r = dynamic_cast<const TEEEBeschreibung*>(row))
        return "Beschreibung " + std::to_string(r->height());
    // The output row gives its label and its check box caption, as in "AusgangUAuswahl
    // Signalausgang|Zeigen".
    if (const auto* r = dynamic_cast<const TEEEAusgangUAuswahl*>(row))
        return "AusgangUAuswahl " + text(r->Label) + "|" + r->Check->text().toStdString();
    if (const auto* r = dynamic_cast<const TEEEZeichenUAuswahl*>(row))
        return "ZeichenUAuswahl " + text(r->Label) + "|" + r->Check->text().toStdString();
    // A pair row gives three captions, as in "IntPaar Position|X =|Y =".
    if (const auto* r = dynamic_cast<const TEEEIntPaar*>(row))
        return "IntPaar " + text(r->Label) + "|" + text(r->Label1) + "|" + text(r->Label2);
    if (const auto* r = dynamic_cast<const TEEEAuswahlFeld*>(row))
        return "AuswahlFeld " + text(r->Label) + "|" + r->Check->text().toStdString();
    if (const auto* r = dynamic_cast<const TEEEFont*>(row))
        return "Font " + text(r->Label);
    if (const auto* r = dynamic_cast<const TEEEFarbe*>(row))
        return "Farbe " + text(r->Label);
    if (const auto* r = dynamic_cast<const TEEEIntFeld*>(row))
        return "IntFeld " + text(r->Label);
    // No expected list contains this text, so a row of an unlisted kind fails the comparison and
    // shows where it sits.
    return "unexpected row";
}

// Each test runs a whole program whose only port is a UDP send port aimed at the device socket
// below, so every command the program sends can be read back.
class OutputInstrumentsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Binding to port "0" lets the system choose a free port; the message shows why binding
        // failed.
        ASSERT_TRUE(device.Bind(kLoopback, "0")) << device.LastErrorText();
        // The port at index 0 is removed, so the send port added next is the only one.
        removeDefaultPort();
        TUDPSend* port = ports().Add<TUDPSend>();
        port->IP = kLoopback;
        // The port number is taken from the bound socket, so the program's datagrams reach the
        // device.
        port->Port = std::to_string(device.LocalPort());
    }

    // One more instrument of the kind from its add button on the edit page.
    template <class T> T* addByButton(QPushButton* button) {
        // The count is taken before the click, so a new instrument is expected at index before,
        // the end of the list.
        const int32_t before = program->InstrumentList->Count();
        click(button);
        // No new instrument, or more than one, gives nullptr; an instrument of another kind also
        // gives nullptr through the dynamic_cast.
        if (program->InstrumentList->Count() != before + 1)
            return nullptr;
        return dynamic_cast<T*>((*program->InstrumentList)[before]);
    }

    // Run mode, connected: the output fields are bound and the send port is open.
    void connectOnRunTab() {
        // The connect button is clicked on the run tab, so the tab is switched first.
        clickTab(kTabRun);
        click(form().ButtonConnect);
        // The status text "Verbunden" is the sign that the output fields are bound and the send
        // port is open.
        ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    }

    // The next datagram the device receives, waiting for it at most kWaitMs.
    std::string nextDatagram() { return std::string(device.Receive(kWaitMs)); }

    // Nothing was delivered before the marker that is sent now.
    void expectNothingMore() {
        // The marker goes out last, so any stray command sent earlier would arrive first and fail
        // the comparison.
        terminal().Send(kMarker);
        EXPECT_EQ(nextDatagram(), kMarker);
    }

    void typeEnter(QLineEdit* edit, const QString& text) {
        // Ctrl+A selects the field's existing text, so the typed text replaces it instead of being
        // appended; Return then applies the field.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The widget of an instrument's subtree that has the keyboard focus, or nullptr.
    QWidget* focusInsideAnInstrument() const {
        // With no focused widget the result is nullptr.
        QWidget* focus = QApplication::focusWidget();
        for (TSGElementBase* element : *program->InstrumentList) {
            // Elements that AsWidget does not turn into a widget are skipped.
            TSGElement* instrument = AsWidget(element);
            // isAncestorOf holds at any depth, so a control nested inside an instrument counts as
            // well.
            if (focus && instrument && instrument->isAncestorOf(focus))
                return focus;
        }
        return nullptr;
    }

    void pressTab() {
        QWidget* focus = QApplication::focusWidget();
        // With no focused widget the Tab key goes to the main form.
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&form()), Qt::Key_Tab);
    }

    // The socket the program's send port is aimed at; a test reads from it what a device would
    // have received.
    TUdpSocket device;
};

TEST_F(OutputInstrumentsTest, OneClickOnAButtonDeliversExactlyOneCommand) {
    auto* button = addByButton<TSGButton>(form().ButtonAddButton);
    ASSERT_NE(button, nullptr);
    // Clicking the edit overlay over the button selects it, so the property sheet fetched next
    // edits this button.
    click(program->EditPanel->OverlayOf(*button));
    TEEListing* sheet = program->PropertyForm->ListingAt(TSGButton::kKindCode);
    ASSERT_NE(sheet, nullptr);
    // Row 3 is the output row, as the row order test below shows for both sheets.
    auto* output = dynamic_cast<TEEEAusgangUAuswahl*>(sheet->Entries.at(3));
    ASSERT_NE(output, nullptr);
    typeEnter(output->Edit, QStringLiteral("#5"));
    // Return applied the typed output to the button itself.
    ASSERT_EQ(button->FSource, "#5");
    connectOnRunTab();

    // A click is one press and one release; in the plain mode it must give exactly one command.
    click(button->FButton);

    // Output "#5" with the value 1 sent as a number gives "#5F1;", the example from the button's
    // help text.
    EXPECT_EQ(nextDatagram(), "#5F1;");
    expectNothingMore();
    // The click also started the button's animation.
    EXPECT_NE(button->FAnim, nullptr);
}

TEST_F(OutputInstrumentsTest, TheFocusedButtonSendsOnTheSpaceBarInThePlainMode) {
    auto* button = addByButton<TSGButton>(form().ButtonAddButton);
    ASSERT_NE(button, nullptr);
    button->SetSource("#5");
    connectOnRunTab();
    button->FButton->setFocus();

    // The space bar on a focused push button counts as a click in the plain mode.
    QTest::keyClick(button->FButton, Qt::Key_Space);

    EXPECT_EQ(nextDatagram(), "#5F1;");
    expectNothingMore();
}

TEST_F(OutputInstrumentsTest, OnOffModeDeliversOneOnPressAndZeroOnReleaseAndNothingOnTheSpaceBar) {
    auto* button = addByButton<TSGButton>(form().ButtonAddButton);
    ASSERT_NE(button, nullptr);
    button->SetSource("#5");
    // The on-off mode, shown on the sheet as "Ein-Aus-Signal".
    button->SetDoubleNotify(true);
    connectOnRunTab();

    QTest::mousePress(button->FButton, Qt::LeftButton);
    // The press alone sends 1, before any release.
    EXPECT_EQ(nextDatagram(), "#5F1;");
    QTest::mouseRelease(button->FButton, Qt::LeftButton);
    EXPECT_EQ(nextDatagram(), "#5F0;");
    expectNothingMore();

    button->FButton->setFocus();
    // In the on-off mode the space bar sends nothing, which the marker check that follows proves.
    QTest::keyClick(button->FButton, Qt::Key_Space);
    expectNothingMore();
}

TEST_F(OutputInstrumentsTest, AStringSenderDeliversItsTextOnAClickAndOnEnterAndKeepsIt) {
    auto* sender = addByButton<TSGStringSend>(form().ButtonAddStringSend);
    ASSERT_NE(sender, nullptr);
    sender->SetSource("#5");
    connectOnRunTab();
    // The edit field is clicked first, so the typed keys go into it.
    click(sender->FEdit);
    QTest::keyClicks(sender->FEdit, QStringLiteral("Test12"));

    click(sender->FSendButton);
    // Output, "S" and the typed text give "#5STest12;", the example from the sender's help text.
    EXPECT_EQ(nextDatagram(), "#5STest12;");
    // The text stays in the field after sending, so the same command can be sent again.
    EXPECT_EQ(sender->FEdit->text(), QStringLiteral("Test12"));

    sender->FEdit->setFocus();
    // Return in the field sends the same command as the send button.
    QTest::keyClick(sender->FEdit, Qt::Key_Return);
    EXPECT_EQ(nextDatagram(), "#5STest12;");
    EXPECT_EQ(sender->FEdit->text(), QStringLiteral("Test12"));
    expectNothingMore();
}

TEST_F(OutputInstrumentsTest, WithoutTextOutputOrConnectionNothingIsDeliveredButTheAnimationRuns) {
    struct SilentCase {
        const char* name;
        bool isButton;
        const char* output;
        const char* text;
        bool connect;
    };
    // "#5+#6" and "5" are outputs that cannot be sent to; an empty text has nothing to send.
    const SilentCase cases[] = {
        {"sender with an empty text", false, "#5", "", true},
        {"sender with an invalid output", false, "#5+#6", "Test12", true},
        {"sender while disconnected", false, "#5", "Test12", false},
        {"button with an invalid output", true, "5", "", true},
        {"button while disconnected", true, "#5", "", false},
    };
    // All cases run in one program: each adds a fresh instrument and the ones before stay on the
    // sheet.
    for (const SilentCase& c : cases) {
        // The add buttons are on the edit page, so every case starts there.
        clickTab(kTabEdit);
        TSGElement* instrument = nullptr;
        QWidget* control = nullptr;
        if (c.isButton) {
            auto* button = addByButton<TSGButton>(form().ButtonAddButton);
            ASSERT_NE(button, nullptr) << c.name;
            instrument = button;
            control = button->FButton;
        } else {
            auto* sender = addByButton<TSGStringSend>(form().ButtonAddStringSend);
            ASSERT_NE(sender, nullptr) << c.name;
            // The text is put in directly; in the first case it is empty.
            sender->SetEditText(c.text);
            instrument = sender;
            control = sender->FSendButton;
        }
        instrument->SetSource(c.output);
        if (c.connect) {
            connectOnRunTab();
        } else {
            // Editing leaves the connection on: the case ends it itself.
            clickTab(kTabRun);
            click(form().ButtonDisconnect);
        }
        // The connection state must match the case before the control is pressed.
        ASSERT_EQ(terminal().IsConnected(), c.connect) << c.name;

        click(control);

        // Only direct children are counted: exactly one animation must run even when nothing goes
        // out.
        int animations = 0;
        for (const QObject* child : instrument->children())
            animations += dynamic_cast<const TAnim*>(child) ? 1 : 0;
        EXPECT_EQ(animations, 1) << c.name;
        // A disconnected case reconnects here, or the marker could not be delivered either.
        if (!c.connect)
            connectOnRunTab();
        // The marker arriving first proves the press delivered nothing.
        expectNothingMore();
    }
}

TEST_F(OutputInstrumentsTest, InEditModeNothingCanBePressedOrTypedInto) {
    // The window must be active for focus and key events to reach its widgets.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    auto* button = addByButton<TSGButton>(form().ButtonAddButton);
    auto* sender = addByButton<TSGStringSend>(form().ButtonAddStringSend);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(sender, nullptr);
    sender->SetLeft(150);
    // New instruments are added in edit mode, and the checks below depend on still being in it.
    ASSERT_EQ(program->TabBar->Current, kTabEdit);

    // The mouse finds the overlays over the controls.
    QWidget* surface = program->RunSheet->Surface();
    for (QWidget* control : {static_cast<QWidget*>(button->FButton), static_cast<QWidget*>(sender->FEdit),
                             static_cast<QWidget*>(sender->FSendButton)}) {
        // childAt takes coordinates of the surface, so each control's centre is mapped onto it.
        const QPoint centre = control->mapTo(surface, control->rect().center());
        QWidget* hit = surface->childAt(centre);
        // The topmost widget at each control's centre must be an edit overlay, not the control.
        ASSERT_NE(dynamic_cast<TEditComp*>(hit), nullptr) << control->metaObject()->className();
        // The click goes to the overlay in its own coordinates, as a real mouse click would.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(surface, centre));
    }
    // No animation was started and the field did not get the focus: the clicks never reached the
    // controls.
    EXPECT_EQ(button->FAnim, nullptr);
    EXPECT_EQ(sender->FAnim, nullptr);
    EXPECT_FALSE(sender->FEdit->hasFocus());

    // Tab walks the whole window without entering an instrument (with no marks, the edit
    // layer leaves the key to the focus chain).
    program->EditPanel->ClearMarks();
    // The walk starts at the scroll box and takes 120 Tab presses.
    program->RunSheet->ScrollBox1->setFocus();
    for (int i = 0; i < 120; ++i) {
        pressTab();
        // The message names the press at which the focus entered an instrument.
        ASSERT_EQ(focusInsideAnInstrument(), nullptr) << "Tab " << i + 1;
    }

    // In run mode the field takes the focus again.
    clickTab(kTabRun);
    program->RunSheet->ScrollBox1->setFocus();
    bool reached = false;
    // In run mode the sender's field must be reached within the same 120 presses.
    for (int i = 0; i < 120 && !reached; ++i) {
        pressTab();
        reached = sender->FEdit->hasFocus();
    }
    EXPECT_TRUE(reached);
}

TEST_F(OutputInstrumentsTest, BothSheetsHaveTheirRowsInOrderWithTheirCaptionsAndHelp) {
    struct SheetCase {
        int32_t kindCode;
        std::vector<std::string> rows;
        const char* help;
    };
    const SheetCase sheets[] = {
        {TSGButton::kKindCode,
         {"Titel Taster", "Linie", "ZeichenUAuswahl Name|Zeigen", "AusgangUAuswahl Signalausgang|Zeigen",
          "Linie", "IntPaar Position|X =|Y =", "IntPaar Abmaße|Breite|Höhe", "Linie",
          "AuswahlFeld Ein-Aus-Signal|Aktiv", "Linie", "Font Schriftart", "Farbe Rahmenfarbe",
          "IntFeld Rahmenbreite", "Linie", "Beschreibung 140", "Linie"},
         "Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). Im Modus \"Ein-Aus-Signal\" "
         "wird "
         "beim Durchdrücken des Tasters der Wert 1 und beim Loslassen der Wert 0 gesendet.\nBsp: Mit Ausgang "
         "\"#5\" erzeugt ein Drücken den Befehl \"#5F1;\""},
        {TSGStringSend::kKindCode,
         {"Titel Zeichenausgabe", "Linie", "ZeichenUAuswahl Name|Zeigen",
          "AusgangUAuswahl Signalausgang|Zeigen", "Linie",
          "IntPaar Position|X =|Y =", "IntPaar Abmaße|Breite|Höhe", "Linie", "Font Schriftart",
          "Farbe Hintergrundfarbe", "Farbe Farbe Schriftfeld", "Farbe Rahmenfarbe", "IntFeld Rahmenbreite",
          "Linie", "Beschreibung 120", "Linie"},
         "Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in Signalausgang angegebenen "
         "Kanal.\nBsp: "
         "Zeichenfolge \"Test12\" und Ausgang \"#5\" resultiert in Ausgabe \"#5STest12;\""},
    };
    // Each sheet is compared row by row through describe, so an error in a caption, an order or a
    // kind is seen at once.
    for (const SheetCase& sheet : sheets) {
        TEEListing* listing = program->PropertyForm->ListingAt(sheet.kindCode);
        ASSERT_NE(listing, nullptr) << sheet.kindCode;
        std::vector<std::string> rows;
        for (const TEEEintrag* row : listing->Entries)
            rows.push_back(describe(row));
        EXPECT_EQ(rows, sheet.rows) << sheet.kindCode;
        // 16 rows are asserted before rows 3 and 14 are read by index.
        ASSERT_EQ(listing->Entries.size(), 16U) << sheet.kindCode;
        const auto* output = listing->Entries[3];
        // The output row has the window colour (220, 237, 254) on both sheets.
        EXPECT_EQ(output->palette().color(QPalette::Window), QColor(220, 237, 254)) << sheet.kindCode;
        const auto* help = dynamic_cast<const TEEEBeschreibung*>(listing->Entries[14]);
        ASSERT_NE(help, nullptr) << sheet.kindCode;
        // The expected help texts contain umlauts, so they are read as UTF-8.
        EXPECT_EQ(help->Text->toPlainText(), QString::fromUtf8(sheet.help)) << sheet.kindCode;
    }
}

TEST_F(OutputInstrumentsTest, SavingStartingNewAndOpeningRestoresEverySettingAndTheTypedText) {
    // Without the temporary folder there is nowhere to save the project.
    ASSERT_TRUE(projectFolder.isValid());
    // Saving and opening both go to this one file without any dialog.
    useProjectFile(QStringLiteral("ausgaben.sgnl"));

    auto* button = addByButton<TSGButton>(form().ButtonAddButton);
    ASSERT_NE(button, nullptr);
    button->SetName("Motor");
    button->SetSource("#13");
    button->SetShowName(true);
    button->SetShowSource(true);
    button->SetLeft(20);
    button->SetTop(300);
    button->SetWidth(120);
    button->SetHeight(60);
    button->SetDoubleNotify(true);
    // The font data are family, size, colour and style flags; bold and italic are set together.
    button->SetFont(TFontData{"Courier New", 13, 0x0000FF, fsBold | fsItalic});
    button->SetFrameColor(0x008000);
    button->SetFrameWidth(4);
    auto* sender = addByButton<TSGStringSend>(form().ButtonAddStringSend);
    ASSERT_NE(sender, nullptr);
    sender->SetName("Text");
    sender->SetSource("#9");
    sender->SetShowName(true);
    sender->SetLeft(200);
    sender->SetTop(300);
    sender->SetWidth(220);
    sender->SetHeight(60);
    sender->SetFont(TFontData{"Arial", 10, 0x800000, fsUnderline});
    sender->SetBackColor(0xC0FFC0);
    sender->SetEditColor(0xE0E0FF);
    sender->SetFrameColor(0x404040);
    sender->SetFrameWidth(2);
    // Text is typed in run mode: in edit mode the field takes no focus, as the previous test
    // shows.
    clickTab(kTabRun);
    click(sender->FEdit);
    // The typed text contains ";" and "#", as commands do, so the file must keep them as text.
    QTest::keyClicks(sender->FEdit, QStringLiteral("Hallo; #1"));
    clickTab(kTabEdit);
    // The program's own save text is the reference that everything is compared to after loading.
    const std::string saved = program->FileLoad->SaveToText();
    const int32_t count = program->InstrumentList->Count();

    click(form().IconButton3);
    click(form().IconButton1);
    // After the second click the list is empty, as in a new project; the third click must bring
    // back the same instruments from the file.
    ASSERT_EQ(program->InstrumentList->Count(), 0);
    click(form().IconButton2);

    EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(program->InstrumentList->Count(), count);
    // The same save text after loading shows that every setting came back.
    EXPECT_EQ(program->FileLoad->SaveToText(), saved);
    // The button and the sender were added in that order, so they are the last two entries.
    auto* loadedButton = dynamic_cast<TSGButton*>((*program->InstrumentList)[count - 2]);
    auto* loadedSender = dynamic_cast<TSGStringSend*>((*program->InstrumentList)[count - 1]);
    ASSERT_NE(loadedButton, nullptr);
    ASSERT_NE(loadedSender, nullptr);
    // With both the name and the output shown, the caption reads "Motor =#13".
    EXPECT_EQ(loadedButton->Caption(), QStringLiteral("Motor =#13"));
    EXPECT_EQ(loadedButton->geometry(), QRect(20, 300, 120, 60));
    // The inner button is inset 3 pixels on each side: 120 − 6 = 114 wide and 60 − 6 = 54 high.
    EXPECT_EQ(loadedButton->FButton->geometry(), QRect(3, 3, 114, 54));
    EXPECT_TRUE(loadedButton->FDoubleNotify);
    EXPECT_EQ(loadedButton->FButton->font().family(), QStringLiteral("Courier New"));
    EXPECT_TRUE(loadedButton->FButton->font().italic());
    EXPECT_EQ(loadedSender->FEdit->text(), QStringLiteral("Hallo; #1"));
    // Only the name is shown on the sender, so its caption is "Text " with no output.
    EXPECT_EQ(loadedSender->FCaption->text(), QStringLiteral("Text "));
    EXPECT_EQ(loadedSender->geometry(), QRect(200, 300, 220, 60));
    // SetEditColor(0xE0E0FF) reads back as QColor(0xFF, 0xE0, 0xE0): the lowest byte is red.
    EXPECT_EQ(loadedSender->FEdit->palette().color(QPalette::Base), QColor(0xFF, 0xE0, 0xE0));
    EXPECT_TRUE(loadedSender->FEdit->font().underline());
    EXPECT_EQ(loadedSender->FFrame->PenWidth(), 2);
    EXPECT_NE(program->EditPanel->OverlayOf(*loadedSender), nullptr);
    // The project was opened in edit mode, so the loaded field takes no focus.
    EXPECT_EQ(loadedSender->FEdit->focusPolicy(), Qt::NoFocus) << "loaded in edit mode";
}

} // namespace
