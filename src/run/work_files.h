// The working file names of a run, derived from the block, /O, /M and TMP.
#ifndef ZODADUDI_RUN_WORK_FILES_H
#define ZODADUDI_RUN_WORK_FILES_H

#include "base/short_string.h"

// Sets the run's temp, listing, macro and copy names from the block's names,
// the overrides and TMP.
void SetUpWorkFiles();
// True when the name holds a directory separator or a colon anywhere.
bool HasPathPart(StrView name);
// Puts tempDir in front of a name without a path part, cut to the name's
// capacity; false when it cut.
bool PrefixTempDir(StrRef name, StrView tempDir);

#endif
