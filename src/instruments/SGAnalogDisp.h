#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPainter;
class TShape;

// The drawn scale of the analog gauge: a bar of major and minor ticks between a minimum and a
// maximum over the middle three quarters of its width, and a vertical needle at the value.
class TAnalogDisp : public QWidget {
public:
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultScaleColor = 0x000000;
    static constexpr TColor kDefaultNeedleColor = 0x0000FF;

    explicit TAnalogDisp(QWidget* parent);

    // Moves the needle; the scale repaints when the value changed.
    void SetValue(double value);
    // The whole scale as it is painted, one image pixel per widget pixel.
    QImage Render();

    // Scale ends in the scale's own pixels: L = W div 8, R = 7W div 8.
    static int ScaleLeft(int width) { return width / 8; }
    static int ScaleRight(int width) { return static_cast<int>((7 * static_cast<int64_t>(width)) / 8); }
    // The integer nearest to x, a half going to the even neighbour; NaN gives 0 and the result
    // is kept within ±2^30.
    static int64_t Nearest(double x);

    double FMin = 0.0;
    double FMax = 100.0;
    double FValue = 0.0;
    int32_t FSpacing = 4;
    int32_t FSubSpacing = 5;
    double FThickness = 3.0;
    double FSubThickness = 2.0;
    TColor FScaleBackColor = kDefaultBackColor;
    TColor FScaleColor = kDefaultScaleColor;
    TColor FNeedleColor = kDefaultNeedleColor;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Paints the part `area` of the scale (widget coordinates) with `painter`.
    void paintArea(QPainter& painter, const QRect& area);
};

// The analog gauge: the formula's result as a needle on a horizontal scale, with optional
// number labels under the major ticks and an optional caption of name, unit and formula.
class TSGAnalogDisp : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 1,
        .TypeName = "SGAnalogDisp",
        .SectionName = "SGANALOGDISP",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = true,
        .DefaultWidth = 200,
        .DefaultHeight = 40,
        .AddButton = "ButtonAddGraph",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;
    // However many divisions fit, no more labels than this are shown (besides the maximum).
    static constexpr int kMaxShownLabels = 1000;

    // The kind: its settings, its section "SGANALOGDISP" and its sheet.
    static const TInstrumentKind& Kind();
    // A default gauge on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGAnalogDisp(TInstrumentHost& host);

    void UpdateDisplay() override;
    void ResetValue() override;
    void UpdateCaption() override;
    void SourceChanged() override;

    // Accessors of the gauge's own settings.
    void GetUnit(std::string& value) const { value = FUnit; }
    void SetUnit(const std::string& value);
    void GetShowUnit(bool& value) const { value = FShowUnit; }
    void SetShowUnit(const bool& value);
    void GetScaleLabeling(bool& value) const { value = FScaleLabeling; }
    void SetScaleLabeling(const bool& value);
    void GetDecimals(int32_t& value) const { value = FDecimals; }
    void SetDecimals(const int32_t& value);
    void GetMin(double& value) const { value = FScale->FMin; }
    void SetMin(const double& value);
    void GetMax(double& value) const { value = FScale->FMax; }
    void SetMax(const double& value);
    void GetSpacing(int32_t& value) const { value = FScale->FSpacing; }
    void SetSpacing(const int32_t& value);
    void GetSubSpacing(int32_t& value) const { value = FScale->FSubSpacing; }
    void SetSubSpacing(const int32_t& value);
    void GetThickness(double& value) const { value = FScale->FThickness; }
    void SetThickness(const double& value);
    void GetSubThickness(double& value) const { value = FScale->FSubThickness; }
    void SetSubThickness(const double& value);
    void GetBackColor(TColor& value) const { value = FBackColor; }
    void SetBackColor(const TColor& value);
    void GetScaleBackColor(TColor& value) const { value = FScale->FScaleBackColor; }
    void SetScaleBackColor(const TColor& value);
    void GetNeedleColor(TColor& value) const { value = FScale->FNeedleColor; }
    void SetNeedleColor(const TColor& value);
    void GetScaleColor(TColor& value) const { value = FScale->FScaleColor; }
    void SetScaleColor(const TColor& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);

    // The labels now shown, left to right.
    std::vector<const QLabel*> ShownLabels() const;

    TAnalogDisp* FScale = nullptr;
    TShape* FFrame = nullptr;
    QLabel* FCaption = nullptr;
    int32_t FCaptionHeight = 0;
    std::string FUnit;
    bool FShowUnit = false;
    bool FScaleLabeling = false;
    int32_t FFrameWidth = 6;
    int32_t FLabelTop = 0;
    int32_t FLabelHeight = 0;
    // The first label always exists; the others are made when a placing needs them.
    std::vector<QLabel*> FScaleLabels;
    int32_t FDecimals = 2;
    TColor FBackColor = kDefaultBackColor;
    TColor FFrameColor = kDefaultFrameColor;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout();
    void rebuildLabels();
    void placeLabels();
    QLabel* makeScaleLabel();
    QString labelText(double value) const;
};
