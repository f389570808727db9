#pragma once

#include "core/ElementBase.h"
#include "instruments/InstrumentKind.h"
#include "instruments/Setting.h"

#include <QFrame>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFont;
class QLabel;
class QString;
class TFaultMark;
class TFLSet;
class TSGElement;
class TSheetBuilder;

// Bounds of the settings that size or place something: no value typed or read from a file makes
// an instrument allocate or draw in proportion to it, and no sum of them overflows.
// Width and height, and any length inside an instrument (an overlay's snapshot stays below 64 MB).
inline constexpr int32_t kMaxExtent = 4000;
// A frame wider than half the largest instrument covers all of it already.
inline constexpr int32_t kMaxFrameWidth = kMaxExtent / 2;
// How far from the origin left and top may lie.
inline constexpr int32_t kMaxPlace = 1000000;

// The same bounds as the settings declare them, so that a property row refuses what the setter
// would bound.
inline constexpr TBounds<int32_t> kExtentBounds{0, kMaxExtent};
inline constexpr TBounds<int32_t> kFrameWidthBounds{0, kMaxFrameWidth};
inline constexpr TBounds<int32_t> kPlaceBounds{-kMaxPlace, kMaxPlace};
inline constexpr TBounds<int32_t> kDecimalsBounds{0, kMaxDecimals};

// The value within the bounds. Every setter of a setting that sizes something bounds it so,
// whether the value was typed, read from a file or copied.
constexpr int32_t BoundedSetting(int32_t value, const TBounds<int32_t>& bounds) {
    return std::clamp(value, bounds.Low, bounds.High);
}

// An instrument's overlay in edit mode, seen from the instrument.
class TOverlayLink {
public:
    virtual ~TOverlayLink() = default;
    // Takes the instrument's bounds and a fresh snapshot of it.
    virtual void UpdateFromElement() = 0;
};

// What an instrument needs of the program around it: the worksheet it lies on, the list it
// belongs to, its overlay in edit mode, the clean-up when it goes, the way out to the ports and
// the folder of the project.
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
    // A setting of the instrument changed, or it was made: the property panel shows it, the
    // project counts as changed.
    virtual void ElementChanged(TSGElement& element) { static_cast<void>(element); }
    // The instrument was made and listed (before ElementChanged): one made while values stream
    // starts recording at once.
    virtual void InstrumentCreated(TSGElement& element) { static_cast<void>(element); }
    // Called by the instrument's destructor while it is still whole: it leaves the subscriber
    // lists, the tick list, the marks and the property panel, so nothing can reach it later.
    virtual void InstrumentDestroyed(TSGElement& element) = 0;
    // Hands a command to every port while connected; does nothing otherwise.
    virtual void Send(const std::string& command) = 0;
    virtual bool IsConnected() const = 0;
    // The folder relative file names of the project lie in, with its trailing separator: the
    // project file's folder, or a folder the program chose while the project was never saved.
    // Empty only where there is no project at all: names then stay relative to the working folder.
    virtual std::string ProjectFolder() const = 0;
};

// Base of every instrument on the worksheet: a frame on the worksheet surface that carries the
// engine's formula state and value hand-over, its overlay and its project-file section.
class TSGElement : public QFrame, public TSGElementBase {
public:
    // Makes a complete instrument of the kind: constructed, shown, given its overlay and its
    // section, appended to the host's instrument list. Every instrument is made this way.
    static TSGElement* Create(const TInstrumentKind& kind, TInstrumentHost& host, const TFLSet* fileSet);
    // Frees the instrument: it leaves the host (instrument list, subscriber lists, tick list,
    // marks, property panel) while still whole, then goes. Every instrument goes this way.
    void Destroy();

    TInstrumentHost& Host() const { return FHost; }

    // Shared accessors of position and size (project file and property panel), bounded by
    // kMaxPlace and kMaxExtent.
    void GetLeft(int32_t& value) const { value = x(); }
    void SetLeft(const int32_t& value);
    void GetTop(int32_t& value) const { value = y(); }
    void SetTop(const int32_t& value);
    void GetWidth(int32_t& value) const { value = width(); }
    void SetWidth(const int32_t& value);
    void GetHeight(int32_t& value) const { value = height(); }
    void SetHeight(const int32_t& value);

    // The caption flags most kinds have: show the name, show the formula.
    void GetShowName(bool& value) const { value = FShowName; }
    void SetShowName(const bool& value);
    void GetShowSource(bool& value) const { value = FShowSource; }
    void SetShowSource(const bool& value);

    // While set, position and size changes leave the overlay alone; clearing it renews it.
    void SetSyncSuspended(bool suspended);
    // Renews the overlay unless suspended and re-places the mark frames.
    void SettingsChanged() override;

    // A new instrument of the same kind with every setting of this one, at 0,0.
    virtual TSGElement* Duplicate();
    // The host's project folder changed (a project opened, saved elsewhere or begun anew):
    // whatever shows or uses a path inside it follows.
    virtual void ProjectFolderChanged() {}

    // While editing, the instrument's own controls take no keyboard focus, so that Tab never
    // reaches a field or button under the edit layer; afterwards each takes it as before.
    void SetEditing(bool editing);
    bool Editing() const { return FEditing; }
    // Marks the instrument as one whose formula does not compile: a red outline with a "!" in
    // the top right corner, the report as its tooltip. An empty report takes the mark away.
    void ShowFormulaFault(const std::string& report);
    bool HasFormulaFault() const;

    // Unique among the instruments of this program run (copy and paste carry it).
    uint32_t Identifier() const { return FIdentifier; }

    const TFLSet* FFileSet = nullptr;
    std::unique_ptr<TOverlayLink> FEditComp;
    bool FSyncSuspended = false;
    bool FShowName = false;
    bool FShowSource = false;

protected:
    // Takes the kind's code, class tag, formula kind, flags and default size from its record;
    // the instrument lies on the host's surface at 0,0 and is not listed until Create lists it.
    TSGElement(TInstrumentHost& host, const TKindRecord& record);
    // Only Destroy frees an instrument; this is the last guard for one freed with its surface.
    ~TSGElement() override;

    // Called by Create once the instrument is complete, shown and listed (companions are made
    // here, so that they follow their owner in the list).
    virtual void Created() {}
    // Called by Destroy while the instrument is still whole and listed (threads are stopped,
    // companions destroyed here).
    virtual void BeforeDestroy() {}

private:
    void leaveHost();

    TInstrumentHost& FHost;
    TFaultMark* FFaultMark = nullptr;
    uint32_t FIdentifier;
    bool FListed = false;
    bool FLeftHost = false;
    bool FEditing = false;
    // The focus policies of the controls while not editing.
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> FRunFocus;
};

// The settings every kind shares, with their project-file keys.
const TSetting<std::string>& NameSetting();   // "denom"
const TSetting<std::string>& SourceSetting(); // "source"
const TIntXYSetting& PositionSetting();       // "position"
const TIntXYSetting& SizeSetting();           // "size"
const TSetting<bool>& ShowNameSetting();      // "showName"
const TSetting<bool>& ShowSourceSetting();    // "showSource"
// The same flag as ShowNameSetting under the key the LED, the push button and the file recorder
// save it with.
const TSetting<bool>& ShowDenomSetting(); // "showDenom"

// The rows every kind shares: "Name" with "Zeigen" (the flag under the kind's key), the formula
// with "Zeigen", and "Position" and "Abmaße".
void AddNameRow(TSheetBuilder& sheet, const TSetting<bool>& showName = ShowNameSetting());
void AddFormulaRow(TSheetBuilder& sheet);
void AddPlacementRows(TSheetBuilder& sheet);

// The widget of an instrument in the engine's lists (every instrument is one).
TSGElement* AsWidget(TSGElementBase* element);

// Shows or hides the instruments that are shown only in edit mode.
void SetRunVisibility(const TInstrumentList& instruments, bool visible);

// Tells every instrument that the project folder changed.
void NotifyProjectFolderChanged(const TInstrumentList& instruments);

// With `show`, marks every instrument whose formula did not compile at the last CompileAll
// (an empty formula is not a fault: it names nothing yet); without, takes every mark away.
void ShowFormulaFaults(const TInstrumentList& instruments, bool show);

// Shows a text on a label so that it is never cut off unnoticed: while it is wider than the label,
// the font shrinks (down to kMinFittedPixels); if even that is too wide, the text is cut on the
// right and ends in "…" (its beginning, the leading digits of a number, always shows) and the
// whole text becomes the label's tooltip.
inline constexpr int kMinFittedPixels = 8;
void ShowFitted(QLabel& label, const QString& text, const QFont& font);
// The same for any control: the text to show in `available` pixels, with the font it takes in
// `fitted`.
QString FitText(const QString& text, const QFont& font, int available, QFont& fitted);

// Shows an instrument's caption in its label in the label's font: whole where it fits the
// label's width, else cut on the right with "…" and the whole text as the label's tooltip. The
// label keeps doing so when it is resized or its font changes.
void ShowCaption(QLabel& label, const QString& text);
// The whole caption a label was given by ShowCaption, however much of it shows.
QString CaptionOf(const QLabel& label);

// Text metrics for laying out captions.
int TextWidthOf(const QString& text, const QFont& font);
int TextHeightOf(const QFont& font);
