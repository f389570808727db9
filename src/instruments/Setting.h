#pragma once

// The settings objects live beside the project-file entries they make, so that port kinds,
// which sit below the instruments, declare theirs the same way.
#include "project/Setting.h"
