/*
 * A framed push button on a worksheet that sends a command to the host when pressed. With
 * FDoubleNotify off, a click sends "F1;". With it on, the event filter sees the button's own press
 * and release and sends "F1;" and "F0;". The caption text comes from the name and source settings,
 * and fitCaption fits it to the room inside the button, sets the font, adds a tooltip when the
 * text was shortened and escapes ampersands. layoutButton places the button inside the frame and
 * fits the caption again, so it runs after every resize and frame-width change.
 */
#include "instruments/SGButton.h"

#include "instruments/Anim.h"
#include "instruments/Colors.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include <string>

namespace {

// A button caption shows an ampersand as typed instead of making it a shortcut key, which
// would reach the button past the edit layer.
QString literalCaption(QString text) {
    // Each single ampersand is doubled, so "A&B" becomes "A&&B", which the button shows as "A&B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TSGButton::TSGButton(TInstrumentHost& host) : TSGElement(host, kRecord) {
    FFrame = new TShape(this);
    FFrame->SetBrushColor(ToQColor(kFillColor));
    FFrame->SetPenColor(ToQColor(FFrameColor));
    FFrame->SetPenWidth(FFrameWidth);
    FButton = new QPushButton(TTexts::tr("Start"), this);
    // Filtering the button's own events makes press and release visible separately, which the
    // on-off mode needs.
    FButton->installEventFilter(this);
    connect(FButton, &QPushButton::clicked, this, &TSGButton::ButtonClick);
    applyFont();
    // The caption is fitted again here, once the button has its real size inside the frame.
    layoutButton();
}

void TSGButton::UpdateCaption() {
    // Appended piece by piece: GCC 12 warns wrongly about "=" + std::string at -O2.
    std::string caption;
    if (FShowName)
        caption = FName;
    // A space separates the two parts only when both are shown: name "Pump" and source "#5" give
    // "Pump =#5".
    if (FShowName && FShowSource)
        caption += ' ';
    if (FShowSource) {
        caption += '=';
        caption += FSource;
    }
    FCaptionText = QString::fromStdString(caption);
    fitCaption();
}

void TSGButton::Created() {
    // Create has built the caption from the empty settings; until a setting changes it, a new
    // button says "Start".
    FCaptionText = TTexts::tr("Start");
    fitCaption();
    // The edit component is told only when one exists.
    if (FEditComp)
        FEditComp->UpdateFromElement();
}

void TSGButton::SourceChanged() {
    UpdateCaption();
}

QString TSGButton::Caption() const {
    return FCaptionText;
}

void TSGButton::ButtonClick() {
    // In on-off mode a click sends nothing, because press and release have already sent 1 and 0.
    if (!FDoubleNotify)
        send("F1;");
}

void TSGButton::ButtonMouseDown() {
    if (FDoubleNotify)
        send("F1;");
}

void TSGButton::ButtonMouseUp() {
    if (FDoubleNotify)
        send("F0;");
}

void TSGButton::send(const char* payload) {
    // The animation starts on every send, even when the checks below stop the command.
    FAnim = new TAnim(this, kAnimBarHeight, width());
    // Only the first channel is used. Channel 5 with payload "F1;" gives the command "#5F1;".
    if (!Host().IsConnected() || !FFormulaValid || FChannels.Count() < 1)
        return;
    // Appended piece by piece: GCC 12 warns wrongly about "#" + std::string at -O2.
    std::string command(1, '#');
    command += std::to_string(FChannels[0]);
    command += payload;
    Host().Send(command);
}

void TSGButton::SetDoubleNotify(const bool& value) {
    FDoubleNotify = value;
    SettingsChanged();
}

void TSGButton::SetFont(const TFontData& value) {
    FFont = value;
    applyFont();
    SettingsChanged();
}

void TSGButton::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    FFrame->SetPenColor(ToQColor(value));
    SettingsChanged();
}

void TSGButton::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    FFrame->SetPenWidth(FFrameWidth);
    layoutButton();
    SettingsChanged();
}

void TSGButton::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    layoutButton();
}

bool TSGButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FButton)
        return TSGElement::eventFilter(watched, event);
    // Any mouse button counts; a double click is a second press. The button still reacts.
    switch (event->type()) {
    // A double click is treated as a second press, so in on-off mode it sends "F1;" again before
    // the release sends "F0;".
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ButtonMouseDown();
        break;
    case QEvent::MouseButtonRelease:
        ButtonMouseUp();
        break;
    default:
        break;
    }
    return TSGElement::eventFilter(watched, event);
}

void TSGButton::layoutButton() {
    const int w = FFrameWidth;
    FFrame->setGeometry(rect());
    // The button overlaps the frame by one pixel on each side. With frame width 6 on a 100 by 40
    // element, it sits at (5,5) and is 90 by 30.
    FButton->setGeometry(w - 1, w - 1, width() - 2 * w + 2, height() - 2 * w + 2);
    fitCaption();
}

void TSGButton::fitCaption() {
    QStyleOptionButton option;
    option.initFrom(FButton);
    option.rect = FButton->rect();
    const QRect contents = FButton->style()->subElementRect(QStyle::SE_PushButtonContents, &option, FButton);
    // The room the button leaves its text: inside its bevel, less the margin it keeps.
    const int available = std::max(
        1, contents.width() - FButton->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, FButton));
    QFont fitted;
    const QString shown = FitText(FCaptionText, ToQFont(FFont), available, fitted);
    // Font, tooltip and text are set only when they differ, so refitting on each resize does not
    // trigger needless updates.
    if (FButton->font() != fitted)
        FButton->setFont(fitted);
    // The full caption becomes the tooltip only when the shown text was shortened; otherwise the
    // tooltip is cleared.
    const QString tip = shown == FCaptionText ? QString() : FCaptionText;
    if (FButton->toolTip() != tip)
        FButton->setToolTip(tip);
    const QString text = literalCaption(shown);
    if (FButton->text() != text)
        FButton->setText(text);
}

void TSGButton::applyFont() {
    fitCaption();
    // Without a colour of its own the text keeps the toolkit's button text colour.
    QPalette colours;
    // A colour with any bit of its top byte set counts as having no colour of its own, and the
    // fresh default palette is used unchanged.
    if ((FFont.Color & 0xFF000000) == 0)
        colours.setColor(QPalette::ButtonText, ToQColor(FFont.Color));
    FButton->setPalette(colours);
}

namespace {

using Button = TSGButton;

// The button keeps its show-name flag under a key of its own.
const TSetting<bool> kDoubleNotify("doubleNotify", &Button::GetDoubleNotify, &Button::SetDoubleNotify);
// Each entry binds a settings key to this button's getter and setter.
const TSetting<TFontData> kFont("font", &Button::GetFont, &Button::SetFont);
const TSetting<TColor> kFrameColor("frameColor", &Button::GetFrameColor, &Button::SetFrameColor);
// The bounds match the ones SetFrameWidth applies through BoundedSetting.
const TSetting<int32_t> kFrameWidth("framewidth", &Button::GetFrameWidth, &Button::SetFrameWidth,
                                     kFrameWidthBounds);

constexpr int kHelpHeight = 140;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Taster"));
    sheet.Line();
    AddNameRow(sheet, ShowDenomSetting());
    sheet.OutputWithCheck(SourceSetting(), ShowSourceSetting());
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.Check(TTexts::tr("Ein-Aus-Signal"), TTexts::tr("Aktiv"), kDoubleNotify);
    sheet.Line();
    sheet.Font(TTexts::tr("Schriftart"), kFont);
    sheet.Color(TTexts::tr("Rahmenfarbe"), kFrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), kFrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). Im Modus "
                          "\"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der Wert 1 und beim "
                          "Loslassen der Wert 0 gesendet.\nBsp: Mit Ausgang \"#5\" erzeugt ein Drücken "
                          "den Befehl \"#5F1;\""));
    sheet.Line();
}

} // namespace

// The kind is built once on first call. It lists the settings that are stored for this kind, the
// sheet builder, and a factory for new buttons.
const TInstrumentKind& TSGButton::Kind() {
    static const TInstrumentKind kind{
        Button::kRecord,
        {&NameSetting(), &SourceSetting(), &ShowDenomSetting(), &ShowSourceSetting(), &PositionSetting(),
         &SizeSetting(), &kDoubleNotify, &kFont, &kFrameColor, &kFrameWidth},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGButton(host); },
    };
    return kind;
}
