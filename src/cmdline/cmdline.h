// Switches, the FILE parameter and the extension table lookup.
#ifndef ZODADUDI_CMDLINE_CMDLINE_H
#define ZODADUDI_CMDLINE_CMDLINE_H

#include <stdint.h>

#include "base/short_string.h"

void ParseCommandLine();
// Loads parameter number ParamIndex with its lead character and switch letter.
void NextParam();
// Empty or "+..." sets the flag, "-..." clears it, anything else flips it.
void SetToggle(uint8_t& flag, StrView value);

void ResolveSourceFile(StrView param);
bool FileExists(StrView name);
// Row 1..count whose extension equals ext exactly (the last such row), or 0.
int16_t FindExtensionEntry(StrView ext);

#endif
