// Copy and paste of instruments through the clipboard, from the menus and with Ctrl+C / Ctrl+V.
#include "EditFixture.h"

#include <QMimeData>

#include <array>
#include <functional>

namespace {

// Edit-sheet fixture whose helpers read the instruments that pastes add and drive the sheet's
// context menu and the clipboard directly.
class TCopyPasteTest : public TEditFixture {
protected:
    // The instruments made since the list had `before` entries.
    std::vector<TBoxInstrument*> MadeSince(int before) const {
        std::vector<TBoxInstrument*> made;
        for (int i = before; i < List.Count(); ++i)
            made.push_back(dynamic_cast<TBoxInstrument*>(AsWidget(List[i])));
        return made;
    }
    // A right-click on an empty spot of the sheet opens the sheet menu. The press also clears any
    // mark. The menu is hidden afterwards so the next call can open it again.
    void PasteFromSheetMenu() {
        QTest::mouseClick(Panel.data(), Qt::RightButton, {}, QPoint(600, 500));
        ASSERT_TRUE(Sheet->PopupMenu2->isVisible());
        Sheet->MenuItem_Paste1->trigger();
        Sheet->PopupMenu2->hide();
    }
    // An empty run argument leaves the run format out altogether. The clipboard takes ownership of
    // the released mime data, as QClipboard::setMimeData does.
    static void SetClipboard(const QByteArray& reference, const QByteArray& run) {
        auto data = std::make_unique<QMimeData>();
        data->setData(TCopyPaste::kFormatName, reference);
        if (!run.isEmpty())
            data->setData(TCopyPaste::kRunFormatName, run);
        QGuiApplication::clipboard()->setMimeData(data.release());
    }
};

// The clipboard holds only the instrument's identifier, so a rename made after copying still shows
// up in the copy. The copy lands at the origin with a new identifier and its own overlay. The
// source stays the one marked instrument.
TEST_F(TCopyPasteTest, PasteCopiesTheSettingsTheInstrumentHasAtPastingTime) {
    TBoxInstrument* source = AddBox(120, 80, 70, 40);
    source->SetName("Druck");
    source->SetSource("#5+1");
    source->SetFill(0x3366CC);
    Click(source);
    Key('C', Qt::ControlModifier);
    source->SetName("Temperatur");
    // The overlays are counted before pasting, to prove that exactly one is added.
    const int overlays = static_cast<int>(Panel->EditCompList().size());

    Key('V', Qt::ControlModifier);

    const std::vector<TBoxInstrument*> made = MadeSince(1);
    ASSERT_EQ(made.size(), 1u);
    TBoxInstrument* copy = made.front();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FName, "Temperatur");
    EXPECT_EQ(copy->FSource, "#5+1");
    int32_t fill = 0;
    copy->GetFill(fill);
    EXPECT_EQ(fill, 0x3366CC);
    EXPECT_EQ(copy->geometry(), QRect(0, 0, 70, 40)) << "the copy lies at the origin";
    EXPECT_NE(copy->Identifier(), source->Identifier());
    ASSERT_EQ(Panel->EditCompList().size(), overlays + 1);
    EXPECT_EQ(OverlayOf(copy)->geometry(), copy->geometry());
    EXPECT_EQ(OverlayOf(copy)->Picture().toImage(), OverlayOf(source)->Picture().toImage())
        << "the copy shows the new name as the source does";
    EXPECT_EQ(Panel->MarkCount(), 1) << "pasting marks nothing";
    EXPECT_EQ(Panel->MarkedAt(0), OverlayOf(source));
}

// Copying drops the text that was on the clipboard and leaves exactly the two formats. The
// reference is the identifier's four bytes, and pasting resolves it back to the same box.
TEST_F(TCopyPasteTest, CopyReplacesEverythingOnTheClipboard) {
    QGuiApplication::clipboard()->setText(QStringLiteral("Hallo"));
    TBoxInstrument* box = AddBox(10, 10);

    CopyPaste.Copy(box);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(data->formats(), (QStringList{TCopyPaste::kFormatName, TCopyPaste::kRunFormatName}));
    EXPECT_EQ(data->data(TCopyPaste::kFormatName), TCopyPaste::IdentifierBytes(box->Identifier()));
    EXPECT_EQ(data->data(TCopyPaste::kFormatName).size(), 4);
    bool ok = false;
    EXPECT_EQ(CopyPaste.Paste(ok), box);
    EXPECT_TRUE(ok);
}

// Both Ctrl+V and the menu find the reference well formed, but the instrument behind it is gone,
// so the list stays empty.
TEST_F(TCopyPasteTest, CopyThenDeleteThenPasteCreatesNothing) {
    TBoxInstrument* box = AddBox(10, 10);
    Click(box);
    Key('C', Qt::ControlModifier);
    Key(Qt::Key_Delete);
    ASSERT_EQ(List.Count(), 0);

    Key('V', Qt::ControlModifier);
    PasteFromSheetMenu();

    EXPECT_EQ(List.Count(), 0);
    bool ok = false;
    EXPECT_EQ(CopyPaste.Paste(ok), nullptr);
    EXPECT_TRUE(ok) << "the reference is of this run, its instrument is gone";
}

TEST_F(TCopyPasteTest, ThreePastesStackThreeCopiesAtTheOrigin) {
    TBoxInstrument* source = AddBox(200, 150);
    // A right-click on the box opens the instrument menu, which holds the Copy entry, not the
    // sheet menu.
    Click(source, {}, Qt::RightButton);
    ASSERT_TRUE(Sheet->PopupMenu1->isVisible());
    Sheet->MenuItem_Copy->trigger();
    Sheet->PopupMenu1->hide();

    for (int i = 0; i < 3; ++i)
        PasteFromSheetMenu();

    const std::vector<TBoxInstrument*> made = MadeSince(1);
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->pos(), QPoint(0, 0));
        EXPECT_EQ(OverlayOf(made[i])->pos(), QPoint(0, 0));
        if (i == 0)
            continue;
        // Each new copy is stacked above the one before, and its overlay comes later among the
        // panel's children.
        EXPECT_GT(StackIndex(made[i]), StackIndex(made[i - 1])) << "later copies lie on top";
        EXPECT_GT(Panel->children().indexOf(OverlayOf(made[i])),
                  Panel->children().indexOf(OverlayOf(made[i - 1])));
    }
    EXPECT_EQ(Panel->MarkCount(), 0) << "the press on the empty sheet cleared the mark";
    ExpectLayerOnTop();
    // At the origin the newest copy's overlay is hit first.
    EXPECT_EQ(Sheet->Surface()->childAt(QPoint(5, 5)), OverlayOf(made.back()));
}

// ok tells whether the clipboard held a well-formed reference of this run. The result tells
// whether an instrument with that identifier still lives. Only the last case has both, so only it
// makes a copy from the menu.
TEST_F(TCopyPasteTest, PasteTakesOnlyAReferenceOfThisRunToALiveInstrument) {
    struct TCase {
        const char* Name;
        std::function<void(const TSGElement&)> Fill;
        bool Ok;
        bool Pastes;
    };
    QByteArray otherRun = TCopyPaste::RunIdentity();
    // XOR with a non-zero mask always changes the byte, so this identity differs from the current
    // run's identity.
    otherRun[0] = static_cast<char>(otherRun[0] ^ 0x5A);
    const std::array cases = {
        TCase{"text from another program",
              [](const TSGElement&) { QGuiApplication::clipboard()->setText(QStringLiteral("1234")); }, false,
              false},
        TCase{"three bytes",
              [](const TSGElement& e) {
                  SetClipboard(TCopyPaste::IdentifierBytes(e.Identifier()).left(3),
                               TCopyPaste::RunIdentity());
              },
              false, false},
        TCase{
            "another run of the program",
            [&](const TSGElement& e) { SetClipboard(TCopyPaste::IdentifierBytes(e.Identifier()), otherRun); },
            false, false},
        TCase{"no run at all",
              [](const TSGElement& e) { SetClipboard(TCopyPaste::IdentifierBytes(e.Identifier()), {}); },
              false, false},
        TCase{"an identifier no instrument has",
              [](const TSGElement& e) {
                  // 1000 is added to the box's identifier so that the reference is well formed but
                  // points at no instrument.
                  SetClipboard(TCopyPaste::IdentifierBytes(e.Identifier() + 1000), TCopyPaste::RunIdentity());
              },
              true, false},
        TCase{"a reference of this run",
              [](const TSGElement& e) {
                  SetClipboard(TCopyPaste::IdentifierBytes(e.Identifier()), TCopyPaste::RunIdentity());
              },
              true, true},
    };
    TBoxInstrument* box = AddBox(300, 300);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Fill(*box);
        // ok starts at the opposite of the expected value, which proves that Paste wrote it.
        bool ok = !c.Ok;
        TSGElement* found = CopyPaste.Paste(ok);
        EXPECT_EQ(ok, c.Ok);
        EXPECT_EQ(found, c.Pastes ? box : nullptr);

        const int before = List.Count();
        PasteFromSheetMenu();
        EXPECT_EQ(List.Count(), before + (c.Pastes ? 1 : 0));
    }
}

TEST_F(TCopyPasteTest, CtrlVPastesWithoutMarksAndLeavesTheKey) {
    TBoxInstrument* box = AddBox(100, 100);
    CopyPaste.Copy(box);
    // Focus goes to the scroll box so that the keys reach the probe, whose record is cleared after
    // the copy.
    Sheet->ScrollBox1->setFocus();
    Probe.Keys.clear();

    Key('V', Qt::ControlModifier);

    EXPECT_EQ(MadeSince(1).size(), 1u);
    EXPECT_EQ(Probe.Keys, (std::vector<int>{Qt::Key_Control, Qt::Key_V})) << "without marks the keys go on";
}

// Without marks, Ctrl+C leaves the clipboard alone. With three marks it copies the one marked
// first, which is boxes[1] and not the first in the list.
TEST_F(TCopyPasteTest, CtrlCCopiesTheFirstMarkedAndNothingWithoutMarks) {
    std::array<TBoxInstrument*, 3> boxes = {AddBox(10, 10), AddBox(100, 10), AddBox(200, 10)};
    QGuiApplication::clipboard()->setText(QStringLiteral("Hallo"));
    Sheet->ScrollBox1->setFocus();

    Key('C', Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hallo"));

    Click(boxes[1]);
    Click(boxes[0], Qt::ControlModifier);
    Click(boxes[2], Qt::ControlModifier);
    Probe.Keys.clear();
    Key('C', Qt::ControlModifier);

    bool ok = false;
    EXPECT_EQ(CopyPaste.Paste(ok), boxes[1]);
    EXPECT_TRUE(Probe.Keys.empty()) << "with marks every key is consumed";
}

TEST_F(TCopyPasteTest, CopyFromTheMenuOfAnInstrumentThatIsGoneDoesNothing) {
    TBoxInstrument* box = AddBox(10, 10);
    Click(box, {}, Qt::RightButton);
    QGuiApplication::clipboard()->setText(QStringLiteral("Hallo"));
    // The box is destroyed while its menu is still open, so the Copy entry has no instrument left
    // to copy.
    box->Destroy();

    Sheet->MenuItem_Copy->trigger();

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hallo"));
}

} // namespace
