#pragma once

#include "core/ElementBase.h"
#include "core/Formula.h"

#include <QFrame>

#include <cstdint>
#include <memory>

class QFont;
class QString;
class TFLSet;
class TSGElement;

// An instrument's overlay in edit mode, seen from the instrument.
class TOverlayLink {
public:
    virtual ~TOverlayLink() = default;
    // Takes the instrument's bounds and a fresh snapshot of it.
    virtual void UpdateFromElement() = 0;
};

// What an instrument needs of the program around it: the worksheet it lies on, the list it
// belongs to, its overlay in edit mode and the clean-up when it goes.
class TInstrumentHost {
public:
    virtual ~TInstrumentHost() = default;
    // The worksheet surface every instrument is a child of.
    virtual QWidget* Surface() = 0;
    virtual TInstrumentList& Instruments() = 0;
    // Makes the instrument's overlay on the edit layer (nullptr where there is no edit layer).
    virtual std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement& element) = 0;
    // Re-places the mark frames after a position or size changed.
    virtual void UpdateMarkFrames() = 0;
    // Called by the instrument's destructor while it is still whole: it leaves the subscriber
    // lists, the tick list, the marks and the property panel, so nothing can reach it later.
    virtual void InstrumentDestroyed(TSGElement& element) = 0;
};

// Base of every instrument on the worksheet: a frame on the worksheet surface that carries the
// engine's formula state and value hand-over, its overlay and its project-file section.
class TSGElement : public QFrame, public TSGElementBase {
public:
    // Places the instrument on the host's surface at 0,0 with size 0 and appends it to the
    // host's instrument list.
    explicit TSGElement(TInstrumentHost& host);
    // Leaves the instrument list and tells the host, then frees the overlay.
    ~TSGElement() override;

    TInstrumentHost& Host() const { return FHost; }

    // Shared accessors of position and size (project file and property panel).
    void GetLeft(int32_t& value) const { value = x(); }
    void SetLeft(const int32_t& value);
    void GetTop(int32_t& value) const { value = y(); }
    void SetTop(const int32_t& value);
    void GetWidth(int32_t& value) const { value = width(); }
    void SetWidth(const int32_t& value);
    void GetHeight(int32_t& value) const { value = height(); }
    void SetHeight(const int32_t& value);

    // While set, position and size changes leave the overlay alone; clearing it renews it.
    void SetSyncSuspended(bool suspended);
    // Renews the overlay unless suspended and re-places the mark frames.
    void SettingsChanged() override;

    // A new instrument of the same kind with every setting of this one, at 0,0.
    virtual TSGElement* Duplicate();

    // Unique among the instruments of this program run (copy and paste carry it).
    uint32_t Identifier() const { return FIdentifier; }

    const TFLSet* FFileSet = nullptr;
    std::unique_ptr<TOverlayLink> FEditComp;
    bool FSyncSuspended = false;

protected:
    // The kinds call this last in their constructor, once they are fully built.
    void CreateOverlay();
    // Leaves the instrument list and tells the host, once. The kinds call it first in their
    // destructor, so that the host still meets a whole instrument; the base calls it otherwise.
    void LeaveHost();

private:
    TInstrumentHost& FHost;
    uint32_t FIdentifier;
    bool FLeftHost = false;
};

// The widget of an instrument in the engine's lists (every instrument is one).
TSGElement* AsWidget(TSGElementBase* element);

// Shows or hides the instruments that are shown only in edit mode.
void SetRunVisibility(const TInstrumentList& instruments, bool visible);

// Text metrics for laying out captions.
int TextWidthOf(const QString& text, const QFont& font);
int TextHeightOf(const QFont& font);
