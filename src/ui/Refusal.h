#pragma once

#include "core/Settings.h"

#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QWidget;

// What a field says, on a red line under it, when it refuses a typed value.
QString NotANumberText();

// The values a field takes, in the program's number format: "Erlaubt: 1 bis 65535".
QString AllowedRangeText(int32_t low, int32_t high);
QString AllowedRangeText(double low, double high);

// A typed number and, when it is refused, why; a refused number is not to be applied.
template <class T> struct TTypedNumber {
    T Value{};
    QString Refusal;
    bool Taken() const { return Refusal.isEmpty(); }
};

// A whole number: digits with a minus before them or not, nothing else; refused outside the
// bounds (without bounds, outside 32 bits).
TTypedNumber<int32_t> ReadTypedInt(const QString& text, const std::optional<TBounds<int32_t>>& bounds);
// A real as TextToFloat reads it (either separator); refused outside the bounds when there are any.
TTypedNumber<double> ReadTypedReal(const QString& text, const std::optional<TBounds<double>>& bounds);

// The line under a field that tells why a value was refused (or a formula does not compile):
// small and red; the caller places it.
QLabel* MakeReportLine(QWidget* parent);
// Shows what fits of the text on the line, and the whole text as the tooltip of the line and
// of the owner (the row or the field it speaks of); an empty text clears both.
void ShowReport(QLabel& line, QWidget* owner, const QString& text);
