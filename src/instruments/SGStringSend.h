#pragma once

#include "core/Settings.h"
#include "instruments/SGElement.h"

#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TAnim;
class TShape;

// The string sender ("Zeichenausgabe"): a one-line text field with a send button in a dark box
// on a frame, with an optional caption line of name and output above. Enter in the field or a
// click on the button sends "#" channel "S" text ";" to the output channel; the text stays.
class TSGStringSend : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 6,
        .TypeName = "SGStringSend",
        .SectionName = "SGSTRINGSEND",
        .FormulaKind = kFormulaOutput,
        .DefaultWidth = 200,
        .DefaultHeight = 50,
        .AddButton = "ButtonAddStringSend",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr int kAnimBarHeight = 6;
    static constexpr TColor kInnerColor = 0x707070;
    static constexpr TColor kDefaultBackColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;
    // The picture of the send button and its background, which is left transparent.
    static constexpr const char* kPictureName = "ausgang4";
    static inline const QColor kGlyphTransparent{221, 221, 221};

    // The kind: its settings, its section "SGSTRINGSEND" and its sheet "Zeichenausgabe".
    static const TInstrumentKind& Kind();
    // A default string sender on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGStringSend(TInstrumentHost& host);

    void UpdateCaption() override;
    void SourceChanged() override;

    // Sends the text of the field (the send button's click and Enter in the field).
    void SendText();
    // Places the frame, the dark box, the field, the button and the caption line.
    void LayoutChildren();

    // Accessors of the sender's own settings.
    void GetFont(TFontData& value) const { value = FFont; }
    void SetFont(const TFontData& value);
    void GetBackColor(TColor& value) const { value = FBackColor; }
    void SetBackColor(const TColor& value);
    void GetEditColor(TColor& value) const { value = FEditColor; }
    void SetEditColor(const TColor& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);
    void GetEditText(std::string& value) const;
    void SetEditText(const std::string& value);

    TShape* FFrame = nullptr;
    TShape* FInner = nullptr;
    QLineEdit* FEdit = nullptr;
    QPushButton* FSendButton = nullptr;
    QLabel* FCaption = nullptr;
    int32_t FFrameWidth = 6;
    // The source picture (100 x 100) and its copy scaled to the send button.
    QPixmap FPicture;
    QPixmap FGlyph;
    int32_t FCaptionHeight = 0;
    TFontData FFont;
    TColor FBackColor = kDefaultBackColor;
    // The toolkit's default colour constant: the field keeps its own colour.
    TColor FEditColor = kColorDefault;
    TColor FFrameColor = kDefaultFrameColor;
    // The last send animation; it frees itself.
    QPointer<TAnim> FAnim;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFont();
    void applyEditColor();
};
