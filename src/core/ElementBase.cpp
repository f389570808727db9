/*
 * Hands values and texts to an element across threads and stores the cut name and source, then
 * calls the virtual hooks of the element's kind.
 */
#include "core/ElementBase.h"

#include "core/TextScan.h"

void TSGElementBase::SetValue(double value) {
    // Value and kind are stored before the flag, so a reader that sees the flag through
    // TakeNewValue also sees both.
    FValue.store(value, std::memory_order_release);
    FValueIsNumber.store(true, std::memory_order_release);
    FNewValue.store(true, std::memory_order_release);
}

void TSGElementBase::SetText(const std::string& text) {
    {
        std::lock_guard lock(FTextLock);
        // The text is set under its lock, and the flag is raised only after the lock is released.
        FText = text;
    }
    FValueIsNumber.store(false, std::memory_order_release);
    FNewValue.store(true, std::memory_order_release);
}

std::string TSGElementBase::Text() const {
    std::lock_guard lock(FTextLock);
    return FText;
}

void TSGElementBase::SetName(const std::string& value) {
    // Cut by CutToChars to kMaxNameLength before UpdateCaption and SettingsChanged see it.
    FName = CutToChars(value, kMaxNameLength);
    UpdateCaption();
    SettingsChanged();
}

void TSGElementBase::SetSource(const std::string& value) {
    FSource = CutToChars(value, kMaxSourceLength);
    SourceChanged();
    SettingsChanged();
}
