#pragma once

struct TPortKind;

// The serial line.
const TPortKind& ComPortKind();
