#include "instruments/SGled.h"

#include "instruments/Colors.h"
#include "instruments/Placement.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QLabel>
#include <QMetaObject>

#include <algorithm>
#include <cstdint>

TSGled::TSGled(TInstrumentHost& host)
    : TSGElement(host, kRecord), FUserInterfaceThread(std::this_thread::get_id()) {
    FFrame = new TShape(this);
    FFrame->SetPenColor(ToQColor(FFrameColor));
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    FCaption = new QLabel(this);
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setAutoFillBackground(false);
    applyFont();
    layout();
    recolour();
}

void TSGled::SetValue(double value) {
    TSGElement::SetValue(value);
    // NaN is not at least 0.5: dark.
    const uint8_t lit = value >= 0.5 ? kLit : 0;
    if (std::this_thread::get_id() == FUserInterfaceThread) {
        // A recolour still on its way stays pending; it will show this state again.
        if (lit)
            FLamp.fetch_or(kLit);
        else
            FLamp.fetch_and(static_cast<uint8_t>(~kLit));
        recolour();
        return;
    }
    // A recolour on its way already shows this state: nothing to hand over (a device repeating
    // its state costs no locked instruction).
    const auto state = static_cast<uint8_t>(kPending | lit);
    if (FLamp.load(std::memory_order_relaxed) == state)
        return;
    const uint8_t before = FLamp.exchange(state);
    if (before & kPending)
        return;
    FRecoloursPosted.fetch_add(1);
    // Discarded with the lamp should it go first.
    QMetaObject::invokeMethod(
        this, [this] { recolourPosted(); }, Qt::QueuedConnection);
}

void TSGled::recolourPosted() {
    FRecoloursDone.fetch_add(1);
    // From here on the next value posts again, so the lamp ends on the latest state.
    FLamp.fetch_and(static_cast<uint8_t>(~kPending));
    recolour();
}

void TSGled::recolour() {
    const bool lit = (FLamp.load() & kLit) != 0;
    FLampColor = lit ? FOnColor : FOffColor;
    FFrame->SetBrushColor(ToQColor(FLampColor));
    applyCaptionColor();
}

void TSGled::UpdateCaption() {
    // Appended piece by piece: GCC 12 warns wrongly about "=" + std::string at -O2.
    std::string caption;
    if (FShowName)
        caption = FName;
    if (FShowSource) {
        caption += '=';
        caption += FSource;
    }
    ShowCaption(*FCaption, QString::fromStdString(caption));
}

void TSGled::SourceChanged() {
    UpdateCaption();
}

void TSGled::SetOnColor(const TColor& value) {
    FOnColor = value;
    FOffColor = DarkShade(value);
    SetValue(Value());
    SettingsChanged();
}

void TSGled::SetFont(const TFontData& value) {
    FFont = value;
    applyFont();
    SettingsChanged();
}

void TSGled::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    FFrame->SetPenColor(ToQColor(value));
    SettingsChanged();
}

void TSGled::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    layout();
    SettingsChanged();
}

void TSGled::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    layout();
}

void TSGled::layout() {
    FFrame->setGeometry(rect());
    // The text covers the inside of the frame.
    const int64_t frame = FFrameWidth;
    FCaption->setGeometry(ToCoordinate(frame), ToCoordinate(frame), ToExtent(width() - 2 * frame),
                          ToExtent(height() - 2 * frame));
}

void TSGled::applyFont() {
    FCaption->setFont(ToQFont(FFont));
    applyCaptionColor();
}

void TSGled::applyCaptionColor() {
    // The default grey, the toolkit's default colour constant and the system colours follow
    // the lamp, so that the caption reads on it lit and dark.
    const bool own = FFont.Color != kCaptionColor && (FFont.Color & 0xFF000000) == 0;
    const QColor color = ToQColor(own ? FFont.Color : CaptionColorOn(FLampColor));
    QPalette colours = FCaption->palette();
    if (colours.color(QPalette::WindowText) == color)
        return;
    colours.setColor(QPalette::WindowText, color);
    FCaption->setPalette(colours);
}

namespace {

using Led = TSGled;

const TSetting<TColor> kOnColor("ledColor", &Led::GetOnColor, &Led::SetOnColor);
const TSetting<TFontData> kFont("font", &Led::GetFont, &Led::SetFont);
const TSetting<TColor> kFrameColor("frameColor", &Led::GetFrameColor, &Led::SetFrameColor);
const TSetting<int32_t> kFrameWidth("framewidth", &Led::GetFrameWidth, &Led::SetFrameWidth,
                                     kFrameWidthBounds);

constexpr int kHelpHeight = 120;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("LED-Anzeige"));
    sheet.Line();
    AddNameRow(sheet, ShowDenomSetting());
    AddFormulaRow(sheet);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.Color(TTexts::tr("Leuchtfarbe"), kOnColor);
    sheet.Line();
    sheet.Font(TTexts::tr("Schriftart"), kFont);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(
        kHelpHeight,
        TTexts::tr("Einzelne LED. Leuchtet bei Eingangswerten größer 0,5 und ist sonst dunkel. Beispiel "
                   "bei Eingang #5: #5F1; bringt LED zum Leuchten, #5F0; schaltet LED aus. Anzeige wird "
                   "direkt übernommen und sollte daher nicht übertrieben oft aktualisiert werden."));
}

} // namespace

const TInstrumentKind& TSGled::Kind() {
    static const TInstrumentKind kind{
        Led::kRecord,
        {&NameSetting(), &SourceSetting(), &ShowDenomSetting(), &ShowSourceSetting(), &PositionSetting(),
         &SizeSetting(), &kOnColor, &kFont, &kFrameColor, &kFrameWidth},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGled(host); },
    };
    return kind;
}
