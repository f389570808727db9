// What every instrument kind promises, checked the same way for each: it is listed once and
// gone after deletion, its duplicate lands at 0,0 with its settings, its section reads back the
// same, every row of its property sheet loads and applies its value, and its add button makes one.
#include "core/Formula.h"
#include "core/Terminal.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGButton.h"
#include "instruments/SGFileRec.h"
#include "instruments/SGled.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGStringSend.h"
#include "instruments/SGTimeChart.h"
#include "instruments/SheetBuilder.h"
#include "project/FileLoad.h"
#include "ui/ProgramFixture.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A sheet builder that checks, row by row, that each setting can be read from the instrument
// and written back to it unchanged.
class TRowProbe final : public TSheetBuilder {
public:
    // FSection renders the instrument's whole saved section on each call, so a probe compares text
    // written before and after a write rather than the value alone.
    TRowProbe(TSGElement& element, std::function<std::string()> section)
        : FElement(element), FSection(std::move(section)) {}

    // Titles, lines and help texts count as rows too, because the test compares Rows with the
    // number of entries the property panel builds for the kind.
    void Title(const QString&) override { ++Rows; }
    void Line() override { ++Rows; }
    void Help(int, const QString&) override { ++Rows; }
    void Text(const QString& caption, const TSetting<std::string>& text) override { row(caption, text); }
    // Formula and output rows get no caption from the sheet, so a fixed caption is used only to
    // label failure messages.
    void Formula(const TSetting<std::string>& formula) override {
        row(QStringLiteral("Signaleingang"), formula);
    }
    void TextWithCheck(const QString& caption, const QString&, const TSetting<std::string>& text,
                       const TSetting<bool>& check) override {
        row(caption, text, check);
    }
    void FormulaWithCheck(const TSetting<std::string>& formula, const TSetting<bool>& check) override {
        row(QStringLiteral("Eingang"), formula, check);
    }
    void CaptionedFormulaWithCheck(const QString& caption, const QString&, const TSetting<std::string>& formula,
                                   const TSetting<bool>& check) override {
        row(caption, formula, check);
    }
    void OutputWithCheck(const TSetting<std::string>& output, const TSetting<bool>& check) override {
        row(QStringLiteral("Signalausgang"), output, check);
    }
    void IntPair(const QString& caption, const QString&, const QString&, const TSetting<int32_t>& first,
                 const TSetting<int32_t>& second) override {
        row(caption, first, second);
    }
    void RealPair(const QString& caption, const QString&, const QString&, const TSetting<double>& first,
                  const TSetting<double>& second) override {
        row(caption, first, second);
    }
    void IntField(const QString& caption, const TSetting<int32_t>& value) override { row(caption, value); }
    void RealField(const QString& caption, const TSetting<double>& value) override { row(caption, value); }
    void IntDouble(const QString& caption1, const QString&, const TSetting<int32_t>& first,
                   const TSetting<int32_t>& second) override {
        row(caption1, first, second);
    }
    void RealDouble(const QString& caption1, const QString&, const TSetting<double>& first,
                    const TSetting<double>& second) override {
        row(caption1, first, second);
    }
    void Check(const QString& caption, const QString&, const TSetting<bool>& value) override {
        row(caption, value);
    }
    void Color(const QString& caption, const TSetting<TColor>& value) override { row(caption, value); }
    void Font(const QString& caption, const TSetting<TFontData>& value) override { row(caption, value); }
    void FileChoice(const QString& caption, const TSetting<std::string>& value) override {
        row(caption, value);
    }

    int Rows = 0;
    // The keys of the settings the rows name.
    std::vector<std::string> Keys;

private:
    // Counts the row once, records the key of every setting it names, then probes each setting in
    // argument order. An IntPair, for example, adds two keys and runs two probes but counts as one
    // row.
    template <class... T> void row(const QString& caption, const TSetting<T>&... settings) {
        ++Rows;
        (Keys.push_back(settings.Key()), ...);
        (probe(caption, settings), ...);
    }
    // Reads the value through the setting's accessor and writes the same value back. The section
    // text must match what it was before, so a setter that changes the value it was given shows up
    // as changed text. Get and Set must both report success.
    template <class T> void probe(const QString& caption, const TSetting<T>& setting) {
        const std::string before = FSection();
        const auto accessor = setting.Accessor();
        T value{};
        EXPECT_TRUE(accessor->Get(FElement, value)) << caption.toStdString() << ": not readable";
        EXPECT_TRUE(accessor->Set(FElement, value)) << caption.toStdString() << ": not writable";
        EXPECT_EQ(FSection(), before) << caption.toStdString() << ": writing the value read changed it";
    }

    TSGElement& FElement;
    std::function<std::string()> FSection;
};

// A sheet builder that gives every number a row names the most extreme values a file or a field
// can hold, one setting at a time, and draws the instrument after each: nothing may allocate or
// draw in proportion to such a value, and the instrument keeps a size that can be drawn.
class TExtremeProbe final : public TSheetBuilder {
public:
    explicit TExtremeProbe(TSGElement& element) : FElement(element) {}

    // Rows holding no number are skipped; only integer, real and font-size settings are tried
    // here.
    void Title(const QString&) override {}
    void Line() override {}
    void Help(int, const QString&) override {}
    void Text(const QString&, const TSetting<std::string>&) override {}
    void Formula(const TSetting<std::string>&) override {}
    void TextWithCheck(const QString&, const QString&, const TSetting<std::string>&, const TSetting<bool>&) override {}
    void FormulaWithCheck(const TSetting<std::string>&, const TSetting<bool>&) override {}
    void CaptionedFormulaWithCheck(const QString&, const QString&, const TSetting<std::string>&,
                                   const TSetting<bool>&) override {}
    void OutputWithCheck(const TSetting<std::string>&, const TSetting<bool>&) override {}
    void IntPair(const QString& caption, const QString&, const QString&, const TSetting<int32_t>& first,
                 const TSetting<int32_t>& second) override {
        probe(caption, first);
        probe(caption, second);
    }
    void RealPair(const QString& caption, const QString&, const QString&, const TSetting<double>& first,
                  const TSetting<double>& second) override {
        probe(caption, first);
        probe(caption, second);
    }
    void IntField(const QString& caption, const TSetting<int32_t>& value) override { probe(caption, value); }
    void RealField(const QString& caption, const TSetting<double>& value) override { probe(caption, value); }
    void IntDouble(const QString& caption1, const QString& caption2, const TSetting<int32_t>& first,
                   const TSetting<int32_t>& second) override {
        probe(caption1, first);
        probe(caption2, second);
    }
    void RealDouble(const QString& caption1, const QString& caption2, const TSetting<double>& first,
                    const TSetting<double>& second) override {
        probe(caption1, first);
        probe(caption2, second);
    }
    void Check(const QString&, const QString&, const TSetting<bool>&) override {}
    void Color(const QString&, const TSetting<TColor>&) override {}
    void Font(const QString& caption, const TSetting<TFontData>& value) override {
        // Font sizes are tried at both int32 limits in turn, drawing after each. The original font
        // is then set again, so later probes start from the instrument's own settings. If the font
        // cannot be read, ASSERT_TRUE leaves only this method.
        const auto accessor = value.Accessor();
        TFontData original;
        ASSERT_TRUE(accessor->Get(FElement, original));
        for (const int32_t size : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
            TFontData extreme = original;
            extreme.Size = size;
            accessor->Set(FElement, extreme);
            draw(caption, std::to_string(size));
        }
        accessor->Set(FElement, original);
    }
    void FileChoice(const QString&, const TSetting<std::string>&) override {}

    int Probed = 0;

private:
    // Sets the number to its type's max and lowest, plus a quiet NaN for floating types, drawing
    // and checking bounds after each. The original value is written back at the end, and Probed
    // counts the settings tried, which the test requires to be above zero.
    template <class T> void probe(const QString& caption, const TSetting<T>& setting) {
        const auto accessor = setting.Accessor();
        T original{};
        ASSERT_TRUE(accessor->Get(FElement, original));
        // lowest() rather than min(), because for floating types min() is the smallest positive
        // value, not the most negative.
        std::vector<T> extremes = {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()};
        if constexpr (std::is_floating_point_v<T>)
            extremes.push_back(std::numeric_limits<T>::quiet_NaN());
        for (const T value : extremes) {
            accessor->Set(FElement, value);
            draw(caption, std::to_string(value));
            expectBounded(caption, *accessor, value);
        }
        accessor->Set(FElement, original);
        ++Probed;
    }
    // The bounds a setting declares (which its property row tells the user) are the ones its
    // setter keeps to; a setting whose setter bounds integers declares them.
    template <class T> void expectBounded(const QString& caption, const TAccessor<T>& accessor, T value) {
        // Where a setting declares bounds, the stored value must lie inside them and, unless NaN
        // was set, must equal the input clamped to them. For bounds 1..100, setting INT32_MAX must
        // store 100. Without bounds an integer must come back unchanged; floats without bounds are
        // only drawn, not compared.
        T stored{};
        ASSERT_TRUE(accessor.Get(FElement, stored));
        const std::string what = caption.toStdString() + " = " + std::to_string(value);
        if (const std::optional<TBounds<T>> bounds = accessor.Bounds()) {
            EXPECT_TRUE(bounds->Holds(stored)) << what;
            // A NaN input is checked only with Holds, since no clamped value is computed for it.
            if (!std::isnan(static_cast<double>(value))) {
                EXPECT_EQ(stored, std::clamp(value, bounds->Low, bounds->High)) << what;
            }
            return;
        }
        if constexpr (std::is_integral_v<T>) {
            EXPECT_EQ(stored, value) << what << ": bounded without saying so";
        }
    }
    void draw(const QString& caption, const std::string& value) {
        const std::string what = caption.toStdString() + " = " + value;
        // Width and height may not exceed kMaxExtent. grab() must give a pixmap of the
        // instrument's own size unless that size is empty. processEvents then lets the events
        // queued by the change run before the next value is set.
        EXPECT_LE(FElement.width(), kMaxExtent) << what;
        EXPECT_LE(FElement.height(), kMaxExtent) << what;
        // An instrument with no area has no picture either.
        const QPixmap picture = FElement.grab();
        if (!FElement.size().isEmpty()) {
            EXPECT_EQ(picture.size(), FElement.size()) << what;
        }
        QCoreApplication::processEvents();
    }

    TSGElement& FElement;
};

template <class TKind> class KindContractTest : public ProgramTest {
protected:
    // The fixture runs once for each type in Kinds, and kind() reaches that type's static Kind()
    // record.
    static const TInstrumentKind& kind() { return TKind::Kind(); }

    // One more instrument of the kind, made by its add button on the edit page.
    TKind* addByButton() {
        // The button is looked up by the object name the kind record gives. When it is missing,
        // the test fails and nullptr is returned, so callers stop at their ASSERT_NE.
        auto* button = form().findChild<QPushButton*>(QString::fromLatin1(kind().Record.AddButton));
        EXPECT_NE(button, nullptr) << "no add button " << kind().Record.AddButton;
        if (!button)
            return nullptr;
        const int before = ownCount();
        click(button);
        EXPECT_EQ(ownCount(), before + 1) << "the add button made no instrument";
        // lastOwn is taken as the instrument the click just made; dynamic_cast gives nullptr if it
        // is not a TKind.
        return dynamic_cast<TKind*>(AsWidget(lastOwn()));
    }

    // Counts only instruments of this kind that are not sub-elements, so a click that also creates
    // sub-elements still adds exactly one.
    int ownCount() const {
        int count = 0;
        for (const TSGElementBase* element : *program->InstrumentList)
            count += !element->FIsSubElement && dynamic_cast<const TKind*>(element) ? 1 : 0;
        return count;
    }
    // The last such instrument in list order.
    TSGElementBase* lastOwn() const {
        TSGElementBase* last = nullptr;
        for (TSGElementBase* element : *program->InstrumentList)
            if (!element->FIsSubElement && dynamic_cast<const TKind*>(element))
                last = element;
        return last;
    }

    std::string sectionOf(const TSGElement& element) {
        // Restricts the project to this one instrument, so SaveToText returns just its section,
        // header included.
        program->FileLoad->SetProjectObjects([&] {
            return std::vector<TProjectItem>{{&element, element.FFileSet, false}};
        });
        return program->FileLoad->SaveToText();
    }

    // An instrument counts as reachable while any channel lists it as a subscriber or the tick
    // list or the instrument list holds it; after Destroy none may.
    bool reachable(const TSGElementBase* element) const {
        for (const TKanal& channel : program->Terminal->Channels)
            if (channel.Subscribers.Contains(element))
                return true;
        return program->TickList->Contains(element) || program->InstrumentList->Contains(element);
    }
};

using Kinds = ::testing::Types<TSGAnalogDisp, TSGNumericDisp, TSGTimeChart, TSGMultiTimeChart, TSGRemoteLabel,
                               TSGStringSend, TSGButton, TSGled, TSGFileRec>;
TYPED_TEST_SUITE(KindContractTest, Kinds);

TYPED_TEST(KindContractTest, IsListedOnceAndUnreachableAfterDeletion) {
    const int listedBefore = this->program->InstrumentList->Count();
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->FKindCode, this->kind().Record.KindCode);
    EXPECT_EQ(element->FTypeName, this->kind().Record.TypeName);
    int listed = 0;
    for (const TSGElementBase* each : *this->program->InstrumentList)
        listed += each == element ? 1 : 0;
    EXPECT_EQ(listed, 1);
    EXPECT_GT(this->program->InstrumentList->Count(), listedBefore);

    element->SetSource("#5");
    CompileAll(*this->program->Terminal, *this->program->InstrumentList, *this->program->TickList);
    // After CompileAll, the source "#5" must put the instrument among channel 5's subscribers.
    // Output-kind formulas are exempt from that check.
    if (element->FFormulaKind != kFormulaOutput) {
        EXPECT_TRUE(this->program->Terminal->Channel(5).Subscribers.Contains(element));
    }

    // The channel reference is taken before the deletion so that its subscriber list can still be
    // inspected after the decode.
    const TKanal& five = this->program->Terminal->Channel(5);
    const TSGElementBase* gone = element;
    element->Destroy();

    EXPECT_FALSE(this->reachable(gone));
    EXPECT_EQ(this->program->InstrumentList->Count(), listedBefore);
    // A decode after the deletion hands its value only to instruments still there.
    TDecoderLock lock(*this->program->Terminal, &kUserInterfaceOwner);
    bool processed = false;
    this->program->Terminal->Decoder("#5F1;", processed);
    // Every subscriber left on channel 5 after the decode must still be in the instrument list.
    for (const TSGElementBase* subscriber : five.Subscribers)
        EXPECT_TRUE(this->program->InstrumentList->Contains(subscriber));
}

TYPED_TEST(KindContractTest, ADuplicateLandsAtTheOriginWithTheSameSettings) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    element->SetName("Kopiervorlage");
    element->SetSource("#7");
    element->SetLeft(30);
    element->SetTop(40);

    // The copy must differ from the original only in its position. The expected text is the
    // original's section with "position x=30 y=40" replaced by "position x=0 y=0", so the name
    // "Kopiervorlage" and the source "#7" must carry over.
    TSGElement* copy = element->Duplicate();

    ASSERT_NE(dynamic_cast<TypeParam*>(copy), nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    std::string expected = this->sectionOf(*element);
    const std::string position = "position x=30 y=40";
    // Guards the replace below against an npos position when the section writes the position
    // differently.
    ASSERT_NE(expected.find(position), std::string::npos);
    expected.replace(expected.find(position), position.size(), "position x=0 y=0");
    EXPECT_EQ(this->sectionOf(*copy), expected);
}

TYPED_TEST(KindContractTest, ASectionWrittenAndReadBackGivesTheSameText) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    element->SetName("Rundreise");
    element->SetSource("#3");
    element->SetLeft(12);
    element->SetTop(34);
    const std::string text = this->sectionOf(*element);
    // rfind(..., 0) == 0 means the text begins with the kind's section name.
    ASSERT_EQ(text.rfind(this->kind().Record.SectionName, 0), 0U) << text;

    const int before = this->ownCount();
    // Loading the text must add a new instrument of the kind rather than update the existing one:
    // the count rises by one, the loaded object differs from element, and its own section must
    // reproduce the text exactly.
    this->program->FileLoad->LoadFromText(text);

    ASSERT_EQ(this->ownCount(), before + 1);
    auto* loaded = dynamic_cast<TypeParam*>(AsWidget(this->lastOwn()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, element);
    EXPECT_EQ(this->sectionOf(*loaded), text);
}

TYPED_TEST(KindContractTest, EveryRowOfItsSheetLoadsAndAppliesItsValue) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    element->SetName("Zeilen");
    element->SetSource("#2");
    // The lambda renders the section afresh each time, so every probe sees the state its writes
    // left.
    const auto section = [this, element] { return this->sectionOf(*element); };
    const std::string before = section();

    // Every setting a row names reads from and writes back to this kind.
    TRowProbe probe(*element, section);
    ASSERT_NE(this->kind().BuildSheet, nullptr);
    this->kind().BuildSheet(probe);
    EXPECT_GT(probe.Rows, 0);

    // The panel's rows show the values and applying every field as shown changes nothing.
    TPropertyForm& panel = *this->program->PropertyForm;
    panel.ShowObject(element);
    TEEListing* listing = panel.ListingAt(this->kind().Record.KindCode);
    ASSERT_NE(listing, nullptr);
    // The panel must build exactly one entry per builder call for this kind, titles, lines and
    // help texts included.
    ASSERT_EQ(static_cast<int>(listing->Entries.size()), probe.Rows);
    // Each row loads its value from the instrument, then every edit and check box reports editing
    // as done, as if the user confirmed the shown value. The section must be unchanged afterwards.
    for (TEEEintrag* row : listing->Entries) {
        row->LoadValue(element);
        for (TRowEdit* edit : row->findChildren<TRowEdit*>())
            edit->ReportEditingDone();
        for (TRowCheck* check : row->findChildren<TRowCheck*>())
            check->ReportEditingDone();
    }
    EXPECT_EQ(section(), before);
    panel.HidePanel();
}

TYPED_TEST(KindContractTest, SettingsAddedLaterAreLeftOutAtTheirDefaultsAndHaveASheetRow) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    const std::string text = this->sectionOf(*element);
    TRowProbe probe(*element, [this, element] { return this->sectionOf(*element); });
    this->kind().BuildSheet(probe);

    // Only optional entries are checked. Each must be absent from a new instrument's section,
    // searched as a line start of "\n", name and space. Each must also be named by some row of the
    // sheet, whose keys TRowProbe collected.
    for (const auto& entry : element->FFileSet->Entries()) {
        if (!entry->Optional())
            continue;
        // Files from before the setting save as they were.
        EXPECT_EQ(text.find("\n" + entry->Name() + " "), std::string::npos) << entry->Name();
        EXPECT_NE(std::find(probe.Keys.begin(), probe.Keys.end(), entry->Name()), probe.Keys.end())
            << entry->Name() << ": no row of the sheet";
    }
}

TYPED_TEST(KindContractTest, ExtremeNumbersInItsSettingsAreDrawnWithinBounds) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    // Source and value are set first, so every extreme is drawn on an instrument that has a source
    // and a value.
    element->SetSource("#2");
    element->SetValue(12.5);
    TExtremeProbe probe(*element);
    this->kind().BuildSheet(probe);
    EXPECT_GT(probe.Probed, 0) << "the sheet names no number";
}

} // namespace

namespace {

// The settings both charts gained later ("Jeden Wert", "Verlauf/Std"): rows of their sheets,
// lines of their sections only once changed, so that older projects save as they were.
template <class TKind> class ChartKindContractTest : public KindContractTest<TKind> {};
using ChartKinds = ::testing::Types<TSGTimeChart, TSGMultiTimeChart>;
// A second typed suite for the two chart kinds, reusing the helpers of KindContractTest.
TYPED_TEST_SUITE(ChartKindContractTest, ChartKinds);

TYPED_TEST(ChartKindContractTest, TheLaterSettingsAreRowsAndAreWrittenOnlyWhenChanged) {
    TypeParam* element = this->addByButton();
    ASSERT_NE(element, nullptr);
    const std::string plain = this->sectionOf(*element);
    EXPECT_EQ(plain.find("everyValue"), std::string::npos);
    EXPECT_EQ(plain.find("historyHours"), std::string::npos);

    TPropertyForm& panel = *this->program->PropertyForm;
    panel.ShowObject(element);
    TEEListing* listing = panel.ListingAt(this->kind().Record.KindCode);
    ASSERT_NE(listing, nullptr);
    QStringList captions;
    // Captions come from the labels and button texts of all rows, so a setting shown as a check
    // box is found by its box text.
    for (const TEEEintrag* row : listing->Entries) {
        for (const QLabel* label : row->findChildren<QLabel*>())
            captions << label->text();
        for (const QAbstractButton* box : row->findChildren<QAbstractButton*>())
            captions << box->text();
    }
    for (const char* caption : {"Abtastung", "Jeden Wert", "Verlauf/Std"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    panel.HidePanel();

    element->SetEveryValue(true);
    element->SetHistoryHours(2.5);
    const std::string changed = this->sectionOf(*element);
    // plain without its last two characters, its final line break, must be a prefix of changed, so
    // the new lines come after the existing ones. The search then requires "everyValue true"
    // directly followed by the historyHours line; it stops at "2" so that it matches whatever
    // follows that digit.
    ASSERT_EQ(changed.rfind(plain.substr(0, plain.size() - 2), 0), 0U) << changed;
    EXPECT_NE(changed.find("\r\neveryValue true\r\nhistoryHours 2"), std::string::npos) << changed;

    // Loading the changed text must create a new chart that holds both values and writes the same
    // section again.
    this->program->FileLoad->LoadFromText(changed);
    auto* loaded = dynamic_cast<TypeParam*>(AsWidget(this->lastOwn()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, element);
    EXPECT_TRUE(loaded->FEveryValue);
    EXPECT_EQ(loaded->FHistoryHours, 2.5);
    EXPECT_EQ(this->sectionOf(*loaded), changed);

    // Reading the section as it was before (an undo) gives both their defaults again.
    TFileLoad::ReadSection(*loaded->FFileSet, *loaded, plain);
    EXPECT_FALSE(loaded->FEveryValue);
    EXPECT_EQ(loaded->FHistoryHours, TSGTimeChartBase::kDefaultHistoryHours);
    EXPECT_EQ(this->sectionOf(*loaded), plain);
}

} // namespace
