/*
 * Checks TPropertyForm itself: how sheets are filed under kind codes and stacked row by row, which
 * sheet shows for which instrument, and when a text typed into a row reaches its instrument. Other
 * tests cover scrolling of a long sheet, and how a shown sheet follows changes made elsewhere
 * while keeping what is being typed. Most tests use the fixture's window with both prebuilt
 * sheets; the first three build a bare form to look at construction alone.
 */
#include "ui/PropertyForm.h"

#include "instruments/SheetBuilder.h"
#include "ui/PropertyFixture.h"

#include <QScrollBar>

#include <functional>
#include <memory>
#include <vector>

namespace {

class PropertyFormTest : public PropertyFixture {};

// Copies a listing's row list so the range-for loops below can walk it as plain widgets.
std::vector<QWidget*> rowsOf(const TEEListing& listing) {
    return std::vector<QWidget*>(listing.Entries.begin(), listing.Entries.end());
}

TEST_F(PropertyFormTest, TheFormStartsBorderlessWithItsNarrowFontAndAnEmptyHiddenScrollBox) {
    // A form with no parent and no panel; its Panel() then returns the form itself.
    TPropertyForm form(nullptr, nullptr);
    EXPECT_EQ(form.size(), QSize(400, 240));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.font().pixelSize(), 13);
    ASSERT_NE(form.ScrollBox1, nullptr);
    EXPECT_TRUE(form.ScrollBox1->isHidden());
    EXPECT_EQ(form.ScrollBox1->widget(), nullptr);
    EXPECT_EQ(form.Panel(), &form);
}

TEST_F(PropertyFormTest, BuildingASheetFilesItUnderItsCodeAndPlacesRowsFromTheTop) {
    TPropertyForm form(nullptr, nullptr);
    TEEListing& first = form.NewListing();
    EXPECT_EQ(form.ListingUnderConstruction, &first);
    form.RegisterListing(first, 3);
    form.AddTitel(QStringLiteral("Eins"));
    form.AddLinie();
    // 41 is the title's 40 plus the one-pixel line, the top for the next row.
    EXPECT_EQ(form.NextRowTop, 41);

    TEEListing& second = form.NewListing();
    // Each new listing starts its rows from the top again.
    EXPECT_EQ(form.NextRowTop, 0);
    form.RegisterListing(second, 12);
    TEEETitel* title = form.AddTitel(QStringLiteral("Zwei"));

    EXPECT_EQ(form.ListingAt(3), &first);
    EXPECT_EQ(form.ListingAt(12), &second);
    EXPECT_EQ(form.ListingAt(7), nullptr);
    EXPECT_EQ(form.ListingAt(-1), nullptr);
    EXPECT_EQ(form.CurrentClassCode, 12);
    EXPECT_EQ(form.BoxUnderConstruction, second.Box);
    EXPECT_EQ(first.Entries.size(), 2u);
    ASSERT_EQ(second.Entries.size(), 1u);
    EXPECT_EQ(title->geometry(), QRect(0, 0, 380, 40));
    EXPECT_EQ(title->parentWidget(), second.Box->widget());
    // Sheets are filed per form, so this bare form knows nothing of the fixture's test kind.
    EXPECT_EQ(form.ListingAt(kTestKind), nullptr) << "a second form keeps sheets of its own";
}

TEST_F(PropertyFormTest, AHelpTextRowMovesEveryLaterRowDownByItsHeight) {
    // Collects the top of each row and the NextRowTop after the last, once without and once with a
    // help row after the title.
    const auto tops = [](bool withHelp) {
        TPropertyForm form(nullptr, nullptr);
        form.RegisterListing(form.NewListing(), 1);
        std::vector<int> result;
        result.push_back(form.AddTitel(QStringLiteral("Titel"))->y());
        if (withHelp)
            result.push_back(form.AddBeschreibung(kHelpHeight, QStringLiteral("Hilfe"))->y());
        result.push_back(form.AddLinie()->y());
        result.push_back(form.AddTitel(QStringLiteral("Noch einer"))->y());
        result.push_back(form.NextRowTop);
        return result;
    };
    EXPECT_EQ(tops(false), std::vector<int>({0, 40, 41, 81}));
    // With the help row, the line moves from 40 to 40 + 140 = 180, and every row after it moves
    // down by the same 140.
    EXPECT_EQ(tops(true), std::vector<int>({0, 40, 180, 181, 221}));
}

TEST_F(PropertyFormTest, ShowingAnotherKindLeavesOnlyItsRowsVisible) {
    Form->ShowObject(&Gauge);
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_TRUE(Rows.Listing->Box->isVisible());
    for (QWidget* row : rowsOf(*Rows.Listing))
        EXPECT_TRUE(row->isVisible());

    Form->ShowObject(&Led);
    EXPECT_EQ(Form->ShownObject, &Led);
    EXPECT_EQ(Form->CurrentClassCode, kOtherKind);
    EXPECT_FALSE(Rows.Listing->Box->isVisible());
    for (QWidget* row : rowsOf(*Rows.Listing))
        EXPECT_FALSE(row->isVisible());
    for (QWidget* row : rowsOf(*Other.Listing))
        EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(Other.Blink->Check->isChecked());
}

TEST_F(PropertyFormTest, ASheetShownAgainShowsTheInstrumentNowShown) {
    // Gives the second gauge its own name and left edge so the reloaded fields can be told apart
    // from the first gauge's values.
    SecondGauge.FName = "Second";
    SecondGauge.Left = 77;
    Form->ShowObject(&Gauge);
    Form->ShowObject(&Led);
    Form->ShowObject(&SecondGauge);
    EXPECT_EQ(Rows.Name->Edit->text(), "Second");
    EXPECT_EQ(Rows.Position->Edit1->text(), "77");

    // The typed value goes to the instrument shown now, and the first gauge's log stays empty.
    typeInto(Rows.Position->Edit1, "5");
    EXPECT_EQ(SecondGauge.Left, 5);
    EXPECT_EQ(Gauge.Left, 10);
    EXPECT_TRUE(Gauge.Calls.empty());
}

TEST_F(PropertyFormTest, ATypedNameIsAppliedWhenThePanelHides) {
    Form->ShowObject(&Gauge);
    // Without Enter the text stays in the field and nothing reaches the instrument yet.
    typeInto(Rows.Name->Edit, "Tank", false);
    EXPECT_EQ(Gauge.FName, "Gauge") << "nothing is applied while typing";

    // Hiding from the listing applies the pending text before the panel goes.
    Rows.Listing->HidePanel();
    EXPECT_EQ(Gauge.FName, "Tank");
    EXPECT_TRUE(Panel->isHidden());
}

TEST_F(PropertyFormTest, ATypedNameIsAppliedWhenTheUserClicksElsewhere) {
    Form->ShowObject(&Gauge);
    typeInto(Rows.Name->Edit, "Tank", false);
    clickWorksheet();
    EXPECT_EQ(Gauge.FName, "Tank");
    EXPECT_TRUE(Panel->isVisible());
}

TEST_F(PropertyFormTest, TheWindowGoingInactiveAppliesNothingButHidingThePanelThenStillDoes) {
    Form->ShowObject(&Gauge);
    typeInto(Rows.Name->Edit, "Tank", false);

    // Another top-level window takes the activation away from the fixture's window.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(Window.isActiveWindow());
    // Losing the activation alone must not apply the pending text.
    EXPECT_EQ(Gauge.FName, "Gauge");

    Form->HidePanel();
    EXPECT_EQ(Gauge.FName, "Tank");
    EXPECT_TRUE(Panel->isHidden());
}

TEST_F(PropertyFormTest, SwitchingToAnotherInstrumentAppliesAPendingTextToTheOneShownBefore) {
    SecondGauge.FName = "Second";
    Form->ShowObject(&Gauge);
    typeInto(Rows.Name->Edit, "Tank", false);
    // Switching instruments applies the pending text to the gauge shown before, then loads the
    // second gauge's name into the field.
    Form->ShowObject(&SecondGauge);
    EXPECT_EQ(Gauge.FName, "Tank");
    EXPECT_EQ(SecondGauge.FName, "Second");
    EXPECT_EQ(Rows.Name->Edit->text(), "Second");
}

TEST_F(PropertyFormTest, AKindWithoutASheetIsReported) {
    struct TCase {
        const char* name;
        int32_t code;
    };
    // Covers a code with no sheet, one past every registered code, and a negative one.
    const TCase cases[] = {{"unused code", kKindWithoutListing}, {"beyond the table", 42}, {"negative", -1}};
    for (const TCase& c : cases) {
        Messages.clear();
        TTestInstrument stray(c.code);
        // Showing the gauge first proves the missing sheet also hides the sheet that was visible.
        Form->ShowObject(&Gauge);
        Form->ShowObject(&stray);
        EXPECT_EQ(Messages, std::vector<QString>({QStringLiteral("EEInit in Unit uInit nicht aufgerufen!")}))
            << c.name;
        EXPECT_TRUE(Panel->isVisible()) << c.name;
        EXPECT_FALSE(Rows.Listing->Box->isVisible()) << c.name;
        EXPECT_FALSE(Other.Listing->Box->isVisible()) << c.name;
        // The stray instrument still becomes the shown one; none of its setters run.
        EXPECT_EQ(Form->ShownObject, &stray) << c.name;
        EXPECT_TRUE(stray.Calls.empty()) << c.name;
        // Showing a known kind afterwards brings its sheet back.
        Form->ShowObject(&Gauge);
        EXPECT_TRUE(Rows.Listing->Box->isVisible()) << c.name;
    }
}

// A global counter, so it is reset at the start of the test that uses it.
int lazySheetBuilds = 0;

// Adds two rows, a title and a line, and counts how often it runs.
void buildLazySheet(TSheetBuilder& sheet) {
    ++lazySheetBuilds;
    sheet.Title(QStringLiteral("Spät"));
    sheet.Line();
}

// A filed sheet is built only when an instrument of its kind is first shown, once, and then
// shows its rows like a sheet built beforehand.
TEST_F(PropertyFormTest, AFiledSheetIsBuiltWhenItsKindIsFirstShown) {
    lazySheetBuilds = 0;
    // Filing a builder under a code does not run it yet.
    Form->BuildSheet(kKindWithoutListing, &buildLazySheet);
    EXPECT_EQ(lazySheetBuilds, 0);
    TTestInstrument late(kKindWithoutListing);

    Form->ShowObject(&Gauge);
    Form->ShowObject(&late);
    Form->ShowObject(&Gauge);
    Form->ShowObject(&late);

    EXPECT_EQ(lazySheetBuilds, 1);
    EXPECT_TRUE(Messages.empty());
    TEEListing* listing = Form->ListingAt(kKindWithoutListing);
    ASSERT_NE(listing, nullptr);
    EXPECT_TRUE(listing->Box->isVisible());
    EXPECT_FALSE(Rows.Listing->Box->isVisible());
    ASSERT_EQ(listing->Entries.size(), 2U);
    for (QWidget* row : rowsOf(*listing))
        EXPECT_TRUE(row->isVisible());
    // The line row starts where the title row ends, as in a sheet built beforehand.
    EXPECT_EQ(listing->Entries[1]->y(), listing->Entries[0]->height());
}

TEST_F(PropertyFormTest, ALongSheetScrollsVerticallyButNeverHorizontally) {
    // A panel only 240 high is shorter than the test sheet, so the sheet must scroll.
    Panel->setGeometry(500, 0, 400, 240);
    Form->ShowObject(&Gauge);
    QScrollArea* box = Rows.Listing->Box;
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->geometry() == QRect(0, 0, 400, 240); }, kWaitMs))
        << "the sheet fills the form";
    const int sheetHeight = box->widget()->height();
    EXPECT_EQ(sheetHeight, Rows.Help->geometry().bottom() + 1);
    // 16 rows of kRowHeight, the one line and the help row make up the test sheet's height.
    EXPECT_EQ(sheetHeight, 16 * kRowHeight + kLineRowHeight + kHelpHeight);

    EXPECT_TRUE(QTest::qWaitFor([&] { return box->verticalScrollBar()->isVisible(); }, kWaitMs));
    // The scroll range covers just what does not fit in the viewport.
    EXPECT_EQ(box->verticalScrollBar()->maximum(), sheetHeight - box->viewport()->height());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_LE(box->widget()->width(), box->viewport()->width());

    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    // Maps the help text's last pixel row into viewport coordinates after scrolling to the end.
    const QPoint helpBottom = Rows.Help->mapTo(box->viewport(), QPoint(0, kHelpHeight - 1));
    EXPECT_EQ(helpBottom.y(), box->viewport()->height() - 1) << "the last row comes into view";
}

// Scrolled down for one instrument, the sheet starts at its top for the next one, of the same
// kind or another; shown again for the same instrument, it stays where the user left it.
TEST_F(PropertyFormTest, ANewlyShownInstrumentsSheetStartsAtItsTop) {
    Panel->setGeometry(500, 0, 400, 240);
    QScrollBar* scroll = Rows.Listing->Box->verticalScrollBar();
    // Waits for a non-zero range, since the scroll bar's maximum is set only after layout, then
    // scrolls to the bottom and returns where it landed.
    const auto scrolledDown = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; }, kWaitMs));
        scroll->setValue(scroll->maximum());
        return scroll->value();
    };

    Form->ShowObject(&Gauge);
    const int bottom = scrolledDown();
    ASSERT_GT(bottom, 0);
    // Showing the same instrument again leaves the scroll position as it was.
    Form->ShowObject(&Gauge);
    EXPECT_EQ(scroll->value(), bottom) << "the same instrument again";

    Form->ShowObject(&SecondGauge);
    EXPECT_EQ(scroll->value(), 0) << "another instrument of the same kind";

    scrolledDown();
    // Scrolled down again, then hidden and shown for another kind and back; each change of
    // instrument resets the scroll to the top.
    Form->HidePanel();
    Form->ShowObject(&Led);
    Form->ShowObject(&Gauge);
    EXPECT_EQ(scroll->value(), 0) << "back from another kind";
}

TEST_F(PropertyFormTest, AChangeMadeElsewhereShowsOnTheSheetExceptInTheFieldBeingTyped) {
    Form->ShowObject(&Gauge);
    Gauge.Calls.clear();
    // Moved and sized elsewhere (arrow keys, a drag, a file).
    Gauge.Left = 60;
    Gauge.Width = 300;
    // Only the shown instrument's rows reload, and reloading calls no setter.
    Form->ElementChanged(&Gauge);
    EXPECT_EQ(Rows.Position->Edit1->text(), "60");
    EXPECT_EQ(Rows.Size->Edit1->text(), "300");
    EXPECT_TRUE(Gauge.Calls.empty()) << "showing applies nothing";

    // Another instrument's change leaves the sheet alone.
    SecondGauge.Left = 7;
    // The second gauge is not the one shown, so the sheet keeps 60.
    Form->ElementChanged(&SecondGauge);
    EXPECT_EQ(Rows.Position->Edit1->text(), "60");

    // The field being typed in keeps what is typed; the rest follows.
    typeInto(Rows.Name->Edit, "Tank", false);
    Gauge.Top = 90;
    // The field being typed in keeps "Tank", while Top reloads to 90.
    Form->ElementChanged(&Gauge);
    EXPECT_EQ(Rows.Name->Edit->text(), "Tank");
    EXPECT_EQ(Rows.Position->Edit2->text(), "90");

    // A field that only has the focus follows too, so that leaving it later applies what it
    // shows now and never an old value.
    QTest::mouseClick(Rows.Position->Edit1, Qt::LeftButton);
    ASSERT_TRUE(Rows.Position->Edit1->hasFocus());
    Gauge.Left = 70;
    Form->ElementChanged(&Gauge);
    EXPECT_EQ(Rows.Position->Edit1->text(), "70");
    clickWorksheet();
    EXPECT_EQ(Gauge.Left, 70);
}

// A text dropped onto a field changes it without giving it the focus, so the field never
// reports losing it: the text stays through changes made elsewhere, and goes to its instrument
// when the sheet shows another one, hides, or the project is saved.
TEST_F(PropertyFormTest, ADroppedTextStaysThroughChangesMadeElsewhereAndReachesItsInstrument) {
    struct TCase {
        const char* Name;
        std::function<void()> Leave;
    };
    // Each case is one way the sheet lets go of the gauge; each must apply the dropped text.
    const std::vector<TCase> cases = {
        {"another instrument shown", [this] { Form->ShowObject(&SecondGauge); }},
        {"panel hidden", [this] { Form->HidePanel(); }},
        {"saving", [this] { Form->ApplyPendingEdit(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Gauge.Unit = "V";
        Gauge.Left = 10;
        showGauge();
        QLineEdit* unit = Rows.Unit->Edit;
        unit->selectAll();
        // insert() changes the text without focusing the field, as a drop does, so no focus-out
        // event will report it later.
        unit->insert(QStringLiteral("mV"));
        ASSERT_FALSE(unit->hasFocus());

        Gauge.Left = 60;
        Form->ElementChanged(&Gauge);
        // The change made elsewhere reloads the other rows but keeps the dropped text in the unit
        // field.
        EXPECT_EQ(unit->text(), "mV");
        EXPECT_EQ(Rows.Position->Edit1->text(), "60") << "the other rows follow";
        EXPECT_EQ(Gauge.Unit, "V") << "nothing is applied yet";

        c.Leave();
        EXPECT_EQ(Gauge.Unit, "mV");
        EXPECT_EQ(SecondGauge.Unit, "V");
        // After applying, the field counts as unmodified, so later reloads may overwrite it again.
        EXPECT_FALSE(unit->isModified());
    }
}

TEST_F(PropertyFormTest, APendingEditIsAppliedOnRequestAndTheFieldKeepsTheFocus) {
    // With no instrument shown there is nothing to apply, and the gauge's log stays empty.
    Form->ApplyPendingEdit();
    EXPECT_TRUE(Gauge.Calls.empty()) << "nothing shown, nothing to apply";
    Form->ShowObject(&Gauge);
    typeInto(Rows.Name->Edit, "Tank", false);
    ASSERT_EQ(Gauge.FName, "Gauge");

    // Applies the typed text without moving the focus or hiding the panel.
    Form->ApplyPendingEdit();

    EXPECT_EQ(Gauge.FName, "Tank");
    EXPECT_TRUE(Rows.Name->Edit->hasFocus());
    EXPECT_TRUE(Panel->isVisible());
}

} // namespace
