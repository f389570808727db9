/*
 * Tests the shared instrument base through TPlainInstrument, a minimal kind that counts caption
 * updates and logs its creation and destruction hooks. The tests cover finishing an instrument
 * from its kind record, listing and destroy order, identifiers, what the shared setters renew, the
 * saved keys, the host's send and connection pass-through, run visibility, text metrics, bounds on
 * position and size, formula fault marks, and eliding caption labels, both with ShowCaption alone
 * and across several real kinds. Every instrument is added through the fixture, whose counters and
 * destroyed list record how the base calls back into the host.
 */
#include "instruments/SGElement.h"

#include "InstrumentHostFixture.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGFileRec.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGStringSend.h"
#include "instruments/SGled.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The smallest kind there is: it records what the base asks of it.
class TPlainInstrument : public TSGElement {
public:
    // Every flag and size here differs from the button's defaults, so the creation test can tell
    // that each field is copied from the record and not left at a default.
    static constexpr TKindRecord kRecord{
        .KindCode = 77,
        .TypeName = "SGPlain",
        .SectionName = "SGPLAIN",
        .FormulaKind = kFormulaText,
        .WantsTick = true,
        .WantsStream = true,
        .HiddenInRun = true,
        .DefaultWidth = 70,
        .DefaultHeight = 30,
    };
    static const TInstrumentKind& Kind() {
        // The settings list fixes both which keys are saved and their order, as the section test
        // below shows: denom, source, position, size, showName, showSource.
        static const TInstrumentKind kind{
            kRecord,
            {&NameSetting(), &SourceSetting(), &PositionSetting(), &SizeSetting(), &ShowNameSetting(),
             &ShowSourceSetting()},
            nullptr,
            [](TInstrumentHost& host) -> TSGElement* { return new TPlainInstrument(host); },
        };
        return kind;
    }

    explicit TPlainInstrument(TInstrumentHost& host) : TSGElement(host, kRecord) {}

    // Only counts calls, so tests can tell which setters refresh the caption and that creation
    // refreshes it once.
    void UpdateCaption() override { ++CaptionUpdates; }

    int CaptionUpdates = 0;
    // What this instrument saw of its own end, for the test that destroys it.
    static inline std::vector<std::string> Events;

protected:
    // Logs whether the instrument is already listed and visible when Created runs; the test
    // expects both, so the base lists and shows the instrument before this hook.
    void Created() override {
        Events.push_back(std::string("created, listed ") +
                         (Host().Instruments().Contains(this) ? "yes" : "no") + ", visible " +
                         (isVisible() ? "yes" : "no"));
    }
    // Logs that the instrument is still listed when this hook runs, before the host is told.
    void BeforeDestroy() override {
        Events.push_back(std::string("before destroy, listed ") +
                         (Host().Instruments().Contains(this) ? "yes" : "no"));
    }
};

class SGElementTest : public InstrumentHostTest {
protected:
    void SetUp() override {
        InstrumentHostTest::SetUp();
        // The base SetUp runs first so the host exists before the log is reset.
        TPlainInstrument::Events.clear();
    }
    TPlainInstrument* addPlain() { return add<TPlainInstrument>(TPlainInstrument::Kind()); }
};

TEST_F(SGElementTest, CreateFinishesTheInstrumentFromItsKindRecordInOnePlace) {
    TPlainInstrument* element = addPlain();

    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->FKindCode, 77);
    EXPECT_EQ(element->FTypeName, "SGPlain");
    EXPECT_EQ(element->FFormulaKind, kFormulaText);
    EXPECT_TRUE(element->FWantsTick);
    EXPECT_TRUE(element->FWantsStream);
    EXPECT_TRUE(element->FHiddenInRun);
    EXPECT_FALSE(element->FIsSubElement);
    EXPECT_EQ(element->geometry(), QRect(0, 0, 70, 30));
    EXPECT_EQ(element->parentWidget(), surface.get());
    EXPECT_FALSE(element->isHidden());
    EXPECT_NE(element->FEditComp, nullptr);
    EXPECT_EQ(element->FFileSet, &sectionFor(TPlainInstrument::Kind()));
    // One caption update comes from creation itself.
    EXPECT_EQ(element->CaptionUpdates, 1);
    EXPECT_EQ(TPlainInstrument::Events, std::vector<std::string>{"created, listed yes, visible yes"});
}

TEST_F(SGElementTest, AnInstrumentIsListedOnceUntilDestroyAndTheHostMeetsItWhole) {
    TPlainInstrument* first = addPlain();
    TPlainInstrument* second = addPlain();
    ASSERT_EQ(instruments.Count(), 2);
    EXPECT_EQ(instruments[0], first);
    EXPECT_EQ(instruments[1], second);

    // The expected order is: the kind's BeforeDestroy while still listed, then removal, then one
    // host notification that no longer finds it listed; the widget is deleted too, leaving one
    // child on the surface.
    first->Destroy();

    ASSERT_EQ(instruments.Count(), 1);
    EXPECT_EQ(instruments[0], second);
    // The kind still saw itself listed; the host was told once, after the instrument left the list.
    EXPECT_EQ(TPlainInstrument::Events.back(), "before destroy, listed yes");
    EXPECT_EQ(destroyed, std::vector<const TSGElement*>{first});
    EXPECT_EQ(destroyedStillListed, std::vector<bool>{false});
    EXPECT_EQ(surface->children().size(), 1);
}

// Deleting the surface deletes its child widgets directly, and each instrument still leaves the
// list and reaches the host's destroyed callback.
TEST_F(SGElementTest, AnInstrumentFreedWithItsSurfaceStillLeavesTheHost) {
    addPlain();
    addPlain();

    surface.reset();

    EXPECT_EQ(instruments.Count(), 0);
    EXPECT_EQ(destroyed.size(), 2U);
}

// Twenty instruments are enough to show the identifiers are never 0 and are distinct within a
// host.
TEST_F(SGElementTest, IdentifiersAreDistinctAndNeverZero) {
    std::vector<uint32_t> seen;
    for (int i = 0; i < 20; ++i) {
        const uint32_t identifier = addPlain()->Identifier();
        EXPECT_NE(identifier, 0U);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), identifier), 0);
        seen.push_back(identifier);
    }
}

// Each of the six setters renews the overlay and the mark frame once; only the two show flags also
// update the caption (+2).
TEST_F(SGElementTest, SharedSettingsRenewTheOverlayAndTheCaption) {
    TPlainInstrument* element = addPlain();
    overlayRenewals = 0;
    markFrameUpdates = 0;
    const int captions = element->CaptionUpdates;

    element->SetLeft(10);
    element->SetTop(20);
    element->SetWidth(120);
    element->SetHeight(40);
    element->SetShowName(true);
    element->SetShowSource(true);

    EXPECT_EQ(element->geometry(), QRect(10, 20, 120, 40));
    EXPECT_EQ(overlayRenewals, 6);
    EXPECT_EQ(markFrameUpdates, 6);
    EXPECT_EQ(element->CaptionUpdates, captions + 2);
    EXPECT_TRUE(element->FShowName);
    EXPECT_TRUE(element->FShowSource);

    // While sync is suspended, a move renews nothing; resuming renews once, not once per change
    // made in between.
    element->SetSyncSuspended(true);
    element->SetLeft(30);
    EXPECT_EQ(overlayRenewals, 6);
    element->SetSyncSuspended(false);
    EXPECT_EQ(overlayRenewals, 7);
}

// Only the settings in the kind's list are written, in that order, and the size is the record's
// default 70x30.
TEST_F(SGElementTest, SharedSettingsAreSavedUnderTheirKeys) {
    TPlainInstrument* element = addPlain();
    element->SetName("Lampe");
    element->SetSource("#4");
    element->SetLeft(5);
    element->SetTop(6);
    element->SetShowName(true);

    EXPECT_EQ(sectionOf(*element), "SGPLAIN\r\n"
                                   "denom \"Lampe\"\r\n"
                                   "source \"#4\"\r\n"
                                   "position x=5 y=6\r\n"
                                   "size x=70 y=30\r\n"
                                   "showName true\r\n"
                                   "showSource false\r\n");
}

// Disconnected, the host drops the send, so sent stays empty; after connecting the same call goes
// through, and the project folder is handed back unchanged.
TEST_F(SGElementTest, TheHostCarriesSendsConnectionAndProjectFolder) {
    TPlainInstrument* element = addPlain();
    element->Host().Send("#5F1;");
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(element->Host().IsConnected());

    connected = true;
    projectFolder = "/tmp/anlage/";
    element->Host().Send("#5F1;");

    EXPECT_EQ(sent, std::vector<std::string>{"#5F1;"});
    EXPECT_TRUE(element->Host().IsConnected());
    EXPECT_EQ(element->Host().ProjectFolder(), "/tmp/anlage/");
}

// Only instruments with FHiddenInRun that are not sub-elements hide for run mode; companions stay
// visible even though their kind record also sets FHiddenInRun.
TEST_F(SGElementTest, OnlyInstrumentsHiddenInRunAndNotCompanionsFollowTheRunVisibility) {
    TPlainInstrument* plain = addPlain();
    plain->FHiddenInRun = false;
    TPlainInstrument* hiddenInRun = addPlain();
    TPlainInstrument* companion = addPlain();
    companion->FIsSubElement = true;

    SetRunVisibility(instruments, false);
    EXPECT_FALSE(plain->isHidden());
    EXPECT_TRUE(hiddenInRun->isHidden());
    EXPECT_FALSE(companion->isHidden());

    SetRunVisibility(instruments, true);
    EXPECT_FALSE(hiddenInRun->isHidden());
    EXPECT_EQ(AsWidget(hiddenInRun), hiddenInRun);
}

// Widths grow with text length and font size and are 0 for empty text; heights grow with the font
// and are never 0.
TEST(SGElementTextTest, TextMetricsGrowWithTextAndFont) {
    QFont small;
    small.setPointSize(8);
    QFont large;
    large.setPointSize(24);
    EXPECT_EQ(TextWidthOf(QString(), small), 0);
    EXPECT_GT(TextWidthOf(QStringLiteral("WW"), small), TextWidthOf(QStringLiteral("W"), small));
    EXPECT_GT(TextWidthOf(QStringLiteral("W"), large), TextWidthOf(QStringLiteral("W"), small));
    EXPECT_GT(TextHeightOf(large), TextHeightOf(small));
    EXPECT_GT(TextHeightOf(small), 0);
}

// Places are clamped to ±kMaxPlace and sizes to 0..kMaxExtent, so even int32 extremes give a
// usable geometry; a size of 0 stays 0.
TEST_F(SGElementTest, PositionAndSizeAreBoundedSoThatNothingGrowsWithThem) {
    struct Case {
        const char* name;
        int32_t left;
        int32_t top;
        int32_t width;
        int32_t height;
        QRect bounds;
    };
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    constexpr int32_t kSmallest = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"ordinary", 10, 20, 300, 40, QRect(10, 20, 300, 40)},
        {"size from a file of 100000", 0, 0, 100000, 100000, QRect(0, 0, kMaxExtent, kMaxExtent)},
        {"largest numbers", kLargest, kLargest, kLargest, kLargest,
         QRect(kMaxPlace, kMaxPlace, kMaxExtent, kMaxExtent)},
        {"smallest numbers", kSmallest, kSmallest, kSmallest, kSmallest, QRect(-kMaxPlace, -kMaxPlace, 0, 0)},
        {"size 0 stays", 5, 5, 0, 0, QRect(5, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        TPlainInstrument* element = add<TPlainInstrument>(TPlainInstrument::Kind());
        element->SetLeft(c.left);
        element->SetTop(c.top);
        element->SetWidth(c.width);
        element->SetHeight(c.height);
        EXPECT_EQ(element->geometry(), c.bounds) << c.name;
    }
}

// "#1+#2" is marked as a fault with a tooltip naming the rule; the instrument with a valid formula
// and the one with an empty formula are not marked.
TEST_F(SGElementTest, AFormulaFaultIsMarkedOverTheWholeInstrumentAndTakenAwayAgain) {
    TPlainInstrument* element = add<TPlainInstrument>(TPlainInstrument::Kind());
    element->SetSource("#1+#2");
    element->FFormulaValid = false;
    TPlainInstrument* valid = add<TPlainInstrument>(TPlainInstrument::Kind());
    valid->SetSource("#1");
    valid->FFormulaValid = true;
    TPlainInstrument* empty = add<TPlainInstrument>(TPlainInstrument::Kind());
    empty->FFormulaValid = false;

    ShowFormulaFaults(instruments, true);

    EXPECT_TRUE(element->HasFormulaFault());
    EXPECT_EQ(element->toolTip(), "Binding: Exactly one channel expected");
    // The mark is a child widget covering the instrument; it passes mouse events through, so the
    // instrument below still gets clicks.
    auto* mark = element->findChild<QWidget*>(QStringLiteral("FormulaFault"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->geometry(), element->rect());
    EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Drawn in red over the instrument: its outline and its corner badge.
    const QImage picture = element->grab().toImage();
    // Samples a pixel on the left edge and one near the top-right corner, where the outline and
    // the badge are drawn.
    EXPECT_EQ(picture.pixelColor(0, element->height() / 2), QColor(220, 0, 0));
    EXPECT_EQ(picture.pixelColor(element->width() - 3, 3), QColor(220, 0, 0));
    EXPECT_FALSE(valid->HasFormulaFault());
    // An empty formula names nothing yet; that is not a fault.
    EXPECT_FALSE(empty->HasFormulaFault());

    // The mark follows a resize of the instrument.
    element->SetWidth(150);
    EXPECT_EQ(mark->geometry(), element->rect());

    ShowFormulaFaults(instruments, false);
    EXPECT_FALSE(element->HasFormulaFault());
    EXPECT_EQ(element->toolTip(), QString());
}

// A caption label shows its text whole where it fits, else cut on the right with "…" and the
// whole text as its tooltip; it follows the label's width and font.
TEST(ShowCaption, CutsWhatDoesNotFitAndFollowsTheLabel) {
    QLabel label;
    label.resize(80, 20);
    // Shown so that the later resizes and font change reach the label as events and make it fit
    // the text again.
    label.show();
    ShowCaption(label, QStringLiteral("Kurz"));
    EXPECT_EQ(label.text(), QStringLiteral("Kurz"));
    EXPECT_EQ(label.toolTip(), QString());

    const QString longText = QStringLiteral("Temperatur im Kessel links oben =#3*2+1");
    ShowCaption(label, longText);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_TRUE(longText.startsWith(label.text().chopped(1))) << "its beginning shows";
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
    EXPECT_EQ(label.toolTip(), longText);
    // CaptionOf gives the whole text even while the label shows a cut one.
    EXPECT_EQ(CaptionOf(label), longText);

    label.resize(2000, 20);
    EXPECT_EQ(label.text(), longText) << "widened, it shows whole again";
    EXPECT_EQ(label.toolTip(), QString());

    // A larger font on the same width cuts again, so the label also reacts to font changes, not
    // only to resizes.
    QFont big = label.font();
    big.setPixelSize(200);
    label.setFont(big);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << "a larger font cuts it again";
    EXPECT_EQ(label.toolTip(), longText);
}

class CaptionKindsTest : public InstrumentHostTest {
protected:
    // The name is set after the show flag so that it appears, then the width shrinks to 60 so that
    // the long name cannot fit.
    template <class T> QLabel* captionOf(const TInstrumentKind& kind) {
        T* instrument = add<T>(kind);
        instrument->SetShowName(true);
        instrument->SetName(kLongName);
        instrument->SetWidth(60);
        return instrument->FCaption;
    }

    // As long as a name may be.
    static constexpr const char* kLongName = "Vorlauf Heizkreis Erdgeschoss li";
};

// Every kind with a caption label cuts a caption too long for it the same way.
TEST_F(CaptionKindsTest, EveryCaptionThatDoesNotFitEndsInAnEllipsisWithTheWholeTextAsTooltip) {
    // Each entry builds a different kind through the same helper, so one loop checks that they all
    // cut the caption the same way.
    const std::pair<const char*, std::function<QLabel*()>> kinds[] = {
        {"analog gauge", [this] { return captionOf<TSGAnalogDisp>(TSGAnalogDisp::Kind()); }},
        {"numeric display", [this] { return captionOf<TSGNumericDisp>(TSGNumericDisp::Kind()); }},
        {"string sender", [this] { return captionOf<TSGStringSend>(TSGStringSend::Kind()); }},
        {"lamp", [this] { return captionOf<TSGled>(TSGled::Kind()); }},
        {"file recorder", [this] { return captionOf<TSGFileRec>(TSGFileRec::Kind()); }},
    };
    for (const auto& [name, make] : kinds) {
        QLabel* caption = make();
        ASSERT_NE(caption, nullptr) << name;
        const QString whole = CaptionOf(*caption);
        // Starts with the name; a kind may add more after it.
        EXPECT_TRUE(whole.startsWith(QString::fromLatin1(kLongName))) << name << ": " << whole.toStdString();
        EXPECT_TRUE(caption->text().endsWith(QChar(0x2026))) << name << ": " << caption->text().toStdString();
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width())
            << name;
        // right() is left + width - 1 in the instrument's coordinates, so 59 is the last pixel
        // inside a width of 60.
        EXPECT_LE(caption->geometry().right(), 59) << name << ": the caption stays inside the instrument";
        EXPECT_EQ(caption->toolTip(), whole) << name;
    }
}

} // namespace
