/*
 * Drives the whole program through its widgets to check the worksheet's numeric displays: adding
 * one, feeding it values over UDP and the simulated receive field, editing it through the property
 * panel, saving and reopening projects, and deleting or freeing instruments. The fixture switches
 * the decimal separator to a comma and removes every top-level instrument that is not a numeric
 * display, so each test starts with the demonstration display at index 0. The helpers read and
 * write every saved setting of a display through its accessors, so a single equality compares a
 * whole display. Property rows are reached by their index in the numeric display's listing, and
 * the sheet test fixes that order.
 */
#include "ui/WorksheetHost.h"

#include "ProgramFixture.h"
#include "core/Conversions.h"
#include "instruments/SGFileRec.h"
#include "instruments/SGNumericDisp.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/IconButton.h"
#include "ui/InterfaceSheet.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every setting a numeric display saves, read through its accessors.
struct TDisplaySettings {
    std::string Name;
    std::string Source;
    std::string Unit;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool ShowName = false;
    bool ShowSource = false;
    bool ShowUnit = false;
    int32_t Decimals = 0;
    bool FixedDecimals = false;
    TFontData Font;
    TColor BackColor = 0;
    TColor FrameColor = 0;
    int32_t FrameWidth = 0;
    // The defaulted comparison checks every field, the font included, so a round trip that loses
    // any setting fails one equality, and PrintTo below shows the whole record in the failure
    // message.
    bool operator==(const TDisplaySettings&) const = default;
};

// Lets GoogleTest print a record in failure messages; the three show flags print back to back as 0
// or 1, e.g. 110 for name and source shown but not the unit.
void PrintTo(const TDisplaySettings& s, std::ostream* out) {
    *out << "{" << s.Name << ", " << s.Source << ", " << s.Unit << ", " << s.Left << "," << s.Top << " "
         << s.Width << "x" << s.Height << ", " << s.ShowName << s.ShowSource << s.ShowUnit << ", "
         << s.Decimals << (s.FixedDecimals ? " fixed" : "") << ", font " << s.Font.Name << " " << s.Font.Size
         << " " << s.Font.Color << " " << int(s.Font.Style) << ", " << s.BackColor << ", " << s.FrameColor
         << ", " << s.FrameWidth << "}";
}

// Reads each field through the display's out-parameter getters, in the same field order as apply,
// so the two helpers stay each other's inverse.
TDisplaySettings settingsOf(const TSGNumericDisp& d) {
    TDisplaySettings s;
    d.GetName(s.Name);
    d.GetSource(s.Source);
    d.GetUnit(s.Unit);
    d.GetLeft(s.Left);
    d.GetTop(s.Top);
    d.GetWidth(s.Width);
    d.GetHeight(s.Height);
    d.GetShowName(s.ShowName);
    d.GetShowSource(s.ShowSource);
    d.GetShowUnit(s.ShowUnit);
    d.GetDecimals(s.Decimals);
    d.GetFixedDecimals(s.FixedDecimals);
    d.GetFont(s.Font);
    d.GetBackColor(s.BackColor);
    d.GetFrameColor(s.FrameColor);
    d.GetFrameWidth(s.FrameWidth);
    return s;
}

// Writes every field through the setters; the saving test relies on settingsOf giving back exactly
// what apply was given.
void apply(TSGNumericDisp& d, const TDisplaySettings& s) {
    d.SetName(s.Name);
    d.SetSource(s.Source);
    d.SetUnit(s.Unit);
    d.SetLeft(s.Left);
    d.SetTop(s.Top);
    d.SetWidth(s.Width);
    d.SetHeight(s.Height);
    d.SetShowName(s.ShowName);
    d.SetShowSource(s.ShowSource);
    d.SetShowUnit(s.ShowUnit);
    d.SetDecimals(s.Decimals);
    d.SetFixedDecimals(s.FixedDecimals);
    d.SetFont(s.Font);
    d.SetBackColor(s.BackColor);
    d.SetFrameColor(s.FrameColor);
    d.SetFrameWidth(s.FrameWidth);
}

// The text of the value label, which is what the user sees, not the stored number: with a comma
// separator 13.3 reads "13,3".
std::string shown(const TSGNumericDisp& display) {
    return display.FValueLabel->text().toStdString();
}

// The whole program on a German system, with the worksheet's numeric displays at hand.
class WorksheetTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The system's separator is kept before the comma is forced, so TearDown can restore it
        // for the tests that follow.
        separator = DecimalSeparator();
        SetDecimalSeparator(',');
        // These tests are about numeric displays: the other demonstration instruments go.
        const std::vector<TSGElementBase*> demo(program->InstrumentList->begin(),
                                                program->InstrumentList->end());
        // Loops over a copy because Destroy changes InstrumentList while the loop runs. The
        // Contains check skips any element that is no longer listed when it is reached, and
        // sub-elements are skipped because their owner frees them.
        for (TSGElementBase* element : demo)
            if (!element->FIsSubElement && !dynamic_cast<TSGNumericDisp*>(element) &&
                program->InstrumentList->Contains(element))
                AsWidget(element)->Destroy();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        // The separator goes back only after the program has been torn down.
        SetDecimalSeparator(separator);
    }

    // The numeric displays in list order, among the other instruments of the worksheet.
    std::vector<TSGNumericDisp*> displays() {
        // Scans the list on every call, so indices shift whenever a display is added or removed.
        std::vector<TSGNumericDisp*> found;
        for (TSGElementBase* element : *program->InstrumentList)
            if (auto* each = dynamic_cast<TSGNumericDisp*>(element))
                found.push_back(each);
        return found;
    }
    int32_t displayCount() { return static_cast<int32_t>(displays().size()); }
    TSGNumericDisp* display(int32_t index) {
        const std::vector<TSGNumericDisp*> found = displays();
        // Gives null for an index past the end instead of reading outside the vector.
        return index < displayCount() ? found[static_cast<size_t>(index)] : nullptr;
    }
    TSGNumericDisp* addDisplay() {
        const int32_t before = program->InstrumentList->Count();
        click(form().ButtonAddDigital);
        // Null unless the click added exactly one instrument; the new one is expected at the old
        // count, that is, appended at the end.
        if (program->InstrumentList->Count() != before + 1)
            return nullptr;
        return dynamic_cast<TSGNumericDisp*>((*program->InstrumentList)[before]);
    }
    TPropertyForm& properties() { return *program->PropertyForm; }
    TEEEintrag* row(size_t index) {
        // Row at a fixed position in the numeric display's listing; the positions are those pinned
        // down in ThePropertySheetHasItsRowsInOrderWithTheirCaptions.
        return properties().ListingAt(TSGNumericDisp::kKindCode)->Entries.at(index);
    }
    // Null when the row at that index has another type; callers assert before they use it.
    template <class TRow> TRow* rowAs(size_t index) { return dynamic_cast<TRow*>(row(index)); }

    // A click on the instrument's overlay, as the user marks it in edit mode.
    void clickOverlay(TSGElement& element) {
        TEditComp* overlay = program->EditPanel->OverlayOf(element);
        // An ASSERT inside a void helper ends only the helper, not the calling test.
        ASSERT_NE(overlay, nullptr);
        click(overlay);
    }
    void typeEnter(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // Ctrl+A selects the old text so the typed text replaces it, and Return is the
        // confirmation that makes a row apply its value.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Overwritten in SetUp with the system's separator.
    char separator = '.';
};

TEST_F(WorksheetTest, TheAddButtonPutsADefaultDisplayOnTopAtTheOrigin) {
    TSGNumericDisp* demo = display(0);
    ASSERT_NE(demo, nullptr);

    TSGNumericDisp* added = addDisplay();

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(displayCount(), 2);
    // A new display is 200 by 50 at 0,0, wherever the demonstration display stands.
    EXPECT_EQ(added->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(added->parentWidget(), program->RunSheet->Surface());
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(added->FFileSet, program->SectionOf(TSGNumericDisp::Kind()));
    // With no fixed decimals, zero reads "0".
    EXPECT_EQ(shown(*added), "0");
    // Its overlay lies above the other overlays; nothing is marked.
    const QList<TEditComp*>& overlays = program->EditPanel->EditCompList();
    ASSERT_EQ(overlays.size(), program->InstrumentList->Count());
    EXPECT_EQ(&overlays.last()->Element(), added);
    EXPECT_EQ(overlays.last()->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(program->EditPanel->MarkCount(), 0);
    const QObjectList& layer = program->EditPanel->children();
    // Qt paints later children above earlier ones, so the new overlay must come after the
    // demonstration display's overlay in the children list.
    EXPECT_LT(layer.indexOf(program->EditPanel->OverlayOf(*demo)), layer.indexOf(overlays.last()));
}

TEST_F(WorksheetTest, AValueSentOverUdpAppearsOnTheDisplayAtTheNextTick) {
    removeDefaultPort();
    // The default port goes and a loopback receiver takes its place, so the sender below knows
    // where to send.
    TUDPRecv* receiver = addLoopbackReceiver();
    TSGNumericDisp* added = addDisplay();
    ASSERT_NE(added, nullptr);
    clickOverlay(*added);
    // Row 3 holds the formula that computes the value from the input channels.
    auto* sourceRow = rowAs<TEEEEingangUAuswahl>(3);
    ASSERT_NE(sourceRow, nullptr);
    typeEnter(sourceRow->Edit, QStringLiteral("#5+1"));
    ASSERT_EQ(added->FSource, "#5+1");

    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
    // Sends 12,3 on channel 5 in the number (F) format; the formula #5+1 gives 13.3, shown with a
    // comma.
    ASSERT_TRUE(device.Send("#5F12,3;"));

    // qWaitFor polls until a tick has updated the label or the wait runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*added) == "13,3"; }, kWaitMs)) << shown(*added);
    // The demonstration display watches the same channel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*display(0)) == "12,3"; }, kWaitMs)) << shown(*display(0));
}

TEST_F(WorksheetTest, SavingStartingNewAndOpeningRestoresEveryDisplayUnchanged) {
    ASSERT_TRUE(projectFolder.isValid());
    // Saving and opening then use anlage.sgnl in the fixture's project folder, with no dialogs.
    useProjectFile(QStringLiteral("anlage.sgnl"));

    const TFontData bold{"Arial", 12, 0x0000FF, fsBold};
    const TFontData slanted{"Courier New", 20, 0x008000, fsItalic | fsUnderline};
    const TFontData struck{"default", 9, kColorDefault, fsStrikeOut};
    // Three displays that differ in every field, among them a zero background colour, four
    // decimals and a frame width of 10, so a field that is swapped or dropped in the file fails
    // the comparison.
    const TDisplaySettings arranged[] = {
        {"Kessel", "#1", " °C", 10, 60, 220, 60, true, true, true, 1, true, bold, 0x00FFFF, 0x000080, 3},
        {"Druck", "#2*10", "bar", 240, 60, 180, 44, true, false, false, 0, false, slanted, 0xEEEEEE, 0x404040,
         1},
        {"Leistung", "max(#3;#4)", "kW", 10, 140, 300, 70, false, true, true, 4, true, struck, 0, 0xFFFFFF,
         10},
    };
    for (const TDisplaySettings& settings : arranged) {
        TSGNumericDisp* added = addDisplay();
        ASSERT_NE(added, nullptr);
        apply(*added, settings);
        // Checks that the setters keep what they are given before the file is involved at all.
        ASSERT_EQ(settingsOf(*added), settings);
    }
    std::vector<TDisplaySettings> before;
    std::vector<QString> captions;
    // The demonstration display is included, hence four records.
    for (int32_t i = 0; i < displayCount(); ++i) {
        before.push_back(settingsOf(*display(i)));
        // The caption is derived from the name and its show flag (name followed by "=", see the
        // property panel test), so it is compared on its own.
        captions.push_back(display(i)->FCaption->text());
    }
    ASSERT_EQ(before.size(), 4U);

    // IconButton3 saves, IconButton1 starts a new project and IconButton2 opens the project file
    // again.
    click(form().IconButton3);
    click(form().IconButton1);
    // The new project must empty both the instruments and the overlays, so that the reopened
    // project cannot pass on leftovers.
    EXPECT_EQ(program->InstrumentList->Count(), 0);
    EXPECT_EQ(program->EditPanel->EditCompList().size(), 0);
    click(form().IconButton2);

    EXPECT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(displayCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        TSGNumericDisp* loaded = display(i);
        ASSERT_NE(loaded, nullptr) << i;
        // List order survives the file, so index i matches the record saved at i.
        EXPECT_EQ(settingsOf(*loaded), before[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(loaded->FCaption->text(), captions[static_cast<size_t>(i)]) << i;
        EXPECT_TRUE(loaded->isVisible()) << i;
        EXPECT_NE(program->EditPanel->OverlayOf(*loaded), nullptr) << i;
    }
    // The first added display has one fixed decimal and the unit " °C" shown, so zero reads "0,0
    // °C".
    EXPECT_EQ(shown(*display(1)), "0,0 °C");
    // After opening, the edit tab is current.
    EXPECT_EQ(program->TabBar->Current, kTabEdit);
}

TEST_F(WorksheetTest, ThePropertyPanelAppliesATypedNameAtOnce) {
    TSGNumericDisp* demo = display(0);
    ASSERT_NE(demo, nullptr);
    clickOverlay(*demo);
    ASSERT_TRUE(form().PanelProperties->isVisible());
    EXPECT_EQ(properties().ShownObject, demo);
    auto* nameRow = rowAs<TEEEZeichenUAuswahl>(2);
    ASSERT_NE(nameRow, nullptr);
    TEditComp* overlay = program->EditPanel->OverlayOf(*demo);
    // The cache key changes when the overlay's picture is redrawn, so comparing it detects a
    // repaint.
    const qint64 snapshot = overlay->Picture().cacheKey();

    typeEnter(nameRow->Edit, QStringLiteral("Kessel"));
    EXPECT_EQ(demo->FName, "Kessel");
    // A name alone leaves the caption empty while ShowName is off.
    EXPECT_EQ(demo->FCaption->text(), QString());

    click(nameRow->Check);
    EXPECT_TRUE(demo->FShowName);
    // The caption is the name followed by "=".
    EXPECT_EQ(demo->FCaption->text(), QStringLiteral("Kessel="));
    EXPECT_NE(overlay->Picture().cacheKey(), snapshot);

    auto* decimalsRow = rowAs<TEEEIntFeld>(9);
    ASSERT_NE(decimalsRow, nullptr);
    auto* fixedRow = rowAs<TEEEAuswahlFeld>(10);
    ASSERT_NE(fixedRow, nullptr);
    typeEnter(decimalsRow->Edit, QStringLiteral("3"));
    EXPECT_EQ(demo->FDecimals, 3);
    // The box has no caption of its own: the click goes to its square.
    QTest::mouseClick(fixedRow->Check, Qt::LeftButton, {}, QPoint(8, fixedRow->Check->height() / 2));
    EXPECT_TRUE(demo->FFixedDecimals);
    // Three fixed decimals: zero reads "0,000".
    EXPECT_EQ(shown(*demo), "0,000");

    auto* positionRow = rowAs<TEEEIntPaar>(6);
    ASSERT_NE(positionRow, nullptr);
    typeEnter(positionRow->Edit1, QStringLiteral("120"));
    // Only X changes, and Y stays 0; the overlay follows the display.
    EXPECT_EQ(demo->pos(), QPoint(120, 0));
    EXPECT_EQ(overlay->geometry().topLeft(), QPoint(120, 0));
}

TEST_F(WorksheetTest, ThePropertySheetHasItsRowsInOrderWithTheirCaptions) {
    TEEListing* listing = properties().ListingAt(TSGNumericDisp::kKindCode);
    ASSERT_NE(listing, nullptr);
    // Eighteen rows: the title at 0, separators at 1, 5, 8, 11 and 16, the typed rows checked
    // below, and the help text at 17.
    ASSERT_EQ(listing->Entries.size(), 18U);
    // The captions are UTF-8 literals, converted so that text with umlauts compares equal.
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };

    ASSERT_NE(rowAs<TEEETitel>(0), nullptr);
    EXPECT_EQ(rowAs<TEEETitel>(0)->Label->text(), text("Numerische Digitalanzeige"));
    for (size_t line : {1, 5, 8, 11, 16})
        EXPECT_NE(rowAs<TEEELinie>(line), nullptr) << line;
    for (const auto& [index, caption] : {std::pair{2, "Name"}, {4, "Einheit"}}) {
        auto* r = rowAs<TEEEZeichenUAuswahl>(static_cast<size_t>(index));
        ASSERT_NE(r, nullptr) << index;
        // Name and unit must not be of the formula input row type that row 3 uses.
        EXPECT_EQ(dynamic_cast<TEEEEingangUAuswahl*>(r), nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption)) << index;
        EXPECT_EQ(r->Check->text(), text("Zeigen")) << index;
    }
    auto* source = rowAs<TEEEEingangUAuswahl>(3);
    ASSERT_NE(source, nullptr);
    // The formula row is set apart by its window colour.
    EXPECT_EQ(source->palette().color(QPalette::Window), QColor(220, 237, 254));
    const std::tuple<size_t, const char*, const char*, const char*> pairs[] = {
        {6, "Position", "X =", "Y ="}, {7, "Abmaße", "Breite", "Höhe"}};
    for (const auto& [index, caption, first, second] : pairs) {
        auto* r = rowAs<TEEEIntPaar>(index);
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption)) << index;
        EXPECT_EQ(r->Label1->text(), text(first)) << index;
        EXPECT_EQ(r->Label2->text(), text(second)) << index;
    }
    for (const auto& [index, caption] : {std::pair{9, "Nachkommastellen"}, {15, "Rahmenbreite"}}) {
        auto* r = rowAs<TEEEIntFeld>(static_cast<size_t>(index));
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption)) << index;
    }
    ASSERT_NE(rowAs<TEEEAuswahlFeld>(10), nullptr);
    EXPECT_EQ(rowAs<TEEEAuswahlFeld>(10)->Label->text(), text("Feste Kommastellen"));
    ASSERT_NE(rowAs<TEEEFont>(12), nullptr);
    EXPECT_EQ(rowAs<TEEEFont>(12)->Label->text(), text("Schriftart"));
    for (const auto& [index, caption] : {std::pair{13, "Hintergrundfarbe"}, {14, "Rahmenfarbe"}}) {
        auto* r = rowAs<TEEEFarbe>(static_cast<size_t>(index));
        ASSERT_NE(r, nullptr) << index;
        EXPECT_EQ(r->Label->text(), text(caption)) << index;
    }
    auto* help = rowAs<TEEEBeschreibung>(17);
    ASSERT_NE(help, nullptr);
    // The help row has a fixed height of 140.
    EXPECT_EQ(help->height(), 140);
    EXPECT_EQ(
        help->Text->toPlainText(),
        text("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten Berechnungsvorschrift "
             "bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") formatiert sein \nBsp: Eingang "
             "\"#5+1\" führt mit Befehl \"#5F12,3;\" zur Anzeige \"13,3\""));
}

TEST_F(WorksheetTest, DeletingADisplayLeavesNothingThatCanReachIt) {
    TSGNumericDisp* added = addDisplay();
    ASSERT_NE(added, nullptr);
    // Channel 7 is subscribed only when run mode starts, so the run tab is entered before the
    // subscription is checked.
    added->SetSource("#7");
    clickTab(kTabRun);
    ASSERT_TRUE(terminal().Channel(7).Subscribers.Contains(added));
    ASSERT_TRUE(program->TickList->Contains(added));
    clickTab(kTabEdit);
    clickOverlay(*added);
    ASSERT_TRUE(form().PanelProperties->isVisible());

    click(form().ButtonDelete);

    EXPECT_EQ(displayCount(), 1);
    EXPECT_FALSE(program->InstrumentList->Contains(added));
    EXPECT_FALSE(program->TickList->Contains(added));
    EXPECT_FALSE(terminal().Channel(7).Subscribers.Contains(added));
    // No subscriber at all is left on channel 7.
    EXPECT_EQ(terminal().Channel(7).Subscribers.Count(), 0);
    EXPECT_FALSE(form().PanelProperties->isVisible());
    EXPECT_EQ(properties().ShownObject, nullptr);
    EXPECT_EQ(program->EditPanel->EditCompList().size(), program->InstrumentList->Count());
    bool processed = true;
    {
        // The decoder is called while the lock is held for the user interface; processed comes
        // back false when nothing takes the message.
        TDecoderLock lock(terminal(), &kUserInterfaceOwner);
        terminal().Decoder("#7F1;", processed);
    }
    EXPECT_FALSE(processed);
}

TEST_F(WorksheetTest, AnInstrumentFreedWhileItsSheetIsShownTakesTheSheetAway) {
    TSGNumericDisp* added = addDisplay();
    ASSERT_NE(added, nullptr);
    clickOverlay(*added);
    ASSERT_EQ(properties().ShownObject, added);

    // Freed directly rather than through the delete button: the property form must still let go of
    // it.
    added->Destroy();

    EXPECT_EQ(properties().ShownObject, nullptr);
    EXPECT_FALSE(form().PanelProperties->isVisible());
    EXPECT_EQ(displayCount(), 1);
}

TEST_F(WorksheetTest, ANewProjectFreesEveryInstrumentButNotTheCompanionsTwice) {
    addDisplay();
    addDisplay();
    TSGNumericDisp* companion = display(2);
    ASSERT_NE(companion, nullptr);
    // A companion belongs to another instrument, which frees it; here nobody does.
    QPointer<TSGNumericDisp> kept(companion);
    // Flagged as a companion, the display must be skipped when a new project frees the
    // instruments.
    companion->FIsSubElement = true;

    click(form().IconButton1);

    EXPECT_EQ(program->InstrumentList->Count(), 0);
    EXPECT_EQ(program->TickList->Count(), 0);
    // A QPointer turns null when its object is deleted, so a non-null pointer proves the companion
    // was not freed.
    EXPECT_FALSE(kept.isNull());
    int onSheet = 0;
    // Counts the elements still parented to the run sheet's surface; only the companion should
    // remain.
    for (QObject* child : program->RunSheet->Surface()->children())
        onSheet += dynamic_cast<TSGElement*>(child) ? 1 : 0;
    EXPECT_EQ(onSheet, 1);
    // Frees the companion at the end, as its owner would.
    kept->Destroy();
}

TEST_F(WorksheetTest, ResettingValuesShowsZeroOnEveryDisplay) {
    TSGNumericDisp* added = addDisplay();
    ASSERT_NE(added, nullptr);
    // Only the added display fixes its decimals: 8.5 shows as "8,50" with the two decimals it uses
    // by default.
    added->SetFixedDecimals(true);
    for (TSGNumericDisp* d : {display(0), added}) {
        // UpdateDisplay renders the value at once instead of waiting for a tick.
        d->SetValue(8.5);
        d->UpdateDisplay();
    }
    ASSERT_EQ(shown(*added), "8,50");

    clickTab(kTabRun);
    // The reset button is on the run tab.
    click(form().ButtonValReset);

    EXPECT_EQ(shown(*display(0)), "0");
    EXPECT_EQ(shown(*added), "0,00");
}

TEST_F(WorksheetTest, AProjectOfHugeSettingsOpensAndShowsWhatCanBeShown) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("riesig.sgnl"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Decimals and frame width at the int32 maximum, and a size far beyond what can be shown.
    out.write("SGNUMERICDISP\r\n"
              "decimal 2147483647\r\n"
              "fixedDecimal true\r\n"
              "size x=100000 y=100000\r\n"
              "framewidth 2147483647\r\n");
    out.close();
    // Replaces the open dialog with this fixed file.
    program->FileHandling->ChooseOpenFile = [&] { return std::optional<QString>(file); };

    click(form().IconButton2);

    ASSERT_EQ(program->InstrumentList->Count(), 1);
    TSGNumericDisp* loaded = display(0);
    ASSERT_NE(loaded, nullptr);
    // The size is clamped to kMaxExtent on both sides and the decimals to kMaxDecimals.
    EXPECT_EQ(loaded->size(), QSize(kMaxExtent, kMaxExtent));
    EXPECT_EQ(loaded->FDecimals, kMaxDecimals);
    // Zero with kMaxDecimals fixed zeros after the comma.
    EXPECT_EQ(loaded->FValueText.toStdString(), "0," + std::string(static_cast<size_t>(kMaxDecimals), '0'));
    // Painted in both modes; its overlay keeps no snapshot of that size.
    EXPECT_TRUE(program->EditPanel->OverlayOf(*loaded)->Picture().isNull());
    // The window must still give a picture, in edit mode and in run mode.
    EXPECT_FALSE(form().grab().isNull());
    clickTab(kTabRun);
    EXPECT_FALSE(form().grab().isNull());
}

TEST_F(WorksheetTest, ATenMegabyteRecorderFileNameIsCutToThePathLimitInTheFileAndTheRow) {
    const QString file = useProjectFile(QStringLiteral("langer-name.sgnl"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A recorder line whose quoted file name is ten megabytes long.
    out.write("SGFILEREC\r\nfile \"");
    out.write(QByteArray(10 * 1024 * 1024, 'x'));
    out.write("\"\r\n");
    out.close();

    click(form().IconButton2);

    TSGFileRec* recorder = nullptr;
    for (TSGElementBase* element : *program->InstrumentList)
        if (auto* found = dynamic_cast<TSGFileRec*>(element))
            recorder = found;
    ASSERT_NE(recorder, nullptr);
    std::string name;
    recorder->GetFileName(name);
    // Only the first kMaxPathLength characters are kept.
    EXPECT_EQ(name, std::string(kMaxPathLength, 'x'));
    EXPECT_EQ(fileErrors,
              QStringList{QString::fromUtf8("Die Datei wurde nur teilweise geladen:\nZeile 2: Text von „file“ gekürzt")});

    // The file row takes no more.
    program->PropertyForm->ShowObject(recorder);
    // The rows have no meta-object of their own: findChildren would take every row for one.
    int fileRows = 0;
    for (QWidget* child : program->PropertyForm->findChildren<QWidget*>()) {
        if (const auto* row = dynamic_cast<const TEEEDateiauswahl*>(child)) {
            ++fileRows;
            // The edit also stops further typing at the same length.
            EXPECT_EQ(row->Edit->maxLength(), static_cast<int>(kMaxPathLength));
            EXPECT_EQ(row->Edit->text().size(), static_cast<qsizetype>(kMaxPathLength));
        }
    }
    EXPECT_EQ(fileRows, 1);
}

TEST_F(WorksheetTest, AFormulaThatDoesNotCompileIsShownOnItsRowAndMarkedInRunMode) {
    TSGNumericDisp* demo = display(0);
    ASSERT_NE(demo, nullptr);
    clickOverlay(*demo);
    auto* sourceRow = rowAs<TEEEEingangUAuswahl>(3);
    ASSERT_NE(sourceRow, nullptr);
    // The formula compiler's message, expected as the tooltip of the row's report and of the row
    // itself.
    const QString report = QStringLiteral("Unclassifiable statement, expected operand");

    typeEnter(sourceRow->Edit, QStringLiteral("#5+*2)("));
    EXPECT_EQ(sourceRow->Report->toolTip(), report);
    EXPECT_EQ(sourceRow->toolTip(), report);

    clickTab(kTabRun);
    // In run mode the display is marked and carries the same tooltip.
    EXPECT_TRUE(demo->HasFormulaFault());
    EXPECT_EQ(demo->toolTip(), report);
    // The value it shows is not live: a value for its channel changes nothing.
    typeEnter(form().EditSimulateRecv, QStringLiteral("#5F7;"));
    EXPECT_EQ(shown(*demo), "0");

    clickTab(kTabEdit);
    EXPECT_FALSE(demo->HasFormulaFault()) << "in edit mode the property panel tells it";
    clickOverlay(*demo);
    typeEnter(sourceRow->Edit, QStringLiteral("#5*2"));
    EXPECT_EQ(sourceRow->Report->toolTip(), QString());
    clickTab(kTabRun);
    EXPECT_FALSE(demo->HasFormulaFault());
    typeEnter(form().EditSimulateRecv, QStringLiteral("#5F7;"));
    // Once the formula compiles, 7 times 2 shows as 14.
    EXPECT_EQ(shown(*demo), "14");
}

TEST_F(WorksheetTest, SavingTakesAlongWhatIsTypedButNotYetConfirmed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("anlage.sgnl"));
    // Replaces the save dialog with a fixed path.
    program->FileHandling->ChooseSaveFile = [&] { return std::optional<QString>(file); };
    // Reads the file back, or gives an empty array while it does not exist.
    const auto saved = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };

    // A name typed into the property panel without Enter.
    clickOverlay(*display(0));
    auto* nameRow = rowAs<TEEEZeichenUAuswahl>(2);
    ASSERT_NE(nameRow, nullptr);
    nameRow->Edit->setFocus();
    QTest::keyClicks(nameRow->Edit, QStringLiteral("Kessel"));
    // Saving must apply the focused row's pending text without taking the focus away from it.
    click(form().IconButton3);
    // The name is written under the key denom.
    EXPECT_TRUE(saved().contains("denom \"Kessel\"")) << saved().toStdString();
    EXPECT_TRUE(nameRow->Edit->hasFocus()) << "the field is still the user's";

    // A port number typed on the interface sheet without Enter.
    removeDefaultPort();
    TUDPRecv* receiver = ports().Add<TUDPRecv>();
    clickTab(kTabInterface);
    // Selects the first port box so that its fields are shown.
    program->InterfaceSheet->SelectBox(program->InterfaceSheet->Boxes().at(0));
    QLineEdit* portField = program->InterfaceSheet->Field<QLineEdit>("EditUDPRecvPort");
    portField->setFocus();
    portField->selectAll();
    QTest::keyClicks(portField, QStringLiteral("16010"));
    // Saving with IconButton4 must also pick up the typed port number.
    click(form().IconButton4);
    // The typed port reaches the receiver before it is written.
    EXPECT_EQ(receiver->Port, "16010");
    EXPECT_TRUE(saved().contains("port \"16010\"")) << saved().toStdString();
}

TEST_F(WorksheetTest, ThePositionAndSizeRowsFollowEveryMove) {
    TSGNumericDisp* demo = display(0);
    ASSERT_NE(demo, nullptr);
    clickOverlay(*demo);
    auto* positionRow = rowAs<TEEEIntPaar>(6);
    auto* sizeRow = rowAs<TEEEIntPaar>(7);
    ASSERT_NE(positionRow, nullptr);
    ASSERT_NE(sizeRow, nullptr);
    // The demonstration display starts at X 50.
    ASSERT_EQ(positionRow->Edit1->text(), "50");
    QWidget* sheet = program->RunSheet->ScrollBox1;

    // Each arrow key on the sheet moves the marked display by 10: 50,0 becomes 60,10.
    QTest::keyClick(sheet, Qt::Key_Right);
    QTest::keyClick(sheet, Qt::Key_Down);
    EXPECT_EQ(demo->pos(), QPoint(60, 10));
    EXPECT_EQ(positionRow->Edit1->text(), "60");
    EXPECT_EQ(positionRow->Edit2->text(), "10");

    // Leaving the X field later applies what it shows: the display stays where the keys put it.
    positionRow->Edit1->setFocus();
    sheet->setFocus();
    EXPECT_EQ(demo->pos(), QPoint(60, 10));

    // Changed from elsewhere, for example by a project file's line.
    demo->SetWidth(260);
    // The rows also follow the setters, not only edits made in the panel.
    EXPECT_EQ(sizeRow->Edit1->text(), "260");
}

} // namespace
