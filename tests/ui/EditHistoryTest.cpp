// Undo and redo in edit mode, in a whole program: every kind of change to the worksheet undone
// back to the project text that was opened, byte for byte, and redone to the text it made; the
// arrow keys' steps merging; the keys and buttons; the history forgotten on new and open.
#include "ProgramFixture.h"
#include "WaitUntil.h"
#include "instruments/SGElement.h"
#include "instruments/SGNumericDisp.h"
#include "project/FileLoad.h"
#include "ui/EditHistory.h"
#include "ui/EditMode.h"
#include "ui/IconButton.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"

#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

namespace {

class EditHistoryTest : public ProgramTest {
public:
    // The places of the opened project's instruments, bottom first.
    static constexpr size_t kButton = 0;
    static constexpr size_t kGauge = 1;
    static constexpr size_t kDisplay = 2;
    static constexpr size_t kChart = 5;
    static constexpr size_t kLed = 6;

protected:
    void SetUp() override {
        ProgramTest::SetUp();
        separator = DecimalSeparator();
        SetDecimalSeparator(',');
        // The demonstration worksheet with a four-curve chart (and its companions) and an LED,
        // saved and opened again: the project every test starts from.
        click(form().ButtonAddMultiTimeChart);
        placed().back()->SetLeft(420);
        click(form().ButtonAddLed);
        placed().back()->SetLeft(300);
        placed().back()->SetTop(200);
        projectFile = useProjectFile(QStringLiteral("anlage.sgnl"));
        click(form().IconButton3);
        click(form().IconButton2);
        ASSERT_TRUE(fileErrors.isEmpty()) << fileErrors.join(QLatin1Char(' ')).toStdString();
        ASSERT_EQ(placed().size(), 7U);
        opened = projectText();
    }
    void TearDown() override {
        program->RunSheet->PopupMenu1->hide();
        ProgramTest::TearDown();
        SetDecimalSeparator(separator);
    }

    std::string projectText() { return program->FileLoad->SaveToText(); }
    TEditHistory& history() { return *program->History; }
    TEditPanel& layer() { return *program->EditPanel; }
    QWidget* sheet() { return program->RunSheet->ScrollBox1; }

    // The instruments with a section of their own, bottom first.
    std::vector<TSGElement*> placed() { return program->History->Placed(); }
    TSGElement& at(size_t index) { return *placed().at(index); }
    TEditComp* overlay(size_t index) { return layer().OverlayOf(at(index)); }

    // Pointer actions on an overlay at a point of the worksheet.
    void send(TEditComp* target, QEvent::Type type, QPoint sheetPoint, Qt::MouseButton button,
              Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint local = target->mapFrom(program->RunSheet->Surface(), sheetPoint);
        QMouseEvent event(type, local, target->mapToGlobal(local), button, held, modifiers);
        QCoreApplication::sendEvent(target, &event);
    }
    void clickOverlay(size_t index, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        TEditComp* target = overlay(index);
        const QPoint point = target->pos() + QPoint(4, 4);
        send(target, QEvent::MouseButtonPress, point, button, button, modifiers);
        send(target, QEvent::MouseButtonRelease, point, button, Qt::NoButton, modifiers);
    }
    // A drag of the instrument (and what else is marked, with Ctrl) by the offset, in steps of
    // the pointer as a hand makes them.
    void drag(size_t index, QPoint offset, Qt::KeyboardModifiers modifiers = {}) {
        TEditComp* target = overlay(index);
        const QPoint start = target->pos() + QPoint(4, 4);
        send(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, modifiers);
        constexpr int kSteps = 6;
        for (int step = 1; step <= kSteps; ++step)
            send(target, QEvent::MouseMove, start + offset * step / kSteps, Qt::NoButton, Qt::LeftButton);
        send(target, QEvent::MouseButtonRelease, start + offset, Qt::LeftButton, Qt::NoButton);
    }
    // A key pressed on the worksheet, which has the focus as after a click on it.
    void key(int code, Qt::KeyboardModifiers modifiers = {}) {
        sheet()->setFocus();
        QTest::keyClick(sheet(), static_cast<Qt::Key>(code), modifiers);
    }
    // The instrument menu of an overlay, and one of its entries chosen.
    void menu(size_t index, QAction* entry) {
        clickOverlay(index, {}, Qt::RightButton);
        ASSERT_TRUE(program->RunSheet->PopupMenu1->isVisible());
        entry->trigger();
        program->RunSheet->PopupMenu1->hide();
        // The window has the keys again once the menu is gone.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    // A row of the sheet shown now.
    template <class TRow> TRow* row(size_t index) {
        const auto* shown = program->PropertyForm->ShownObject;
        if (!shown)
            return nullptr;
        return dynamic_cast<TRow*>(program->PropertyForm->ListingAt(shown->FKindCode)->Entries.at(index));
    }
    void typeEnter(QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The numeric display's sheet, shown by a click on it.
    void showDisplay() {
        clickOverlay(kDisplay);
        ASSERT_EQ(program->PropertyForm->ShownObject, &at(kDisplay));
    }

    // Undoes with Ctrl+Z until nothing is left; returns how many steps there were.
    int undoAll() {
        int steps = 0;
        while (form().ButtonUndo->isEnabled() && steps < 100) {
            key(Qt::Key_Z, Qt::ControlModifier);
            ++steps;
        }
        return steps;
    }
    // Redoes with the button until nothing is left.
    int redoAll() {
        int steps = 0;
        while (form().ButtonRedo->isEnabled() && steps < 100) {
            click(form().ButtonRedo);
            ++steps;
        }
        return steps;
    }
    // The instruments and their overlays lie on the worksheet in the order of the list.
    void expectStackingFollowsTheList() {
        const QObjectList children = program->RunSheet->Surface()->children();
        const QObjectList overlays = layer().children();
        qsizetype lastWidget = -1;
        qsizetype lastOverlay = -1;
        for (TSGElement* element : placed()) {
            const qsizetype widget = children.indexOf(element);
            const qsizetype place = overlays.indexOf(layer().OverlayOf(*element));
            EXPECT_GT(widget, lastWidget) << element->FTypeName;
            EXPECT_GT(place, lastOverlay) << element->FTypeName;
            lastWidget = widget;
            lastOverlay = place;
        }
    }

    QString projectFile;
    std::string opened;
    char separator = '.';
};

class EditHistoryChangeTest;

// One kind of change, made as the user makes it, and the number of steps it leaves.
struct ChangeCase {
    const char* name;
    std::function<void(EditHistoryChangeTest&)> make;
    int steps;
};

class EditHistoryChangeTest : public EditHistoryTest, public ::testing::WithParamInterface<ChangeCase> {
public:
    // The fixture's helpers, for the cases' functions.
    using EditHistoryTest::clickOverlay;
    using EditHistoryTest::drag;
    using EditHistoryTest::key;
    using EditHistoryTest::menu;
    using EditHistoryTest::showDisplay;
    using EditHistoryTest::typeEnter;
    template <class TRow> TRow* sheetRow(size_t index) { return row<TRow>(index); }
    TMainForm& window() { return form(); }
    TRunSheet& worksheet() { return *program->RunSheet; }
    void press(QWidget* widget) { click(widget); }
};

TEST_P(EditHistoryChangeTest, UndoingEverythingGivesTheOpenedTextAndRedoingTheChangedOne) {
    const ChangeCase& change = GetParam();
    // The opened text is the file's, byte for byte.
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.readAll().toStdString(), opened);
    EXPECT_FALSE(form().ButtonUndo->isEnabled());
    EXPECT_FALSE(form().ButtonRedo->isEnabled());

    change.make(*this);
    const std::string changed = projectText();
    ASSERT_NE(changed, opened) << "the change changed nothing";
    EXPECT_EQ(history().Stack().count(), change.steps);
    EXPECT_TRUE(form().ButtonUndo->isEnabled());

    EXPECT_EQ(undoAll(), change.steps);
    EXPECT_EQ(projectText(), opened);
    expectStackingFollowsTheList();
    EXPECT_FALSE(form().ButtonUndo->isEnabled());
    EXPECT_TRUE(form().ButtonRedo->isEnabled());
    EXPECT_FALSE(program->FileHandling->IsModified());
    EXPECT_TRUE(WaitUntil([this] {
        QCoreApplication::processEvents();
        return !form().windowTitle().contains(QLatin1Char('*'));
    }));

    EXPECT_EQ(redoAll(), change.steps);
    EXPECT_EQ(projectText(), changed);
    expectStackingFollowsTheList();
    EXPECT_TRUE(program->FileHandling->IsModified());
    EXPECT_TRUE(WaitUntil([this] {
        QCoreApplication::processEvents();
        return form().windowTitle().contains(QLatin1Char('*'));
    }));

    // And back once more, through the steps the redo made.
    EXPECT_EQ(undoAll(), change.steps);
    EXPECT_EQ(projectText(), opened);
}

const ChangeCase kChanges[] = {
    {"Add", [](EditHistoryChangeTest& t) { t.press(t.window().ButtonAddDigital); }, 1},
    {"DeleteByButton",
     [](EditHistoryChangeTest& t) {
         t.clickOverlay(EditHistoryTest::kDisplay);
         t.press(t.window().ButtonDelete);
     },
     1},
    // Several at once, a chart with companions among them, from the middle of the list.
    {"DeleteGroupByKey",
     [](EditHistoryChangeTest& t) {
         t.clickOverlay(EditHistoryTest::kGauge);
         t.clickOverlay(EditHistoryTest::kChart, Qt::ControlModifier);
         t.clickOverlay(EditHistoryTest::kButton, Qt::ControlModifier);
         t.key(Qt::Key_Delete);
     },
     1},
    {"Paste",
     [](EditHistoryChangeTest& t) {
         t.clickOverlay(EditHistoryTest::kChart);
         t.key(Qt::Key_C, Qt::ControlModifier);
         t.key(Qt::Key_V, Qt::ControlModifier);
         t.key(Qt::Key_V, Qt::ControlModifier);
     },
     2},
    {"DragGroup",
     [](EditHistoryChangeTest& t) {
         t.clickOverlay(EditHistoryTest::kLed);
         t.clickOverlay(EditHistoryTest::kDisplay, Qt::ControlModifier);
         t.drag(EditHistoryTest::kDisplay, QPoint(37, 23), Qt::ControlModifier);
     },
     1},
    // Left of and above the origin, where a section cannot place it, then deleted there.
    {"DragPastTheOriginThenDelete",
     [](EditHistoryChangeTest& t) {
         t.drag(EditHistoryTest::kDisplay, QPoint(-90, -40));
         t.key(Qt::Key_Delete);
     },
     2},
    {"ArrowKeys",
     [](EditHistoryChangeTest& t) {
         t.clickOverlay(EditHistoryTest::kLed);
         t.key(Qt::Key_Right);
         t.key(Qt::Key_Right);
         t.key(Qt::Key_Down);
     },
     1},
    {"NameTyped",
     [](EditHistoryChangeTest& t) {
         t.showDisplay();
         t.typeEnter(t.sheetRow<TEEEZeichenUAuswahl>(2)->Edit, QStringLiteral("Kessel"));
     },
     1},
    {"ShowNameChecked",
     [](EditHistoryChangeTest& t) {
         t.showDisplay();
         t.press(t.sheetRow<TEEEZeichenUAuswahl>(2)->Check);
     },
     1},
    {"PositionTyped",
     [](EditHistoryChangeTest& t) {
         t.showDisplay();
         t.typeEnter(t.sheetRow<TEEEIntPaar>(6)->Edit1, QStringLiteral("120"));
     },
     1},
    {"Resized",
     [](EditHistoryChangeTest& t) {
         t.showDisplay();
         t.typeEnter(t.sheetRow<TEEEIntPaar>(7)->Edit1, QStringLiteral("333"));
         t.typeEnter(t.sheetRow<TEEEIntPaar>(7)->Edit2, QStringLiteral("77"));
     },
     2},
    {"ColourTyped",
     [](EditHistoryChangeTest& t) {
         t.showDisplay();
         t.typeEnter(t.sheetRow<TEEEFarbe>(13)->Edit, QStringLiteral("$FF"));
     },
     1},
    {"ToFront",
     [](EditHistoryChangeTest& t) { t.menu(EditHistoryTest::kGauge, t.worksheet().MenuItem_ToFront); }, 1},
    {"ToBack", [](EditHistoryChangeTest& t) { t.menu(EditHistoryTest::kLed, t.worksheet().MenuItem_ToBack); }, 1},
    // Every kind in one session, each step undone in turn.
    {"EverythingInTurn",
     [](EditHistoryChangeTest& t) {
         t.press(t.window().ButtonAddLed);
         t.drag(EditHistoryTest::kButton, QPoint(50, 60));
         t.showDisplay();
         t.typeEnter(t.sheetRow<TEEEZeichenUAuswahl>(2)->Edit, QStringLiteral("Kessel"));
         t.clickOverlay(EditHistoryTest::kChart);
         t.key(Qt::Key_Down);
         t.key(Qt::Key_Delete);
         t.clickOverlay(EditHistoryTest::kDisplay);
         t.key(Qt::Key_C, Qt::ControlModifier);
         t.key(Qt::Key_V, Qt::ControlModifier);
         t.menu(EditHistoryTest::kGauge, t.worksheet().MenuItem_ToFront);
         t.menu(EditHistoryTest::kLed, t.worksheet().MenuItem_ToBack);
     },
     8},
};

INSTANTIATE_TEST_SUITE_P(EveryKindOfChange, EditHistoryChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(EditHistoryTest, ConsecutiveArrowKeysOfOneSelectionAreOneStep) {
    const QPoint start = at(kLed).pos();
    clickOverlay(kLed);
    for (int code : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right})
        key(code);
    EXPECT_EQ(at(kLed).pos(), QPoint((start.x() / 10) * 10 + 30, (start.y() / 10) * 10 + 10));
    EXPECT_EQ(history().Stack().count(), 1);

    // Another selection starts a step of its own; so does a drag.
    clickOverlay(kDisplay, Qt::ControlModifier);
    key(Qt::Key_Left);
    EXPECT_EQ(history().Stack().count(), 2);
    drag(kDisplay, QPoint(20, 20), Qt::ControlModifier);
    key(Qt::Key_Down);
    EXPECT_EQ(history().Stack().count(), 4);

    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at(kLed).pos(), QPoint((start.x() / 10) * 10 + 30, (start.y() / 10) * 10 + 10));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at(kLed).pos(), start);
    EXPECT_EQ(projectText(), opened);
}

TEST_F(EditHistoryTest, ArrowKeysThatComeBackLeaveNoStep) {
    clickOverlay(kLed);
    at(kLed).SetLeft(300);
    key(Qt::Key_Right);
    key(Qt::Key_Left);
    EXPECT_EQ(at(kLed).x(), 300);
    EXPECT_EQ(history().Stack().count(), 0);
    EXPECT_FALSE(form().ButtonUndo->isEnabled());
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; the buttons do the same and are enabled only
// while there is something to undo or redo.
struct ShortcutCase {
    const char* name;
    Qt::KeyboardModifiers redoModifiers;
    Qt::Key redoKey;
};

class EditHistoryShortcutTest : public EditHistoryTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(EditHistoryShortcutTest, TheKeysUndoAndRedoOnTheWorksheet) {
    const ShortcutCase& shortcut = GetParam();
    drag(kGauge, QPoint(40, 10));
    const QPoint moved = at(kGauge).pos();
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at(kGauge).pos(), moved - QPoint(40, 10));
    EXPECT_FALSE(form().ButtonUndo->isEnabled());
    EXPECT_TRUE(form().ButtonRedo->isEnabled());
    key(shortcut.redoKey, shortcut.redoModifiers);
    EXPECT_EQ(at(kGauge).pos(), moved);
    EXPECT_TRUE(form().ButtonUndo->isEnabled());
    EXPECT_FALSE(form().ButtonRedo->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    RedoKeys, EditHistoryShortcutTest,
    ::testing::Values(ShortcutCase{"CtrlShiftZ", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z},
                      ShortcutCase{"CtrlY", Qt::ControlModifier, Qt::Key_Y}),
    [](const ::testing::TestParamInfo<ShortcutCase>& info) { return info.param.name; });

TEST_F(EditHistoryTest, TheButtonsCarryTheirCaptionsWhichFit) {
    const std::pair<QPushButton*, const char*> buttons[] = {{form().ButtonUndo, "Rückgängig"},
                                                            {form().ButtonRedo, "Wiederholen"}};
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
        EXPECT_EQ(button->parentWidget(), form().PageEdit);
        // The caption with the style's margins, as the button asks for it.
        EXPECT_LE(button->sizeHint().width(), button->width()) << caption;
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8) << caption;
    }
    click(form().ButtonAddLed);
    EXPECT_TRUE(form().ButtonUndo->isEnabled());
    click(form().ButtonUndo);
    EXPECT_EQ(projectText(), opened);
    click(form().ButtonRedo);
    EXPECT_EQ(placed().size(), 8U);
}

TEST_F(EditHistoryTest, UndoWaitsForEditModeAndAFieldKeepsItsOwnUndo) {
    const std::string openedName = at(kDisplay).FName;
    showDisplay();
    auto* name = row<TEEEZeichenUAuswahl>(2);
    ASSERT_NE(name, nullptr);
    typeEnter(name->Edit, QStringLiteral("Kessel"));
    ASSERT_EQ(at(kDisplay).FName, "Kessel");

    // Typing in the field, Ctrl+Z takes back typing, not the applied name.
    QTest::keyClicks(name->Edit, QStringLiteral("haus"));
    QTest::keyClick(name->Edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(name->Edit->text(), QStringLiteral("Kesselhaus"));
    EXPECT_EQ(at(kDisplay).FName, "Kessel");
    EXPECT_EQ(history().Stack().index(), 1);
    name->Edit->setText(QStringLiteral("Kessel"));

    // In run mode the worksheet does not change.
    clickTab(kTabRun);
    key(Qt::Key_Z, Qt::ControlModifier);
    click(form().ButtonUndo);
    EXPECT_EQ(at(kDisplay).FName, "Kessel");
    clickTab(kTabEdit);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at(kDisplay).FName, openedName);
    EXPECT_EQ(projectText(), opened);
}

// A new project and another project opened leave nothing to undo.
struct ForgetCase {
    const char* name;
    TIconButton* TMainForm::*button;
};

class EditHistoryForgetTest : public EditHistoryTest, public ::testing::WithParamInterface<ForgetCase> {};

TEST_P(EditHistoryForgetTest, TheHistoryIsForgotten) {
    click(form().ButtonAddLed);
    drag(kLed, QPoint(30, 30));
    ASSERT_EQ(history().Stack().count(), 2);
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(form().ButtonRedo->isEnabled());
    saveAnswer = TSaveAnswer::Discard;
    click(form().*GetParam().button);
    EXPECT_EQ(history().Stack().count(), 0);
    EXPECT_FALSE(form().ButtonUndo->isEnabled());
    EXPECT_FALSE(form().ButtonRedo->isEnabled());
    const std::string now = projectText();
    key(Qt::Key_Z, Qt::ControlModifier);
    click(form().ButtonRedo);
    EXPECT_EQ(projectText(), now);
}

INSTANTIATE_TEST_SUITE_P(NewAndOpen, EditHistoryForgetTest,
                         ::testing::Values(ForgetCase{"New", &TMainForm::IconButton1},
                                           ForgetCase{"Open", &TMainForm::IconButton2}),
                         [](const ::testing::TestParamInfo<ForgetCase>& info) { return info.param.name; });

// A cancelled "Änderungen speichern?" keeps the project, and with it its history.
TEST_F(EditHistoryTest, ACancelledNewKeepsTheHistory) {
    click(form().ButtonAddLed);
    saveAnswer = TSaveAnswer::Cancel;
    click(form().IconButton1);
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_EQ(history().Stack().count(), 1);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(projectText(), opened);
}

} // namespace
