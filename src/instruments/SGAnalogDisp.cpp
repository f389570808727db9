#include "instruments/SGAnalogDisp.h"

#include "core/Conversions.h"
#include "core/TextScan.h"
#include "instruments/Colors.h"
#include "instruments/Placement.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// a / b rounded up, for a >= 0 and b > 0.
int64_t ceilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// The width in pixels of a pen of the given thickness: nearest(thickness) + extra, at least a
// hairline of one pixel (as a pen of width 0 draws), and never wider than covers the scale.
int penWidth(double thickness, int extra, int widest) {
    const int64_t width = TAnalogDisp::Nearest(thickness) + extra;
    return static_cast<int>(std::clamp<int64_t>(width, 1, widest));
}

// A vertical line from y0 to y1 with square ends, `width` pixels wide, centred on x (an even
// width lies one pixel more to the left than to the right).
void drawVertical(QPainter& painter, int64_t x, int64_t y0, int64_t y1, int width, const QColor& color) {
    if (y0 > y1)
        std::swap(y0, y1);
    const int64_t half = width / 2;
    const int64_t top = y0 - half;
    const int64_t bottom = y1 - half + width - 1;
    painter.fillRect(QRect(ToCoordinate(x - half), ToCoordinate(top), width, ToExtent(bottom - top + 1)),
                     color);
}

// The distinct offsets ((j * span) div spacing) div subSpacing of the minor ticks from their
// major tick, j from 1 to subSpacing - 1, in rising order. They are the same for every
// division, and there are never more of them than pixels in a division plus two.
std::vector<int64_t> minorOffsets(int64_t span, int64_t spacing, int64_t subSpacing) {
    std::vector<int64_t> offsets;
    if (subSpacing < 2 || spacing < 1)
        return offsets;
    int64_t j = 1;
    while (j <= subSpacing - 1) {
        const int64_t offset = (j * span) / spacing / subSpacing;
        offsets.push_back(offset);
        if (span <= 0)
            break;
        // The first j whose offset is one more: (j * span) div spacing >= (offset + 1) * subSpacing.
        const int64_t threshold = (offset + 1) * subSpacing;
        if (threshold > std::numeric_limits<int64_t>::max() / spacing)
            break;
        j = std::max(j + 1, ceilDiv(threshold * spacing, span));
    }
    return offsets;
}

} // namespace

TAnalogDisp::TAnalogDisp(QWidget* parent) : QWidget(parent) {
    // The paint covers the whole area, so the background is never erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

int64_t TAnalogDisp::Nearest(double x) {
    if (std::isnan(x))
        return 0;
    constexpr double kLimit = 1 << 30;
    x = std::clamp(x, -kLimit, kLimit);
    const double below = std::floor(x);
    const double rest = x - below;
    auto nearest = static_cast<int64_t>(below);
    if (rest > 0.5 || (rest == 0.5 && nearest % 2 != 0))
        ++nearest;
    return nearest;
}

void TAnalogDisp::SetValue(double value) {
    if (FValue == value)
        return;
    FValue = value;
    update();
}

QImage TAnalogDisp::Render() {
    QImage image(size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintArea(painter, rect());
    return image;
}

void TAnalogDisp::paintEvent(QPaintEvent* event) {
    // Drawn off-screen first and copied in one piece, so the scale never flickers; only the
    // part to be painted is drawn, so the bitmap stays as small as that part.
    const QRect area = event->rect() & rect();
    if (area.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    QImage buffer((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
    buffer.setDevicePixelRatio(ratio);
    {
        QPainter painter(&buffer);
        painter.translate(-area.topLeft());
        paintArea(painter, area);
    }
    QPainter(this).drawImage(area.topLeft(), buffer);
}

void TAnalogDisp::paintArea(QPainter& painter, const QRect& area) {
    painter.fillRect(area, ToQColor(FScaleBackColor));
    const int64_t w = width();
    const int64_t h = height();
    const int64_t left = ScaleLeft(width());
    const int64_t right = ScaleRight(width());
    const int64_t span = right - left;
    const int widest = static_cast<int>(std::min<int64_t>(2 * (w + h) + 2, kMaxPlacement));

    // The needle. A value that is not a number rests at the minimum; equal ends leave no
    // range to place it in, so it rests at the left end.
    if (std::isnan(FValue))
        FValue = FMin;
    double fraction = FMax == FMin ? 0.0 : (FValue - FMin) / (FMax - FMin);
    if (std::isnan(fraction))
        fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int64_t needle = left + Nearest(static_cast<double>(span) * fraction);
    drawVertical(painter, needle, 0, h, penWidth(FThickness, 2, widest), ToQColor(FNeedleColor));

    // The ticks, over the needle. All ticks have one colour, so a pixel column that several
    // divisions fall on is drawn once: the work stays within the width, however many
    // divisions there are.
    const QColor tickColor = ToQColor(FScaleColor);
    const int major = penWidth(FThickness, 0, widest);
    const int minor = penWidth(FSubThickness, 0, widest);
    const int64_t spacing = FSpacing;
    if (spacing > 0) {
        const std::vector<int64_t> offsets = minorOffsets(span, spacing, FSubSpacing);
        const int64_t reach = std::max(major, minor);
        const int64_t furthest = offsets.empty() ? 0 : offsets.back();
        // Only divisions whose ticks reach into the area.
        const int64_t from = area.left() - left - reach - furthest;
        const int64_t to = area.right() - left + reach;
        int64_t i = (from > 0 && span > 0) ? ceilDiv(from * spacing, span) : 0;
        while (i < spacing) {
            const int64_t column = (i * span) / spacing;
            if (column > to)
                break;
            const int64_t x = left + column;
            drawVertical(painter, x, 4, h - 4, major, tickColor);
            for (const int64_t offset : offsets)
                drawVertical(painter, x + offset, 6, h - 6, minor, tickColor);
            if (span <= 0)
                break;
            i = std::max(i + 1, ceilDiv((column + 1) * spacing, span));
        }
    }
    drawVertical(painter, right, 4, h - 4, major, tickColor);
}

TSGAnalogDisp::TSGAnalogDisp(TInstrumentHost& host) : TSGElement(host, kRecord) {
    FFrame = new TShape(this);
    FFrame->SetBrushColor(ToQColor(FBackColor));
    FFrame->SetPenColor(ToQColor(FFrameColor));
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    FFrame->setGeometry(rect());
    FScale = new TAnalogDisp(this);
    FCaption = new QLabel(this);
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FCaption->hide();
    FScaleLabels.push_back(makeScaleLabel());
    layout();
}

void TSGAnalogDisp::UpdateDisplay() {
    if (ValueIsNumber())
        FScale->SetValue(Value());
}

void TSGAnalogDisp::ResetValue() {
    StoreValue(0.0);
    UpdateDisplay();
}

void TSGAnalogDisp::UpdateCaption() {
    if (!FShowName && !FShowUnit && !FShowSource) {
        FCaptionHeight = 0;
        FCaption->hide();
    } else {
        std::string caption;
        if (FShowName)
            caption = FName;
        // Appended piece by piece: GCC 12 warns wrongly about " in " + std::string at -O2.
        if (FShowUnit && !FUnit.empty()) {
            caption += " in ";
            caption += FUnit;
        }
        if (FShowSource) {
            caption += " =";
            caption += FSource;
        }
        ShowCaption(*FCaption, QString::fromStdString(caption));
        FCaptionHeight = TextHeightOf(FCaption->font());
        FCaption->show();
    }
    FLabelHeight = FScaleLabeling ? TextHeightOf(FScaleLabels.front()->font()) : 0;
    layout();
}

void TSGAnalogDisp::SourceChanged() {
    UpdateCaption();
}

void TSGAnalogDisp::SetUnit(const std::string& value) {
    FUnit = CutToChars(value, kMaxUnitLength);
    UpdateCaption();
    SettingsChanged();
}

void TSGAnalogDisp::SetShowUnit(const bool& value) {
    FShowUnit = value;
    UpdateCaption();
    SettingsChanged();
}

void TSGAnalogDisp::SetScaleLabeling(const bool& value) {
    FScaleLabeling = value;
    rebuildLabels();
    UpdateCaption();
    SettingsChanged();
}

void TSGAnalogDisp::SetDecimals(const int32_t& value) {
    FDecimals = BoundedSetting(value, kDecimalsBounds);
    UpdateCaption();
    SettingsChanged();
}

void TSGAnalogDisp::SetMin(const double& value) {
    FScale->FMin = value;
    placeLabels();
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetMax(const double& value) {
    FScale->FMax = value;
    placeLabels();
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetSpacing(const int32_t& value) {
    FScale->FSpacing = value;
    rebuildLabels();
    placeLabels();
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetSubSpacing(const int32_t& value) {
    FScale->FSubSpacing = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetThickness(const double& value) {
    FScale->FThickness = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetSubThickness(const double& value) {
    FScale->FSubThickness = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetBackColor(const TColor& value) {
    FBackColor = value;
    FFrame->SetBrushColor(ToQColor(value));
    SettingsChanged();
}

void TSGAnalogDisp::SetScaleBackColor(const TColor& value) {
    FScale->FScaleBackColor = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetNeedleColor(const TColor& value) {
    FScale->FNeedleColor = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetScaleColor(const TColor& value) {
    FScale->FScaleColor = value;
    FScale->update();
    SettingsChanged();
}

void TSGAnalogDisp::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    FFrame->SetPenColor(ToQColor(value));
    SettingsChanged();
}

void TSGAnalogDisp::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    FFrame->SetPenWidth(std::max(1, FFrameWidth));
    layout();
    SettingsChanged();
}

std::vector<const QLabel*> TSGAnalogDisp::ShownLabels() const {
    std::vector<const QLabel*> shown;
    for (const QLabel* label : FScaleLabels)
        if (!label->isHidden())
            shown.push_back(label);
    return shown;
}

void TSGAnalogDisp::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    FFrame->setGeometry(rect());
    layout();
}

void TSGAnalogDisp::layout() {
    const int64_t frame = FFrameWidth;
    const int64_t inner = static_cast<int64_t>(width()) - 2 * frame;
    FCaption->setGeometry(ToCoordinate(frame + 6), ToCoordinate(frame + 3), ToExtent(inner - 6),
                          FCaptionHeight);
    int64_t top = frame;
    int64_t h = static_cast<int64_t>(height()) - 2 * frame;
    if (FCaptionHeight != 0) {
        top = frame + FCaptionHeight + 5;
        h -= FCaptionHeight + 5;
    }
    if (FLabelHeight > 0) {
        h -= FLabelHeight;
        FLabelTop = ToCoordinate(top + h);
    }
    FScale->setGeometry(ToCoordinate(frame), ToCoordinate(top), ToExtent(inner), ToExtent(h));
    placeLabels();
}

void TSGAnalogDisp::rebuildLabels() {
    // The first label stays; the others go and are made again as a placing needs them.
    for (size_t i = 1; i < FScaleLabels.size(); ++i) {
        FScaleLabels[i]->hide();
        FScaleLabels[i]->deleteLater();
    }
    FScaleLabels.resize(1);
}

QLabel* TSGAnalogDisp::makeScaleLabel() {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    label->setIndent(0);
    label->move(0, FLabelTop);
    label->hide();
    return label;
}

QString TSGAnalogDisp::labelText(double value) const {
    bool ok = false;
    const std::string number = FloatToText(value, ok);
    return QString::fromStdString(FormatDecimals(number, FDecimals, false));
}

void TSGAnalogDisp::placeLabels() {
    for (QLabel* label : FScaleLabels)
        label->hide();
    if (!FScaleLabeling)
        return;

    struct TPlaced {
        int64_t X;
        QString Text;
        int64_t Width;
    };
    const QFontMetrics metrics(FScaleLabels.front()->font());
    const int64_t frame = FFrameWidth;
    const int64_t inner = static_cast<int64_t>(width()) - 2 * frame;
    const int64_t first = frame + inner / 8;
    const int64_t span = frame + (7 * inner) / 8 - first;
    const double minimum = FScale->FMin;
    const int64_t spacing = FScale->FSpacing;

    std::vector<TPlaced> placed;
    QString text = labelText(minimum);
    placed.push_back({first, text, metrics.horizontalAdvance(text)});
    int64_t lastX = first;
    int64_t lastW = placed.back().Width;
    int64_t lastShown = 0;

    // A label fits when half the sum of its width and its shown neighbour's plus 10 pixels is
    // less than the distance of their ticks. No label fits where the ticks do not advance.
    if (spacing > 0 && span > 0) {
        const double step = (FScale->FMax - minimum) / static_cast<double>(spacing);
        // With at least a pixel per division every division is a candidate, its value summed
        // up step by step. With more divisions than pixels only the first division on each
        // pixel column is, its value reckoned directly, so the work stays within the width.
        const bool everyDivision = spacing <= span;
        double value = minimum;
        double endValue = minimum + static_cast<double>(spacing) * step;
        int64_t i = 1;
        while (i <= spacing) {
            const int64_t x = (i * span) / spacing + first;
            value = everyDivision ? value + step : minimum + static_cast<double>(i) * step;
            if (i == spacing)
                endValue = value;
            const bool room = static_cast<int64_t>(placed.size()) < kMaxShownLabels || i == spacing;
            if (room && (lastW + 10) / 2 < x - lastX) {
                text = labelText(value);
                const int64_t w = metrics.horizontalAdvance(text);
                if ((lastW + w + 10) / 2 < x - lastX) {
                    placed.push_back({x, text, w});
                    lastX = x;
                    lastW = w;
                    lastShown = i;
                }
            }
            if (everyDivision) {
                ++i;
                continue;
            }
            // The next candidate: the first division on a later column that the last label
            // leaves room for (or the end, once no more labels may be shown).
            const int64_t column = x - first;
            const int64_t free = lastX - first + (lastW + 10) / 2 + 1;
            int64_t next = std::max(i + 1, ceilDiv(std::max(column + 1, free) * spacing, span));
            if (!room || static_cast<int64_t>(placed.size()) >= kMaxShownLabels)
                next = std::max(next, spacing);
            i = next;
        }
        // The maximum is labelled whenever an intermediate label was: the last shown label
        // gives way to it.
        if (lastShown != spacing && lastShown != 0) {
            placed.pop_back();
            text = labelText(endValue);
            placed.push_back({first + span, text, metrics.horizontalAdvance(text)});
        }
    }

    while (FScaleLabels.size() < placed.size())
        FScaleLabels.push_back(makeScaleLabel());
    const int labelHeight = TextHeightOf(FScaleLabels.front()->font());
    for (size_t i = 0; i < placed.size(); ++i) {
        QLabel* label = FScaleLabels[i];
        label->setText(placed[i].Text);
        label->setGeometry(ToCoordinate(placed[i].X - placed[i].Width / 2), FLabelTop,
                           ToExtent(placed[i].Width), labelHeight);
        label->show();
    }
}

namespace {

using Gauge = TSGAnalogDisp;

const TSetting<std::string> kUnit("unit", &Gauge::GetUnit, &Gauge::SetUnit, kMaxUnitLength);
const TSetting<bool> kShowUnit("showUnit", &Gauge::GetShowUnit, &Gauge::SetShowUnit);
const TSetting<bool> kScaleLabeling("scaleLabeling", &Gauge::GetScaleLabeling, &Gauge::SetScaleLabeling);
const TSetting<int32_t> kDecimals("decimal", &Gauge::GetDecimals, &Gauge::SetDecimals, kDecimalsBounds);
const TSetting<double> kMin("minScale", &Gauge::GetMin, &Gauge::SetMin);
const TSetting<double> kMax("maxScale", &Gauge::GetMax, &Gauge::SetMax);
const TSetting<int32_t> kSpacing("spacing", &Gauge::GetSpacing, &Gauge::SetSpacing);
const TSetting<int32_t> kSubSpacing("subspacing", &Gauge::GetSubSpacing, &Gauge::SetSubSpacing);
const TSetting<double> kThickness("thickness", &Gauge::GetThickness, &Gauge::SetThickness);
const TSetting<double> kSubThickness("subThickness", &Gauge::GetSubThickness, &Gauge::SetSubThickness);
const TSetting<TColor> kBackColor("bckGndColor", &Gauge::GetBackColor, &Gauge::SetBackColor);
const TSetting<TColor> kScaleBackColor("scaleBckGndColor", &Gauge::GetScaleBackColor,
                                       &Gauge::SetScaleBackColor);
const TSetting<TColor> kNeedleColor("needleColor", &Gauge::GetNeedleColor, &Gauge::SetNeedleColor);
const TSetting<TColor> kScaleColor("scaleColor", &Gauge::GetScaleColor, &Gauge::SetScaleColor);
const TSetting<TColor> kFrameColor("frameColor", &Gauge::GetFrameColor, &Gauge::SetFrameColor);
const TSetting<int32_t> kFrameWidth("framewidth", &Gauge::GetFrameWidth, &Gauge::SetFrameWidth,
                                     kFrameWidthBounds);

constexpr int kHelpHeight = 140;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Analoganzeige horizontal"));
    sheet.Line();
    AddNameRow(sheet);
    AddFormulaRow(sheet);
    sheet.TextWithCheck(TTexts::tr("Einheit"), TTexts::tr("Zeigen"), kUnit, kShowUnit);
    sheet.Line();
    sheet.Check(TTexts::tr("Skalenbeschriftung"), TTexts::tr("Zeigen"), kScaleLabeling);
    sheet.IntField(TTexts::tr("Nachkommastellen"), kDecimals);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.RealPair(TTexts::tr("Skalenbereich"), TTexts::tr("Min"), TTexts::tr("Max"), kMin, kMax);
    sheet.Line();
    sheet.IntDouble(TTexts::tr("Teilung"), TTexts::tr("Feinteilung"), kSpacing, kSubSpacing);
    sheet.RealDouble(TTexts::tr("Skalenstärke"), TTexts::tr("Fein"), kThickness, kSubThickness);
    sheet.Line();
    sheet.Color(TTexts::tr("Zeigerfarbe"), kNeedleColor);
    sheet.Color(TTexts::tr("Skalenfarbe"), kScaleColor);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), kBackColor);
    sheet.Color(TTexts::tr("Skalenhintergrund"), kScaleBackColor);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Zeigt Zahlenwert, der sich aus der in Eingang definierten Berechnungsvorschrift "
                          "bestimmt, auf einer Analogskala an. Eingangswerte müssen als Zahlenwert (\"F\") "
                          "formatiert sein \nBsp: Eingang \"#5\" führt mit Befehl \"#5F12;\" zur Darstellung "
                          "des Wertes \"12\" auf der Skala."));
}

} // namespace

const TInstrumentKind& TSGAnalogDisp::Kind() {
    static const TInstrumentKind kind{
        Gauge::kRecord,
        {&NameSetting(),
         &SourceSetting(),
         &kUnit,
         &ShowNameSetting(),
         &ShowSourceSetting(),
         &kShowUnit,
         &PositionSetting(),
         &SizeSetting(),
         &kScaleLabeling,
         &kDecimals,
         &kMin,
         &kMax,
         &kSpacing,
         &kSubSpacing,
         &kThickness,
         &kSubThickness,
         &kBackColor,
         &kScaleBackColor,
         &kNeedleColor,
         &kScaleColor,
         &kFrameColor,
         &kFrameWidth},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGAnalogDisp(host); },
    };
    return kind;
}
