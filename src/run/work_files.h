// The working file names of a run, derived from the block, /O, /M and TMP.
#ifndef ZODADUDI_RUN_WORK_FILES_H
#define ZODADUDI_RUN_WORK_FILES_H

#include "base/short_string.h"

void SetUpWorkFiles();
// True when the name holds a directory separator or a colon anywhere.
bool HasPathPart(StrView name);
// Puts tempDir in front of a name without a path part, cut to 79.
void PrefixTempDir(ShortString<79>& name, StrView tempDir);

#endif
