/*
 * Shows the numeric result of the instrument's formula as text in a right-aligned label. An
 * optional caption label sits to its left, built from name and formula. The widget paints its own
 * background and frame, and layoutLabels places both labels inside the frame: caption first, then
 * the value in the remaining width. Each setter stores its value, bounded where a bound exists,
 * refreshes the part it affects (text, font, paint or layout) and then calls SettingsChanged. The
 * settings table and sheet at the end tie keys and property sheet to those accessors.
 */
#include "instruments/SGNumericDisp.h"

#include "core/Conversions.h"
#include "core/TextScan.h"
#include "instruments/Colors.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// Labels are plain text and vertically centred, and they fill no background, so the colour and
// frame painted by the display show through them.
QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

TSGNumericDisp::TSGNumericDisp(TInstrumentHost& host) : TSGElement(host, kRecord) {
    // Both labels must exist before applyFont, which sets the palette of each.
    FCaption = makeLabel(this, Qt::AlignLeft);
    FValueLabel = makeLabel(this, Qt::AlignRight);
    FValueText = QStringLiteral("0,00");
    FValueLabel->setText(FValueText);
    applyFont();

    // A new display holds the number 0, shown in its format.
    SetValue(0.0);
    TakeNewValue();
    layoutLabels();
}

void TSGNumericDisp::UpdateDisplay() {
    if (!ValueIsNumber())
        return;
    bool ok = false;
    // A value that cannot be turned into text leaves the previous text on screen.
    std::string text = FloatToText(Value(), ok);
    if (!ok)
        return;
    text = FormatDecimals(text, FDecimals, FFixedDecimals);
    // The unit is appended directly with no space, so text 13,3 with unit V becomes 13,3V.
    if (FShowUnit)
        text += FUnit;
    const QString shown = QString::fromStdString(text);
    // An unchanged text skips the refit in fitValue.
    if (shown == FValueText)
        return;
    FValueText = shown;
    fitValue();
}

void TSGNumericDisp::ResetValue() {
    StoreValue(0.0);
    UpdateDisplay();
}

void TSGNumericDisp::UpdateCaption() {
    std::string caption;
    // With name Temp and formula #5+1 both shown the caption is Temp=#5+1=; with neither shown, or
    // both empty, it is empty and layoutLabels gives it no width.
    if (FShowName && !FName.empty())
        caption = FName + "=";
    if (FShowSource && !FSource.empty())
        caption += FSource + "=";
    ShowCaption(*FCaption, QString::fromStdString(caption));
    // The caption's width decides where the value label starts, so the labels are placed again.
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

void TSGNumericDisp::SetShowUnit(const bool& value) {
    FShowUnit = value;
    UpdateDisplay();
    SettingsChanged();
}

void TSGNumericDisp::SetDecimals(const int32_t& value) {
    FDecimals = BoundedSetting(value, kDecimalsBounds);
    // The current value goes through SetValue once more before the text is rebuilt with the new
    // count of decimals.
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
    FFont = BoundedFont(value);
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
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    update();
    // The labels sit inside the frame, so a new width moves and resizes them.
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
    // Four filled strips, top, bottom, left and right, draw the frame. On a 200 by 50 display a
    // width of 6 stays 6, since the upper bound is 50/2+1 = 26; a width of 40 becomes 26, and the
    // top and bottom strips then cover the whole face.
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
    // On a 200 by 50 display with a frame of 6 the labels are 38 high; a caption 50 wide takes x 6
    // to 56, and the value label gets the remaining 138.
    const int labelHeight = height() - 2 * frame;
    const QString caption = CaptionOf(*FCaption);
    // A caption wider than the display is cut to the display's width.
    const int captionWidth = caption.isEmpty() ? 0
                                               : std::min(TextWidthOf(caption, FCaption->font()),
                                                          std::max(0, width() - 2 * frame));
    FCaption->setGeometry(frame, frame, captionWidth, labelHeight);
    const int valueWidth = std::max(0, width() - 2 * frame - captionWidth);
    FValueLabel->setGeometry(frame + captionWidth, frame, valueWidth, labelHeight);
    // The value's place has changed, so its text is fitted again.
    fitValue();
}

void TSGNumericDisp::fitValue() {
    // A value wider than its place shrinks, or is cut on the right with a mark: its leading
    // digits always show.
    ShowFitted(*FValueLabel, FValueText, ToQFont(FFont));
}

void TSGNumericDisp::applyFont() {
    // Only the caption takes the font here; the value label gets it through ShowFitted in
    // fitValue.
    const QFont font = ToQFont(FFont);
    QPalette colours = FValueLabel->palette();
    // The toolkit's default colour constant and the system colours leave the text black.
    colours.setColor(QPalette::WindowText,
                     (FFont.Color & 0xFF000000) ? QColor(Qt::black) : ToQColor(FFont.Color));
    FCaption->setFont(font);
    for (QLabel* label : {FValueLabel, FCaption})
        label->setPalette(colours);
}

namespace {

using Display = TSGNumericDisp;

// Each setting joins a key, the accessor pair and, where given, the bounds the value is kept
// within.
const TSetting<std::string> kUnit("unit", &Display::GetUnit, &Display::SetUnit, kMaxUnitLength);
const TSetting<bool> kShowUnit("showUnit", &Display::GetShowUnit, &Display::SetShowUnit);
const TSetting<int32_t> kDecimals("decimal", &Display::GetDecimals, &Display::SetDecimals, kDecimalsBounds);
const TSetting<bool> kFixedDecimals("fixedDecimal", &Display::GetFixedDecimals, &Display::SetFixedDecimals);
const TSetting<TFontData> kFont("font", &Display::GetFont, &Display::SetFont);
const TSetting<TColor> kBackColor("bckGndColor", &Display::GetBackColor, &Display::SetBackColor);
const TSetting<TColor> kFrameColor("frameColor", &Display::GetFrameColor, &Display::SetFrameColor);
const TSetting<int32_t> kFrameWidth("framewidth", &Display::GetFrameWidth, &Display::SetFrameWidth,
                                     kFrameWidthBounds);

constexpr int kHelpHeight = 140;

// Builds the property sheet from the settings above; the help text gives a worked example of
// formula and command.
void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Numerische Digitalanzeige"));
    sheet.Line();
    AddNameRow(sheet);
    AddFormulaRow(sheet);
    sheet.TextWithCheck(TTexts::tr("Einheit"), TTexts::tr("Zeigen"), kUnit, kShowUnit);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.IntField(TTexts::tr("Nachkommastellen"), kDecimals);
    sheet.Check(TTexts::tr("Feste Kommastellen"), QString(), kFixedDecimals);
    sheet.Line();
    sheet.Font(TTexts::tr("Schriftart"), kFont);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), kBackColor);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
                          "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
                          "formatiert sein \nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
                          "Anzeige \"13,3\""));
}

} // namespace

const TInstrumentKind& TSGNumericDisp::Kind() {
    // Built once on first call, it holds the list of this kind's settings, and its lambda makes a
    // new display on the given host.
    static const TInstrumentKind kind{
        Display::kRecord,
        {&NameSetting(), &SourceSetting(), &kUnit, &PositionSetting(), &SizeSetting(), &ShowNameSetting(),
         &ShowSourceSetting(), &kShowUnit, &kDecimals, &kFixedDecimals, &kFont, &kBackColor, &kFrameColor,
         &kFrameWidth},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGNumericDisp(host); },
    };
    return kind;
}
