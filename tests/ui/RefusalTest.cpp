// Every field that bounds or refuses a typed number says why on a red line under it, and shows
// the value in force: property rows of several instrument kinds and the interface sheet's port
// fields, typed into as a user would.
#include "ui/Refusal.h"

#include "ProgramFixture.h"
#include "core/Conversions.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGTimeChart.h"
#include "instruments/SGled.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "ui/EditMode.h"
#include "ui/InterfaceSheet.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/SheetSelect.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Reading typed numbers

TEST(ReadTypedNumberTest, AWholeNumberIsTakenWithinItsBoundsAndOtherwiseRefusedWithWhy) {
    // `refusal` is empty when the text is taken; `value` is compared only in that case.
    struct TCase {
        const char* name;
        QString typed;
        std::optional<TBounds<int32_t>> bounds;
        int32_t value;
        QString refusal;
    };
    // With these bounds, "70000", "0", "-1" and a 23-digit number are all refused with the same
    // range text: a number too long for 64 bits counts as out of range, not as no number. Only a
    // bare optional minus with digits is read, so "+5" and " 12" are no numbers.
    const TBounds<int32_t> port{1, 65535};
    const TCase cases[] = {
        {"inside", "15005", port, 15005, ""},
        {"lowest", "1", port, 1, ""},
        {"highest", "65535", port, 65535, ""},
        {"leading zeros", "007", port, 7, ""},
        {"above", "70000", port, 0, "Erlaubt: 1 bis 65535"},
        {"zero", "0", port, 0, "Erlaubt: 1 bis 65535"},
        {"negative", "-1", port, 0, "Erlaubt: 1 bis 65535"},
        {"beyond 64 bits", "99999999999999999999999", port, 0, "Erlaubt: 1 bis 65535"},
        {"negative where allowed", "-20", TBounds<int32_t>{-100, 100}, -20, ""},
        {"letters", "abc", port, 0, "Keine Zahl"},
        {"letter after digits", "12a", port, 0, "Keine Zahl"},
        {"empty", "", port, 0, "Keine Zahl"},
        {"a minus alone", "-", port, 0, "Keine Zahl"},
        {"a plus sign", "+5", port, 0, "Keine Zahl"},
        {"a blank", " 12", port, 0, "Keine Zahl"},
        {"no bounds: 32 bits", "2147483647", std::nullopt, 2147483647, ""},
        {"no bounds: lowest", "-2147483648", std::nullopt, std::numeric_limits<int32_t>::min(), ""},
        {"no bounds: over 32 bits", "2147483648", std::nullopt, 0, "Erlaubt: -2147483648 bis 2147483647"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without bounds, the whole `int32_t` range applies; one past its top is refused with that
        // range written out.
        const TTypedNumber<int32_t> read = ReadTypedInt(c.typed, c.bounds);
        EXPECT_EQ(read.Refusal, c.refusal);
        EXPECT_EQ(read.Taken(), c.refusal.isEmpty());
        if (read.Taken()) {
            EXPECT_EQ(read.Value, c.value);
        }
    }
}

TEST(ReadTypedNumberTest, ARealIsTakenWithinItsBoundsInTheProgramsNumberFormat) {
    // The program's decimal separator is global, so it is saved, set to a comma for the cases, and
    // restored at the end. Only `EXPECT`s follow, so the restore is always reached.
    const char separator = DecimalSeparator();
    SetDecimalSeparator(',');
    struct TCase {
        const char* name;
        QString typed;
        std::optional<TBounds<double>> bounds;
        double value;
        QString refusal;
    };
    const TBounds<double> period{0.01, 60.0};
    // A point is read as well as the set comma. The range text uses the comma and drops trailing
    // zeros, so the bounds 0.01 and 60.0 print as "0,01 bis 60".
    const TCase cases[] = {
        {"comma", "0,5", period, 0.5, ""},
        {"point", "0.5", period, 0.5, ""},
        {"lowest", "0,01", period, 0.01, ""},
        {"zero", "0", period, 0.0, "Erlaubt: 0,01 bis 60"},
        {"above", "61", period, 0.0, "Erlaubt: 0,01 bis 60"},
        {"letters", "abc", period, 0.0, "Keine Zahl"},
        {"two separators", "1.2.3", period, 0.0, "Keine Zahl"},
        {"no bounds", "-1e300", std::nullopt, -1e300, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TTypedNumber<double> read = ReadTypedReal(c.typed, c.bounds);
        EXPECT_EQ(read.Refusal, c.refusal);
        if (read.Taken()) {
            EXPECT_EQ(read.Value, c.value);
        }
    }
    // Restores the separator so later tests see the program's own number format.
    SetDecimalSeparator(separator);
}

// ---------------------------------------------------------------------------------------------
// The fields of a whole program

class RefusalTest : public GermanProgramTest {
protected:
    // One more instrument, made on the edit page.
    template <class T> T* addOnEditPage(QPushButton* button) {
        clickTab(kTabEdit);
        return addBy<T>(button);
    }

    // Shows the instrument's sheet as a click on it in edit mode does.
    void showSheetOf(TSGElementBase* element) {
        clickTab(kTabEdit);
        // Clicks the instrument's overlay in the edit panel. The `ASSERT` ends only this helper,
        // so callers still run on after a failure here.
        click(program->EditPanel->OverlayOf(*AsWidget(element)));
        ASSERT_EQ(program->PropertyForm->ShownObject, element);
    }

    // The row of the shown sheet with this caption, and the field right of the caption (the
    // skip-th one further right, for the font's size).
    std::pair<TEEEintrag*, QLineEdit*> field(int32_t kindCode, const QString& caption, int skip = 0) {
        // Searches each row of the listing for a direct child label with the caption. It collects
        // the row's direct child fields right of that label, sorts them left to right and returns
        // the skip-th. For "Schriftart" with skip 1 that is the second field, which the cases use
        // for the font size. A missing field is a non-fatal failure that returns nulls.
        TEEListing* listing = program->PropertyForm->ListingAt(kindCode);
        for (TEEEintrag* row : listing->Entries)
            for (QLabel* label : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (label->text() != caption)
                    continue;
                std::vector<QLineEdit*> right;
                for (QLineEdit* edit : row->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                    if (edit->x() > label->x())
                        right.push_back(edit);
                std::sort(right.begin(), right.end(),
                          [](QLineEdit* a, QLineEdit* b) { return a->x() < b->x(); });
                if (static_cast<int>(right.size()) > skip)
                    return {row, right[static_cast<size_t>(skip)]};
            }
        ADD_FAILURE() << "no field " << caption.toStdString();
        return {nullptr, nullptr};
    }

    // Clicks into the field, selects its text, types over it and presses Return, as a user would.
    static void typeInto(QLineEdit* edit, const QString& text) {
        // Ctrl+A selects the old text. An empty text is typed as Delete, since typing nothing
        // would leave the selection in place. Return applies the value.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TInterfaceSheet& interfaceSheet() { return *program->InterfaceSheet; }
};

// A number setting of an instrument as its field shows it.
template <class E, class C, class T> QString valueOf(const E* element, void (C::*getter)(T&) const) {
    // The getter is called through a member pointer on the element cast to `C`, so getters
    // declared in a base class such as `TSGTimeChartBase` work too. A double is formatted by
    // `FloatToText` as its field shows it; its `ok` flag is not checked.
    T value{};
    (static_cast<const C*>(element)->*getter)(value);
    if constexpr (std::is_same_v<T, double>) {
        bool ok = false;
        return QString::fromStdString(FloatToText(value, ok));
    } else {
        return QString::number(value);
    }
}

TEST_F(RefusalTest, AFieldOutOfRangeOrNotANumberSaysWhyAndShowsTheValueInForce) {
    auto* display = addOnEditPage<TSGNumericDisp>(form().ButtonAddDigital);
    auto* gauge = addOnEditPage<TSGAnalogDisp>(form().ButtonAddGraph);
    auto* chart = addOnEditPage<TSGTimeChart>(form().ButtonAddTimeChart);
    auto* led = addOnEditPage<TSGled>(form().ButtonAddLed);
    auto* label = addOnEditPage<TSGRemoteLabel>(form().ButtonAddRemoteLabel);
    ASSERT_TRUE(display && gauge && chart && led && label);
    // The default port is replaced by one serial, one UDP receive and one UDP send port, whose
    // fields the interface sheet shows.
    removeDefaultPort();
    TComPort* serial = ports().Add<TComPort>();
    TUDPRecv* receiver = ports().Add<TUDPRecv>();
    TUDPSend* sender = ports().Add<TUDPSend>();
    TInterfaceSheet& sheet = interfaceSheet();

    // Where to type: shows the sheet or the settings page, and gives the field and its red line.
    using TPlace = std::function<std::pair<QLineEdit*, QLabel*>()>;
    // Each place is a deferred action: running it shows the element's sheet again and finds the
    // row then. The row's `Report` is the red line; a missing row gives null, which the loop's
    // `ASSERT`s catch.
    const auto row = [this](TSGElementBase* element, const char* caption, int skip = 0) -> TPlace {
        return [this, element, caption, skip]() -> std::pair<QLineEdit*, QLabel*> {
            showSheetOf(element);
            const auto [found, edit] = field(element->FKindCode, QString::fromUtf8(caption), skip);
            return {edit, found ? found->Report : nullptr};
        };
    };
    // The interface sheet's fields and red lines are looked up once here. Running the place only
    // switches to the interface page and selects the box by index.
    const auto port = [this, &sheet](int box, QLineEdit* edit, QLabel* report) -> TPlace {
        return [this, &sheet, box, edit, report]() -> std::pair<QLineEdit*, QLabel*> {
            clickTab(kTabInterface);
            sheet.SelectBox(sheet.Boxes()[box]);
            return {edit, report};
        };
    };
    // The baud rate is typed into the combo box's own line edit.
    const TPlace baudRate = port(0, sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit(), sheet.Field<QLabel>("BaudrateReport"));
    const TPlace receivePort = port(1, sheet.Field<QLineEdit>("EditUDPRecvPort"), sheet.Field<QLabel>("UDPRecvPortReport"));
    const TPlace sendPort = port(2, sheet.Field<QLineEdit>("EditUDPSendPort"), sheet.Field<QLabel>("UDPSendPortReport"));
    const auto fontSize = [](const auto* element) {
        TFontData font;
        element->GetFont(font);
        return QString::number(font.Size);
    };

    struct TCase {
        const char* name;
        TPlace place;
        QString typed;
        std::function<QString()> stored;
        // Empty: the value stays as it was.
        QString expectedStored;
        QString expectedReport;
    };
    // Refused cases come before the taken case on the same field, so each refusal is checked
    // against an unchanged value. The sample period typed as "0.25" is expected back as "0,25",
    // the program's number format. A service name such as "http" is not a number for a port. For
    // the port fields the values in force are spelt out, so they are also checked.
    const std::vector<TCase> cases = {
        {"numeric display decimals, beyond 32 bits", row(display, "Nachkommastellen"), "99999999999",
         [&] { return valueOf(display, &TSGNumericDisp::GetDecimals); }, "", "Erlaubt: 0 bis 15"},
        {"numeric display decimals, letters", row(display, "Nachkommastellen"), "abc",
         [&] { return valueOf(display, &TSGNumericDisp::GetDecimals); }, "", "Keine Zahl"},
        {"numeric display decimals, taken", row(display, "Nachkommastellen"), "5",
         [&] { return valueOf(display, &TSGNumericDisp::GetDecimals); }, "5", ""},
        {"numeric display width", row(display, "Breite"), "100000",
         [&] { return QString::number(AsWidget(display)->width()); }, "", "Erlaubt: 0 bis 4000"},
        {"numeric display font size", row(display, "Schriftart", 1), "600", [&] { return fontSize(display); },
         "", "Erlaubt: -500 bis 500"},
        {"gauge frame width", row(gauge, "Rahmenbreite"), "3000",
         [&] { return valueOf(gauge, &TSGAnalogDisp::GetFrameWidth); }, "", "Erlaubt: 0 bis 2000"},
        {"gauge decimals, negative", row(gauge, "Nachkommastellen"), "-1",
         [&] { return valueOf(gauge, &TSGAnalogDisp::GetDecimals); }, "", "Erlaubt: 0 bis 15"},
        {"time chart sample period, zero", row(chart, "Abtastperiode/Sek"), "0",
         [&] { return valueOf(chart, &TSGTimeChartBase::GetPeriod); }, "", "Erlaubt: 0,01 bis 60"},
        {"time chart sample period, taken", row(chart, "Abtastperiode/Sek"), "0.25",
         [&] { return valueOf(chart, &TSGTimeChartBase::GetPeriod); }, "0,25", ""},
        {"LED position, far left", row(led, "X ="), "-2000000",
         [&] { return QString::number(AsWidget(led)->x()); }, "", "Erlaubt: -1000000 bis 1000000"},
        {"LED position, left of the origin", row(led, "X ="), "-20",
         [&] { return QString::number(AsWidget(led)->x()); }, "-20", ""},
        {"remote label height", row(label, "Höhe"), "4001",
         [&] { return QString::number(AsWidget(label)->height()); }, "", "Erlaubt: 0 bis 4000"},
        {"baud rate, letters", baudRate, "abc", [&] { return QString::number(serial->BaudRate); }, "115200",
         "Keine Zahl"},
        {"baud rate, zero", baudRate, "0", [&] { return QString::number(serial->BaudRate); }, "115200",
         "Erlaubt: 1 bis 2147483647"},
        {"baud rate, taken", baudRate, "9600", [&] { return QString::number(serial->BaudRate); }, "9600", ""},
        {"UDP receive port, above 65535", receivePort, "70000",
         [&] { return QString::fromStdString(receiver->Port); }, "15005", "Erlaubt: 1 bis 65535"},
        {"UDP send port, a service name", sendPort, "http",
         [&] { return QString::fromStdString(sender->Port); }, "15005", "Keine Zahl"},
        {"UDP send port, taken", sendPort, "16000", [&] { return QString::fromStdString(sender->Port); },
         "16000", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [edit, report] = c.place();
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(report, nullptr);
        // Read before typing, so a refused case can expect the value unchanged.
        const QString before = c.stored();
        typeInto(edit, c.typed);
        const QString expected = c.expectedStored.isEmpty() ? before : c.expectedStored;
        EXPECT_EQ(c.stored(), expected);
        // After a refusal, the field is expected to go back to the value still in force.
        EXPECT_EQ(edit->text(), expected) << "the field shows the value in force";
        EXPECT_EQ(report->text(), c.expectedReport);
        EXPECT_EQ(report->toolTip(), c.expectedReport);
        // The red line stays visible even when it is empty; an empty text has zero width, so the
        // last check always holds then.
        EXPECT_TRUE(report->isVisible());
        // The whole text fits the line in the panel's fonts.
        EXPECT_LE(report->fontMetrics().horizontalAdvance(c.expectedReport), report->width());
    }
}

TEST_F(RefusalTest, TheRedLineStaysWhenTheFieldIsLeftAndGoesOnceAValidValueIsApplied) {
    auto* display = addOnEditPage<TSGNumericDisp>(form().ButtonAddDigital);
    ASSERT_NE(display, nullptr);
    showSheetOf(display);
    const auto [row, edit] = field(TSGNumericDisp::kKindCode, QStringLiteral("Rahmenbreite"));
    ASSERT_NE(edit, nullptr);

    // 5000 is above the frame width's 0 to 2000.
    typeInto(edit, QStringLiteral("5000"));
    EXPECT_EQ(row->Report->text(), "Erlaubt: 0 bis 2000");
    EXPECT_EQ(row->toolTip(), "Erlaubt: 0 bis 2000");
    // Leaving the field applies the value shown once more, which is no news.
    QTest::mouseClick(field(TSGNumericDisp::kKindCode, QStringLiteral("Nachkommastellen")).second,
                      Qt::LeftButton);
    EXPECT_EQ(row->Report->text(), "Erlaubt: 0 bis 2000");

    // A valid value is stored and clears both the red line and the row's tooltip.
    typeInto(edit, QStringLiteral("7"));
    int32_t width = 0;
    display->GetFrameWidth(width);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(row->Report->text(), "");
    EXPECT_EQ(row->toolTip(), "");

    // Showing the sheet again, for another instrument or this one, starts without a report.
    typeInto(edit, QStringLiteral("x"));
    EXPECT_EQ(row->Report->text(), "Keine Zahl");
    // Showing the sheet again, even for the same instrument, starts with an empty red line.
    showSheetOf(display);
    EXPECT_EQ(row->Report->text(), "");
}

} // namespace
