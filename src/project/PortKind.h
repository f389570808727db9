#pragma once

#include "core/Settings.h"
#include "project/Setting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSGPort;
struct TPortContext;

// What start-up, the port list, the project file and the interface sheet know of a port kind,
// all in one record. Texts are UTF-8.
struct TPortKindRecord {
    int32_t KindCode = 0;
    // The project-file section ("SGCOMPORT").
    const char* SectionName = "";
    // The box: its title and its picture.
    const char* Caption = "";
    const char* Picture = "";
    // The interface page's button that adds one: object name, caption, least width.
    const char* AddButton = "";
    const char* AddCaption = "";
    int AddWidth = 100;
    bool Receives = false;
    bool Sends = false;
};

// One entry of a fixed list: what it shows and the value it stands for.
template <class T> struct TChoice {
    const char* Caption = "";
    T Value{};
};

// What a port kind's settings page is written against: one operation per kind of field, each
// placing the next row of the current group. The interface sheet implements it; kinds never see
// a widget. `name` is the field's object name; captions are UTF-8.
class TPortPageBuilder {
public:
    virtual ~TPortPageBuilder() = default;

    // A panel with a bold heading at (x, y) of the page; the rows that follow go into it.
    virtual void Group(const char* heading, int x, int y, int width, int height) = 0;
    // The serial device: the devices present and the usual names offered, any name typed.
    virtual void Device(const char* name, const char* caption, const TSetting<std::string>& setting) = 0;
    // The devices the system reports, with a button that asks again.
    virtual void PresentDevices() = 0;
    // An editable list of numbers; a typed number outside `bounds` is refused on a red line
    // named `reportName` below it, and the field shows the stored value.
    virtual void NumberChoice(const char* name, const char* caption, const std::vector<int32_t>& items,
                              TBounds<int32_t> bounds, const TSetting<int32_t>& setting, const char* reportName) = 0;
    // A fixed list of numbers; `enabled`, when given, tells for which ports the row means anything.
    virtual void IntChoice(const char* name, const char* caption, const std::vector<TChoice<int32_t>>& items,
                           const TSetting<int32_t>& setting, bool (*enabled)(const TSGPort&) = nullptr) = 0;
    // A fixed list of texts.
    virtual void TextChoice(const char* name, const char* caption, const std::vector<TChoice<const char*>>& items,
                            const TSetting<std::string>& setting) = 0;
    // A host name or address, typed.
    virtual void Address(const char* name, const char* caption, const TSetting<std::string>& setting) = 0;
    // A port number from 1 to 65535, kept as typed; anything else is refused on the red line.
    virtual void PortNumber(const char* name, const char* caption, const TSetting<std::string>& setting,
                            const char* reportName) = 0;
    // A number within `bounds`.
    virtual void Number(const char* name, const char* caption, TBounds<int32_t> bounds,
                        const TSetting<int32_t>& setting, bool (*enabled)(const TSGPort&) = nullptr) = 0;
    // A text, typed.
    virtual void Text(const char* name, const char* caption, const TSetting<std::string>& setting) = 0;
    // A password, typed and shown as dots.
    virtual void Password(const char* name, const char* caption, const TSetting<std::string>& setting) = 0;
    // A check box with its caption beside it.
    virtual void Flag(const char* name, const char* caption, const TSetting<bool>& setting) = 0;
    // A line of explanation.
    virtual void Note(const char* name, const char* text) = 0;
    // The names' channels: typed as "Temp=1;Hum=2", and below it `describe` of the port.
    virtual void Assignment(const char* name, const char* caption, const TSetting<std::string>& setting,
                            std::string (*describe)(const TSGPort&)) = 0;
};

// One port kind as the program sees it: its record, its settings in the order of its section,
// its settings page, how to make one and the info line of its box. Each kind defines one of
// these in its own source file and joins the list of kinds with one line.
struct TPortKind {
    TPortKindRecord Record;
    TSettingList Section;
    void (*BuildPage)(TPortPageBuilder& page) = nullptr;
    std::unique_ptr<TSGPort> (*Construct)(const TPortContext& context) = nullptr;
    // The line under the box's title: "/dev/ttyUSB0 | 115200 |".
    std::string (*Info)(const TSGPort& port) = nullptr;
};

// The input settings every receiving kind has, in the order of their lines; each is written
// only while it differs from its default, so files from before them save as they were.
const TSettingList& InputSection();
// A receiving kind's section: its own settings, then the input settings.
TSettingList WithInputSection(TSettingList own);
// The Construct of a kind whose port takes only its context.
template <class Port> std::unique_ptr<TSGPort> ConstructPort(const TPortContext& context) {
    return std::make_unique<Port>(context);
}
// Where a group goes on a page.
struct TGroupPlace {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};
// The input groups of a receiving kind's page: the format's rows and the names' channels.
void BuildInputGroups(TPortPageBuilder& page, TGroupPlace input, TGroupPlace names);
// " Temp → #1, Hum → #2" for a receiving port that has names; empty otherwise. Info lines end
// with it.
std::string NamesInfo(const TSGPort& port);
