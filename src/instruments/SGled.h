#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <atomic>
#include <cstdint>
#include <thread>

class QLabel;
class TShape;

// The LED: a lamp that lights in its colour when the formula's value is at least 0.5 and shows
// a dark shade of that colour otherwise, with an optional text of name and formula on it. It
// changes colour as soon as a value arrives, not at the next tick.
class TSGled : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 9,
        .TypeName = "SGLed",
        .SectionName = "SGLED",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = false,
        .DefaultWidth = 50,
        .DefaultHeight = 50,
        .AddButton = "ButtonAddLed",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    // A bright green: red $13, green $F1, blue $07.
    static constexpr TColor kDefaultOnColor = 0x07F113;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;
    static constexpr TColor kCaptionColor = 0x808080;

    // The kind: its settings, its section "SGLED" and its sheet.
    static const TInstrumentKind& Kind();
    // A default, dark lamp on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGled(TInstrumentHost& host);

    // Runs on a receive thread under the decoder lock: stores the value and, unless a recolour
    // is still pending, posts one to the user-interface thread. Never waits and never touches
    // the widget there. On the user-interface thread the lamp is recoloured at once.
    void SetValue(double value) override;
    void UpdateCaption() override;
    void SourceChanged() override;

    // Each of red, green and blue times 0.1, the fraction dropped.
    static constexpr TColor DarkShade(TColor onColor) {
        const TColor red = (onColor & 0xFF) / 10;
        const TColor green = ((onColor >> 8) & 0xFF) / 10;
        const TColor blue = ((onColor >> 16) & 0xFF) / 10;
        return red | (green << 8) | (blue << 16);
    }

    // The caption's colour on a lamp of this colour while the font has the default colour: dark
    // on a bright lamp, light on a dark one (by the lamp's luma).
    static constexpr TColor kDarkCaption = 0x000000;
    static constexpr TColor kLightCaption = 0xFFFFFF;
    static constexpr TColor CaptionColorOn(TColor lamp) {
        const TColor red = lamp & 0xFF;
        const TColor green = (lamp >> 8) & 0xFF;
        const TColor blue = (lamp >> 16) & 0xFF;
        return 299 * red + 587 * green + 114 * blue >= 128 * 1000 ? kDarkCaption : kLightCaption;
    }

    // Accessors of the lamp's own settings.
    void GetOnColor(TColor& value) const { value = FOnColor; }
    void SetOnColor(const TColor& value);
    void GetFont(TFontData& value) const { value = FFont; }
    void SetFont(const TFontData& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);

    // The colour the lamp shows.
    TColor LampColor() const { return FLampColor; }
    // Recolours posted to the user-interface thread and recolours that arrived there; the first
    // is never more than one ahead of the second.
    uint64_t RecoloursPosted() const { return FRecoloursPosted.load(); }
    uint64_t RecoloursDone() const { return FRecoloursDone.load(); }
    bool RecolourPending() const { return (FLamp.load() & kPending) != 0; }

    // The lamp (its fill) in its frame, and the text on it.
    TShape* FFrame = nullptr;
    QLabel* FCaption = nullptr;
    TColor FOnColor = kDefaultOnColor;
    TColor FOffColor = DarkShade(kDefaultOnColor);
    int32_t FFrameWidth = 6;
    TColor FFrameColor = kDefaultFrameColor;
    TFontData FFont{"default", 0, kCaptionColor, 0};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The latest state handed over by SetValue and whether a recolour is on its way, in one
    // word, so that a recolour always shows the latest state.
    static constexpr uint8_t kLit = 1;
    static constexpr uint8_t kPending = 2;

    // The caption's colour: the font's own, or one that reads on the lamp (CaptionColorOn).
    void applyCaptionColor();
    // The posted recolour, on the user-interface thread.
    void recolourPosted();
    // Shows the handed-over state in the current colours.
    void recolour();
    void layout();
    void applyFont();

    // Where the lamp lives; SetValue posts from every other thread.
    const std::thread::id FUserInterfaceThread;
    std::atomic<uint8_t> FLamp{0};
    std::atomic<uint64_t> FRecoloursPosted{0};
    std::atomic<uint64_t> FRecoloursDone{0};
    TColor FLampColor = DarkShade(kDefaultOnColor);
};
