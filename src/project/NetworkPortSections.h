#pragma once

class TFileLoad;
class TPortList;

// Registers the sections of the network port kinds, in the order TCP connection, TCP server,
// MQTT, with the port list's factories, and tells the port list which section each kind has.
// The MQTT password has no entry: it never goes into a project file.
void RegisterNetworkPortSections(TFileLoad& fileLoad, TPortList& ports);
