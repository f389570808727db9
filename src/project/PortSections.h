#pragma once

#include <vector>

class TFileLoad;
class TPortList;
struct TPortKind;

// Every port kind, in the order of their sections in the format's list and of their add buttons.
const std::vector<const TPortKind*>& PortKinds();

// Registers the section of every port kind, with the port list's factory, and tells the port
// list how to make each kind and which section it has.
void RegisterPortSections(TFileLoad& fileLoad, TPortList& ports);
