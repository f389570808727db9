#pragma once

#include "core/Settings.h"
#include "instruments/Setting.h"

#include <QString>

#include <cstdint>
#include <string>

// What a kind's property sheet is written against: one operation per row kind, each placing
// the next row of the sheet. The property panel implements it; instruments never see the panel.
class TSheetBuilder {
public:
    virtual ~TSheetBuilder() = default;

    // A bold title.
    virtual void Title(const QString& caption) = 0;
    // A thin line between groups of rows.
    virtual void Line() = 0;
    // A help text in a row of the given height.
    virtual void Help(int height, const QString& text) = 0;
    // A text field.
    virtual void Text(const QString& caption, const TSetting<std::string>& text) = 0;
    // The input formula ("Signaleingang").
    virtual void Formula(const TSetting<std::string>& formula) = 0;
    // A text with a check box beside it.
    virtual void TextWithCheck(const QString& caption, const QString& checkCaption,
                               const TSetting<std::string>& text, const TSetting<bool>& check) = 0;
    // The input formula with its "Zeigen" flag ("Eingang").
    virtual void FormulaWithCheck(const TSetting<std::string>& formula, const TSetting<bool>& check) = 0;
    // The input formula with a flag, both captioned by the kind ("Eingang Kanal 2", "Aktiv").
    virtual void CaptionedFormulaWithCheck(const QString& caption, const QString& checkCaption,
                                           const TSetting<std::string>& formula, const TSetting<bool>& check) = 0;
    // The output channel with its "Zeigen" flag ("Signalausgang").
    virtual void OutputWithCheck(const TSetting<std::string>& output, const TSetting<bool>& check) = 0;
    // Two small captioned integer fields in one row, each applied on its own.
    virtual void IntPair(const QString& caption, const QString& caption1, const QString& caption2,
                         const TSetting<int32_t>& first, const TSetting<int32_t>& second) = 0;
    // Two small captioned real fields in one row.
    virtual void RealPair(const QString& caption, const QString& caption1, const QString& caption2,
                          const TSetting<double>& first, const TSetting<double>& second) = 0;
    // One integer.
    virtual void IntField(const QString& caption, const TSetting<int32_t>& value) = 0;
    // One real.
    virtual void RealField(const QString& caption, const TSetting<double>& value) = 0;
    // Two captioned integers applied together.
    virtual void IntDouble(const QString& caption1, const QString& caption2, const TSetting<int32_t>& first,
                           const TSetting<int32_t>& second) = 0;
    // Two captioned reals applied together.
    virtual void RealDouble(const QString& caption1, const QString& caption2, const TSetting<double>& first,
                            const TSetting<double>& second) = 0;
    // A flag.
    virtual void Check(const QString& caption, const QString& checkCaption, const TSetting<bool>& value) = 0;
    // A colour.
    virtual void Color(const QString& caption, const TSetting<TColor>& value) = 0;
    // A font.
    virtual void Font(const QString& caption, const TSetting<TFontData>& value) = 0;
    // A file name, typed or chosen in a save dialog.
    virtual void FileChoice(const QString& caption, const TSetting<std::string>& value) = 0;
};
