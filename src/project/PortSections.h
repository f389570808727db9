#pragma once

#include <vector>

class TFileLoad;
class TPortList;
struct TPortKind;

// Every port kind, in the order of their sections in the format's list and of their add buttons.
const std::vector<const TPortKind*>& PortKinds();

// The section of the port list's own settings ("SGPORTLIST"); a project holds it only while the
// ports are connected all or none, so projects without it load and save as they were.
inline constexpr const char* kPortListSection = "SGPORTLIST";

// Registers the port list's section and the section of every port kind, with the port list's factory, and
// tells the port list how to make each kind and which section it has.
void RegisterPortSections(TFileLoad& fileLoad, TPortList& ports);
// The port list's section, registered by RegisterPortSections (nullptr before).
const class TFLSet* PortListSection(const TFileLoad& fileLoad);
