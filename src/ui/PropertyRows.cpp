/*
 * Builds the rows of a property sheet, each a widget that shows and edits values of the object the
 * form currently shows, plus the line edit, check box and swatch they are made of. The fields
 * report a finished edit through their OnEditingDone callback, and each row's callback checks
 * acceptsEdits before handing on to the row's EditDone. That method writes through a TAccessor
 * with setValue, which marks the form as applying and passes each change through the form's
 * RecordChange when one is set. Numeric rows read typed text with bounds, apply what is taken,
 * refill their fields from the object and put any refusal on a report line. LoadValue refills a
 * row's fields from the form's ShownObject while the form is loading.
 */
#include "ui/PropertyRows.h"

#include "core/Conversions.h"
#include "core/ElementBase.h"
#include "core/Formula.h"
#include "instruments/Pictures.h"
#include "instruments/Texts.h"
#include "ui/Colors.h"
#include "ui/FileHandling.h"
#include "ui/PropertyForm.h"
#include "ui/Refusal.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <optional>

namespace {

// The caption sits at the row's left; 10 plus 130 ends at 140, where most rows' fields begin.
const QRect kCaptionPlace(10, 10, 130, 20);
// Below the row's fields, as wide as they reach.
const QRect kReportPlace(140, 27, 220, 12);
// 332 plus 28 ends at 360, the same right edge as the widest fields (140 plus 220).
const QRect kArrowButtonPlace(332, 7, 28, 28);
constexpr int kArrowIconSize = 16;
// A caption that does not fit its place in the panel's font (a system without its narrow face)
// is set smaller, down to this size, rather than cut off.
constexpr int kSmallestCaptionPixels = 9;
// Inside a swatch's outline: a colour as grey as the panel still stands out.
const QColor kSwatchInnerRingColor(Qt::white);

// The width a check box leaves for its caption beside the box.
int checkCaptionRoom(const QCheckBox& check) {
    // The option is filled from the check box itself, so the style measures the contents area for
    // this box's current state.
    QStyleOptionButton option;
    option.initFrom(&check);
    return check.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &check).width();
}

// Makes the control's font smaller until the text fits the room it leaves for it.
template <class TRoom> void shrinkToFit(QWidget& control, const QString& text, TRoom room) {
    QFont font = control.font();
    // A font sized in points reports no pixel size (pixelSize gives -1), and the loop steps whole
    // pixels, so such a control is left as it is.
    int pixels = font.pixelSize();
    if (pixels <= 0)
        return;
    // The font is set on the control at each step, so it keeps the last size tried. The loop stops
    // at kSmallestCaptionPixels even if the text still does not fit, so a caption may still be
    // clipped there.
    while (pixels > kSmallestCaptionPixels && QFontMetrics(font).horizontalAdvance(text) > room()) {
        --pixels;
        font.setPixelSize(pixels);
        control.setFont(font);
    }
}

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

std::string toStdString(const QString& text) {
    return text.toStdString();
}

QString intText(int32_t value) {
    return QString::number(value);
}

QString realText(double value) {
    bool ok = false;
    return QString::fromStdString(FloatToText(value, ok));
}

// The same two conversions by value type, for the rows that exist for integers and reals.
QString numberText(int32_t value) {
    return intText(value);
}

QString numberText(double value) {
    return realText(value);
}

// The bounds, when given, go to the reader, which decides whether the value is taken and what
// refusal it carries.
TTypedNumber<int32_t> readNumber(const QString& text, const std::optional<TBounds<int32_t>>& bounds) {
    return ReadTypedInt(text, bounds);
}

TTypedNumber<double> readNumber(const QString& text, const std::optional<TBounds<double>>& bounds) {
    return ReadTypedReal(text, bounds);
}

// Of the answers of the fields a row applied, what its report line says: the first refusal of a
// typed value, nothing when a typed value was applied, the line unchanged when nothing was typed.
std::optional<QString> rowRefusal(const std::optional<QString>& first, const std::optional<QString>& second) {
    // A non-empty refusal of the first field wins. For example, a first field applied (empty text)
    // and a second untyped (nullopt) gives the empty text, which clears the line; with both
    // untyped the result is nullopt and the line is left as it is.
    if (first && !first->isEmpty())
        return first;
    return second ? second : first;
}

// The toolkit's default colour has no colour of its own; the swatches show it as black.
QColor swatchColor(TColor color) {
    return color == kColorDefault ? QColor(Qt::black) : ToQColor(color);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fields

TRowEdit::TRowEdit(QWidget* parent) : QLineEdit(parent) {}

// Return and a later loss of focus both lead here, so one edit can report twice. The flag is
// cleared only after the callback, because applyNumber and the colour and font rows read
// isModified while it runs; on the second report they see untyped text and leave the report line
// alone.
void TRowEdit::ReportEditingDone() {
    if (OnEditingDone)
        OnEditingDone();
    // What was typed is applied (or refused) now; the field holds nothing pending any more.
    setModified(false);
}

void TRowEdit::keyPressEvent(QKeyEvent* event) {
    // The base class handles the key first; the report follows it.
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ReportEditingDone();
}

void TRowEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The window going inactive, or a pop-up menu, takes the focus only for a while.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    ReportEditingDone();
}

TRowCheck::TRowCheck(QWidget* parent) : QCheckBox(parent) {
    // setChecked also emits toggled. FShowing, set by ShowChecked, keeps a value loaded from the
    // object from being written back as if the box had been clicked.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (!FShowing)
            ReportEditingDone();
    });
}

void TRowCheck::ReportEditingDone() {
    if (OnEditingDone)
        OnEditingDone();
}

void TRowCheck::ShowChecked(bool checked) {
    FShowing = true;
    setChecked(checked);
    FShowing = false;
}

void TRowCheck::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    // Losing the focus reports as for TRowEdit, and the row writes the box's current state once
    // more.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    ReportEditingDone();
}

void SilenceRowFields(QWidget& root) {
    // findChildren searches the whole tree below root; dynamic_cast skips line edits and check
    // boxes that are not row fields. Only the callbacks are cleared; no widget is deleted here.
    for (QLineEdit* edit : root.findChildren<QLineEdit*>())
        if (auto* rowEdit = dynamic_cast<TRowEdit*>(edit))
            rowEdit->OnEditingDone = nullptr;
    for (QCheckBox* check : root.findChildren<QCheckBox*>())
        if (auto* rowCheck = dynamic_cast<TRowCheck*>(check))
            rowCheck->OnEditingDone = nullptr;
}

TSwatch::TSwatch(QWidget* parent) : TShape(parent) {
    SetPenColor(kSwatchPenColor);
    SetBrushColor(kSwatchStartColor);
}

void TSwatch::paintEvent(QPaintEvent* event) {
    // The base draws the outline and the fill first. The inner ring goes on top, one pixel inside:
    // on a 92 by 26 swatch it is an 89 by 23 rectangle at (1, 1).
    TShape::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kSwatchInnerRingColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TSwatch::mouseReleaseEvent(QMouseEvent* event) {
    TShape::mouseReleaseEvent(event);
    // A click counts only when the left button is released over the swatch, so dragging off it
    // before release does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

// ---------------------------------------------------------------------------------------------
// Row base

TEEEintrag::TEEEintrag(TPropertyForm& form, int height) : QWidget(form.RowParent()), FForm(form) {
    // The form decides where the row goes; the row passes on only its height.
    FForm.PlaceRow(*this, height);
}

// The fields outlive this part of the row by a moment and must not call into it.
TEEEintrag::~TEEEintrag() {
    // QWidget's own destructor deletes the children after this one has run; a focus-out raised
    // then would otherwise reach OnEditingDone lambdas that capture this row.
    SilenceRowFields(*this);
}

// Rows without a value keep this empty load. The value rows override it, and they read the form's
// ShownObject rather than the argument.
void TEEEintrag::LoadValue(TSGElementBase*) {}

template <class T> bool TEEEintrag::getValue(const TAccessor<T>* accessor, T& value) const {
    TSGElementBase* shown = FForm.ShownObject;
    // False with no accessor, nothing shown, or a failed Get; callers then leave their fields as
    // they were.
    return accessor && shown && accessor->Get(*shown, value);
}

template <class T> bool TEEEintrag::setValue(const TAccessor<T>* accessor, const T& value) const {
    TSGElementBase* shown = FForm.ShownObject;
    if (!accessor || !shown)
        return false;
    // The change comes from this sheet: the sheet need not be refilled for it.
    const TPropertyForm::TApplying applying(FForm);
    // The result is what Set returned, read once RecordChange has run apply; if apply is never
    // run, false is returned.
    bool applied = false;
    const auto apply = [&] { applied = accessor->Set(*shown, value); };
    // Every value a row applies passes here, so that each can be undone.
    if (FForm.RecordChange)
        FForm.RecordChange(*shown, apply);
    else
        apply();
    return applied;
}

template <class T>
void TEEEintrag::showNumbers(TRowEdit* edit1, const TAccessor<T>* accessor1, TRowEdit* edit2,
                             const TAccessor<T>* accessor2) {
    // One variable serves both accessors, so if the second Get fails the second field keeps its
    // text.
    T value{};
    if (getValue(accessor1, value))
        edit1->setText(numberText(value));
    if (getValue(accessor2, value))
        edit2->setText(numberText(value));
}

template <class T>
void TEEEintrag::loadNumbers(TRowEdit* edit1, const TAccessor<T>* accessor1, TRowEdit* edit2,
                             const TAccessor<T>* accessor2) {
    // A load starts with an empty report line, so a refusal from the previous object does not
    // stay.
    showRefusal(QString());
    showNumbers(edit1, accessor1, edit2, accessor2);
}

template <class T>
std::optional<QString> TEEEintrag::applyNumber(TRowEdit* edit, const TAccessor<T>* accessor) {
    // With no accessor no bounds are passed, but the text is still read, so a refusal can still be
    // reported.
    const TTypedNumber<T> number = readNumber(edit->text(), accessor ? accessor->Bounds() : std::nullopt);
    if (number.Taken())
        setValue(accessor, number.Value);
    // Untyped text (modified flag clear, as on a second report after Return) is still applied when
    // taken, but returns nullopt, so the caller leaves the report line alone. This must be read
    // before the caller's setText, which clears the flag.
    if (!edit->isModified())
        return std::nullopt;
    return number.Refusal;
}

void TEEEintrag::showRefusal(const QString& text) {
    // Rows built without addReportLabel have no Report and show nothing.
    if (Report)
        ShowReport(*Report, this, text);
}

bool TEEEintrag::acceptsEdits() const {
    // Reports that arrive while the form is loading, or while nothing is shown, are dropped before
    // they reach EditDone.
    return !FForm.Loading() && FForm.ShownObject;
}

QLabel* TEEEintrag::addReportLabel() {
    Report = MakeReportLine(this);
    Report->setGeometry(kReportPlace);
    return Report;
}

void TEEEintrag::showFormulaReport(QLabel* report, const std::string& formula, int32_t formulaKind) {
    TSGElementBase* shown = FForm.ShownObject;
    // A formulaKind of 0 leaves the kind to the shown object's FFormulaKind, or kFormulaNumeric
    // when nothing is shown. TEEEEingangUAuswahl passes 0 and TEEEAusgangUAuswahl passes
    // kFormulaOutput.
    const int32_t kind = formulaKind != 0 ? formulaKind : shown ? shown->FFormulaKind : kFormulaNumeric;
    // An empty formula, or no shown object, gives an empty text, which still goes to ShowReport.
    const std::string text = shown && !formula.empty() ? FormulaReport(formula, kind) : std::string();
    ShowReport(*report, this, toQString(text));
}

QLabel* TEEEintrag::addLabel(const QString& text, const QRect& place) {
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    // Top-aligned, the caption's text sits level with the text of the fields beside it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The room is the label's contents width, so a long caption is set smaller rather than cut
    // off.
    shrinkToFit(*label, text, [label] { return label->contentsRect().width(); });
    return label;
}

QLabel* TEEEintrag::addSymbol(const QString& text, const QRect& place) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as its text, as a label sized to its text is: the field it points at starts at
    // 140, clear of it in the panel's font.
    const int width = std::max(place.width(), label->fontMetrics().horizontalAdvance(text));
    label->setGeometry(place.x(), place.y(), width, place.height());
    return label;
}

TRowEdit* TEEEintrag::addEdit(const QRect& place) {
    auto* edit = new TRowEdit(this);
    edit->setGeometry(place);
    return edit;
}

TRowCheck* TEEEintrag::addCheck(const QString& text, const QRect& place) {
    auto* check = new TRowCheck(this);
    check->setText(text);
    check->setGeometry(place);
    // The room is the area the style leaves beside the box, not the whole geometry of 60 or more.
    shrinkToFit(*check, text, [check] { return checkCaptionRoom(*check); });
    return check;
}

QPushButton* TEEEintrag::addArrowButton() {
    auto* button = new QPushButton(this);
    button->setGeometry(kArrowButtonPlace);
    button->setIcon(QIcon(Picture(QStringLiteral("arrow"))));
    button->setIconSize(QSize(kArrowIconSize, kArrowIconSize));
    return button;
}

TSwatch* TEEEintrag::addSwatch(const QRect& place) {
    auto* swatch = new TSwatch(this);
    swatch->setGeometry(place);
    return swatch;
}

void TEEEintrag::tint() {
    // Without autoFillBackground the palette's Window colour would not be painted behind the row.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kSignalRowColor);
    setPalette(colours);
    setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------------------------
// Rows without a value

TEEETitel::TEEETitel(TPropertyForm& form, const QString& caption) : TEEEintrag(form) {
    // The caption is 200 wide rather than 130, since no field sits beside a title.
    Label = addLabel(caption, QRect(10, 10, 200, 20));
    QFont bold = Label->font();
    bold.setBold(true);
    Label->setFont(bold);
    // addLabel fitted the caption in the normal face; the bold face is wider, so it is fitted
    // again.
    shrinkToFit(*Label, caption, [this] { return Label->contentsRect().width(); });
}

TEEELinie::TEEELinie(TPropertyForm& form) : TEEEintrag(form, kLineRowHeight) {
    Line = new TShape(this);
    // A 1-pixel-high shape from x 10 to 360, the span the captions and fields of the other rows
    // take.
    Line->setGeometry(10, 0, 350, 1);
    Line->SetPenColor(kLineColor);
    Line->SetBrushColor(kLineColor);
}

TEEEBeschreibung::TEEEBeschreibung(TPropertyForm& form, int height, const QString& text)
    : TEEEintrag(form, height) {
    Text = new QPlainTextEdit(this);
    Text->setGeometry(6, 10, 360, height);
    Text->setPlainText(text);
    Text->setReadOnly(true);
    // Read-only alone would still let the text be selected and the field take the focus; with
    // these lines the description cannot be selected or focused.
    Text->setTextInteractionFlags(Qt::NoTextInteraction);
    Text->setFocusPolicy(Qt::NoFocus);
    Text->setFrameShape(QFrame::NoFrame);
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = Text->palette();
    // The text area's background takes the row's Window colour, so the text appears on the panel
    // itself.
    colours.setColor(QPalette::Base, palette().color(QPalette::Window));
    Text->setPalette(colours);
}

// ---------------------------------------------------------------------------------------------
// Text rows

TEEEZeichenfeld::TEEEZeichenfeld(TPropertyForm& form, const QString& caption,
                                 std::unique_ptr<TAccessor<std::string>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)) {
    Label = addLabel(caption, kCaptionPlace);
    Edit = addEdit(QRect(140, 7, 220, 20));
    // Each field callback checks acceptsEdits first, so reports during loading or with nothing
    // shown do not reach EditDone.
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
}

void TEEEZeichenfeld::LoadValue(TSGElementBase*) {
    std::string text;
    if (getValue(Accessor.get(), text))
        Edit->setText(toQString(text));
}

void TEEEZeichenfeld::EditDone() {
    setValue(Accessor.get(), toStdString(Edit->text()));
}

TEEEEingang::TEEEEingang(TPropertyForm& form, std::unique_ptr<TAccessor<std::string>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)) {
    Label = addLabel(TTexts::tr("Signaleingang"), kCaptionPlace);
    EqualsLabel = addSymbol(QStringLiteral("="), QRect(128, 10, 8, 20));
    Edit = addEdit(QRect(140, 7, 220, 20));
    // At most kMaxSourceLength characters can be typed into the field.
    Edit->setMaxLength(static_cast<int>(kMaxSourceLength));
    addReportLabel();
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
    tint();
}

void TEEEEingang::LoadValue(TSGElementBase*) {
    std::string text;
    if (!getValue(Accessor.get(), text))
        return;
    Edit->setText(toQString(text));
    // The report line describes the stored formula; it is set only when the value can be read.
    showFormulaReport(Report, text);
}

void TEEEEingang::EditDone() {
    // The report is made from the value read back after setting, so it describes what the object
    // holds, not just the typed text.
    setValue(Accessor.get(), toStdString(Edit->text()));
    std::string text;
    if (getValue(Accessor.get(), text))
        showFormulaReport(Report, text);
}

TEEEZeichenUAuswahl::TEEEZeichenUAuswahl(TPropertyForm& form, const QString& caption,
                                         const QString& checkCaption,
                                         std::unique_ptr<TAccessor<std::string>> textAccessor,
                                         std::unique_ptr<TAccessor<bool>> checkAccessor)
    : TEEEintrag(form), TextAccessor(std::move(textAccessor)), CheckAccessor(std::move(checkAccessor)) {
    Label = addLabel(caption, kCaptionPlace);
    // At 150 wide the field ends at 290, leaving room for the check box at 300.
    Edit = addEdit(QRect(140, 7, 150, 20));
    Check = addCheck(checkCaption, QRect(300, 9, 60, 20));
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit);
    };
    // The box and the field share EditDone; the sender tells which value to apply.
    Check->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Check);
    };
}

void TEEEZeichenUAuswahl::LoadValue(TSGElementBase*) {
    std::string text;
    if (getValue(TextAccessor.get(), text))
        Edit->setText(toQString(text));
    bool checked = false;
    if (getValue(CheckAccessor.get(), checked))
        Check->ShowChecked(checked);
    // showReport does nothing until makeFormulaRow has given the row a report line.
    showReport();
}

void TEEEZeichenUAuswahl::EditDone(QWidget* sender) {
    if (sender == Check) {
        // A toggle writes only the flag and leaves the report line, which is about the text.
        setValue(CheckAccessor.get(), Check->isChecked());
        return;
    }
    if (sender != Edit)
        return;
    setValue(TextAccessor.get(), toStdString(Edit->text()));
    showReport();
}

// Makes a formula row: a length limit, a report line, and the kind showReport passes to
// showFormulaReport. The subclasses call it in their constructors, after the base has made Edit.
void TEEEZeichenUAuswahl::makeFormulaRow(int32_t formulaKind) {
    Edit->setMaxLength(static_cast<int>(kMaxSourceLength));
    addReportLabel();
    FReportKind = formulaKind;
}

void TEEEZeichenUAuswahl::showReport() {
    std::string text;
    if (Report && getValue(TextAccessor.get(), text))
        showFormulaReport(Report, text, FReportKind);
}

TEEEEingangUAuswahl::TEEEEingangUAuswahl(TPropertyForm& form,
                                         std::unique_ptr<TAccessor<std::string>> textAccessor,
                                         std::unique_ptr<TAccessor<bool>> checkAccessor)
    : TEEEZeichenUAuswahl(form, TTexts::tr("Eingang"), TTexts::tr("Zeigen"), std::move(textAccessor),
                          std::move(checkAccessor)) {
    EqualsLabel = addSymbol(QStringLiteral("="), QRect(128, 10, 8, 20));
    makeFormulaRow(0);
    tint();
}

TEEEAusgangUAuswahl::TEEEAusgangUAuswahl(TPropertyForm& form,
                                         std::unique_ptr<TAccessor<std::string>> textAccessor,
                                         std::unique_ptr<TAccessor<bool>> checkAccessor)
    : TEEEZeichenUAuswahl(form, TTexts::tr("Signalausgang"), TTexts::tr("Zeigen"), std::move(textAccessor),
                          std::move(checkAccessor)) {
    ArrowLabel = addSymbol(QStringLiteral("=>"), QRect(118, 10, 12, 20));
    makeFormulaRow(kFormulaOutput);
    tint();
}

// ---------------------------------------------------------------------------------------------
// Pair rows

TEEEPaarFeld::TEEEPaarFeld(TPropertyForm& form, const QString& caption, const QString& caption1,
                           const QString& caption2)
    : TEEEintrag(form) {
    // Each caption is followed by a 50-wide field (195 to 245 and 310 to 360), sharing the row's
    // right part.
    Label = addLabel(caption, kCaptionPlace);
    Label1 = addLabel(caption1, QRect(145, 10, 50, 20));
    Edit1 = addEdit(QRect(195, 7, 50, 20));
    Label2 = addLabel(caption2, QRect(260, 10, 50, 20));
    Edit2 = addEdit(QRect(310, 7, 50, 20));
    addReportLabel();
    Edit1->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit1);
    };
    Edit2->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit2);
    };
}

// This base ignores reports; TEEEIntPaar and TEEERealPaar override it.
void TEEEPaarFeld::EditDone(QWidget*) {}

template <class T>
void TEEEPaarFeld::applyReported(QWidget* sender, const TAccessor<T>* accessor1,
                                 const TAccessor<T>* accessor2) {
    // Any sender other than the two fields is ignored.
    if (sender != Edit1 && sender != Edit2)
        return;
    const bool first = sender == Edit1;
    // Only the reporting field is read and applied; the other keeps its text until showNumbers
    // refills both from the object.
    const std::optional<QString> refusal = applyNumber(first ? Edit1 : Edit2, first ? accessor1 : accessor2);
    // A refused text is replaced here by the value in force, and the setText calls clear both
    // modified flags.
    showNumbers(Edit1, accessor1, Edit2, accessor2);
    // nullopt, for untyped text, leaves the report line as it is; an empty refusal clears it.
    if (refusal)
        showRefusal(*refusal);
}

TEEEIntPaar::TEEEIntPaar(TPropertyForm& form, const QString& caption, const QString& caption1,
                         const QString& caption2, std::unique_ptr<TAccessor<int32_t>> accessor1,
                         std::unique_ptr<TAccessor<int32_t>> accessor2)
    : TEEEPaarFeld(form, caption, caption1, caption2), Accessor1(std::move(accessor1)),
      Accessor2(std::move(accessor2)) {}

void TEEEIntPaar::LoadValue(TSGElementBase*) {
    loadNumbers(Edit1, Accessor1.get(), Edit2, Accessor2.get());
}

void TEEEIntPaar::EditDone(QWidget* sender) {
    applyReported(sender, Accessor1.get(), Accessor2.get());
}

TEEERealPaar::TEEERealPaar(TPropertyForm& form, const QString& caption, const QString& caption1,
                           const QString& caption2, std::unique_ptr<TAccessor<double>> accessor1,
                           std::unique_ptr<TAccessor<double>> accessor2)
    : TEEEPaarFeld(form, caption, caption1, caption2), Accessor1(std::move(accessor1)),
      Accessor2(std::move(accessor2)) {}

void TEEERealPaar::LoadValue(TSGElementBase*) {
    loadNumbers(Edit1, Accessor1.get(), Edit2, Accessor2.get());
}

void TEEERealPaar::EditDone(QWidget* sender) {
    // Valid or not, both fields show what the instrument now holds, in normal form.
    applyReported(sender, Accessor1.get(), Accessor2.get());
}

// ---------------------------------------------------------------------------------------------
// Single number rows

TEEEEinfachFeld::TEEEEinfachFeld(TPropertyForm& form, const QString& caption) : TEEEintrag(form) {
    Label = addLabel(caption, kCaptionPlace);
    Edit = addEdit(QRect(140, 7, 90, 20));
    addReportLabel();
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit);
    };
}

// This base ignores reports; TEEEIntFeld and TEEERealFeld override it.
void TEEEEinfachFeld::EditDone(QWidget*) {}

template <class T> void TEEEEinfachFeld::showValue(const TAccessor<T>* accessor) {
    T value{};
    if (getValue(accessor, value))
        Edit->setText(numberText(value));
}

template <class T> void TEEEEinfachFeld::loadValue(const TAccessor<T>* accessor) {
    showRefusal(QString());
    showValue(accessor);
}

template <class T> void TEEEEinfachFeld::applyValue(const TAccessor<T>* accessor) {
    // The refusal is taken before showValue's setText clears the modified flag that applyNumber
    // reads.
    const std::optional<QString> refusal = applyNumber(Edit, accessor);
    // The field then shows the value read back from the object, whether or not the typed text was
    // taken.
    showValue(accessor);
    if (refusal)
        showRefusal(*refusal);
}

TEEEIntFeld::TEEEIntFeld(TPropertyForm& form, const QString& caption,
                         std::unique_ptr<TAccessor<int32_t>> accessor)
    : TEEEEinfachFeld(form, caption), Accessor(std::move(accessor)) {}

void TEEEIntFeld::LoadValue(TSGElementBase*) {
    loadValue(Accessor.get());
}

void TEEEIntFeld::EditDone(QWidget*) {
    applyValue(Accessor.get());
}

TEEERealFeld::TEEERealFeld(TPropertyForm& form, const QString& caption,
                           std::unique_ptr<TAccessor<double>> accessor)
    : TEEEEinfachFeld(form, caption), Accessor(std::move(accessor)) {}

void TEEERealFeld::LoadValue(TSGElementBase*) {
    loadValue(Accessor.get());
}

void TEEERealFeld::EditDone(QWidget*) {
    applyValue(Accessor.get());
}

// ---------------------------------------------------------------------------------------------
// Double rows

TEEEDoppelFeld::TEEEDoppelFeld(TPropertyForm& form, const QString& caption1, const QString& caption2)
    : TEEEintrag(form) {
    Label1 = addLabel(caption1, kCaptionPlace);
    Edit1 = addEdit(QRect(140, 7, 50, 20));
    // The second caption starts at 200, beside the first field, which ends at 190.
    Label2 = addLabel(caption2, QRect(200, 10, 310, 20));
    Edit2 = addEdit(QRect(310, 7, 50, 20));
    // The second caption reaches under the second field; the field must stay on top to be clicked.
    Edit2->raise();
    addReportLabel();
    Edit1->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit1);
    };
    Edit2->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Edit2);
    };
}

void TEEEDoppelFeld::EditDone(QWidget*) {}

template <class T>
void TEEEDoppelFeld::applyValues(const TAccessor<T>* accessor1, const TAccessor<T>* accessor2) {
    // Both values go out whichever field reported.
    const std::optional<QString> first = applyNumber(Edit1, accessor1);
    // rowRefusal then picks one message for the single report line.
    const std::optional<QString> second = applyNumber(Edit2, accessor2);
    showNumbers(Edit1, accessor1, Edit2, accessor2);
    if (const std::optional<QString> refusal = rowRefusal(first, second))
        showRefusal(*refusal);
}


TEEEIntDoppel::TEEEIntDoppel(TPropertyForm& form, const QString& caption1, const QString& caption2,
                             std::unique_ptr<TAccessor<int32_t>> accessor1,
                             std::unique_ptr<TAccessor<int32_t>> accessor2)
    : TEEEDoppelFeld(form, caption1, caption2), Accessor1(std::move(accessor1)),
      Accessor2(std::move(accessor2)) {}

void TEEEIntDoppel::LoadValue(TSGElementBase*) {
    loadNumbers(Edit1, Accessor1.get(), Edit2, Accessor2.get());
}

void TEEEIntDoppel::EditDone(QWidget*) {
    applyValues(Accessor1.get(), Accessor2.get());
}

TEEERealDoppel::TEEERealDoppel(TPropertyForm& form, const QString& caption1, const QString& caption2,
                               std::unique_ptr<TAccessor<double>> accessor1,
                               std::unique_ptr<TAccessor<double>> accessor2)
    : TEEEDoppelFeld(form, caption1, caption2), Accessor1(std::move(accessor1)),
      Accessor2(std::move(accessor2)) {}

void TEEERealDoppel::LoadValue(TSGElementBase*) {
    loadNumbers(Edit1, Accessor1.get(), Edit2, Accessor2.get());
}

void TEEERealDoppel::EditDone(QWidget*) {
    applyValues(Accessor1.get(), Accessor2.get());
}

// ---------------------------------------------------------------------------------------------
// Flag row

TEEEAuswahlFeld::TEEEAuswahlFeld(TPropertyForm& form, const QString& caption, const QString& checkCaption,
                                 std::unique_ptr<TAccessor<bool>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)) {
    Label = addLabel(caption, kCaptionPlace);
    Check = addCheck(checkCaption, QRect(145, 9, 60, 20));
    // A captioned flag ("Aufzeichnen", "csv-kompatibel") takes the room its text needs, up to the
    // row's right edge.
    Check->resize(std::clamp(Check->sizeHint().width(), 60, kRowWidth - 20 - 145), 20);
    Check->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone(Check);
    };
}

void TEEEAuswahlFeld::LoadValue(TSGElementBase*) {
    bool checked = false;
    if (getValue(Accessor.get(), checked))
        Check->ShowChecked(checked);
}

void TEEEAuswahlFeld::EditDone(QWidget*) {
    // A flag has nothing to refuse, so there is no report line in this row.
    setValue(Accessor.get(), Check->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Colour row

TEEEFarbe::TEEEFarbe(TPropertyForm& form, const QString& caption, std::unique_ptr<TAccessor<TColor>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)) {
    Label = addLabel(caption, kCaptionPlace);
    Edit = addEdit(QRect(140, 7, 90, 20));
    // The swatch spans 235 to 327 and the arrow button 332 to 360.
    Swatch = addSwatch(QRect(235, 8, 92, 26));
    Button = addArrowButton();
    addReportLabel();
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
    // A click on the swatch and a click on the arrow button both open the colour dialog.
    Swatch->OnClick = [this] { ChooseClick(); };
    connect(Button, &QPushButton::clicked, this, &TEEEFarbe::ChooseClick);
}

void TEEEFarbe::showColor(TColor color) {
    // The swatch shows kColorDefault as black, while the field shows ColorToText of the colour
    // itself.
    Swatch->SetBrushColor(swatchColor(color));
    Edit->setText(toQString(ColorToText(color)));
}

void TEEEFarbe::LoadValue(TSGElementBase*) {
    showRefusal(QString());
    TColor color = 0;
    if (!getValue(Accessor.get(), color))
        return;
    showColor(color);
    // FDialogColor keeps the last colour the row knew; it seeds the dialog and is shown when the
    // value cannot be read back.
    FDialogColor = color;
}

void TEEEFarbe::EditDone() {
    bool ok = false;
    // TextToInt reports through ok whether the text was read; the number is then cast to TColor.
    const TColor color = static_cast<TColor>(TextToInt(toStdString(Edit->text()), ok));
    // Read before showColor, whose setText clears the modified flag.
    const bool typed = Edit->isModified();
    if (ok) {
        FDialogColor = color;
        setValue(Accessor.get(), color);
    }
    // The field and the swatch show the colour in force, a refused text on the report line.
    TColor shown = FDialogColor;
    // shown starts as FDialogColor, so a failed Get leaves the row's last colour in force.
    if (getValue(Accessor.get(), shown))
        FDialogColor = shown;
    showColor(FDialogColor);
    if (typed)
        showRefusal(ok ? QString() : NotANumberText());
}

void TEEEFarbe::ChooseClick() {
    // With nothing shown no dialog opens.
    if (!Form().ShownObject)
        return;
    showRefusal(QString());
    // A cancelled dialog still holds the colour it was given, so the value does not change.
    const std::optional<QColor> chosen =
        Form().ChooseColor ? Form().ChooseColor(ToQColor(FDialogColor)) : std::nullopt;
    if (chosen)
        FDialogColor = FromQColor(*chosen);
    showColor(FDialogColor);
    // The colour is set even when none was chosen, writing FDialogColor again.
    setValue(Accessor.get(), FDialogColor);
}

// ---------------------------------------------------------------------------------------------
// Font row

TEEEFont::TEEEFont(TPropertyForm& form, const QString& caption,
                   std::unique_ptr<TAccessor<TFontData>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)) {
    Label = addLabel(caption, kCaptionPlace);
    NameEdit = addEdit(QRect(140, 7, 90, 20));
    // The size field is 35 wide at 235; the swatch spans 275 to 327, before the arrow button.
    SizeEdit = addEdit(QRect(235, 7, 35, 20));
    Swatch = addSwatch(QRect(275, 8, 52, 26));
    Button = addArrowButton();
    addReportLabel();
    // Both fields lead to the same EditDone, which applies name and size together as one
    // TFontData.
    NameEdit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
    SizeEdit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
    Swatch->OnClick = [this] { SwatchClick(); };
    connect(Button, &QPushButton::clicked, this, &TEEEFont::ButtonClick);
}

void TEEEFont::LoadValue(TSGElementBase*) {
    showRefusal(QString());
    TFontData font;
    if (!getValue(Accessor.get(), font))
        return;
    NameEdit->setText(toQString(font.Name));
    SizeEdit->setText(intText(font.Size));
    Swatch->SetBrushColor(swatchColor(font.Color));
    // FDialogFont and FDialogColor keep the loaded font for the dialogs and for EditDone, which
    // changes only the name and the size in it.
    FDialogFont = font;
    FDialogColor = font.Color;
}

void TEEEFont::EditDone() {
    // The name is taken as typed; a refused size leaves the current one, and the size field shows
    // the size in force either way.
    const TTypedNumber<int32_t> size = ReadTypedInt(SizeEdit->text(), kFontSizeBounds);
    // Read before SizeEdit->setText below, which clears the flag.
    const bool typed = SizeEdit->isModified();
    FDialogFont.Name = toStdString(NameEdit->text());
    if (size.Taken())
        FDialogFont.Size = size.Value;
    // The whole font is set, with colour and other members as last loaded or chosen.
    setValue(Accessor.get(), FDialogFont);
    TFontData stored;
    // Only the size is read back; the name stays as typed.
    if (getValue(Accessor.get(), stored))
        FDialogFont.Size = stored.Size;
    SizeEdit->setText(intText(FDialogFont.Size));
    if (typed)
        showRefusal(size.Refusal);
}

void TEEEFont::ButtonClick() {
    if (!Form().ShownObject)
        return;
    // Without a ChooseFont handler, chosen is empty and the current font is applied again.
    const std::optional<TFontData> chosen = Form().ChooseFont ? Form().ChooseFont(FDialogFont) : std::nullopt;
    if (chosen)
        FDialogFont = *chosen;
    // A font with no name gets the name "default" before it is shown and applied.
    if (FDialogFont.Name.empty())
        FDialogFont.Name = "default";
    showRefusal(QString());
    // The whole row, swatch, name and size, is refilled from the chosen font before it is applied.
    Swatch->SetBrushColor(swatchColor(FDialogFont.Color));
    NameEdit->setText(toQString(FDialogFont.Name));
    SizeEdit->setText(intText(FDialogFont.Size));
    setValue(Accessor.get(), FDialogFont);
}

void TEEEFont::SwatchClick() {
    if (!Form().ShownObject)
        return;
    // Only the colour changes here; it goes into FDialogFont, which is applied whole.
    const std::optional<QColor> chosen =
        Form().ChooseColor ? Form().ChooseColor(ToQColor(FDialogColor)) : std::nullopt;
    if (chosen)
        FDialogColor = FromQColor(*chosen);
    Swatch->SetBrushColor(swatchColor(FDialogColor));
    FDialogFont.Color = FDialogColor;
    setValue(Accessor.get(), FDialogFont);
}

// ---------------------------------------------------------------------------------------------
// File row

TEEEDateiauswahl::TEEEDateiauswahl(TPropertyForm& form, const QString& caption,
                                   std::unique_ptr<TAccessor<std::string>> accessor)
    : TEEEintrag(form), Accessor(std::move(accessor)), FStartFolder(QDir::currentPath()) {
    Label = addLabel(caption, kCaptionPlace);
    Edit = addEdit(QRect(140, 7, 187, 20));
    Button = addArrowButton();
    Edit->OnEditingDone = [this] {
        if (acceptsEdits())
            EditDone();
    };
    connect(Button, &QPushButton::clicked, this, &TEEEDateiauswahl::ButtonClick);
}

void TEEEDateiauswahl::LoadValue(TSGElementBase*) {
    std::string name;
    if (!getValue(Accessor.get(), name))
        return;
    // FFileName keeps the name for the file dialog's path handling.
    FFileName = name;
    Edit->setText(toQString(FFileName));
}

void TEEEDateiauswahl::EditDone() {
    FFileName = toStdString(Edit->text());
    // The name is applied as typed, without being made relative to the project.
    setValue(Accessor.get(), FFileName);
}

void TEEEDateiauswahl::ButtonClick() {
    if (!Form().ShownObject)
        return;
    // Without a ProjectPath handler, or with an empty project path, the dialog starts in
    // FStartFolder.
    const std::string projectPath = Form().ProjectPath ? Form().ProjectPath() : std::string();
    const QString folder = projectPath.empty() ? FStartFolder : toQString(projectPath);
    const std::optional<QString> chosen =
        Form().ChooseSaveFile ? Form().ChooseSaveFile(folder) : std::nullopt;
    // A cancelled dialog leaves both the field and the value unchanged.
    if (!chosen)
        return;
    FFileName = toStdString(*chosen);
    // A file directly in the project folder is kept relative to it, so the project can move.
    if (ExtractProjectPath(FFileName) == projectPath)
        FFileName = FFileName.substr(projectPath.size());
    Edit->setText(toQString(FFileName));
    setValue(Accessor.get(), FFileName);
}
