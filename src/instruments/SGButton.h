#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QPushButton;
class TAnim;
class TShape;

// The push button ("Taster"): a button on a grey frame that sends the number 1 to its output
// channel when clicked, or in the mode "Ein-Aus-Signal" 1 when pressed and 0 when released.
// Every send shows the send animation along its top edge, also when nothing can be sent.
class TSGButton : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 8,
        .TypeName = "SGButton",
        .SectionName = "SGBUTTON",
        .FormulaKind = kFormulaOutput,
        .DefaultWidth = 100,
        .DefaultHeight = 50,
        .AddButton = "ButtonAddButton",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr int kAnimBarHeight = 6;
    static constexpr TColor kFillColor = 0x707070;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;

    // The kind: its settings, its section "SGBUTTON" and its sheet "Taster".
    static const TInstrumentKind& Kind();
    // A default button on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGButton(TInstrumentHost& host);

    void UpdateCaption() override;
    void SourceChanged() override;

    // The three send handlers of the button: a click (mouse or keyboard) in the plain mode,
    // a press and a release of any mouse button in the mode "Ein-Aus-Signal".
    void ButtonClick();
    void ButtonMouseDown();
    void ButtonMouseUp();

    // Accessors of the button's own settings.
    void GetDoubleNotify(bool& value) const { value = FDoubleNotify; }
    void SetDoubleNotify(const bool& value);
    void GetFont(TFontData& value) const { value = FFont; }
    void SetFont(const TFontData& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);

    // The caption as the user reads it on the button (whole, however it is fitted).
    QString Caption() const;

    TShape* FFrame = nullptr;
    QPushButton* FButton = nullptr;
    int32_t FFrameWidth = 6;
    bool FDoubleNotify = false;
    TColor FFrameColor = kDefaultFrameColor;
    // The font of the button; the default one is the worksheet's.
    TFontData FFont;
    // The last send animation; it frees itself.
    QPointer<TAnim> FAnim;

protected:
    // A new button shows "Start" until a setting gives it its caption.
    void Created() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutButton();
    void applyFont();
    // Shows the caption in the button's font where it fits, else smaller (as the numeric
    // display's value), else cut on the right with "…" and the whole caption as the tooltip.
    void fitCaption();

    QString FCaptionText = QStringLiteral("Start");
    // Starts the animation, then sends "#" channel payload while connected with a valid output.
    void send(const char* payload);
};
