#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <cstdint>
#include <string>

class QLabel;
class TFileLoad;
class TFLSet;

// The numeric display: the formula's result as a number with a chosen count of decimals and
// an optional unit on a framed background, with an optional caption of name and formula.
class TSGNumericDisp : public TSGElement {
public:
    static constexpr int32_t kKindCode = 2;
    static constexpr int kDefaultWidth = 200;
    static constexpr int kDefaultHeight = 50;
    static constexpr int kDefaultFontSize = 16;
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;

    // A default display on the host's worksheet; `fileSet` is its class's section.
    TSGNumericDisp(TInstrumentHost& host, const TFLSet* fileSet);
    ~TSGNumericDisp() override;

    // The class factory: a new default display on the worksheet, shown, in the instrument list.
    static TSGNumericDisp* AddNew(TInstrumentHost& host, const TFLSet* fileSet);

    void UpdateDisplay() override;
    void ResetValue() override;
    void UpdateCaption() override;
    void SourceChanged() override;

    // Accessors of the display's own settings.
    void GetUnit(std::string& value) const { value = FUnit; }
    void SetUnit(const std::string& value);
    void GetShowName(bool& value) const { value = FShowName; }
    void SetShowName(const bool& value);
    void GetShowSource(bool& value) const { value = FShowSource; }
    void SetShowSource(const bool& value);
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
    QLabel* FCaption = nullptr;
    int32_t FDecimals = 2;
    bool FFixedDecimals = false;
    int32_t FFrameWidth = 6;
    std::string FUnit;
    bool FShowName = false;
    bool FShowUnit = false;
    bool FShowSource = false;
    TColor FBackColor = kDefaultBackColor;
    TColor FFrameColor = kDefaultFrameColor;
    TFontData FFont{"default", kDefaultFontSize, kColorDefault, 0};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();
    void applyFont();
};

// Registers the section "SGNUMERICDISP" whose factory makes displays on the host's worksheet.
const TFLSet& RegisterNumericDispSection(TFileLoad& fileLoad, TInstrumentHost& host);
