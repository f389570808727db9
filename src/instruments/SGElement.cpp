/*
 * Builds and tears down the instruments on the worksheet and keeps them in step with their host.
 * Create constructs an instrument from its kind, shows it, gives it an overlay, lists it and tells
 * the host, in that order. Destroy and the destructor both end in leaveHost, which acts only once.
 * Every setter ends in SettingsChanged, which renews the overlay, re-places the mark frames and
 * reports to the host only once the instrument is listed. The same file holds the red fault mark,
 * the shared settings and sheet rows, and the helpers that fit text into labels by shrinking or
 * cutting it.
 */
#include "instruments/SGElement.h"

#include "core/Formula.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"
#include "project/FileLoad.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QVariant>

#include <atomic>
#include <random>

namespace {

// The panel's own colour, normally hidden under the kind's drawing.
const QColor kPanelColor(0, 128, 0);

// Identifiers start at a random value, so that one program run never resolves another run's
// identifier by chance; 0 is never given out.
uint32_t nextIdentifier() {
    // Seeded once per run from std::random_device. Relaxed order is enough because only distinct
    // values matter, not their order between threads.
    static std::atomic<uint32_t> next{std::random_device{}()};
    // Loops again only when the counter has wrapped round to 0, so 0 is skipped and the next value
    // is taken.
    for (;;) {
        const uint32_t identifier = next.fetch_add(1, std::memory_order_relaxed);
        if (identifier != 0)
            return identifier;
    }
}

const QColor kFaultColor(220, 0, 0);
constexpr int kFaultOutline = 2;
constexpr int kFaultBadge = 14;

} // namespace

// The mark of an instrument whose formula does not compile: lies over the whole instrument,
// lets every click through and follows the instrument's size.
class TFaultMark final : public QWidget {
public:
    // A child of the instrument that starts covering its rect and watches its events. Being
    // transparent to the mouse, every click still reaches the instrument and its controls below.
    explicit TFaultMark(QWidget* element) : QWidget(element) {
        setObjectName(QStringLiteral("FormulaFault"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(element->rect());
        element->installEventFilter(this);
    }

protected:
    // Only the parent's resize moves the mark; the base result is returned, so the event still
    // goes on to the parent.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = rect();
        // Outline thickness is at most 2, and never more than half the smaller side plus one. A
        // 40×1 instrument gives min(2, 0+1) = 1, so the top and bottom strips do not overlap past
        // the edges.
        const int w = std::min(kFaultOutline, std::min(area.width(), area.height()) / 2 + 1);
        painter.fillRect(QRect(0, 0, area.width(), w), kFaultColor);
        painter.fillRect(QRect(0, area.height() - w, area.width(), w), kFaultColor);
        painter.fillRect(QRect(0, 0, w, area.height()), kFaultColor);
        painter.fillRect(QRect(area.width() - w, 0, w, area.height()), kFaultColor);
        // A 14-pixel square in the top right corner; on an instrument narrower than 14 its left
        // edge is negative and the painter clips it.
        const QRect badge(area.width() - kFaultBadge, 0, kFaultBadge, kFaultBadge);
        painter.fillRect(badge, kFaultColor);
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(kFaultBadge - 2);
        painter.setFont(bold);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    }
};

// Copies the kind's flags and default size. The instrument is not listed yet, so SettingsChanged
// does not reach ElementChanged until Create lists it.
TSGElement::TSGElement(TInstrumentHost& host, const TKindRecord& record)
    : QFrame(host.Surface()), FHost(host), FIdentifier(nextIdentifier()) {
    FKindCode = record.KindCode;
    FTypeName = record.TypeName;
    FFormulaKind = record.FormulaKind;
    FWantsTick = record.WantsTick;
    FWantsStream = record.WantsStream;
    FHiddenInRun = record.HiddenInRun;
    // The green panel colour only shows where a kind's drawing leaves the frame uncovered.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPanelColor);
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    setGeometry(0, 0, record.DefaultWidth, record.DefaultHeight);
}

// After Destroy, leaveHost returns at once. For an instrument freed with its surface, it is the
// first and only call. The overlay goes only after the host has been told.
TSGElement::~TSGElement() {
    leaveHost();
    FEditComp.reset();
}

// Returns nullptr for a kind without a Construct factory; nothing is listed or reported then.
TSGElement* TSGElement::Create(const TInstrumentKind& kind, TInstrumentHost& host, const TFLSet* fileSet) {
    if (!kind.Construct)
        return nullptr;
    // Owned by the worksheet surface it lies on.
    TSGElement* element = kind.Construct(host);
    // Set before UpdateCaption and UpdateDisplay, so Duplicate works on any created instrument.
    element->FFileSet = fileSet;
    element->UpdateCaption();
    element->UpdateDisplay();
    // Shown before its overlay takes the first snapshot: a hidden widget is rendered only after
    // the whole window has been laid out for it.
    element->show();
    // The overlay is made after show and before listing; CreateOverlay may return nullptr where
    // there is no edit layer, and every use of FEditComp checks it.
    element->FEditComp = host.CreateOverlay(*element);
    host.Instruments().Add(element);
    // From here on, SettingsChanged reports to the host and leaveHost removes the instrument from
    // the list.
    element->FListed = true;
    // Created runs while listed, so companions made there are appended after their owner; then
    // InstrumentCreated, then ElementChanged, as the host expects.
    element->Created();
    host.InstrumentCreated(*element);
    host.ElementChanged(*element);
    return element;
}

// BeforeDestroy still sees the instrument listed; leaveHost then removes it before delete runs the
// destructors.
void TSGElement::Destroy() {
    BeforeDestroy();
    leaveHost();
    delete this;
}

void TSGElement::leaveHost() {
    // The flag makes InstrumentDestroyed reach the host exactly once, whichever of Destroy or the
    // destructor comes first.
    if (FLeftHost)
        return;
    FLeftHost = true;
    if (FListed)
        FHost.Instruments().Remove(this);
    FHost.InstrumentDestroyed(*this);
}

void TSGElement::SetLeft(const int32_t& value) {
    // Clamped to ±1,000,000: a left of 2,500,000 from a file becomes 1,000,000.
    move(BoundedSetting(value, kPlaceBounds), y());
    SettingsChanged();
}

void TSGElement::SetTop(const int32_t& value) {
    move(x(), BoundedSetting(value, kPlaceBounds));
    SettingsChanged();
}

void TSGElement::SetWidth(const int32_t& value) {
    // Clamped to 0..4000: a width of -5 becomes 0, and 9000 becomes 4000.
    resize(BoundedSetting(value, kExtentBounds), height());
    SettingsChanged();
}

void TSGElement::SetHeight(const int32_t& value) {
    resize(width(), BoundedSetting(value, kExtentBounds));
    SettingsChanged();
}

void TSGElement::SetShowName(const bool& value) {
    // The caption is redrawn before the host hears of the change, so its snapshot shows the new
    // caption.
    FShowName = value;
    UpdateCaption();
    SettingsChanged();
}

void TSGElement::SetShowSource(const bool& value) {
    FShowSource = value;
    UpdateCaption();
    SettingsChanged();
}

// Resuming renews the overlay once for all changes made while it was suspended.
void TSGElement::SetSyncSuspended(bool suspended) {
    FSyncSuspended = suspended;
    if (!suspended && FEditComp)
        FEditComp->UpdateFromElement();
}

void TSGElement::SettingsChanged() {
    // Suspension skips only the overlay; the mark frames are re-placed every time.
    if (!FSyncSuspended && FEditComp)
        FEditComp->UpdateFromElement();
    FHost.UpdateMarkFrames();
    if (FListed)
        FHost.ElementChanged(*this);
}

void TSGElement::ShowFormulaFault(const std::string& report) {
    // An empty report hides an existing mark and clears the tooltip; with no mark shown, it
    // returns without touching the tooltip.
    if (report.empty()) {
        if (!HasFormulaFault())
            return;
        FFaultMark->hide();
        setToolTip(QString());
        return;
    }
    // The mark is made on the first fault only and then reused.
    if (!FFaultMark)
        FFaultMark = new TFaultMark(this);
    setToolTip(QString::fromStdString(report));
    // Raised so it lies above children made after it.
    FFaultMark->raise();
    FFaultMark->show();
}

bool TSGElement::HasFormulaFault() const {
    // A mark never made, or one hidden by an empty report, counts as no fault.
    return FFaultMark && !FFaultMark->isHidden();
}

TSGElement* TSGElement::Duplicate() {
    if (!FFileSet)
        return nullptr;
    // A section without lines: the descriptor's factory makes a default instrument of the kind.
    TFileLoad noLines;
    // Returns nullptr when the file set yields something that is not a widget instrument.
    auto* copy = dynamic_cast<TSGElement*>(FFileSet->LoadSet(noLines));
    if (!copy)
        return nullptr;
    // Copies the settings over the default values, after which the copy is moved to 0,0, so it
    // overlaps nothing of the original's place.
    FFileSet->ValueCopy(*copy, *this);
    copy->move(0, 0);
    copy->SettingsChanged();
    return copy;
}

void TSGElement::SetEditing(bool editing) {
    // Returns at once when the state does not change, so a second call cannot overwrite the saved
    // policies with NoFocus.
    if (editing == FEditing)
        return;
    FEditing = editing;
    if (!editing) {
        // A control deleted while editing leaves a null QPointer and is skipped.
        for (const auto& [control, policy] : FRunFocus)
            if (control)
                control->setFocusPolicy(policy);
        FRunFocus.clear();
        return;
    }
    // Covers every descendant widget; those already without focus are not recorded, so leaving
    // edit mode does not touch them.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        FRunFocus.emplace_back(control, control->focusPolicy());
        control->setFocusPolicy(Qt::NoFocus);
        if (control->hasFocus())
            control->clearFocus();
    }
}

// Each setting is a function-local static, built on first use and then shared by every kind.
const TSetting<std::string>& NameSetting() {
    static const TSetting<std::string> setting("denom", &TSGElementBase::GetName, &TSGElementBase::SetName,
                                               kMaxNameLength);
    return setting;
}

const TSetting<std::string>& SourceSetting() {
    static const TSetting<std::string> setting("source", &TSGElementBase::GetSource,
                                               &TSGElementBase::SetSource, kMaxSourceLength);
    return setting;
}

const TIntXYSetting& PositionSetting() {
    static const TIntXYSetting setting("position", &TSGElement::GetLeft, &TSGElement::SetLeft,
                                       &TSGElement::GetTop, &TSGElement::SetTop, kPlaceBounds);
    return setting;
}

const TIntXYSetting& SizeSetting() {
    static const TIntXYSetting setting("size", &TSGElement::GetWidth, &TSGElement::SetWidth,
                                       &TSGElement::GetHeight, &TSGElement::SetHeight, kExtentBounds);
    return setting;
}

const TSetting<bool>& ShowNameSetting() {
    static const TSetting<bool> setting("showName", &TSGElement::GetShowName, &TSGElement::SetShowName);
    return setting;
}

const TSetting<bool>& ShowSourceSetting() {
    static const TSetting<bool> setting("showSource", &TSGElement::GetShowSource, &TSGElement::SetShowSource);
    return setting;
}

const TSetting<bool>& ShowDenomSetting() {
    // Same accessors as ShowNameSetting: either key sets the same FShowName.
    static const TSetting<bool> setting("showDenom", &TSGElement::GetShowName, &TSGElement::SetShowName);
    return setting;
}

void AddNameRow(TSheetBuilder& sheet, const TSetting<bool>& showName) {
    sheet.TextWithCheck(TTexts::tr("Name"), TTexts::tr("Zeigen"), NameSetting(), showName);
}

void AddFormulaRow(TSheetBuilder& sheet) {
    sheet.FormulaWithCheck(SourceSetting(), ShowSourceSetting());
}

void AddPlacementRows(TSheetBuilder& sheet) {
    const TIntXYSetting& position = PositionSetting();
    const TIntXYSetting& size = SizeSetting();
    sheet.IntPair(TTexts::tr("Position"), QStringLiteral("X ="), QStringLiteral("Y ="), position.X,
                  position.Y);
    sheet.IntPair(TTexts::tr("Abmaße"), TTexts::tr("Breite"), TTexts::tr("Höhe"), size.X, size.Y);
}

TSGElement* AsWidget(TSGElementBase* element) {
    return dynamic_cast<TSGElement*>(element);
}

void SetRunVisibility(const TInstrumentList& instruments, bool visible) {
    for (TSGElementBase* element : instruments) {
        // Sub-elements are skipped, as are instruments shown in both modes.
        if (!element->FHiddenInRun || element->FIsSubElement)
            continue;
        if (TSGElement* widget = AsWidget(element))
            widget->setVisible(visible);
    }
}

void NotifyProjectFolderChanged(const TInstrumentList& instruments) {
    for (TSGElementBase* element : instruments) {
        if (TSGElement* widget = AsWidget(element))
            widget->ProjectFolderChanged();
    }
}

void ShowFormulaFaults(const TInstrumentList& instruments, bool show) {
    for (TSGElementBase* element : instruments) {
        TSGElement* widget = AsWidget(element);
        if (!widget)
            continue;
        // Only a shown, invalid, non-empty formula on a top-level instrument gets a report; every
        // other case passes an empty string, which removes any mark.
        const bool faulty = show && !element->FFormulaValid && !element->FSource.empty() && !element->FIsSubElement;
        widget->ShowFormulaFault(faulty ? FormulaReport(element->FSource, element->FFormulaKind) : std::string());
    }
}

// `fitted` always starts as the given font, so a caller gets a usable font even when the text is
// returned unchanged.
QString FitText(const QString& text, const QFont& font, int available, QFont& fitted) {
    fitted = font;
    int width = QFontMetrics(fitted).horizontalAdvance(text);
    if (available <= 0 || width <= available)
        return text;
    // Sizes in pixels: a font given in points is measured in the pixels it has on screen.
    int pixels = QFontInfo(fitted).pixelSize();
    // Shrinks in proportion to the overflow: 16 pixels, 200 wide in 150 gives 16×150/200 = 12. The
    // product is taken in 64 bits.
    const int scaled = static_cast<int>(static_cast<int64_t>(pixels) * available / width);
    // At least one pixel smaller than before and never below 8: a proportional 15 at 16 pixels
    // becomes 15, and a proportional 3 becomes 8.
    pixels = std::max(kMinFittedPixels, std::min(pixels - 1, scaled));
    fitted.setPixelSize(pixels);
    width = QFontMetrics(fitted).horizontalAdvance(text);
    // Metrics do not scale exactly with the size; a few more steps make it fit.
    while (width > available && pixels > kMinFittedPixels) {
        fitted.setPixelSize(--pixels);
        width = QFontMetrics(fitted).horizontalAdvance(text);
    }
    // Even at the smallest size the text is too wide, so its end is replaced by "…".
    if (width > available)
        return QFontMetrics(fitted).elidedText(text, Qt::ElideRight, available);
    return text;
}

void ShowFitted(QLabel& label, const QString& text, const QFont& font) {
    QFont fitted;
    const QString shown = FitText(text, font, label.contentsRect().width(), fitted);
    // Each property is set only when it differs, so repeated calls with the same text cause no new
    // font change or repaint.
    if (label.font() != fitted)
        label.setFont(fitted);
    // The tooltip carries the whole text only when the shown text was cut.
    const QString tip = shown == text ? QString() : text;
    if (label.toolTip() != tip)
        label.setToolTip(tip);
    if (label.text() != shown)
        label.setText(shown);
}

namespace {

// The dynamic property that keeps a label's whole caption; while it is unset, no fitter has been
// installed on the label.
constexpr const char* kWholeCaption = "signaloWholeCaption";

// Cuts a caption label's text anew when the label's width or font changes; owned by the label.
class TCaptionFitter final : public QObject {
public:
    // A child of the label, so it is deleted with it.
    explicit TCaptionFitter(QLabel& label) : QObject(&label) { label.installEventFilter(this); }

    // Unlike FitText, this keeps the label's font and only cuts. A label of width 0 or less shows
    // the whole text.
    static void Fit(QLabel& label) {
        const QString text = CaptionOf(label);
        const int available = label.contentsRect().width();
        const QFontMetrics metrics = label.fontMetrics();
        const bool cut = available > 0 && metrics.horizontalAdvance(text) > available;
        const QString shown = cut ? metrics.elidedText(text, Qt::ElideRight, available) : text;
        const QString tip = cut ? text : QString();
        if (label.toolTip() != tip)
            label.setToolTip(tip);
        if (label.text() != shown)
            label.setText(shown);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // A label resized while hidden is measured when it shows.
        if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::Show)
            if (auto* label = qobject_cast<QLabel*>(watched))
                Fit(*label);
        // Returns false so the label still handles the event itself.
        return false;
    }
};

} // namespace

void ShowCaption(QLabel& label, const QString& text) {
    // The fitter is installed only on the first ShowCaption for a label; later calls only store
    // the new text.
    if (!label.property(kWholeCaption).isValid())
        new TCaptionFitter(label);
    label.setProperty(kWholeCaption, text);
    TCaptionFitter::Fit(label);
}

QString CaptionOf(const QLabel& label) {
    const QVariant whole = label.property(kWholeCaption);
    // A label never given ShowCaption yields its plain text.
    return whole.isValid() ? whole.toString() : label.text();
}

int TextWidthOf(const QString& text, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int TextHeightOf(const QFont& font) {
    // "Qg" spans both ascender and descender, so the height is that of a full line of text.
    return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Qg")).height();
}
