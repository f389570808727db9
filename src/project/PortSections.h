#pragma once

class TFileLoad;
class TPortList;

// Registers the sections of the three port kinds, in the order serial, UDP receive, UDP send,
// with the port list's factories, and tells the port list which section each kind has.
void RegisterPortSections(TFileLoad& fileLoad, TPortList& ports);
