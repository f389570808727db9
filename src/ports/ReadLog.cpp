/*
 * Keeps a receiving port's recent lines in a fixed ring of slots and its counts in atomics, and
 * words the reason for each rejected line. Record writes one slot and the counts under FLock,
 * ending with a release store to FRecords; Stats reads the counts without the lock, pairing an
 * acquire load of FRecords with that store. Lines copies the ring under the lock and words the
 * reasons after releasing it. Reset clears ring and counts under the same lock. ShownText trims
 * both a line's text and its culprit before they are kept.
 */
#include "ports/ReadLog.h"

#include "core/LineFramer.h"
#include "core/NameChannels.h"
#include "core/Terminal.h"
#include "core/UiText.h"

#include <algorithm>
#include <chrono>

namespace {

// Appended to a cut text; each slot reserves room for its bytes, so appending never grows the
// string.
constexpr std::string_view kCut = "\u2026";

int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Bytes 0–31 and 127 only; bytes from 128 up are kept, so multi-byte UTF-8 characters survive.
bool isControl(char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 32 || byte == 127;
}

} // namespace

void ShownText(std::string_view text, size_t maxBytes, std::string& shown) {
    size_t length = text.size();
    const bool cut = length > maxBytes;
    if (cut) {
        // Example: maxBytes 5 and "abcdé…" with é in bytes 4–5: text[5] is a continuation byte, so
        // length drops to 4 and é is left out whole rather than split. Since cut means length <
        // size, text[length] stays in range.
        length = maxBytes;
        // Not inside a character: UTF-8 continuation bytes are 10xxxxxx.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    shown.assign(text.substr(0, length));
    std::replace_if(shown.begin(), shown.end(), isControl, ' ');
    if (cut)
        shown.append(kCut);
}

// All kKeptLines slots exist from the start; Record only overwrites them.
TReadLog::TReadLog() : FSlots(kKeptLines) {
    // Taken once, so that the ring never allocates as it goes round.
    for (TSlot& slot : FSlots) {
        slot.Text.reserve(kShownBytes + kCut.size());
        slot.Culprit.reserve(kShownCulpritBytes + kCut.size());
    }
}

void TReadLog::Record(std::string_view raw, const TReadVerdict& verdict) {
    // The clock is read before the lock, and only when a value was stored, keeping the locked part
    // short.
    const int64_t now = verdict.Stored > 0 ? steadyMilliseconds() : 0;
    std::lock_guard lock(FLock);
    TSlot& slot = FSlots[FNext];
    ShownText(raw, kShownBytes, slot.Text);
    slot.Fault = verdict.Fault;
    slot.Field = verdict.Field;
    ShownText(verdict.Culprit, kShownCulpritBytes, slot.Culprit);
    // After slot 49 the index wraps to 0, overwriting the oldest line.
    FNext = (FNext + 1) % kKeptLines;
    // Saturates at kKeptLines once the ring is full.
    FCount = std::min(FCount + 1, kKeptLines);
    // Counted under the lock, so that a reset never falls between two counts of one record. The
    // record itself is counted last: a reader that sees it also sees its values and rejection.
    if (verdict.Stored > 0) {
        FValues.fetch_add(static_cast<uint64_t>(verdict.Stored), std::memory_order_relaxed);
        FLastValueMs.store(now, std::memory_order_relaxed);
    }
    if (verdict.Rejected())
        FRejected.fetch_add(1, std::memory_order_relaxed);
    FRecords.fetch_add(1, std::memory_order_release);
}

TReadStats TReadLog::Stats() const {
    TReadStats stats;
    stats.Records = FRecords.load(std::memory_order_acquire);
    stats.Values = FValues.load(std::memory_order_relaxed);
    // A record being counted may have its rejection counted already.
    stats.Rejected = std::min(FRejected.load(std::memory_order_relaxed), stats.Records);
    stats.LastValueMs = FLastValueMs.load(std::memory_order_relaxed);
    return stats;
}

bool TReadLog::EveryRecordRejected() const {
    const TReadStats stats = Stats();
    // Records > 0 keeps "nothing arrived yet" from counting as all rejected.
    return stats.Records > 0 && stats.Values == 0 && stats.Rejected == stats.Records;
}

std::vector<TRawLine> TReadLog::Lines() const {
    std::vector<TSlot> slots;
    {
        // Copied under the lock; the reasons are worded outside it.
        std::lock_guard lock(FLock);
        slots.reserve(FCount);
        // Oldest slot first: (FNext + kKeptLines - FCount) % kKeptLines. Example: after 53 records
        // FNext is 3 and FCount 50, so i = 0 reads slot 3 and i = 49 reads slot 2, the newest.
        for (size_t i = 0; i < FCount; ++i)
            slots.push_back(FSlots[(FNext + kKeptLines - FCount + i) % kKeptLines]);
    }
    std::vector<TRawLine> lines;
    lines.reserve(slots.size());
    // The slots are local copies, so their texts can be moved out.
    for (TSlot& slot : slots)
        lines.push_back({std::move(slot.Text), slot.Fault == TReadFault::None,
                         ReadFaultText(slot.Fault, slot.Field, slot.Culprit)});
    return lines;
}

// Under the lock so that a reset cannot fall between the counts of one Record; FRecords is stored
// last with release, as in Record.
void TReadLog::Reset() {
    std::lock_guard lock(FLock);
    FNext = 0;
    FCount = 0;
    FValues.store(0, std::memory_order_relaxed);
    FRejected.store(0, std::memory_order_relaxed);
    FLastValueMs.store(-1, std::memory_order_relaxed);
    FRecords.store(0, std::memory_order_release);
}

// Each fault maps to one reason; field and culprit fill its placeholders, and limits from the
// framer, decoder, terminal and name channels fill the rest.
std::string ReadFaultText(TReadFault fault, int32_t field, std::string_view culprit) {
    switch (fault) {
    case TReadFault::None:
        return {};
    case TReadFault::NothingStored:
        return UiText(SG_TEXT("Signalo", "Zeile enthält keinen Wert"));
    case TReadFault::FieldNotNumber:
        return UiText(SG_TEXT("Signalo", "Zeile nicht lesbar: Feld %1 „%2“ ist keine Zahl"),
                      {std::to_string(field), culprit});
    case TReadFault::FieldPastLastChannel:
        return UiText(
            SG_TEXT("Signalo", "Zeile nicht lesbar: Feld %1 „%2“ fiele hinter den letzten Kanal %3"),
            {std::to_string(field), culprit, std::to_string(TLineDecoder::kLastChannel)});
    case TReadFault::NameWithoutValue:
        return UiText(SG_TEXT("Signalo", "Zeile nicht lesbar: „%1“ hat keinen Wert"), {culprit});
    case TReadFault::NeitherPairNorNumber:
        return UiText(SG_TEXT("Signalo", "Zeile nicht lesbar: „%1“ ist weder Name:Wert noch eine Zahl"),
                      {culprit});
    case TReadFault::NameTooLong:
        return UiText(SG_TEXT("Signalo", "Zeile nicht lesbar: der Name „%1“ ist länger als %2 Zeichen"),
                      {culprit, std::to_string(TNameChannels::kMaxNameLength)});
    case TReadFault::NoFreeChannel:
        return UiText(SG_TEXT("Signalo", "Zeile nicht lesbar: für „%1“ ist kein Kanal mehr frei"), {culprit});
    case TReadFault::JsonNotParsed:
        return UiText(SG_TEXT("Signalo", "Zeile ist kein gültiges JSON"));
    case TReadFault::JsonNotObject:
        return UiText(SG_TEXT("Signalo", "JSON-Zeile ist kein Objekt „{…}“"));
    case TReadFault::JsonTooDeep:
        return UiText(
            SG_TEXT("Signalo", "JSON-Zeile nicht lesbar: „%1“ ist tiefer als %2 Ebenen verschachtelt"),
            {culprit, std::to_string(TLineDecoder::kMaxJsonDepth)});
    case TReadFault::LineTooLong:
        return UiText(SG_TEXT("Signalo", "Zeile länger als %1 Bytes, verworfen"),
                      {std::to_string(TLineFramer::kMaxLine)});
    case TReadFault::CommandWithoutType:
        return UiText(
            SG_TEXT("Signalo", "Befehl nicht lesbar: nach „#“ und der Kanalnummer fehlt „F“ oder „S“"));
    case TReadFault::CommandBadChannel:
        return UiText(SG_TEXT("Signalo", "Befehl nicht lesbar: Kanal „%1“ ist keine Zahl"), {culprit});
    case TReadFault::CommandNotNumber:
        return UiText(SG_TEXT("Signalo", "Befehl nicht lesbar: „%1“ ist keine Zahl"), {culprit});
    case TReadFault::CommandTooLong:
        return UiText(SG_TEXT("Signalo", "Befehl ohne „;“ nach %1 Zeichen, verworfen"),
                      {std::to_string(TTerminal::kMaxCommandLength)});
    case TReadFault::NoCommand:
        return UiText(SG_TEXT("Signalo", "Kein Befehl „#…;“ gefunden"));
    }
    // Reached only by a fault value that no case above names.
    return {};
}
