#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <QString>

#include <cstdint>
#include <string>

class QLabel;

// The numeric display: the formula's result as a number with a chosen count of decimals and
// an optional unit on a framed background, with an optional caption of name and formula.
class TSGNumericDisp : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 2,
        .TypeName = "SGNumericDisp",
        .SectionName = "SGNUMERICDISP",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = true,
        .DefaultWidth = 200,
        .DefaultHeight = 50,
        .AddButton = "ButtonAddDigital",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr int kDefaultFontSize = 16;
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;

    // The kind: its settings, its section "SGNUMERICDISP" and its sheet.
    static const TInstrumentKind& Kind();
    // A default display on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGNumericDisp(TInstrumentHost& host);

    void UpdateDisplay() override;
    void ResetValue() override;
    void UpdateCaption() override;
    void SourceChanged() override;

    // Accessors of the display's own settings.
    void GetUnit(std::string& value) const { value = FUnit; }
    void SetUnit(const std::string& value);
    void GetShowUnit(bool& value) const { value = FShowUnit; }
    void SetShowUnit(const bool& value);
    void GetDecimals(int32_t& value) const { value = FDecimals; }
    void SetDecimals(const int32_t& value);
    void GetFixedDecimals(bool& value) const { value = FFixedDecimals; }
    void SetFixedDecimals(const bool& value);
    void GetFont(TFontData& value) const { value = FFont; }
    void SetFont(const TFontData& value);
    void GetBackColor(TColor& value) const { value = FBackColor; }
    void SetBackColor(const TColor& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);

    // The number and the caption; the frame (FFrame's fill and outline) is painted by the
    // display itself beneath them.
    QLabel* FValueLabel = nullptr;
    // The whole value text; the label may show it smaller or cut with a mark (ShowFitted).
    QString FValueText;
    QLabel* FCaption = nullptr;
    int32_t FDecimals = 2;
    bool FFixedDecimals = false;
    int32_t FFrameWidth = 6;
    std::string FUnit;
    bool FShowUnit = false;
    TColor FBackColor = kDefaultBackColor;
    TColor FFrameColor = kDefaultFrameColor;
    TFontData FFont{"default", kDefaultFontSize, kColorDefault, 0};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();
    void applyFont();
    void fitValue();
};
