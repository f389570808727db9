#pragma once

#include <cstdint>

class TPortList;
class TSGPort;

// The channels are handed out to ports in blocks of ten: 1, 11, 21, ...
inline constexpr int32_t kChannelBlock = 10;

// The first channel of the first block of ten that no receiving port of the list uses, not
// counting `except`; -1 when every block is in use. A port whose input format assigns channels
// uses the ten from its first channel on and every channel one of its names is assigned to (so a
// port whose names reach beyond its ten uses more); a port of the command protocol uses none, as
// its device names the channels itself.
int32_t FirstFreeChannelBlock(const TPortList& ports, const TSGPort* except = nullptr);

// Moves a receiving port whose input format assigns channels to the first free block when the
// channels it uses meet those of another port of the list; true when it moved. For a port just
// added, or just switched from the command protocol to an assigning format; ports loaded from a
// project keep the first channel saved.
bool MoveToFreeChannelBlock(const TPortList& ports, TSGPort& port);
