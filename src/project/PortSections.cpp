/*
 * Wires the port kinds into project loading. PortKinds builds, on its first call, a list of kind
 * objects from the function table. RegisterPortSections walks that list and adds one file section
 * per kind, whose factory adds a port of that kind code to the port list. It also adds one section
 * for the list's own all-or-none setting. PortListSection finds that list section again by name
 * among the registered sets.
 */
#include "project/PortSections.h"

#include "ports/PortList.h"
#include "project/ComPortKind.h"
#include "project/FileLoad.h"
#include "project/NetworkPortKinds.h"
#include "project/PortKind.h"
#include "project/UdpPortKinds.h"

namespace {

// Every port kind, one line each: serial line, UDP receive, UDP send, TCP connection, TCP
// server, MQTT.
const TPortKind& (*const kPortKinds[])() = {
    &ComPortKind,
    &UdpRecvKind,
    &UdpSendKind,
    &TcpClientKind,
    &TcpServerKind,
    &MqttKind,
};

const TSetting<bool> kAllOrNone("allOrNone", &TPortList::GetAllOrNone, &TPortList::SetAllOrNoneSetting);

} // namespace

const std::vector<const TPortKind*>& PortKinds() {
    static const std::vector<const TPortKind*> kinds = [] {
        std::vector<const TPortKind*> list;
        for (const auto kind : kPortKinds)
            list.push_back(&kind());
        return list;
    }();
    return kinds;
}

void RegisterPortSections(TFileLoad& fileLoad, TPortList& ports) {
    TFLSet& options = fileLoad.AddSet(kPortListSection, [&ports]() -> TConfigurable* { return &ports; });
    options.Add(kAllOrNone.MakeEntry());
    for (const TPortKind* kind : PortKinds()) {
        const int32_t code = kind->Record.KindCode;
        // The factory runs later, whenever a file holds this section, so the kind code is captured
        // by value and the port list by reference.
        TFLSet& set = fileLoad.AddSet(kind->Record.SectionName, [&ports, code] { return ports.Add(code); });
        for (const TSettingBase* setting : kind->Section)
            set.Add(setting->MakeEntry());
        ports.RegisterKind(code, kind->Construct, &set);
    }
}

const TFLSet* PortListSection(const TFileLoad& fileLoad) {
    for (const auto& set : fileLoad.SetList())
        if (set->Name() == kPortListSection)
            return set.get();
    return nullptr;
}
