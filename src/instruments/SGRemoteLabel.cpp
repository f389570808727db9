/*
 * Shows the last text that arrived for the label's formula, word-wrapped and centred in a label
 * that lies over a framed TShape. A numeric value leaves the shown text alone, and a value reset
 * puts back the empty text. layout keeps the frame on the whole widget and the text inside its
 * border. Each setter updates the shape or the label before calling SettingsChanged.
 */
#include "instruments/SGRemoteLabel.h"

#include "instruments/Colors.h"
#include "instruments/Placement.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QLabel>

#include <algorithm>
#include <string>

TSGRemoteLabel::TSGRemoteLabel(TInstrumentHost& host) : TSGElement(host, kRecord) {
    // The frame is made first so that the text label, a later sibling, is drawn above it.
    FFrame = new TShape(this);
    FFrame->SetBrushColor(ToQColor(FBackColor));
    FFrame->SetPenColor(ToQColor(FFrameColor));
    // A frame width of 0 still draws with a pen of 1.
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    FTextLabel = new QLabel(this);
    // Shown exactly as it arrived: no markup, wrapped at word boundaries inside the frame.
    FTextLabel->setTextFormat(Qt::PlainText);
    FTextLabel->setAlignment(Qt::AlignCenter);
    FTextLabel->setWordWrap(true);
    FTextLabel->setAutoFillBackground(false);
    applyFont();
    // The label starts with the empty text until a first text arrives.
    SetText(EngineText(kEmptyText).toStdString());
    layout();
    UpdateDisplay();
}

void TSGRemoteLabel::UpdateDisplay() {
    // Only a text value is shown; while the value is a number the previous text stays.
    if (ValueIsNumber())
        return;
    const QString shown = QString::fromStdString(Text());
    if (FTextLabel->text() != shown)
        FTextLabel->setText(shown);
}

void TSGRemoteLabel::ResetValue() {
    SetText(EngineText(kEmptyText).toStdString());
    UpdateDisplay();
}

void TSGRemoteLabel::SetFont(const TFontData& value) {
    FFont = value;
    applyFont();
    SettingsChanged();
}

void TSGRemoteLabel::SetBackColor(const TColor& value) {
    FBackColor = value;
    FFrame->SetBrushColor(ToQColor(value));
    SettingsChanged();
}

void TSGRemoteLabel::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    FFrame->SetPenColor(ToQColor(value));
    SettingsChanged();
}

void TSGRemoteLabel::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    // The pen width is kept at 1 or more, as in the constructor, and the text is placed again
    // inside the new border.
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    layout();
    SettingsChanged();
}

void TSGRemoteLabel::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    layout();
}

void TSGRemoteLabel::layout() {
    FFrame->setGeometry(rect());
    // The text covers the inside of the frame.
    const int64_t frame = FFrameWidth;
    FTextLabel->setGeometry(ToCoordinate(frame), ToCoordinate(frame), ToExtent(width() - 2 * frame),
                            ToExtent(height() - 2 * frame));
}

void TSGRemoteLabel::applyFont() {
    FTextLabel->setFont(ToQFont(FFont));
    // Only the text colour is set in the palette; the background comes from the frame shape.
    QPalette colours = FTextLabel->palette();
    // The toolkit's default colour constant and the system colours leave the text black.
    colours.setColor(QPalette::WindowText,
                     (FFont.Color & 0xFF000000) ? QColor(Qt::black) : ToQColor(FFont.Color));
    FTextLabel->setPalette(colours);
}

namespace {

using Label = TSGRemoteLabel;

// The keys name the label's own settings; the frame width is held to kFrameWidthBounds.
const TSetting<TFontData> kFont("font", &Label::GetFont, &Label::SetFont);
const TSetting<TColor> kBackColor("bckGndColor", &Label::GetBackColor, &Label::SetBackColor);
const TSetting<TColor> kFrameColor("frameColor", &Label::GetFrameColor, &Label::SetFrameColor);
const TSetting<int32_t> kFrameWidth("framewidth", &Label::GetFrameWidth, &Label::SetFrameWidth,
                                     kFrameWidthBounds);

constexpr int kHelpHeight = 100;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Fernanzeige"));
    sheet.Line();
    sheet.Text(TTexts::tr("Name"), NameSetting());
    sheet.Formula(SourceSetting());
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.Line();
    sheet.Font(TTexts::tr("Schriftart"), kFont);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), kBackColor);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang definierten Kanal "
                          "eingeht.\nBsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" beim Befehl "
                          "\"#5SEins;\""));
}

} // namespace

const TInstrumentKind& TSGRemoteLabel::Kind() {
    // Built once on first call, listing the settings of this kind and a factory for new labels.
    static const TInstrumentKind kind{
        Label::kRecord,
        {&NameSetting(), &SourceSetting(), &PositionSetting(), &SizeSetting(), &kFont, &kBackColor,
         &kFrameColor, &kFrameWidth},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGRemoteLabel(host); },
    };
    return kind;
}
