#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <QtGlobal>

#include <cstdint>

class QLabel;
class TShape;

// The remote label: the last text that arrived on one channel ("#5SEins;" shows "Eins" on a
// label whose formula is "#5"), word-wrapped inside a framed background.
class TSGRemoteLabel : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 5,
        .TypeName = "SGRemoteLabel",
        .SectionName = "SGREMOTELABEL",
        .FormulaKind = kFormulaText,
        .WantsTick = true,
        .DefaultWidth = 200,
        .DefaultHeight = 50,
        .AddButton = "ButtonAddRemoteLabel",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr int kDefaultFontSize = 12;
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;
    // Shown before the first text and after the value reset ("empty"), in the user's language.
    static constexpr const char* kEmptyText = QT_TRANSLATE_NOOP("Signalo", "leer");

    // The kind: its settings, its section "SGREMOTELABEL" and its sheet.
    static const TInstrumentKind& Kind();
    // A default label showing "leer" on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGRemoteLabel(TInstrumentHost& host);

    void UpdateDisplay() override;
    void ResetValue() override;

    // Accessors of the label's own settings.
    void GetFont(TFontData& value) const { value = FFont; }
    void SetFont(const TFontData& value);
    void GetBackColor(TColor& value) const { value = FBackColor; }
    void SetBackColor(const TColor& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);

    TShape* FFrame = nullptr;
    QLabel* FTextLabel = nullptr;
    int32_t FFrameWidth = 6;
    TColor FBackColor = kDefaultBackColor;
    TColor FFrameColor = kDefaultFrameColor;
    TFontData FFont{"default", kDefaultFontSize, kColorDefault, 0};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout();
    void applyFont();
};
