#pragma once

#include "core/ElementBase.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUndoStack>

#include <functional>
#include <string>
#include <vector>

class TEditPanel;
class TFLSet;
class TSGElement;

// One instrument as undo keeps it: where it stands in the stacking order, its section as the
// project file holds it, and its bounds (a position left of or above the origin does not read
// back from a section, so the bounds are kept beside it).
struct TInstrumentState {
    // Its place among the instruments that have a section of their own (companions not counted).
    int Index = 0;
    const TFLSet* FileSet = nullptr;
    std::string Text;
    QRect Bounds;
};

// One instrument carried from one place to another by a drag or by the arrow keys.
struct TPlaceChange {
    int Index = 0;
    QPoint From;
    QPoint To;
};

// The changes made to the worksheet in edit mode, kept so that they can be undone and redone.
// Instruments are named by their place in the stacking order, which every undo and redo restores
// exactly: an instrument deleted and brought back is a new object, yet the older changes still
// find it at its place.
class TEditHistory {
public:
    explicit TEditHistory(TInstrumentList& instruments);
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    QUndoStack& Stack() { return FStack; }
    bool CanUndo() const { return FStack.canUndo(); }
    bool CanRedo() const { return FStack.canRedo(); }
    void Undo();
    void Redo();
    // Forgets every step (a new project, another project opened).
    void Clear();

    // Recording; each call describes a change already made.
    // New instruments (added, pasted): undo destroys them again.
    void Added(const std::vector<TSGElement*>& elements);
    // The states of instruments about to be deleted, for Removed once they are gone.
    std::vector<TInstrumentState> Capture(const std::vector<TSGElement*>& elements) const;
    void Removed(std::vector<TInstrumentState> states);
    // Instruments carried to other places. Consecutive moves by the arrow keys of the same
    // instruments make one step.
    void Moved(std::vector<TPlaceChange> changes, bool byKeys);
    // One instrument moved from one place in the stacking order to another.
    void Restacked(int from, int to);
    // Runs `apply`, a change of the instrument's settings, and keeps it as one step when it
    // changed anything the project file holds.
    void Change(TSGElement& element, const std::function<void()>& apply);

    // The places in the stacking order of the instruments given, in their order (-1: not listed).
    std::vector<int> IndicesOf(const std::vector<const TSGElementBase*>& elements) const;
    int IndexOf(const TSGElementBase& element) const;

    // Used by the steps when they are undone or redone.
    // The instruments with a section of their own, bottom first.
    std::vector<TSGElement*> Placed() const;
    TInstrumentState StateOf(TSGElement& element, int index) const;
    // Gives the instrument at the state's place the state's settings and bounds.
    void Restore(const TInstrumentState& state);
    // Makes the instrument of a state again, at its place.
    void Recreate(const TInstrumentState& state);
    void DestroyAt(int index);
    void MoveTo(TSGElement& element, int index);
    static void Place(TSGElement& element, const QPoint& place);

    // Restacks the widgets and overlays after the list order changed.
    QPointer<TEditPanel> EditPanel;

private:
    friend class TReplaying;

    // Undo and redo act only in edit mode, never while a step is replayed or a button is held.
    bool Allowed() const;

    TInstrumentList& FInstruments;
    QUndoStack FStack;
    // While a step is undone or redone, nothing it sets off is recorded.
    bool FReplaying = false;
};
