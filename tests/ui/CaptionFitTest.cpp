// Every caption and value of every property sheet the program registers fits its control with
// the fonts in use on this system, in German and in English: a sheet added for a new instrument
// kind is checked as soon as the program registers it.
#include "ProgramFixture.h"
#include "instruments/Colors.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/Texts.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"
#include "ui/Refusal.h"
#include "ui/Translations.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>

#include <limits>
#include <string>
#include <vector>

namespace {

// The room a line edit leaves for its text: inside its frame and text margins, less the two
// pixels QLineEdit keeps on each side and the one above and below.
QSize editTextRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    return {contents.width() - 4, contents.height() - 2};
}

QRect checkTextRoom(const QCheckBox& check) {
    QStyleOptionButton option;
    option.initFrom(&check);
    return check.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &check);
}

// The widest text each number field is there for: a colour as $00BBGGRR, a 32-bit integer, a
// real with a fraction, a coordinate or size beside a caption, a font size.
QString widestColour(const QFontMetrics& metrics) {
    QChar widest = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    return QStringLiteral("$00") + QString(6, widest);
}

std::vector<std::pair<const QLineEdit*, QString>> numberFieldsOf(const TEEEintrag& row) {
    const QString smallNumber = QStringLiteral("-9999");
    if (const auto* colour = dynamic_cast<const TEEEFarbe*>(&row))
        return {{colour->Edit, widestColour(colour->Edit->fontMetrics())}};
    if (const auto* font = dynamic_cast<const TEEEFont*>(&row))
        return {{font->SizeEdit, QStringLiteral("100")}};
    if (const auto* integer = dynamic_cast<const TEEEIntFeld*>(&row))
        return {{integer->Edit, QStringLiteral("-2147483648")}};
    if (const auto* real = dynamic_cast<const TEEERealFeld*>(&row))
        return {{real->Edit, QStringLiteral("-1234567,89")}};
    if (const auto* pair = dynamic_cast<const TEEEPaarFeld*>(&row))
        return {{pair->Edit1, smallNumber}, {pair->Edit2, smallNumber}};
    if (const auto* twin = dynamic_cast<const TEEEDoppelFeld*>(&row))
        return {{twin->Edit1, smallNumber}, {twin->Edit2, smallNumber}};
    return {};
}

// The texts a row's report line may show when it refuses a typed number: "Keine Zahl" and the
// range of each of its numbers.
template <class T> QString rangeOf(const TAccessor<T>& accessor) {
    const TBounds<T> full{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()};
    const TBounds<T> bounds = accessor.Bounds().value_or(full);
    return AllowedRangeText(bounds.Low, bounds.High);
}

QStringList refusalsOf(const TEEEintrag& row) {
    QStringList texts;
    if (const auto* integer = dynamic_cast<const TEEEIntFeld*>(&row))
        texts << rangeOf(*integer->Accessor);
    if (const auto* real = dynamic_cast<const TEEERealFeld*>(&row); real && real->Accessor->Bounds())
        texts << rangeOf(*real->Accessor);
    if (const auto* pair = dynamic_cast<const TEEEIntPaar*>(&row))
        texts << rangeOf(*pair->Accessor1) << rangeOf(*pair->Accessor2);
    if (const auto* twin = dynamic_cast<const TEEEIntDoppel*>(&row))
        texts << rangeOf(*twin->Accessor1) << rangeOf(*twin->Accessor2);
    if (dynamic_cast<const TEEEFont*>(&row))
        texts << AllowedRangeText(kFontSizeBounds.Low, kFontSizeBounds.High);
    const bool numbers = dynamic_cast<const TEEEEinfachFeld*>(&row) || dynamic_cast<const TEEEPaarFeld*>(&row) ||
                         dynamic_cast<const TEEEDoppelFeld*>(&row) || dynamic_cast<const TEEEFarbe*>(&row) ||
                         dynamic_cast<const TEEEFont*>(&row);
    if (numbers)
        texts << NotANumberText();
    return texts;
}

// What names a sheet in a failure: its title.
QString titleOf(const TEEListing& listing) {
    for (const TEEEintrag* row : listing.Entries)
        if (const auto* title = dynamic_cast<const TEEETitel*>(row))
            return title->Label->text();
    return QStringLiteral("(untitled)");
}

class CaptionFitTest : public ProgramTest, public ::testing::WithParamInterface<TLanguage> {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallTexts(GetParam()));
        ProgramTest::SetUp();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        RemoveTexts();
    }

    // A caption's text must also end before any control to its right in the same row.
    void expectClearOfControlsToTheRight(const TEEEintrag& row, const QLabel& label, int textRight,
                                         const std::string& where) {
        for (const QWidget* other : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect place = other->geometry();
            const bool besideIt = place.top() <= label.geometry().bottom() && place.bottom() >= label.y();
            if (other == &label || !other->isVisibleTo(&row) || !besideIt || place.x() <= label.x())
                continue;
            EXPECT_LE(textRight, place.x()) << where << " runs into the control at " << place.x();
        }
    }

    void checkLabel(const TEEEintrag& row, const QLabel& label, const std::string& where) {
        const QFontMetrics metrics = label.fontMetrics();
        const QRect room = label.contentsRect();
        const int advance = metrics.horizontalAdvance(label.text());
        EXPECT_LE(advance, room.width()) << where;
        EXPECT_LE(metrics.height(), room.height()) << where;
        expectClearOfControlsToTheRight(row, label, label.x() + room.x() + advance, where);
        ++Checked;
    }

    void checkCheckBox(const QCheckBox& check, const std::string& where) {
        const QFontMetrics metrics = check.fontMetrics();
        const QRect room = checkTextRoom(check);
        EXPECT_LE(metrics.horizontalAdvance(check.text()), room.width()) << where;
        EXPECT_LE(metrics.height(), room.height()) << where;
        ++Checked;
    }

    void checkEdit(const QLineEdit& edit, const QString& widest, const std::string& where) {
        const QFontMetrics metrics = edit.fontMetrics();
        const QSize room = editTextRoom(edit);
        EXPECT_LE(metrics.height(), room.height()) << where;
        if (!widest.isEmpty()) {
            EXPECT_LE(metrics.horizontalAdvance(widest), room.width())
                << where << " \"" << widest.toStdString() << "\"";
        }
        ++Checked;
    }

    // A help text wraps at its box's width and must end within its row.
    void checkHelp(const TEEEBeschreibung& row, const std::string& where) {
        const QPlainTextEdit& text = *row.Text;
        const int margin = static_cast<int>(text.document()->documentMargin());
        const QRect wrapped = text.fontMetrics().boundingRect(
            QRect(0, 0, text.contentsRect().width() - 2 * margin, 100000), Qt::TextWordWrap, text.toPlainText());
        EXPECT_LE(wrapped.height() + 2 * margin, row.height() - text.y()) << where;
        ++Checked;
    }

    // A refusal shows whole on the report line, within the row, clear of the row's fields above.
    void checkReport(const QLabel& line, const QString& text, const std::string& where) {
        const QFontMetrics metrics = line.fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(text), line.contentsRect().width()) << where;
        EXPECT_LE(line.geometry().right(), kRowWidth - 1) << where;
        EXPECT_LE(line.geometry().bottom(), kRowHeight - 1) << where;
        ++Checked;
    }

    int Checked = 0;
};

TEST_P(CaptionFitTest, EveryCaptionAndValueOfEverySheetFitsItsControl) {
    TPropertyForm& panel = *program->PropertyForm;
    int sheets = 0;
    // Asking for each sheet builds those not shown yet.
    for (size_t code = 0; code < panel.ListingTable.size(); ++code) {
        const TEEListing* listing = panel.ListingAt(static_cast<int32_t>(code));
        if (!listing)
            continue;
        ++sheets;
        const std::string sheet = titleOf(*listing).toStdString();
        for (size_t index = 0; index < listing->Entries.size(); ++index) {
            const TEEEintrag& row = *listing->Entries[index];
            const std::string where = sheet + ", row " + std::to_string(index + 1);
            for (const QLabel* label : row.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                checkLabel(row, *label, where + " \"" + label->text().toStdString() + "\"");
            for (const QCheckBox* check : row.findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly))
                checkCheckBox(*check, where + " check box \"" + check->text().toStdString() + "\"");
            const auto numbers = numberFieldsOf(row);
            for (const QLineEdit* edit : row.findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
                QString widest;
                for (const auto& [field, text] : numbers)
                    if (field == edit)
                        widest = text;
                checkEdit(*edit, widest, where + " field");
            }
            if (const auto* help = dynamic_cast<const TEEEBeschreibung*>(&row))
                checkHelp(*help, where + " help text");
            const QStringList refusals = refusalsOf(row);
            if (!refusals.isEmpty()) {
                EXPECT_NE(row.Report, nullptr) << where << " refuses numbers without a report line";
            }
            for (const QString& refusal : refusals)
                if (row.Report)
                    checkReport(*row.Report, refusal, where + " report \"" + refusal.toStdString() + "\"");
        }
    }
    EXPECT_GE(sheets, 1) << "the numeric display's sheet at least";
    EXPECT_GT(Checked, 30);
}

// The captions this system cut before the panel took its narrow font: they fit, in the panel's
// own font and size.
TEST_P(CaptionFitTest, TheNumericDisplaysLongCaptionsKeepThePanelsFontSize) {
    const TEEListing* listing = program->PropertyForm->ListingAt(TSGNumericDisp::kKindCode);
    ASSERT_NE(listing, nullptr);
    const QStringList longest = {TTexts::tr("Numerische Digitalanzeige"), TTexts::tr("Nachkommastellen"),
                                 TTexts::tr("Feste Kommastellen"), TTexts::tr("Hintergrundfarbe"),
                                 TTexts::tr("Zeigen")};
    QStringList found;
    for (const TEEEintrag* row : listing->Entries) {
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (longest.contains(label->text())) {
                found << label->text();
                EXPECT_EQ(label->font().pixelSize(), TPropertyForm::kFontPixels) << label->text().toStdString();
            }
        for (const QCheckBox* check : row->findChildren<QCheckBox*>())
            if (longest.contains(check->text())) {
                found << check->text();
                EXPECT_EQ(check->font().pixelSize(), TPropertyForm::kFontPixels);
            }
    }
    found.removeDuplicates();
    EXPECT_EQ(found.size(), longest.size()) << found.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFitTest, ::testing::Values(TLanguage::German, TLanguage::English),
                         [](const ::testing::TestParamInfo<TLanguage>& info) {
                             return std::string(info.param == TLanguage::English ? "English" : "German");
                         });

} // namespace
