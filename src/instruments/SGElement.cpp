#include "instruments/SGElement.h"

#include "project/FileLoad.h"

#include <QFontMetrics>
#include <QPalette>
#include <QString>

#include <atomic>
#include <random>

namespace {

// The panel's own colour, normally hidden under the kind's drawing.
const QColor kPanelColor(0, 128, 0);

// Identifiers start at a random value, so that one program run never resolves another run's
// identifier by chance; 0 is never given out.
uint32_t nextIdentifier() {
    static std::atomic<uint32_t> next{std::random_device{}()};
    for (;;) {
        const uint32_t identifier = next.fetch_add(1, std::memory_order_relaxed);
        if (identifier != 0)
            return identifier;
    }
}

} // namespace

TSGElement::TSGElement(TInstrumentHost& host)
    : QFrame(host.Surface()), FHost(host), FIdentifier(nextIdentifier()) {
    FHost.Instruments().Add(this);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPanelColor);
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    setGeometry(0, 0, 0, 0);
}

TSGElement::~TSGElement() {
    LeaveHost();
    FEditComp.reset();
}

void TSGElement::LeaveHost() {
    if (FLeftHost)
        return;
    FLeftHost = true;
    FHost.Instruments().Remove(this);
    FHost.InstrumentDestroyed(*this);
}

void TSGElement::SetLeft(const int32_t& value) {
    move(value, y());
    SettingsChanged();
}

void TSGElement::SetTop(const int32_t& value) {
    move(x(), value);
    SettingsChanged();
}

void TSGElement::SetWidth(const int32_t& value) {
    resize(value, height());
    SettingsChanged();
}

void TSGElement::SetHeight(const int32_t& value) {
    resize(width(), value);
    SettingsChanged();
}

void TSGElement::SetSyncSuspended(bool suspended) {
    FSyncSuspended = suspended;
    if (!suspended && FEditComp)
        FEditComp->UpdateFromElement();
}

void TSGElement::SettingsChanged() {
    if (!FSyncSuspended && FEditComp)
        FEditComp->UpdateFromElement();
    FHost.UpdateMarkFrames();
}

TSGElement* TSGElement::Duplicate() {
    if (!FFileSet)
        return nullptr;
    // A section without lines: the descriptor's factory makes a default instrument of the kind.
    TFileLoad noLines;
    auto* copy = dynamic_cast<TSGElement*>(FFileSet->LoadSet(noLines));
    if (!copy)
        return nullptr;
    FFileSet->ValueCopy(*copy, *this);
    copy->move(0, 0);
    copy->SettingsChanged();
    return copy;
}

void TSGElement::CreateOverlay() {
    FEditComp = FHost.CreateOverlay(*this);
}

TSGElement* AsWidget(TSGElementBase* element) {
    return dynamic_cast<TSGElement*>(element);
}

void SetRunVisibility(const TInstrumentList& instruments, bool visible) {
    for (TSGElementBase* element : instruments) {
        if (!element->FHiddenInRun || element->FIsSubElement)
            continue;
        if (TSGElement* widget = AsWidget(element))
            widget->setVisible(visible);
    }
}

int TextWidthOf(const QString& text, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int TextHeightOf(const QFont& font) {
    return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Qg")).height();
}
