// Edit mode driven with the mouse and the keyboard on the overlays: marking, dragging, nudging
// onto the grid, deleting, stacking and the mark frames.
#include "EditFixture.h"

#include <QBitmap>
#include <QRegion>

#include <array>

namespace {

using TEditModeTest = TEditFixture;

// Each case places a fresh box, marks it alone and presses one arrow, so only that key moves it.
// Off the grid, Left/Up snap toward zero: 25 goes to 20, -5 to 0, -15 to -10. On the grid they
// step a whole 10, with 20 going to 10, but 0 stays at 0. Right/Down go one grid line past the
// truncated value: 25 and 20 go to 30, -5 goes to 10, and -15 goes to 0.
TEST_F(TEditModeTest, ArrowKeysMoveTheMarkedInstrumentOntoTheTenPixelGrid) {
    struct TCase {
        const char* Name;
        int Start;
        int Key;
        int Expected;
    };
    const std::array cases = {
        TCase{"left 25, Left", 25, Qt::Key_Left, 20},    TCase{"left 25, Right", 25, Qt::Key_Right, 30},
        TCase{"left 20, Left", 20, Qt::Key_Left, 10},    TCase{"left 20, Right", 20, Qt::Key_Right, 30},
        TCase{"left 0, Left", 0, Qt::Key_Left, 0},       TCase{"left -5, Left", -5, Qt::Key_Left, 0},
        TCase{"left -5, Right", -5, Qt::Key_Right, 10},  TCase{"left -15, Left", -15, Qt::Key_Left, -10},
        TCase{"left -15, Right", -15, Qt::Key_Right, 0}, TCase{"top 25, Up", 25, Qt::Key_Up, 20},
        TCase{"top 25, Down", 25, Qt::Key_Down, 30},     TCase{"top 20, Up", 20, Qt::Key_Up, 10},
        TCase{"top 20, Down", 20, Qt::Key_Down, 30},     TCase{"top 0, Up", 0, Qt::Key_Up, 0},
        TCase{"top -5, Up", -5, Qt::Key_Up, 0},          TCase{"top -5, Down", -5, Qt::Key_Down, 10},
        TCase{"top -15, Up", -15, Qt::Key_Up, -10},      TCase{"top -15, Down", -15, Qt::Key_Down, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        // Left and Right vary x while the box's y is fixed; Up and Down vary y instead.
        const bool horizontal = c.Key == Qt::Key_Left || c.Key == Qt::Key_Right;
        // The other coordinate keeps each box apart from the earlier ones.
        const int other = 100 + 70 * static_cast<int>(i % 9);
        TBoxInstrument* box = horizontal ? AddBox(c.Start, other) : AddBox(other, c.Start);
        Click(box);
        ASSERT_EQ(Panel->MarkCount(), 1);
        // The click may have sent keys of its own, so the log is emptied here; afterwards it holds
        // only what reached the focused control from the arrow.
        Probe.Keys.clear();

        Key(c.Key);

        const QPoint expected = horizontal ? QPoint(c.Expected, other) : QPoint(other, c.Expected);
        // An arrow moves the instrument itself at once, unlike a drag, which moves only the
        // overlay until the release; both must stand on the snapped point.
        EXPECT_EQ(box->pos(), expected);
        EXPECT_EQ(OverlayOf(box)->pos(), expected);
        ExpectFramesAround();
        // An empty log means the edit layer took the arrow instead of passing it on to the focused
        // control.
        EXPECT_TRUE(Probe.Keys.empty()) << "the key was consumed";
    }
}

// Each marked instrument snaps by its own position. For the first, Down takes 41 to 50 and Right
// takes 25 to 30. For the second, Down takes 99 to 100, and Right takes x = 200, already on the
// grid, a whole step to 210.
TEST_F(TEditModeTest, ArrowKeyMovesEveryMarkedInstrumentOneGridStep) {
    TBoxInstrument* first = AddBox(25, 41);
    TBoxInstrument* second = AddBox(200, 99);
    Click(first);
    Click(second, Qt::ControlModifier);

    Key(Qt::Key_Down);
    Key(Qt::Key_Right);

    EXPECT_EQ(first->pos(), QPoint(30, 50));
    EXPECT_EQ(second->pos(), QPoint(210, 100));
    ExpectFramesAround();
}

// The cases show the dead zone is tested per axis, not by distance: (4, 4) lies about 5.7 px from
// the press yet stays put. A 5 on either axis starts the drag, even with 3 on the other.
TEST_F(TEditModeTest, PointerMustLeaveTheFivePixelDeadZoneBeforeADragStarts) {
    struct TCase {
        const char* Name;
        QPoint Offset;
        bool Drags;
    };
    const std::array cases = {
        TCase{"4 right, 4 down", {4, 4}, false}, TCase{"4 left, 4 up", {-4, -4}, false},
        TCase{"5 right", {5, 0}, true},          TCase{"5 up", {0, -5}, true},
        TCase{"5 left, 3 down", {-5, 3}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBoxInstrument* box = AddBox(100, 100);
        TEditComp* overlay = OverlayOf(box);
        const QPoint start(120, 110);
        Press(overlay, start);
        // The count is taken after the press, so only a hide caused by the move is counted.
        const int hidesBefore = HideCalls;

        MoveTo(overlay, start + c.Offset);

        // Once the drag starts, the overlay follows the full offset from the press point; the five
        // pixels of the dead zone are not subtracted.
        const QPoint expected = c.Drags ? QPoint(100, 100) + c.Offset : QPoint(100, 100);
        EXPECT_EQ(overlay->pos(), expected);
        EXPECT_EQ(HideCalls > hidesBefore, c.Drags) << "the property panel is hidden only by a drag";
        EXPECT_EQ(VisibleFrames().empty(), c.Drags) << "frames hide while dragging";
        // During the drag only the overlay moves; the instrument keeps (100, 100) until the
        // release applies the offset.
        EXPECT_EQ(box->pos(), QPoint(100, 100)) << "the instrument waits for the release";

        // A release without a drag counts as a click and shows one sheet; a release that ends a
        // drag shows none.
        const size_t shownBefore = Shown.size();
        Release(overlay, start + c.Offset);
        EXPECT_EQ(box->pos(), expected);
        EXPECT_EQ(Shown.size(), shownBefore + (c.Drags ? 0 : 1))
            << "a click opens the sheet, a drag does not";
        ExpectFramesAround();
        // Out of the way of the next case.
        box->SetLeft(600);
    }
}

// A Ctrl press on the unmarked third box adds it to the two marks already there. The move (3, 1)
// stays in the dead zone, and (6, 2) starts the drag at the full offset. The move to (30, 20) then
// brings the total to (30, 20). Every marked overlay shifts by that total, so the first overlay
// goes from (10, 10) to (40, 30).
TEST_F(TEditModeTest, CtrlPressKeepsTheGroupAndADragMovesAllThree) {
    std::array<TBoxInstrument*, 3> boxes = {AddBox(10, 10), AddBox(100, 10), AddBox(200, 50)};
    Click(boxes[0]);
    Click(boxes[1], Qt::ControlModifier);
    TEditComp* grip = OverlayOf(boxes[2]);
    // The press lands 10 px inside the grip; topLeft is in the layer's coordinates, the same ones
    // the helpers use.
    const QPoint start = grip->geometry().topLeft() + QPoint(10, 10);
    Press(grip, start, Qt::LeftButton, Qt::ControlModifier);
    // The press alone, before any release, already adds the third mark.
    ASSERT_EQ(Panel->MarkCount(), 3);

    MoveTo(grip, start + QPoint(3, 1));
    EXPECT_EQ(grip->pos(), QPoint(200, 50)) << "still inside the dead zone";
    MoveTo(grip, start + QPoint(6, 2));
    EXPECT_EQ(grip->pos(), QPoint(206, 52)) << "the first step moves by the whole offset";
    MoveTo(grip, start + QPoint(30, 20));
    EXPECT_EQ(grip->pos(), QPoint(230, 70)) << "later steps by the offset since the last one";
    EXPECT_EQ(OverlayOf(boxes[0])->pos(), QPoint(40, 30));
    EXPECT_EQ(boxes[0]->pos(), QPoint(10, 10)) << "instruments stay until the release";
    EXPECT_TRUE(VisibleFrames().empty());

    Release(grip, start + QPoint(30, 20), Qt::LeftButton, Qt::ControlModifier);

    EXPECT_EQ(boxes[0]->pos(), QPoint(40, 30));
    EXPECT_EQ(boxes[1]->pos(), QPoint(130, 30));
    EXPECT_EQ(boxes[2]->pos(), QPoint(230, 70));
    // After the release, each overlay must again cover exactly its instrument, size included.
    for (TBoxInstrument* box : boxes)
        EXPECT_EQ(OverlayOf(box)->geometry(), box->geometry());
    EXPECT_EQ(Panel->MarkCount(), 3);
    ExpectFramesAround();
    // Only the plain click on boxes[0] showed a sheet. The Ctrl clicks made two or more marks, and
    // the drag ended in a release, so none of them shows one.
    EXPECT_EQ(Shown.size(), 1u) << "only the first click showed a sheet";
}

// boxes[0] is marked and Ctrl-clicked again, which shows Ctrl never toggles a mark off. A plain
// click on marked boxes[1] then drops the other two marks rather than keeping the group.
TEST_F(TEditModeTest, PressWithoutCtrlOnAMarkedInstrumentLeavesOnlyThatOneMarked) {
    std::array<TBoxInstrument*, 3> boxes = {AddBox(10, 10), AddBox(100, 10), AddBox(200, 10)};
    Click(boxes[0]);
    Click(boxes[1], Qt::ControlModifier);
    Click(boxes[2], Qt::ControlModifier);
    ASSERT_EQ(Panel->MarkCount(), 3);
    Click(boxes[0], Qt::ControlModifier);
    EXPECT_EQ(Panel->MarkCount(), 3) << "Ctrl never removes a mark";

    Click(boxes[1]);

    ASSERT_EQ(Panel->MarkCount(), 1);
    // MarkedAt indexes the panel's list of marked overlays, so the survivor must be the overlay of
    // boxes[1], not the instrument.
    EXPECT_EQ(Panel->MarkedAt(0), OverlayOf(boxes[1]));
    ExpectFramesAround();
}

// One mark shows the clicked instrument's sheet. The Ctrl click makes two marks, hides the panel
// once and shows no second sheet.
TEST_F(TEditModeTest, ClickWithoutMoveShowsTheSheetOfASingleMarkAndHidesItForTwo) {
    TBoxInstrument* first = AddBox(10, 10);
    TBoxInstrument* second = AddBox(100, 10);

    Click(first);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown.back(), first);

    const int hidesBefore = HideCalls;
    Click(second, Qt::ControlModifier);
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(HideCalls, hidesBefore + 1);
    EXPECT_EQ(Panel->MarkCount(), 2);
}

// Point (500, 400) lies outside the box at (10, 10), so the click hits the layer itself. A left
// click there clears the marks and hides the panel without opening PopupMenu2. A right click at
// the same place does open that menu.
TEST_F(TEditModeTest, PressOnTheEmptyLayerClearsTheMarksAndHidesThePanel) {
    TBoxInstrument* box = AddBox(10, 10);
    Click(box);
    const int hidesBefore = HideCalls;

    QTest::mouseClick(Panel.data(), Qt::LeftButton, {}, QPoint(500, 400));

    EXPECT_EQ(Panel->MarkCount(), 0);
    EXPECT_TRUE(VisibleFrames().empty());
    EXPECT_EQ(HideCalls, hidesBefore + 1);
    EXPECT_FALSE(Sheet->PopupMenu2->isVisible()) << "only the right button opens the sheet's menu";

    QTest::mouseClick(Panel.data(), Qt::RightButton, {}, QPoint(500, 400));
    EXPECT_TRUE(Sheet->PopupMenu2->isVisible());
}

// The layer must match the surface's rect and fill with the sheet's current colour, which SetColor
// changes. A box at (1500, 1200) makes the surface grow to end exactly at the box's right and
// bottom edges. Deleting it brings the surface back to the viewport size. The sizes are polled for
// up to kWaitMs, so the resize need not happen at once.
TEST_F(TEditModeTest, LayerCoversTheWholeSurfaceInTheWorksheetColour) {
    const QSize viewport = Sheet->ScrollBox1->viewport()->size();
    EXPECT_EQ(Panel->geometry(), Sheet->Surface()->rect());
    EXPECT_TRUE(Panel->autoFillBackground());
    EXPECT_EQ(Panel->palette().color(QPalette::Window), TRunSheet::kEditColor);
    Sheet->SetColor(TRunSheet::kRunColor);
    EXPECT_EQ(Panel->palette().color(QPalette::Window), TRunSheet::kRunColor);

    // An instrument far out makes the surface and the layer grow; without it both shrink back.
    QPointer<TBoxInstrument> far = AddBox(1500, 1200);
    // The grown size is the box's far corner: its left plus kBoxWidth, and its top plus
    // kBoxHeight.
    const QSize grown(1500 + kBoxWidth, 1200 + kBoxHeight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Sheet->Surface()->size() == grown; }, kWaitMs))
        << Sheet->Surface()->width() << "x" << Sheet->Surface()->height();
    EXPECT_EQ(Panel->geometry(), Sheet->Surface()->rect());
    Click(far);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Sheet->Surface()->size() == viewport; }, kWaitMs))
        << Sheet->Surface()->width() << "x" << Sheet->Surface()->height();
    EXPECT_EQ(Panel->geometry(), Sheet->Surface()->rect());
    // A null minimum size shows that only the instruments drive the surface's size; the layer
    // never holds it open.
    EXPECT_TRUE(Sheet->Surface()->minimumSize().isNull()) << "the layer itself takes no room";
}

// Separators are written as "-", so the whole menu, order included, compares as one QStringList.
// PopupMenu2 carries only the paste entry.
TEST_F(TEditModeTest, MenusCarryTheirEntriesInOrder) {
    QStringList captions;
    for (const QAction* action : Sheet->PopupMenu1->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Nach Vorne"), QStringLiteral("Nach Hinten"), QStringLiteral("-"),
                           QStringLiteral("Kopieren"), QString::fromUtf8("Einfügen")}));
    ASSERT_EQ(Sheet->PopupMenu2->actions().size(), 1);
    EXPECT_EQ(Sheet->PopupMenu2->actions().first()->text(), QString::fromUtf8("Einfügen"));
}

// The three boxes overlap and stack in the order they were added. A right click on the middle one
// replaces the earlier mark, records the overlay as RightClicked and opens PopupMenu1. It hides
// the panel once and shows no sheet. "Nach Vorne" moves the middle one to the end of the list,
// above top in the stack, and makes its overlay the layer's last child. It adds no overlay and
// removes none, so the count stays at 3.
TEST_F(TEditModeTest, RightClickMarksTheInstrumentAloneAndItsMenuRestacksIt) {
    TBoxInstrument* bottom = AddBox(10, 10);
    TBoxInstrument* middle = AddBox(30, 20);
    TBoxInstrument* top = AddBox(50, 30);
    Click(bottom);
    const int hidesBefore = HideCalls;

    Click(middle, {}, Qt::RightButton);

    ASSERT_EQ(Panel->MarkCount(), 1);
    EXPECT_EQ(Panel->MarkedAt(0), OverlayOf(middle));
    EXPECT_EQ(Panel->RightClicked(), OverlayOf(middle));
    EXPECT_TRUE(Sheet->PopupMenu1->isVisible());
    EXPECT_EQ(HideCalls, hidesBefore + 1);
    EXPECT_EQ(Shown.size(), 1u) << "a right-click shows no sheet";

    ActionOf(Sheet->PopupMenu1, QStringLiteral("Nach Vorne"))->trigger();
    EXPECT_EQ(ListOrder(), (std::vector<const TSGElementBase*>{bottom, top, middle}));
    EXPECT_GT(StackIndex(middle), StackIndex(top));
    EXPECT_EQ(Panel->EditCompList().size(), 3);
    // Qt paints later children on top, so the overlay's place among the layer's children must
    // follow its instrument's new place in the stack.
    EXPECT_EQ(Panel->children().indexOf(OverlayOf(middle)), Panel->children().size() - 1);
    ExpectLayerOnTop();
    // The menu is closed so the next right click starts from a closed menu.
    Sheet->PopupMenu1->hide();

    // "Nach Hinten" on the top-most: first in the list, the others in their former order.
    Click(middle, {}, Qt::RightButton);
    // "Nach Hinten" moves middle to the front of the list. bottom and top stay in their former
    // relative order.
    ActionOf(Sheet->PopupMenu1, QStringLiteral("Nach Hinten"))->trigger();
    EXPECT_EQ(ListOrder(), (std::vector<const TSGElementBase*>{middle, bottom, top}));
    EXPECT_LT(StackIndex(middle), StackIndex(bottom));
    EXPECT_LT(StackIndex(bottom), StackIndex(top));
    EXPECT_EQ(Panel->children().indexOf(OverlayOf(middle)), 0);
    ExpectLayerOnTop();
    // childAt must find top's overlay, not top itself, because restacking the instruments must not
    // raise any of them above the layer.
    EXPECT_EQ(Sheet->Surface()->childAt(OverlayOf(top)->geometry().center()), OverlayOf(top))
        << "the overlays stay reachable above every instrument";
}

// With no marks, Delete reaches the focused control and deletes nothing. With two marks, Delete
// destroys both instruments and their overlays, leaving only keep. It clears the marks and frames,
// hides the panel once and passes the key on to no control.
TEST_F(TEditModeTest, DeleteRemovesTheMarkedInstrumentsAndIsLeftAloneWithoutMarks) {
    TBoxInstrument* keep = AddBox(10, 10);
    QPointer<TBoxInstrument> first = AddBox(100, 10);
    QPointer<TBoxInstrument> second = AddBox(200, 10);
    // With the focus on the worksheet's scroll box, keys go through the edit layer's path. The log
    // then shows whether the layer passed a key on or took it.
    Sheet->ScrollBox1->setFocus();
    Probe.Keys.clear();

    Key(Qt::Key_Delete);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(Probe.Keys, std::vector<int>{Qt::Key_Delete})
        << "without marks the key goes on to the focused control";

    Click(first);
    Click(second, Qt::ControlModifier);
    const int hidesBefore = HideCalls;
    Probe.Keys.clear();
    Key(Qt::Key_Delete);

    // Both QPointers turn null, which proves the instruments were destroyed, not merely hidden.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ListOrder(), (std::vector<const TSGElementBase*>{keep}));
    ASSERT_EQ(Panel->EditCompList().size(), 1);
    EXPECT_EQ(&Panel->EditCompList().first()->Element(), keep);
    EXPECT_EQ(Panel->MarkCount(), 0);
    EXPECT_TRUE(VisibleFrames().empty());
    EXPECT_EQ(HideCalls, hidesBefore + 1);
    EXPECT_TRUE(Probe.Keys.empty()) << "with marks every key is consumed";
}

// One box more than the limit is made. The asserts pin kMaxMarks at 100. The 101st Ctrl click is
// ignored: the count and frames stay at 100, and its overlay is not among the marks.
TEST_F(TEditModeTest, AHundredMarksAtMost) {
    std::vector<TBoxInstrument*> boxes;
    for (int i = 0; i <= TEditPanel::kMaxMarks; ++i)
        boxes.push_back(AddBox(10 * (i % 20), 40 * (i / 20), 8, 8));
    for (int i = 0; i < TEditPanel::kMaxMarks; ++i)
        Click(boxes[static_cast<size_t>(i)], Qt::ControlModifier);
    ASSERT_EQ(Panel->MarkCount(), 100);
    ASSERT_EQ(VisibleFrames().size(), 100u);

    Click(boxes.back(), Qt::ControlModifier);

    EXPECT_EQ(Panel->MarkCount(), 100);
    EXPECT_EQ(VisibleFrames().size(), 100u);
    for (int i = 0; i < Panel->MarkCount(); ++i)
        EXPECT_NE(Panel->MarkedAt(i), OverlayOf(boxes.back()));
}

// A Ctrl press on second keeps first marked and starts a drag: second's overlay moves by (40, 40)
// to (140, 50). Leaving edit mode in the middle of it clears the marks and frames and hides the
// layer.
TEST_F(TEditModeTest, LeavingAndReenteringEditModeDropsTheMarksAndRenewsEveryOverlay) {
    TBoxInstrument* first = AddBox(10, 10);
    TBoxInstrument* second = AddBox(100, 10);
    Click(first);
    TEditComp* grip = OverlayOf(second);
    const QPoint start = grip->geometry().topLeft() + QPoint(5, 5);
    Press(grip, start, Qt::LeftButton, Qt::ControlModifier);
    MoveTo(grip, start + QPoint(40, 40));
    ASSERT_EQ(grip->pos(), QPoint(140, 50));

    // The run tab, while an overlay stands away from its instrument.
    Panel->SetEditMode(false);
    EXPECT_TRUE(Panel->isHidden());
    EXPECT_EQ(Panel->MarkCount(), 0);
    EXPECT_TRUE(VisibleFrames().empty());
    // first is moved while the layer is hidden, so its overlay no longer matches it.
    first->move(300, 200);

    // Back to the edit tab.
    Panel->RefreshAllOverlays();
    Panel->SetEditMode(true);

    EXPECT_FALSE(Panel->isHidden());
    EXPECT_EQ(Panel->MarkCount(), 0);
    EXPECT_TRUE(VisibleFrames().empty());
    EXPECT_EQ(OverlayOf(first)->geometry(), QRect(300, 200, kBoxWidth, kBoxHeight));
    EXPECT_EQ(OverlayOf(second)->geometry(), QRect(100, 10, kBoxWidth, kBoxHeight));
    ExpectLayerOnTop();
    // The drag ended with edit mode, so this late release applies no offset to second.
    Release(grip, start + QPoint(40, 40));
    EXPECT_EQ(second->pos(), QPoint(100, 10)) << "a release after leaving moves nothing";
}

// The frame is the overlay's rect grown by 2 px on each side: (50, 40) becomes (48, 38), 4 px
// wider and taller. The mask keeps only a 2 px ring, as (1, 1) in and (2, 2) out show, so the hole
// inside lets clicks reach the overlay.
TEST_F(TEditModeTest, MarkFrameIsARingAroundTheOverlayThatLetsClicksThrough) {
    TBoxInstrument* box = AddBox(50, 40);
    Click(box);
    const std::vector<TMarkFrame*> frames = VisibleFrames();
    ASSERT_EQ(frames.size(), 1u);
    TMarkFrame* frame = frames.front();
    EXPECT_EQ(frame->geometry(), QRect(48, 38, kBoxWidth + 4, kBoxHeight + 4));
    EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(90, 196, 207));
    const QRegion ring = frame->mask();
    for (const QPoint inRing : {QPoint(0, 0), QPoint(1, 1), QPoint(63, 33), QPoint(30, 0), QPoint(0, 17)})
        EXPECT_TRUE(ring.contains(inRing)) << inRing.x() << "," << inRing.y();
    for (const QPoint inside : {QPoint(2, 2), QPoint(61, 31), QPoint(30, 17)})
        EXPECT_FALSE(ring.contains(inside)) << inside.x() << "," << inside.y();

    // A real click through the window, just inside the ring, lands on the overlay.
    const QPoint justInside(50, 40);
    EXPECT_EQ(Sheet->Surface()->childAt(justInside), OverlayOf(box));
    EXPECT_EQ(Sheet->Surface()->childAt(QPoint(49, 39)), frame);
    const size_t shownBefore = Shown.size();
    // The click goes to the window handle, so Qt's own hit testing through the masked frame is
    // what finds the overlay.
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {},
                      Sheet->Surface()->mapTo(Window.get(), justInside));
    EXPECT_EQ(Shown.size(), shownBefore + 1);
    EXPECT_EQ(Panel->MarkCount(), 1);

    // Resizing through the instrument re-places the frame.
    box->SetWidth(90);
    EXPECT_EQ(frame->geometry(), QRect(48, 38, 94, kBoxHeight + 4));
    EXPECT_FALSE(frame->mask().contains(QPoint(80, 17)));
    EXPECT_TRUE(frame->mask().contains(QPoint(92, 17)));
}

// second is first marked with Ctrl, then right-clicked, which leaves it the only mark and the
// RightClicked overlay. A Ctrl click on first then makes two marks.
TEST_F(TEditModeTest, DestroyingAMarkedInstrumentElsewhereDropsItsMarkAndFrame) {
    TBoxInstrument* first = AddBox(10, 10);
    TBoxInstrument* second = AddBox(100, 10);
    Click(first);
    Click(second, Qt::ControlModifier);
    Click(second, {}, Qt::RightButton);
    Sheet->PopupMenu1->hide();
    Click(first, Qt::ControlModifier);
    ASSERT_EQ(Panel->MarkCount(), 2);

    // As a new project does it.
    second->Destroy();

    // Destroying the instrument drops its mark, its overlay and the RightClicked pointer, which
    // would otherwise point at the destroyed overlay.
    ASSERT_EQ(Panel->MarkCount(), 1);
    EXPECT_EQ(Panel->MarkedAt(0), OverlayOf(first));
    EXPECT_EQ(Panel->EditCompList().size(), 1);
    EXPECT_EQ(Panel->RightClicked(), nullptr);
    ExpectFramesAround();
    // The menu's commands find nothing to act on.
    ActionOf(Sheet->PopupMenu1, QStringLiteral("Nach Vorne"))->trigger();
    EXPECT_EQ(ListOrder(), (std::vector<const TSGElementBase*>{first}));
}

// The field is empty, so the first Left changes nothing. "abc" puts the cursor at the end, and
// Left moves it before c. Delete then removes c, which leaves "ab". The line edit took every key,
// so the marked box keeps its place and the list keeps its one element.
TEST_F(TEditModeTest, KeysTypedOutsideTheWorksheetNeverReachTheEditLayer) {
    TBoxInstrument* box = AddBox(25, 25);
    Click(box);
    Outside->setFocus();

    QTest::keyClick(Outside, Qt::Key_Left);
    QTest::keyClicks(Outside, QStringLiteral("abc"));
    QTest::keyClick(Outside, Qt::Key_Left);
    QTest::keyClick(Outside, Qt::Key_Delete);

    EXPECT_EQ(Outside->text(), QStringLiteral("ab"));
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(box->pos(), QPoint(25, 25));
    EXPECT_EQ(Panel->MarkCount(), 1);

    // The same key on the worksheet does reach it.
    Sheet->ScrollBox1->setFocus();
    // The same Left key, with the worksheet focused, snaps 25 to 20.
    Key(Qt::Key_Left);
    EXPECT_EQ(box->pos(), QPoint(20, 25));
}

// Ctrl+C copies the marked box while still in edit mode. After leaving edit mode, Ctrl+V and
// Delete change nothing, and all three presses are logged. Key with Ctrl delivers a Control press
// before V, hence Key_Control in the log.
TEST_F(TEditModeTest, OutsideEditModeTheLayerIsHiddenAndKeysDoNothing) {
    TBoxInstrument* box = AddBox(25, 25);
    Click(box);
    Key('C', Qt::ControlModifier);
    Panel->SetEditMode(false);
    EXPECT_TRUE(Panel->isHidden());
    Probe.Keys.clear();

    Key('V', Qt::ControlModifier);
    Key(Qt::Key_Delete);

    EXPECT_EQ(ListOrder(), (std::vector<const TSGElementBase*>{box}));
    EXPECT_EQ(Probe.Keys, (std::vector<int>{Qt::Key_Control, Qt::Key_V, Qt::Key_Delete}))
        << "every key went on to the focused control";
}

// A box of size 0×0 gets an overlay of kMinSide on each side at its own position, so it can still
// be hit. The point (103, 103) lies 3 px inside that square. Clicking there marks the overlay and
// shows the box's sheet.
TEST_F(TEditModeTest, AnInstrumentOfSizeZeroKeepsAnOverlayThatCanBeFoundAndMarked) {
    TBoxInstrument* box = AddBox(100, 100, 0, 0);
    TEditComp* overlay = OverlayOf(box);
    EXPECT_EQ(overlay->geometry(), QRect(100, 100, TEditComp::kMinSide, TEditComp::kMinSide));
    // A dashed outline shows where it is.
    EXPECT_EQ(overlay->grab().toImage().pixelColor(0, 0), QColor(Qt::darkGray));

    Press(overlay, QPoint(103, 103));
    Release(overlay, QPoint(103, 103));

    ASSERT_EQ(Panel->MarkCount(), 1);
    EXPECT_EQ(Panel->MarkedAt(0), overlay);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], box);
    ExpectFramesAround();

    // A side that has a size keeps it.
    box->SetWidth(40);
    EXPECT_EQ(overlay->geometry(), QRect(100, 100, 40, TEditComp::kMinSide));
}

// LoadFromText adds the two records to the box already in the list, so the count is 3 and the
// loaded ones are List[1] and List[2]. The size 100000 is clipped to kMaxExtent.
TEST_F(TEditModeTest, NoSnapshotGrowsWithTheSizeReadFromAFile) {
    TBoxInstrument* box = AddBox(0, 0);
    FileLoad.LoadFromText("SGTESTBOX\r\nsizex 100000\r\nsizey 100000\r\nfill 255\r\n"
                          "SGTESTBOX\r\nposx 1100\r\nsizex 1024\r\nsizey 1024\r\n");
    ASSERT_EQ(List.Count(), 3);
    auto* huge = static_cast<TBoxInstrument*>(AsWidget(List[1]));
    auto* large = static_cast<TBoxInstrument*>(AsWidget(List[2]));
    EXPECT_EQ(huge->size(), QSize(kMaxExtent, kMaxExtent));

    // Overlays keep a snapshot the size of their instrument up to 1024×1024. The clipped one keeps
    // none and is painted from the worksheet. The grab at (10, 10) shows it as pure blue.
    EXPECT_EQ(OverlayOf(box)->Picture().size(), QSize(kBoxWidth, kBoxHeight));
    EXPECT_EQ(OverlayOf(large)->Picture().size(), QSize(1024, 1024)) << "the largest kept as a snapshot";
    // Larger ones keep none; the layer shows them from the worksheet itself.
    EXPECT_TRUE(OverlayOf(huge)->Picture().isNull());
    EXPECT_EQ(Panel->grab(QRect(0, 0, 20, 20)).toImage().pixelColor(10, 10), QColor(0, 0, 255));
}

// The field's editingFinished fires when the press takes the focus, which moves the box to x = 200
// before the drag begins. The drag must count its 20 px from there, giving 220, not from the x =
// 50 seen before the press.
TEST_F(TEditModeTest, AnEditAppliedByThePressDoesNotShiftTheDragStart) {
    TBoxInstrument* box = AddBox(50, 50);
    // A field elsewhere holds a new X, typed but not confirmed: it applies when it loses the focus.
    QObject::connect(Outside, &QLineEdit::editingFinished, box, [box] { box->SetLeft(200); });
    Outside->setFocus();
    QTest::keyClicks(Outside, QStringLiteral("200"));
    ASSERT_TRUE(Outside->hasFocus());
    TEditComp* overlay = OverlayOf(box);
    const QPoint start(60, 60);

    Press(overlay, start);
    ASSERT_EQ(box->x(), 200) << "the press took the focus, and the edit was applied";
    MoveTo(overlay, start + QPoint(20, 0));
    Release(overlay, start + QPoint(20, 0));

    // Dragged by the 20 pixels the pointer travelled, from where the edit put it.
    EXPECT_EQ(box->pos(), QPoint(220, 50));
    // The overlay must end up on the instrument's geometry, not on the old position plus the
    // offset.
    EXPECT_EQ(overlay->geometry(), box->geometry());
}

// The left drag has moved the overlay by 30, to (80, 50). A right press and release during the
// drag open no menu, show no sheet and move nothing. The drag goes on to the total offset (40,
// 10), and its own left release puts the box at (90, 60).
TEST_F(TEditModeTest, ARightPressDuringALeftDragChangesNothingAndTheDragEndsWithItsOwnRelease) {
    TBoxInstrument* box = AddBox(50, 50);
    TEditComp* overlay = OverlayOf(box);
    const QPoint start(60, 60);
    Press(overlay, start);
    MoveTo(overlay, start + QPoint(30, 0));
    ASSERT_EQ(overlay->pos(), QPoint(80, 50));

    Press(overlay, start + QPoint(30, 0), Qt::RightButton);
    Release(overlay, start + QPoint(30, 0), Qt::RightButton);
    EXPECT_FALSE(Sheet->PopupMenu1->isVisible()) << "no menu in the middle of a drag";
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(box->pos(), QPoint(50, 50)) << "the drag goes on";

    MoveTo(overlay, start + QPoint(40, 10));
    Release(overlay, start + QPoint(40, 10));

    EXPECT_EQ(box->pos(), QPoint(90, 60));
    EXPECT_EQ(overlay->geometry(), box->geometry());
    ExpectFramesAround();
}

TEST_F(TEditModeTest, TheLayerShowsTheWorksheetAsItIsAfterEveryMoveAndWhileADragCarriesAnInstrument) {
    TBoxInstrument* box = AddBox(100, 100);
    box->SetFill(0x0000FF);
    const QColor blue(0, 0, 255);
    // Pending events are processed first, so repaints after a move show up before the single pixel
    // is grabbed.
    const auto shownAt = [&](QPoint point) {
        QCoreApplication::processEvents();
        return Panel->grab(QRect(point, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    EXPECT_EQ(shownAt(QPoint(105, 110)), blue);

    // Right takes the box from 100 to 110. (105, 110) is then left of it and shows the sheet
    // colour, while (165, 110) lies inside it and shows blue.
    Click(box);
    Key(Qt::Key_Right);
    ASSERT_EQ(box->pos(), QPoint(110, 100));
    EXPECT_EQ(shownAt(QPoint(105, 110)), TRunSheet::kEditColor) << "the place it left";
    EXPECT_EQ(shownAt(QPoint(165, 110)), blue) << "the place it took";

    // A drag carries the overlay with its snapshot; the worksheet beneath no longer shows it.
    TEditComp* overlay = OverlayOf(box);
    // The move from (120, 110) to (220, 110) carries the overlay 100 px, to (210, 100). While it
    // is carried, the layer no longer paints the box at its old place. The overlay draws its own
    // blue snapshot.
    Press(overlay, QPoint(120, 110));
    MoveTo(overlay, QPoint(220, 110));
    ASSERT_EQ(overlay->pos(), QPoint(210, 100));
    EXPECT_TRUE(Panel->Carried(overlay));
    EXPECT_EQ(shownAt(QPoint(120, 110)), TRunSheet::kEditColor);
    EXPECT_EQ(overlay->grab(QRect(5, 5, 1, 1)).toImage().pixelColor(0, 0), blue);
    // After the release the box stands at (210, 100). Its old place stays in the sheet colour, and
    // (215, 110) lies inside the moved box.
    Release(overlay, QPoint(220, 110));
    EXPECT_EQ(box->pos(), QPoint(210, 100));
    EXPECT_EQ(shownAt(QPoint(120, 110)), TRunSheet::kEditColor);
    EXPECT_EQ(shownAt(QPoint(215, 110)), blue);
}

} // namespace
