/*
 * Lets the user type a text and send it to the channel of the instrument's output formula, with
 * Enter in the field or with the square button beside it. The widget stacks a framed outer shape,
 * an inner shape, the line edit, the button and an optional caption line. LayoutChildren places
 * them from FFrameWidth and FCaptionHeight; UpdateCaption sets that height, so the field moves
 * down when a name or formula line is shown. SendText builds the command from the first channel
 * and the typed text and hands it to the host.
 */
#include "instruments/SGStringSend.h"

#include "instruments/Anim.h"
#include "instruments/Colors.h"
#include "instruments/Pictures.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

TSGStringSend::TSGStringSend(TInstrumentHost& host) : TSGElement(host, kRecord) {
    // Children are made in stacking order: each later sibling is drawn above the earlier ones, so
    // the inner box lies on the frame and the field and button lie on the inner box.
    FFrame = new TShape(this);
    FFrame->SetBrushColor(ToQColor(FBackColor));
    FFrame->SetPenColor(ToQColor(FFrameColor));
    FFrame->SetPenWidth(FFrameWidth);
    FInner = new TShape(this);
    FInner->SetBrushColor(ToQColor(kInnerColor));
    FInner->SetPenColor(ToQColor(kInnerColor));
    FEdit = new QLineEdit(this);
    FEdit->setFrame(false);
    // The filter lets eventFilter catch Enter in the field.
    FEdit->installEventFilter(this);
    FSendButton = new QPushButton(this);
    connect(FSendButton, &QPushButton::clicked, this, &TSGStringSend::SendText);
    FCaption = new QLabel(this);
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The caption line stays hidden until UpdateCaption sees a show flag set.
    FCaption->hide();
    FPicture = Picture(QString::fromLatin1(kPictureName));
    applyFont();
    applyEditColor();
    LayoutChildren();
}

void TSGStringSend::UpdateCaption() {
    // Appended piece by piece: GCC 12 warns wrongly about "=> " + std::string at -O2.
    std::string caption;
    // With name Out and formula #5 both shown the caption is Out => #5; with only the formula
    // shown it is => #5.
    if (FShowName && !FName.empty()) {
        caption = FName;
        caption += ' ';
    }
    if (FShowSource && !FSource.empty()) {
        caption += "=> ";
        caption += FSource;
    }
    ShowCaption(*FCaption, QString::fromStdString(caption));
    // The line is there as soon as one flag asks for it, even while its text is empty.
    if (FShowName || FShowSource) {
        FCaptionHeight = TextHeightOf(FCaption->font());
        FCaption->show();
    } else {
        FCaptionHeight = 0;
        FCaption->hide();
    }
    // A changed caption height moves the inner box, the field and the button.
    LayoutChildren();
}

void TSGStringSend::SourceChanged() {
    UpdateCaption();
}

void TSGStringSend::SendText() {
    // The animation is made on every press, also when nothing is sent.
    FAnim = new TAnim(this, kAnimBarHeight, width());
    const std::string text = FEdit->text().toStdString();
    // Nothing is sent while the host is disconnected, the formula is invalid, it names no channel,
    // or the field is empty; only the first channel is used.
    if (!Host().IsConnected() || !FFormulaValid || FChannels.Count() < 1 || text.empty())
        return;
    // The text goes out as typed: a ";" or "#" in it is not escaped.
    // Appended piece by piece: GCC 12 warns wrongly about "#" + std::string at -O2.
    std::string command(1, '#');
    // Text Test12 on output #5 gives #5STest12;.
    command += std::to_string(FChannels[0]);
    command += 'S';
    command += text;
    command += ';';
    Host().Send(command);
}

void TSGStringSend::LayoutChildren() {
    const int w = FFrameWidth;
    const int c = FCaptionHeight;
    FFrame->setGeometry(rect());
    // On a 200 by 50 box with frame 6 and no caption the inner box is 188 by 38 at 6,6; with a
    // caption 16 high it starts at 6+16+5 = 27 and is 50-27-6 = 17 high.
    const int innerTop = c <= 0 ? w : w + c + 5;
    const int innerHeight = c <= 0 ? height() - 2 * w : height() - innerTop - w;
    FInner->setGeometry(w, innerTop, width() - 2 * w, innerHeight);
    FCaption->setGeometry(w + 6, w + 3, width() - 2 * w - 6, c);
    // FInner must be placed first, since the field's width is read back from it: 188-38-1 = 149 in
    // the example, leaving a square of the inner height for the button.
    const int editWidth = FInner->width() - FInner->height() - 1;
    FEdit->setGeometry(w + 1, innerTop + 1, editWidth, innerHeight - 2);
    // The button is 2 pixels taller than the inner box and starts one pixel above it, so 40 by 40
    // at 155,5 in the example.
    const int side = innerHeight + 2;
    FSendButton->setGeometry(editWidth + w, innerTop - 1, side, side);

    // The picture fills the square button but for a margin of 2 pixels on each side.
    const int glyphSide = FSendButton->width() - 4;
    if (glyphSide <= 0) {
        FGlyph = QPixmap();
        FSendButton->setIcon(QIcon());
        return;
    }
    // The picture is loaded again only when the button's side changes.
    if (FGlyph.width() == glyphSide && FGlyph.height() == glyphSide)
        return;
    FGlyph = Glyph(QString::fromLatin1(kPictureName), glyphSide);
    FSendButton->setIcon(QIcon(FGlyph));
    FSendButton->setIconSize(FGlyph.size());
}

void TSGStringSend::SetFont(const TFontData& value) {
    FFont = value;
    applyFont();
    SettingsChanged();
}

void TSGStringSend::SetBackColor(const TColor& value) {
    FBackColor = value;
    FFrame->SetBrushColor(ToQColor(value));
    SettingsChanged();
}

void TSGStringSend::SetEditColor(const TColor& value) {
    FEditColor = value;
    applyEditColor();
    SettingsChanged();
}

void TSGStringSend::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    FFrame->SetPenColor(ToQColor(value));
    SettingsChanged();
}

void TSGStringSend::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    FFrame->SetPenWidth(FFrameWidth);
    LayoutChildren();
    SettingsChanged();
}

void TSGStringSend::GetEditText(std::string& value) const {
    // The field itself holds the text; there is no copy in the instrument.
    value = FEdit->text().toStdString();
}

void TSGStringSend::SetEditText(const std::string& value) {
    FEdit->setText(QString::fromStdString(value));
    SettingsChanged();
}

void TSGStringSend::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    LayoutChildren();
}

bool TSGStringSend::eventFilter(QObject* watched, QEvent* event) {
    // Events of other objects and other event types go on to the base filter unchanged.
    if (watched != FEdit || event->type() != QEvent::KeyPress)
        return TSGElement::eventFilter(watched, event);
    // Enter sends and puts nothing into the field; every other key is typed as usual.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return TSGElement::eventFilter(watched, event);
    SendText();
    return true;
}

void TSGStringSend::applyFont() {
    // The text colour comes from the font, so the field's palette is rebuilt with it.
    FEdit->setFont(ToQFont(FFont));
    applyEditColor();
}

void TSGStringSend::applyEditColor() {
    // The toolkit's default colour constants leave the field's own colours in place.
    QPalette colours;
    if ((FEditColor & 0xFF000000) == 0)
        colours.setColor(QPalette::Base, ToQColor(FEditColor));
    if ((FFont.Color & 0xFF000000) == 0)
        colours.setColor(QPalette::Text, ToQColor(FFont.Color));
    FEdit->setPalette(colours);
}

namespace {

using Sender = TSGStringSend;

const TSetting<TFontData> kFont("font", &Sender::GetFont, &Sender::SetFont);
const TSetting<TColor> kBackColor("bckGndColor", &Sender::GetBackColor, &Sender::SetBackColor);
const TSetting<TColor> kEditColor("editBackColor", &Sender::GetEditColor, &Sender::SetEditColor);
const TSetting<TColor> kFrameColor("frameColor", &Sender::GetFrameColor, &Sender::SetFrameColor);
const TSetting<int32_t> kFrameWidth("framewidth", &Sender::GetFrameWidth, &Sender::SetFrameWidth,
                                     kFrameWidthBounds);
// The typed text is a setting of its own, read from and written to the field.
const TSetting<std::string> kEditText("edittext", &Sender::GetEditText, &Sender::SetEditText);

constexpr int kHelpHeight = 120;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Zeichenausgabe"));
    sheet.Line();
    AddNameRow(sheet);
    // The output formula and its show flag share one row.
    sheet.OutputWithCheck(SourceSetting(), ShowSourceSetting());
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.Font(TTexts::tr("Schriftart"), kFont);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), kBackColor);
    sheet.Color(TTexts::tr("Farbe Schriftfeld"), kEditColor);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in Signalausgang "
                          "angegebenen Kanal.\nBsp: Zeichenfolge \"Test12\" und Ausgang \"#5\" "
                          "resultiert in Ausgabe \"#5STest12;\""));
    sheet.Line();
}

} // namespace

const TInstrumentKind& TSGStringSend::Kind() {
    // Built once on first call, listing the settings of this kind and a factory for new senders.
    static const TInstrumentKind kind{
        Sender::kRecord,
        {&NameSetting(), &SourceSetting(), &ShowNameSetting(), &ShowSourceSetting(), &PositionSetting(),
         &SizeSetting(), &kFont, &kBackColor, &kEditColor, &kFrameColor, &kFrameWidth, &kEditText},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGStringSend(host); },
    };
    return kind;
}
