// Writing a value into a POSIX shell command line so that it stays one
// literal word.
#ifndef ZODADUDI_PLATFORM_SHELL_QUOTE_H
#define ZODADUDI_PLATFORM_SHELL_QUOTE_H

#include "base/short_string.h"

// File-name values get every '\' turned into '/'. A value holding a byte the
// shell could act on is put in single quotes, an inner quote as '"'"'. A
// relative file name that starts a word and begins with '-' or holds '='
// gets "./" in front. False when out cut it.
bool AppendShellValue(StrRef out, StrView value, bool isFileName);

#endif
