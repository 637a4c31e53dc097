#pragma once

// Identifiers of the executable's resources, shared by the resource script and the code. A plain
// macro because the resource compiler reads this file too.

#define VELMORA_IDI_APPLICATION 1
