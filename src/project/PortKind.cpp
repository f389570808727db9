#include "project/PortKind.h"

#include "core/InputFormat.h"
#include "core/NameChannels.h"
#include "core/UiText.h"
#include "ports/Port.h"

namespace {

// Room for every channel's name at its longest, escaped, with its number.
constexpr std::size_t kMaxAssignmentText =
    static_cast<std::size_t>(TNameChannels::kLastChannel) * (2 * TNameChannels::kMaxNameLength + 5);

const TSetting<int32_t> kFormat("inputformat", &TReceivingPort::GetInputFormat, &TReceivingPort::SetInputFormat,
                                TBounds<int32_t>{0, kInputFormatCount - 1}, TAddedLater<int32_t>{0});
const TSetting<int32_t> kFirstChannel("firstchannel", &TReceivingPort::GetFirstChannel,
                                      &TReceivingPort::SetFirstChannel,
                                      TBounds<int32_t>{1, TNameChannels::kLastChannel}, TAddedLater<int32_t>{1});
const TSetting<int32_t> kSeparator("separator", &TReceivingPort::GetSeparator, &TReceivingPort::SetSeparator,
                                   TBounds<int32_t>{0, kFieldSeparatorCount - 1}, TAddedLater<int32_t>{0});
const TSetting<std::string> kNames("names", &TReceivingPort::GetNames, &TReceivingPort::SetNames,
                                   TAddedLater<std::string>{}, kMaxAssignmentText);
// Which names the user put on their channels, so that they stay there when the first channel
// moves. A line of its own, written only when there is one, so that the assignment reads as it
// always did and a project without names by hand saves byte for byte as before.
const TSetting<std::string> kHandNames("handnames", &TReceivingPort::GetHandNames,
                                       &TReceivingPort::SetHandNames, TAddedLater<std::string>{},
                                       kMaxAssignmentText);

template <class Enum> std::vector<TChoice<int32_t>> choices(int32_t count, const char* (*caption)(Enum)) {
    std::vector<TChoice<int32_t>> items;
    for (int32_t i = 0; i < count; ++i)
        items.push_back({caption(static_cast<Enum>(i)), i});
    return items;
}

bool readsNumberLines(const TSGPort& port) {
    const auto* receiver = dynamic_cast<const TReceivingPort*>(&port);
    return receiver && receiver->Input.Format == TInputFormat::NumberLines;
}

bool readsLines(const TSGPort& port) {
    const auto* receiver = dynamic_cast<const TReceivingPort*>(&port);
    return receiver && receiver->Input.Format != TInputFormat::Commands;
}

std::string describeNames(const TSGPort& port) {
    const auto* receiver = dynamic_cast<const TReceivingPort*>(&port);
    return receiver ? receiver->Names.Describe() : std::string();
}

} // namespace

const TSettingList& InputSection() {
    // These lines came after the port sections; files without them open with the defaults.
    static const TSettingList section = {&kFormat, &kFirstChannel, &kSeparator, &kNames, &kHandNames};
    return section;
}

TSettingList WithInputSection(TSettingList own) {
    own.insert(own.end(), InputSection().begin(), InputSection().end());
    return own;
}

void BuildInputGroups(TPortPageBuilder& page, TGroupPlace input, TGroupPlace names) {
    page.Group(SG_TEXT("Signalo", "Eingabe"), input.X, input.Y, input.Width, input.Height);
    page.IntChoice("ComboBoxInputFormat", SG_TEXT("Signalo", "Eingabeformat"),
                   choices(kInputFormatCount, &InputFormatCaption), kFormat);
    page.Number("SpinFirstChannel", SG_TEXT("Signalo", "Erster Kanal"), {1, TNameChannels::kLastChannel},
                kFirstChannel, &readsLines);
    page.IntChoice("ComboBoxSeparator", SG_TEXT("Signalo", "Trennzeichen"),
                   choices(kFieldSeparatorCount, &FieldSeparatorCaption), kSeparator, &readsNumberLines);
    page.Group(SG_TEXT("Signalo", "Namen und Kanäle"), names.X, names.Y, names.Width, names.Height);
    page.Assignment("EditNames", SG_TEXT("Signalo", "Namen"), kNames, &describeNames);
}

std::string NamesInfo(const TSGPort& port) {
    const std::string names = describeNames(port);
    return names.empty() ? std::string() : " " + names;
}
