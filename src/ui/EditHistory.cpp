#include "ui/EditHistory.h"

#include "instruments/SGElement.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"

#include <QUndoCommand>

#include <algorithm>
#include <unordered_map>
#include <utility>

// Marks the history as replaying a step for as long as it lives.
class TReplaying {
public:
    explicit TReplaying(TEditHistory& history) : FHistory(history), FWas(history.FReplaying) {
        FHistory.FReplaying = true;
    }
    ~TReplaying() { FHistory.FReplaying = FWas; }
    TReplaying(const TReplaying&) = delete;
    TReplaying& operator=(const TReplaying&) = delete;

private:
    TEditHistory& FHistory;
    bool FWas;
};

namespace {

// Consecutive arrow-key moves merge; every other step stands alone.
constexpr int kKeyMoveId = 1;

// A step of the history. It is recorded after its change was made, so the first redo, which
// the stack makes on every push, has nothing to do.
class THistoryCommand : public QUndoCommand {
public:
    explicit THistoryCommand(TEditHistory& history) : FHistory(history) {}

    void redo() override {
        if (FFirstRedo) {
            FFirstRedo = false;
            return;
        }
        const TReplaying replaying(FHistory);
        apply(true);
    }
    void undo() override {
        const TReplaying replaying(FHistory);
        apply(false);
    }

protected:
    // Forward: the change as made; backward: the state before it.
    virtual void apply(bool forward) = 0;

    TEditHistory& FHistory;

private:
    bool FFirstRedo = true;
};

// Instruments that came (added, pasted) or went (deleted): the one brings back what the other
// takes away.
class TPresenceCommand : public THistoryCommand {
public:
    // States sorted by place, lowest first.
    TPresenceCommand(TEditHistory& history, std::vector<TInstrumentState> states, bool addsOnRedo)
        : THistoryCommand(history), FStates(std::move(states)), FAddsOnRedo(addsOnRedo) {}

protected:
    void apply(bool forward) override {
        if (forward == FAddsOnRedo) {
            // From the lowest place up, so that each lands where it stood.
            for (const TInstrumentState& state : FStates)
                FHistory.Recreate(state);
            return;
        }
        for (auto it = FStates.rbegin(); it != FStates.rend(); ++it)
            FHistory.DestroyAt(it->Index);
    }

private:
    std::vector<TInstrumentState> FStates;
    bool FAddsOnRedo;
};

// Instruments carried to other places: only the places are kept.
class TPlaceCommand : public THistoryCommand {
public:
    TPlaceCommand(TEditHistory& history, std::vector<TPlaceChange> changes, bool byKeys)
        : THistoryCommand(history), FChanges(std::move(changes)), FByKeys(byKeys) {}

    int id() const override { return FByKeys ? kKeyMoveId : -1; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = dynamic_cast<const TPlaceCommand*>(other);
        if (!later || !later->FByKeys || later->FChanges.size() != FChanges.size())
            return false;
        for (size_t i = 0; i < FChanges.size(); ++i)
            if (later->FChanges[i].Index != FChanges[i].Index)
                return false;
        bool moved = false;
        for (size_t i = 0; i < FChanges.size(); ++i) {
            FChanges[i].To = later->FChanges[i].To;
            moved = moved || FChanges[i].To != FChanges[i].From;
        }
        // Keys that brought everything back leave no step.
        setObsolete(!moved);
        return true;
    }

protected:
    void apply(bool forward) override {
        const std::vector<TSGElement*> placed = FHistory.Placed();
        for (const TPlaceChange& change : FChanges)
            if (change.Index >= 0 && change.Index < static_cast<int>(placed.size()))
                TEditHistory::Place(*placed[static_cast<size_t>(change.Index)], forward ? change.To : change.From);
    }

private:
    std::vector<TPlaceChange> FChanges;
    bool FByKeys;
};

// One instrument moved in the stacking order.
class TStackCommand : public THistoryCommand {
public:
    TStackCommand(TEditHistory& history, int from, int to) : THistoryCommand(history), FFrom(from), FTo(to) {}

protected:
    void apply(bool forward) override {
        const std::vector<TSGElement*> placed = FHistory.Placed();
        const int at = forward ? FFrom : FTo;
        if (at < 0 || at >= static_cast<int>(placed.size()))
            return;
        FHistory.MoveTo(*placed[static_cast<size_t>(at)], forward ? FTo : FFrom);
    }

private:
    int FFrom;
    int FTo;
};

// Settings of one instrument changed: its section before and after.
class TSettingsCommand : public THistoryCommand {
public:
    TSettingsCommand(TEditHistory& history, TInstrumentState before, TInstrumentState after)
        : THistoryCommand(history), FBefore(std::move(before)), FAfter(std::move(after)) {}

protected:
    void apply(bool forward) override { FHistory.Restore(forward ? FAfter : FBefore); }

private:
    TInstrumentState FBefore;
    TInstrumentState FAfter;
};

void setBounds(TSGElement& element, const QRect& bounds) {
    // One renewal of the overlay for all four.
    element.SetSyncSuspended(true);
    element.SetLeft(bounds.x());
    element.SetTop(bounds.y());
    element.SetWidth(bounds.width());
    element.SetHeight(bounds.height());
    element.SetSyncSuspended(false);
}

bool byPlace(const TInstrumentState& a, const TInstrumentState& b) {
    return a.Index < b.Index;
}

} // namespace

TEditHistory::TEditHistory(TInstrumentList& instruments) : FInstruments(instruments) {}

bool TEditHistory::Allowed() const {
    // Only in edit mode, and never while a drag or a click is under way on the worksheet.
    return !FReplaying && (!EditPanel || (EditPanel->EditMode() && !EditPanel->ButtonHeld()));
}

void TEditHistory::Undo() {
    if (Allowed())
        FStack.undo();
}

void TEditHistory::Redo() {
    if (Allowed())
        FStack.redo();
}

void TEditHistory::Clear() {
    FStack.clear();
}

void TEditHistory::Added(const std::vector<TSGElement*>& elements) {
    if (FReplaying || elements.empty())
        return;
    std::vector<TInstrumentState> states;
    for (TSGElement* element : elements) {
        const int index = element ? IndexOf(*element) : -1;
        if (index < 0 || !element->FFileSet) {
            // What cannot be made again cannot be taken back either.
            Clear();
            return;
        }
        states.push_back(StateOf(*element, index));
    }
    std::sort(states.begin(), states.end(), byPlace);
    FStack.push(new TPresenceCommand(*this, std::move(states), true));
}

std::vector<TInstrumentState> TEditHistory::Capture(const std::vector<TSGElement*>& elements) const {
    const std::vector<int> indices = IndicesOf({elements.begin(), elements.end()});
    std::vector<TInstrumentState> states;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (indices[i] < 0 || !elements[i]->FFileSet)
            return {};
        states.push_back(StateOf(*elements[i], indices[i]));
    }
    std::sort(states.begin(), states.end(), byPlace);
    return states;
}

void TEditHistory::Removed(std::vector<TInstrumentState> states) {
    if (FReplaying)
        return;
    if (states.empty()) {
        // A deletion that cannot be brought back: the older steps would find the wrong places.
        Clear();
        return;
    }
    FStack.push(new TPresenceCommand(*this, std::move(states), false));
}

void TEditHistory::Moved(std::vector<TPlaceChange> changes, bool byKeys) {
    if (FReplaying)
        return;
    const bool moved =
        std::any_of(changes.begin(), changes.end(), [](const TPlaceChange& c) { return c.From != c.To; });
    if (!moved)
        return;
    FStack.push(new TPlaceCommand(*this, std::move(changes), byKeys));
}

void TEditHistory::Restacked(int from, int to) {
    if (FReplaying || from == to || from < 0 || to < 0)
        return;
    FStack.push(new TStackCommand(*this, from, to));
}

void TEditHistory::Change(TSGElement& element, const std::function<void()>& apply) {
    const int index = FReplaying || !element.FFileSet ? -1 : IndexOf(element);
    if (index < 0) {
        apply();
        return;
    }
    TInstrumentState before = StateOf(element, index);
    apply();
    TInstrumentState after = StateOf(element, index);
    if (before.Text == after.Text && before.Bounds == after.Bounds)
        return;
    FStack.push(new TSettingsCommand(*this, std::move(before), std::move(after)));
}

std::vector<int> TEditHistory::IndicesOf(const std::vector<const TSGElementBase*>& elements) const {
    std::vector<int> indices(elements.size(), -1);
    std::unordered_map<const TSGElementBase*, size_t> wanted;
    for (size_t i = 0; i < elements.size(); ++i)
        wanted.emplace(elements[i], i);
    int place = 0;
    for (const TSGElementBase* element : FInstruments) {
        if (element->FIsSubElement)
            continue;
        if (const auto found = wanted.find(element); found != wanted.end())
            indices[found->second] = place;
        ++place;
    }
    return indices;
}

int TEditHistory::IndexOf(const TSGElementBase& element) const {
    return IndicesOf({&element}).front();
}

std::vector<TSGElement*> TEditHistory::Placed() const {
    std::vector<TSGElement*> placed;
    placed.reserve(static_cast<size_t>(FInstruments.Count()));
    for (TSGElementBase* element : FInstruments)
        if (!element->FIsSubElement)
            if (TSGElement* widget = AsWidget(element))
                placed.push_back(widget);
    return placed;
}

TInstrumentState TEditHistory::StateOf(TSGElement& element, int index) const {
    TInstrumentState state;
    state.Index = index;
    state.FileSet = element.FFileSet;
    if (state.FileSet)
        state.Text = TFileLoad::SectionText(*state.FileSet, element);
    state.Bounds = element.geometry();
    return state;
}

void TEditHistory::Restore(const TInstrumentState& state) {
    const std::vector<TSGElement*> placed = Placed();
    if (!state.FileSet || state.Index < 0 || state.Index >= static_cast<int>(placed.size()))
        return;
    TSGElement& element = *placed[static_cast<size_t>(state.Index)];
    TFileLoad::ReadSection(*state.FileSet, element, state.Text);
    setBounds(element, state.Bounds);
}

void TEditHistory::Recreate(const TInstrumentState& state) {
    if (!state.FileSet)
        return;
    auto* element = dynamic_cast<TSGElement*>(TFileLoad::CreateFromSection(*state.FileSet, state.Text));
    if (!element)
        return;
    setBounds(*element, state.Bounds);
    MoveTo(*element, state.Index);
}

void TEditHistory::DestroyAt(int index) {
    const std::vector<TSGElement*> placed = Placed();
    if (index >= 0 && index < static_cast<int>(placed.size()))
        placed[static_cast<size_t>(index)]->Destroy();
}

void TEditHistory::MoveTo(TSGElement& element, int index) {
    const int32_t current = FInstruments.IndexOf(&element);
    if (current < 0)
        return;
    // The list place of the instrument that now stands at `index`, counted without this one.
    int32_t target = -1;
    int place = 0;
    for (int32_t i = 0; i < FInstruments.Count(); ++i) {
        const TSGElementBase* other = FInstruments[i];
        if (i == current || other->FIsSubElement)
            continue;
        if (place == index) {
            target = i;
            break;
        }
        ++place;
    }
    // Taken out first, the instruments after it move down by one.
    const int32_t last = FInstruments.Count() - 1;
    const int32_t newIndex = target < 0 ? last : target > current ? target - 1 : target;
    if (newIndex != current)
        FInstruments.Move(current, newIndex);
    // The widgets follow the list: just below the next instrument listed, or on top.
    TSGElement* above = nullptr;
    for (int32_t i = newIndex + 1; i < FInstruments.Count() && !above; ++i)
        if (!FInstruments[i]->FIsSubElement)
            above = AsWidget(FInstruments[i]);
    if (EditPanel) {
        EditPanel->Restack(element, above);
        return;
    }
    if (above)
        element.stackUnder(above);
    else
        element.raise();
}

void TEditHistory::Place(TSGElement& element, const QPoint& place) {
    element.SetSyncSuspended(true);
    element.SetLeft(place.x());
    element.SetTop(place.y());
    element.SetSyncSuspended(false);
}
