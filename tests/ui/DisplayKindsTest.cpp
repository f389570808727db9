// The analog gauge, the LED and the remote label in a whole program: added with their buttons,
// fed over UDP on the loopback address, shown on their sheets, saved and opened again.
#include "ProgramFixture.h"
#include "core/Conversions.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGled.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/IconButton.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/SheetSelect.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Decodes UTF-8 literals, so captions with umlauts compare correctly against widget text.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The whole program on a German system.
class DisplayKindsTest : public GermanProgramTest {
protected:
    // Returns the property sheet for a kind code. The sheet test checks it against null.
    TEEListing* listing(int32_t kindCode) { return program->PropertyForm->ListingAt(kindCode); }
    // at() throws if the index is out of range. The cast gives nullptr when the row is of another
    // class.
    template <class TRow> TRow* rowAs(int32_t kindCode, size_t index) {
        return dynamic_cast<TRow*>(listing(kindCode)->Entries.at(index));
    }

};

// Each button must show its caption and append exactly one instrument at the end of the list. The
// new instrument carries the button's kind code, sits at the origin and gets an edit overlay.
TEST_F(DisplayKindsTest, TheAddButtonsCarryTheirCaptionsAndMakeTheirKinds) {
    const std::tuple<QPushButton*, const char*, int32_t> buttons[] = {
        {form().ButtonAddGraph, "+ Analoganzeige", TSGAnalogDisp::kKindCode},
        {form().ButtonAddLed, "+ Leuchtdiode", TSGled::kKindCode},
        {form().ButtonAddRemoteLabel, "+ Fernanzeige", TSGRemoteLabel::kKindCode},
    };
    for (const auto& [button, caption, code] : buttons) {
        ASSERT_NE(button, nullptr) << caption;
        EXPECT_EQ(button->text(), text(caption));
        const int32_t before = program->InstrumentList->Count();
        click(button);
        ASSERT_EQ(program->InstrumentList->Count(), before + 1) << caption;
        TSGElementBase* added = (*program->InstrumentList)[before];
        EXPECT_EQ(added->FKindCode, code) << caption;
        EXPECT_EQ(AsWidget(added)->pos(), QPoint(0, 0)) << caption;
        EXPECT_NE(program->EditPanel->OverlayOf(*AsWidget(added)), nullptr) << caption;
    }
}

TEST_F(DisplayKindsTest, ValuesSentOverUdpReachGaugeLampAndLabel) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    auto* gauge = addBy<TSGAnalogDisp>(form().ButtonAddGraph);
    auto* led = addBy<TSGled>(form().ButtonAddLed);
    auto* label = addBy<TSGRemoteLabel>(form().ButtonAddRemoteLabel);
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(led, nullptr);
    ASSERT_NE(label, nullptr);
    gauge->SetSource("#11");
    // With input #12-1, sending 2 gives 1 and lights the lamp, while sending 1,4 gives 0,4, at or
    // below the 0,5 threshold in the help text, and shows the dark shade.
    led->SetSource("#12-1");
    label->SetSource("#13");

    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));

    ASSERT_TRUE(device.Send("#11F62,5;"));
    // The comma in 62,5 is read as a decimal point under the German settings.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gauge->FScale->FValue == 62.5; }, kWaitMs))
        << gauge->FScale->FValue;
    // 141 x 0.625 = 88.125: the needle's middle column is 23 + 88.
    EXPECT_EQ(gauge->FScale->Render().pixelColor(111, 0), QColor(255, 0, 0));

    ASSERT_TRUE(device.Send("#12F2;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->LampColor() == TSGled::kDefaultOnColor; }, kWaitMs));
    ASSERT_TRUE(device.Send("#12F1,4;"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return led->LampColor() == TSGled::DarkShade(TSGled::kDefaultOnColor); }, kWaitMs));
    // Once the lamp has settled, every recolour posted has also been done.
    EXPECT_EQ(led->RecoloursPosted(), led->RecoloursDone());

    ASSERT_TRUE(device.Send("#13SPumpe an;"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return label->FTextLabel->text() == QStringLiteral("Pumpe an"); }, kWaitMs))
        << label->FTextLabel->text().toStdString();
    // The label shows only string values, so this number leaves its text as it was. The gauge
    // value sent next is waited for before the label is checked.
    ASSERT_TRUE(device.Send("#13F5;"));
    ASSERT_TRUE(device.Send("#11F0;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return gauge->FScale->FValue == 0.0; }, kWaitMs));
    EXPECT_EQ(label->FTextLabel->text(), QStringLiteral("Pumpe an"));

    // Resetting values sets the label back to "leer" and leaves the lamp on its dark shade.
    click(form().ButtonValReset);
    EXPECT_EQ(label->FTextLabel->text(), QStringLiteral("leer"));
    EXPECT_EQ(led->LampColor(), TSGled::DarkShade(TSGled::kDefaultOnColor));
}

TEST_F(DisplayKindsTest, SavingStartingNewAndOpeningRestoresEverySettingOfEachKind) {
    ASSERT_TRUE(projectFolder.isValid());
    useProjectFile(QStringLiteral("anzeigen.sgnl"));

    auto* gauge = addBy<TSGAnalogDisp>(form().ButtonAddGraph);
    ASSERT_NE(gauge, nullptr);
    gauge->SetName("Druck");
    gauge->SetSource("#3*2");
    gauge->SetUnit("bar");
    gauge->SetShowName(true);
    gauge->SetShowSource(true);
    gauge->SetShowUnit(true);
    gauge->SetLeft(20);
    gauge->SetTop(120);
    gauge->SetWidth(300);
    gauge->SetHeight(90);
    gauge->SetScaleLabeling(true);
    gauge->SetDecimals(1);
    gauge->SetMin(-2.5);
    gauge->SetMax(7.5);
    // A setting that cannot be drawn is saved and read back as it was given.
    gauge->SetSpacing(1000000);
    gauge->SetSubSpacing(3);
    gauge->SetThickness(2.5);
    gauge->SetSubThickness(1.5);
    gauge->SetBackColor(0xEEEEEE);
    gauge->SetScaleBackColor(0x00FFFF);
    gauge->SetNeedleColor(0x00FF00);
    gauge->SetScaleColor(0x800000);
    gauge->SetFrameColor(0x404040);
    gauge->SetFrameWidth(4);

    auto* led = addBy<TSGled>(form().ButtonAddLed);
    ASSERT_NE(led, nullptr);
    led->SetName("Pumpe");
    led->SetSource("#4");
    led->SetShowName(true);
    led->SetShowSource(true);
    led->SetLeft(340);
    led->SetTop(120);
    led->SetWidth(70);
    led->SetHeight(60);
    led->SetOnColor(0xFFFFFF);
    led->SetFont({"Arial", 10, 0x0000FF, fsItalic});
    led->SetFrameColor(0x000000);
    led->SetFrameWidth(3);

    auto* label = addBy<TSGRemoteLabel>(form().ButtonAddRemoteLabel);
    ASSERT_NE(label, nullptr);
    label->SetName("Meldung");
    label->SetSource("#8");
    label->SetLeft(20);
    label->SetTop(230);
    label->SetWidth(260);
    label->SetHeight(70);
    label->SetFont({"Courier New", 14, 0x008000, fsBold | fsUnderline});
    label->SetBackColor(0x00FFFF);
    label->SetFrameColor(0xFF0000);
    label->SetFrameWidth(2);

    // The saved text before and after the round trip must match byte for byte, so no setting may
    // drift.
    const std::string before = program->FileLoad->SaveToText();
    const int32_t count = program->InstrumentList->Count();
    const QString caption = gauge->FCaption->text();
    // With name, unit and input all shown, the caption joins them as name, "in", unit, "=", then
    // the formula.
    ASSERT_EQ(caption, QStringLiteral("Druck in bar =#3*2"));

    click(form().IconButton3);
    click(form().IconButton1);
    ASSERT_EQ(program->InstrumentList->Count(), 0);
    click(form().IconButton2);

    EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(program->InstrumentList->Count(), count);
    EXPECT_EQ(program->FileLoad->SaveToText(), before);
    // The three instruments were added last, in the order gauge, lamp, label.
    auto* gaugeBack = dynamic_cast<TSGAnalogDisp*>((*program->InstrumentList)[count - 3]);
    auto* ledBack = dynamic_cast<TSGled*>((*program->InstrumentList)[count - 2]);
    auto* labelBack = dynamic_cast<TSGRemoteLabel*>((*program->InstrumentList)[count - 1]);
    ASSERT_NE(gaugeBack, nullptr);
    ASSERT_NE(ledBack, nullptr);
    ASSERT_NE(labelBack, nullptr);
    EXPECT_EQ(gaugeBack->FCaption->text(), caption);
    EXPECT_EQ(gaugeBack->FScale->FSpacing, 1000000);
    ASSERT_FALSE(gaugeBack->ShownLabels().empty());
    // Scale labels run from Min to Max, written with one decimal and a comma.
    EXPECT_EQ(gaugeBack->ShownLabels().front()->text(), QStringLiteral("-2,5"));
    EXPECT_EQ(gaugeBack->ShownLabels().back()->text(), QStringLiteral("7,5"));
    EXPECT_EQ(CaptionOf(*ledBack->FCaption), QStringLiteral("Pumpe=#4"));
    EXPECT_EQ(ledBack->LampColor(), 0x191919U);
    EXPECT_EQ(ledBack->geometry(), QRect(340, 120, 70, 60));
    EXPECT_EQ(labelBack->FTextLabel->text(), QStringLiteral("leer"));
    EXPECT_TRUE(labelBack->FTextLabel->font().bold());
    // The text label sits inside the 2-pixel frame on each side: 260 − 4 = 256 wide and 70 − 4 =
    // 66 high.
    EXPECT_EQ(labelBack->FTextLabel->geometry(), QRect(2, 2, 256, 66));
    for (TSGElement* loaded : {static_cast<TSGElement*>(gaugeBack), static_cast<TSGElement*>(ledBack),
                               static_cast<TSGElement*>(labelBack)}) {
        EXPECT_TRUE(loaded->isVisible());
        EXPECT_NE(program->EditPanel->OverlayOf(*loaded), nullptr);
    }
}

// Kind code, title, number of rows, help text height and text.
struct SheetCase {
    int32_t code;
    const char* title;
    size_t rows;
    int helpHeight;
    const char* help;
};

// For each kind, row 0 is the title, and the last row is the help text with a fixed height and
// exact wording.
TEST_F(DisplayKindsTest, EachSheetHasItsTitleRowsAndHelpText) {
    const SheetCase cases[] = {
        {TSGAnalogDisp::kKindCode, "Analoganzeige horizontal", 25, 140,
         "Zeigt Zahlenwert, der sich aus der in Eingang definierten Berechnungsvorschrift bestimmt, auf "
         "einer "
         "Analogskala an. Eingangswerte müssen als Zahlenwert (\"F\") formatiert sein \nBsp: Eingang \"#5\" "
         "führt "
         "mit Befehl \"#5F12;\" zur Darstellung des Wertes \"12\" auf der Skala."},
        {TSGled::kKindCode, "LED-Anzeige", 15, 120,
         "Einzelne LED. Leuchtet bei Eingangswerten größer 0,5 und ist sonst dunkel. Beispiel bei Eingang "
         "#5: "
         "#5F1; bringt LED zum Leuchten, #5F0; schaltet LED aus. Anzeige wird direkt übernommen und sollte "
         "daher "
         "nicht übertrieben oft aktualisiert werden."},
        {TSGRemoteLabel::kKindCode, "Fernanzeige", 15, 100,
         "Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang definierten Kanal eingeht.\nBsp: Mit "
         "Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl \"#5SEins;\""},
    };
    for (const SheetCase& c : cases) {
        TEEListing* sheet = listing(c.code);
        ASSERT_NE(sheet, nullptr) << c.title;
        ASSERT_EQ(sheet->Entries.size(), c.rows) << c.title;
        auto* title = rowAs<TEEETitel>(c.code, 0);
        ASSERT_NE(title, nullptr) << c.title;
        EXPECT_EQ(title->Label->text(), text(c.title));
        auto* help = rowAs<TEEEBeschreibung>(c.code, c.rows - 1);
        ASSERT_NE(help, nullptr) << c.title;
        EXPECT_EQ(help->height(), c.helpHeight) << c.title;
        EXPECT_EQ(help->Text->toPlainText(), text(c.help)) << c.title;
    }
}

// Taken with the help row at 24, the checks below cover every one of the gauge sheet's 25 rows by
// index.
TEST_F(DisplayKindsTest, TheGaugeSheetListsItsRowsInOrderWithTheirCaptions) {
    const int32_t code = TSGAnalogDisp::kKindCode;
    for (size_t line : {1, 5, 8, 11, 13, 16, 23})
        EXPECT_NE(rowAs<TEEELinie>(code, line), nullptr) << line;
    for (const auto& [index, caption] : {std::pair{2, "Name"}, {4, "Einheit"}}) {
        auto* r = rowAs<TEEEZeichenUAuswahl>(code, static_cast<size_t>(index));
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption));
        EXPECT_EQ(r->Check->text(), text("Zeigen"));
    }
    auto* formula = rowAs<TEEEEingangUAuswahl>(code, 3);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->palette().color(QPalette::Window), QColor(220, 237, 254));
    auto* labeling = rowAs<TEEEAuswahlFeld>(code, 6);
    ASSERT_NE(labeling, nullptr);
    EXPECT_EQ(labeling->Label->text(), text("Skalenbeschriftung"));
    EXPECT_EQ(labeling->Check->text(), text("Zeigen"));
    for (const auto& [index, caption] : {std::pair{7, "Nachkommastellen"}, {22, "Rahmenbreite"}}) {
        auto* r = rowAs<TEEEIntFeld>(code, static_cast<size_t>(index));
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption));
    }
    const std::tuple<size_t, const char*, const char*, const char*> pairs[] = {
        {9, "Position", "X =", "Y ="}, {10, "Abmaße", "Breite", "Höhe"}};
    for (const auto& [index, caption, first, second] : pairs) {
        auto* r = rowAs<TEEEIntPaar>(code, index);
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption));
        EXPECT_EQ(r->Label1->text(), text(first));
        EXPECT_EQ(r->Label2->text(), text(second));
    }
    auto* range = rowAs<TEEERealPaar>(code, 12);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->Label->text(), text("Skalenbereich"));
    EXPECT_EQ(range->Label1->text(), text("Min"));
    EXPECT_EQ(range->Label2->text(), text("Max"));
    auto* spacing = rowAs<TEEEIntDoppel>(code, 14);
    ASSERT_NE(spacing, nullptr);
    EXPECT_EQ(spacing->Label1->text(), text("Teilung"));
    EXPECT_EQ(spacing->Label2->text(), text("Feinteilung"));
    auto* thickness = rowAs<TEEERealDoppel>(code, 15);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(thickness->Label1->text(), text("Skalenstärke"));
    EXPECT_EQ(thickness->Label2->text(), text("Fein"));
    const char* colours[] = {"Zeigerfarbe", "Skalenfarbe", "Hintergrundfarbe", "Skalenhintergrund",
                             "Rahmenfarbe"};
    for (size_t i = 0; i < 5; ++i) {
        auto* r = rowAs<TEEEFarbe>(code, 17 + i);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->Label->text(), text(colours[i]));
    }
}

// Both sheets have 15 rows. The label sheet's name row is a plain field with no Zeigen box, and
// its input row has no check box.
TEST_F(DisplayKindsTest, TheLampAndLabelSheetsListTheirRowsInOrderWithTheirCaptions) {
    const int32_t led = TSGled::kKindCode;
    for (size_t line : {1, 4, 7, 9, 13})
        EXPECT_NE(rowAs<TEEELinie>(led, line), nullptr) << line;
    auto* name = rowAs<TEEEZeichenUAuswahl>(led, 2);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Label->text(), text("Name"));
    EXPECT_NE(rowAs<TEEEEingangUAuswahl>(led, 3), nullptr);
    EXPECT_NE(rowAs<TEEEIntPaar>(led, 5), nullptr);
    EXPECT_NE(rowAs<TEEEIntPaar>(led, 6), nullptr);
    ASSERT_NE(rowAs<TEEEFarbe>(led, 8), nullptr);
    EXPECT_EQ(rowAs<TEEEFarbe>(led, 8)->Label->text(), text("Leuchtfarbe"));
    ASSERT_NE(rowAs<TEEEFont>(led, 10), nullptr);
    EXPECT_EQ(rowAs<TEEEFont>(led, 10)->Label->text(), text("Schriftart"));
    ASSERT_NE(rowAs<TEEEFarbe>(led, 11), nullptr);
    EXPECT_EQ(rowAs<TEEEFarbe>(led, 11)->Label->text(), text("Rahmenfarbe"));
    ASSERT_NE(rowAs<TEEEIntFeld>(led, 12), nullptr);
    EXPECT_EQ(rowAs<TEEEIntFeld>(led, 12)->Label->text(), text("Rahmenbreite"));

    const int32_t label = TSGRemoteLabel::kKindCode;
    for (size_t line : {1, 4, 7, 8, 13})
        EXPECT_NE(rowAs<TEEELinie>(label, line), nullptr) << line;
    auto* labelName = rowAs<TEEEZeichenfeld>(label, 2);
    ASSERT_NE(labelName, nullptr);
    EXPECT_EQ(labelName->Label->text(), text("Name"));
    auto* input = rowAs<TEEEEingang>(label, 3);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Label->text(), text("Signaleingang"));
    EXPECT_EQ(input->palette().color(QPalette::Window), QColor(220, 237, 254));
    EXPECT_NE(rowAs<TEEEIntPaar>(label, 5), nullptr);
    EXPECT_NE(rowAs<TEEEIntPaar>(label, 6), nullptr);
    ASSERT_NE(rowAs<TEEEFont>(label, 9), nullptr);
    const std::pair<size_t, const char*> colours[] = {{10, "Hintergrundfarbe"}, {11, "Rahmenfarbe"}};
    for (const auto& [index, caption] : colours) {
        ASSERT_NE(rowAs<TEEEFarbe>(label, index), nullptr) << index;
        EXPECT_EQ(rowAs<TEEEFarbe>(label, index)->Label->text(), text(caption));
    }
    ASSERT_NE(rowAs<TEEEIntFeld>(label, 12), nullptr);
    EXPECT_EQ(rowAs<TEEEIntFeld>(label, 12)->Label->text(), text("Rahmenbreite"));
}

TEST_F(DisplayKindsTest, SpacingTypedIntoTheGaugeSheetIsAppliedAndDrawnAtOnce) {
    auto* gauge = addBy<TSGAnalogDisp>(form().ButtonAddGraph);
    ASSERT_NE(gauge, nullptr);
    click(program->EditPanel->OverlayOf(*gauge));
    ASSERT_EQ(program->PropertyForm->ShownObject, gauge);
    auto* spacing = rowAs<TEEEIntDoppel>(TSGAnalogDisp::kKindCode, 14);
    ASSERT_NE(spacing, nullptr);

    // Ctrl+A selects the old number, so the typed digits replace it, and Return applies the value.
    spacing->Edit1->setFocus();
    QTest::keyClick(spacing->Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spacing->Edit1, QStringLiteral("1000000"));
    QTest::keyClick(spacing->Edit1, Qt::Key_Return);

    EXPECT_EQ(gauge->FScale->FSpacing, 1000000);
    // Only the main spacing changes. The sub spacing reads 5.
    EXPECT_EQ(gauge->FScale->FSubSpacing, 5);
    // The gauge is redrawn before sampling a pixel, so the check sees the new spacing drawn.
    gauge->repaint();
    EXPECT_EQ(gauge->FScale->Render().pixelColor(100, 4), QColor(0, 0, 0));
}

} // namespace
