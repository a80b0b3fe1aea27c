// Path rules of DOS as pure string functions, shared by the targets.
#ifndef ZODADUDI_PLATFORM_DOS_PATH_H
#define ZODADUDI_PLATFORM_DOS_PATH_H

#include "base/capacities.h"
#include "base/short_string.h"

// Joins root (a drive and colon, or empty), an absolute base directory and a
// name relative to it (or absolute, when it starts with a separator), resolving
// "." and ".." as text ("..' at the root stays there) and collapsing repeated
// separators. Separators in the result are sep; letters are upper-cased when
// upper is set.
bool NormalizePath(StrView root, StrView base, StrView name, char sep, bool upper, StrRef out);

// The current directory of a drive, without the drive ("\SRC\SUB" or "SRC\SUB").
typedef void (*CurrentDirOfDrive)(char drive, StrRef out);

// DOS full-path expansion: drive and colon, absolute directory, upper case.
bool DosExpandPath(StrView name, char currentDrive, CurrentDirOfDrive currentDir, StrRef out);

// Splits without expanding: directory up to and including the last separator
// or colon, name up to its first dot, extension from that dot. Each part is
// cut to the capacity of its string. With host names (POSIX) the extension
// starts at the last dot of the last part instead, and a leading dot belongs
// to the name. False when a part was cut.
bool SplitPath(StrView path, StrRef dir, StrRef name, StrRef ext);

// True when a and b name one file as the file system sees the names: on DOS
// in their 8.3 form (each part cut to 8 characters before its first dot and 3
// after it, case ignored), with host names byte for byte.
bool SameFileName(StrView a, StrView b);

#endif
