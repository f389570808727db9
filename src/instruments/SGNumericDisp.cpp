#include "instruments/SGNumericDisp.h"

#include "core/Conversions.h"
#include "core/TextScan.h"
#include "instruments/Colors.h"
#include "project/FileLoad.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

TSGNumericDisp::TSGNumericDisp(TInstrumentHost& host, const TFLSet* fileSet) : TSGElement(host) {
    FKindCode = kKindCode;
    FTypeName = "SGNumericDisp";
    FFormulaKind = kFormulaNumeric;
    FFileSet = fileSet;
    FWantsTick = true;
    resize(kDefaultWidth, kDefaultHeight);

    FCaption = makeLabel(this, Qt::AlignLeft);
    FValueLabel = makeLabel(this, Qt::AlignRight);
    FValueLabel->setText(QStringLiteral("0,00"));
    applyFont();

    // A new display holds the number 0, shown in its format.
    SetValue(0.0);
    TakeNewValue();
    layoutLabels();
    UpdateDisplay();
    // Shown before its overlay takes the first snapshot: a hidden widget is rendered only after
    // the whole window has been laid out for it.
    show();
    CreateOverlay();
}

TSGNumericDisp::~TSGNumericDisp() {
    LeaveHost();
}

TSGNumericDisp* TSGNumericDisp::AddNew(TInstrumentHost& host, const TFLSet* fileSet) {
    // Owned by the worksheet surface it lies on.
    return new TSGNumericDisp(host, fileSet);
}

void TSGNumericDisp::UpdateDisplay() {
    if (!ValueIsNumber())
        return;
    bool ok = false;
    std::string text = FloatToText(Value(), ok);
    if (!ok)
        return;
    text = FormatDecimals(text, FDecimals, FFixedDecimals);
    if (FShowUnit)
        text += FUnit;
    const QString shown = QString::fromStdString(text);
    if (FValueLabel->text() != shown)
        FValueLabel->setText(shown);
}

void TSGNumericDisp::ResetValue() {
    StoreValue(0.0);
    UpdateDisplay();
}

void TSGNumericDisp::UpdateCaption() {
    std::string caption;
    if (FShowName && !FName.empty())
        caption = FName + "=";
    if (FShowSource && !FSource.empty())
        caption += FSource + "=";
    FCaption->setText(QString::fromStdString(caption));
    layoutLabels();
}

void TSGNumericDisp::SourceChanged() {
    UpdateCaption();
}

void TSGNumericDisp::SetUnit(const std::string& value) {
    FUnit = CutToChars(value, kMaxUnitLength);
    UpdateDisplay();
    SettingsChanged();
}

void TSGNumericDisp::SetShowName(const bool& value) {
    FShowName = value;
    UpdateCaption();
    SettingsChanged();
}

void TSGNumericDisp::SetShowSource(const bool& value) {
    FShowSource = value;
    UpdateCaption();
    SettingsChanged();
}

void TSGNumericDisp::SetShowUnit(const bool& value) {
    FShowUnit = value;
    UpdateDisplay();
    SettingsChanged();
}

void TSGNumericDisp::SetDecimals(const int32_t& value) {
    FDecimals = value;
    SetValue(Value());
    UpdateDisplay();
    SettingsChanged();
}

void TSGNumericDisp::SetFixedDecimals(const bool& value) {
    FFixedDecimals = value;
    UpdateDisplay();
    SettingsChanged();
}

void TSGNumericDisp::SetFont(const TFontData& value) {
    FFont = value;
    applyFont();
    layoutLabels();
    SettingsChanged();
}

void TSGNumericDisp::SetBackColor(const TColor& value) {
    FBackColor = value;
    update();
    SettingsChanged();
}

void TSGNumericDisp::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    update();
    SettingsChanged();
}

void TSGNumericDisp::SetFrameWidth(const int32_t& value) {
    FFrameWidth = value;
    update();
    layoutLabels();
    SettingsChanged();
}

void TSGNumericDisp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, ToQColor(FBackColor));
    // The frame lies inside the bounds with sharp corners; a width of 0 still draws a hairline.
    const int pen = std::clamp(FFrameWidth, 1, std::max(1, std::min(area.width(), area.height()) / 2 + 1));
    const QColor frame = ToQColor(FFrameColor);
    painter.fillRect(QRect(0, 0, area.width(), pen), frame);
    painter.fillRect(QRect(0, area.height() - pen, area.width(), pen), frame);
    painter.fillRect(QRect(0, 0, pen, area.height()), frame);
    painter.fillRect(QRect(area.width() - pen, 0, pen, area.height()), frame);
}

void TSGNumericDisp::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    layoutLabels();
}

void TSGNumericDisp::layoutLabels() {
    const int frame = FFrameWidth;
    const int labelHeight = height() - 2 * frame;
    const QString caption = FCaption->text();
    const int captionWidth = caption.isEmpty() ? 0 : TextWidthOf(caption, FCaption->font());
    FCaption->setGeometry(frame, frame, captionWidth, labelHeight);
    const int valueWidth = std::max(0, width() - 2 * frame - captionWidth);
    FValueLabel->setGeometry(frame + captionWidth, frame, valueWidth, labelHeight);
}

void TSGNumericDisp::applyFont() {
    const QFont font = ToQFont(FFont);
    QPalette colours = FValueLabel->palette();
    // The toolkit's default colour constant and the system colours leave the text black.
    colours.setColor(QPalette::WindowText,
                     (FFont.Color & 0xFF000000) ? QColor(Qt::black) : ToQColor(FFont.Color));
    for (QLabel* label : {FValueLabel, FCaption}) {
        label->setFont(font);
        label->setPalette(colours);
    }
}

const TFLSet& RegisterNumericDispSection(TFileLoad& fileLoad, TInstrumentHost& host) {
    // The factory gives every display its section, which exists only once the set is made.
    auto section = std::make_shared<const TFLSet*>(nullptr);
    TFLSet& set = fileLoad.AddSet("SGNUMERICDISP", [&host, section]() -> TConfigurable* {
        return TSGNumericDisp::AddNew(host, *section);
    });
    *section = &set;
    using Display = TSGNumericDisp;
    set.Add<TFLEString>("denom", &TSGElementBase::GetName, &TSGElementBase::SetName)
        .Add<TFLEString>("source", &TSGElementBase::GetSource, &TSGElementBase::SetSource)
        .Add<TFLEString>("unit", &Display::GetUnit, &Display::SetUnit)
        .Add<TFLEIntXY>("position", &TSGElement::GetLeft, &TSGElement::SetLeft, &TSGElement::GetTop,
                        &TSGElement::SetTop)
        .Add<TFLEIntXY>("size", &TSGElement::GetWidth, &TSGElement::SetWidth, &TSGElement::GetHeight,
                        &TSGElement::SetHeight)
        .Add<TFLEBool>("showName", &Display::GetShowName, &Display::SetShowName)
        .Add<TFLEBool>("showSource", &Display::GetShowSource, &Display::SetShowSource)
        .Add<TFLEBool>("showUnit", &Display::GetShowUnit, &Display::SetShowUnit)
        .Add<TFLEInteger>("decimal", &Display::GetDecimals, &Display::SetDecimals)
        .Add<TFLEBool>("fixedDecimal", &Display::GetFixedDecimals, &Display::SetFixedDecimals)
        .Add<TFLEFont>("font", &Display::GetFont, &Display::SetFont)
        .Add<TFLEColor>("bckGndColor", &Display::GetBackColor, &Display::SetBackColor)
        .Add<TFLEColor>("frameColor", &Display::GetFrameColor, &Display::SetFrameColor)
        .Add<TFLEInteger>("framewidth", &Display::GetFrameWidth, &Display::SetFrameWidth);
    return set;
}
