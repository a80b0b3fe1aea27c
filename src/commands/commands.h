// The $-placeholder language and running a command line.
#ifndef ZODADUDI_COMMANDS_COMMANDS_H
#define ZODADUDI_COMMANDS_COMMANDS_H

#include "base/short_string.h"

// Command lines that are run or shown get their values written safely for
// the interpreter; match strings and macro lines get them as they are.
enum class ExpandFor : uint8_t { Text, Command };

// Replaces every placeholder of text in one left-to-right pass; the result
// is cut to the capacity of text. False when anything was cut.
bool ExpandPlaceholders(StrRef text, ExpandFor use);

void RunCommandLine(StrView commandLine);

#endif
