/*
 * Turns typed text into numbers for input fields, and builds the refusal texts and the small red
 * line that shows them. ReadTypedInt parses the digits itself with a capped magnitude, while
 * ReadTypedReal leaves the parsing to TextToFloat. Each returns zero with a refusal text when the
 * text is no number or lies outside the bounds. The caller applies the value only when Taken
 * holds.
 */
#include "ui/Refusal.h"

#include "core/Conversions.h"
#include "instruments/Texts.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr int kReportPixels = 10;
const QColor kReportColor(200, 0, 0);
// Beyond every 32-bit bound: a longer number is counted no further.
constexpr int64_t kBeyondAnyBound = int64_t{1} << 40;

QString realText(double value) {
    bool ok = false;
    return QString::fromStdString(FloatToText(value, ok));
}

} // namespace

QString NotANumberText() {
    return TTexts::tr("Keine Zahl");
}

QString AllowedRangeText(int32_t low, int32_t high) {
    return TTexts::tr("Erlaubt: %1 bis %2").arg(QString::number(low), QString::number(high));
}

QString AllowedRangeText(double low, double high) {
    return TTexts::tr("Erlaubt: %1 bis %2").arg(realText(low), realText(high));
}

TTypedNumber<int32_t> ReadTypedInt(const QString& text, const std::optional<TBounds<int32_t>>& bounds) {
    const TBounds<int32_t> allowed = bounds.value_or(
        TBounds<int32_t>{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()});
    // Only a single leading minus is taken: a plus sign or spaces fail the digit check, and "-" on
    // its own leaves no digits.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    if (digits.isEmpty())
        return {0, NotANumberText()};
    int64_t magnitude = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {0, NotANumberText()};
        // The cap keeps magnitude * 10 far from int64 overflow while staying above every int32. So
        // "99999999999999999999" ends at 2^40 and is refused as out of range instead of wrapping
        // around.
        magnitude = std::min<int64_t>(magnitude * 10 + (c.unicode() - '0'), kBeyondAnyBound);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < allowed.Low || value > allowed.High)
        return {0, AllowedRangeText(allowed.Low, allowed.High)};
    return {static_cast<int32_t>(value), QString()};
}

TTypedNumber<double> ReadTypedReal(const QString& text, const std::optional<TBounds<double>>& bounds) {
    bool ok = false;
    const double value = TextToFloat(text.toStdString(), ok);
    if (!ok)
        return {0.0, NotANumberText()};
    if (bounds && !bounds->Holds(value))
        return {0.0, AllowedRangeText(bounds->Low, bounds->High)};
    return {value, QString()};
}

QLabel* MakeReportLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("Report"));
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = line->font();
    small.setPixelSize(kReportPixels);
    line->setFont(small);
    QPalette colours = line->palette();
    colours.setColor(QPalette::WindowText, kReportColor);
    line->setPalette(colours);
    return line;
}

void ShowReport(QLabel& line, QWidget* owner, const QString& text) {
    // The text is cut to the label's width at this moment, while the tooltips keep the whole of
    // it.
    line.setText(line.fontMetrics().elidedText(text, Qt::ElideRight, line.width()));
    line.setToolTip(text);
    if (owner)
        owner->setToolTip(text);
}
