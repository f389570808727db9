#pragma once

// The colour and font conversions live with the instruments, the lowest layer that draws.
#include "instruments/Colors.h"
