// The $-placeholder language and running a command line.
#ifndef ZODADUDI_COMMANDS_COMMANDS_H
#define ZODADUDI_COMMANDS_COMMANDS_H

#include "base/short_string.h"
#include "platform/platform.h"

// Command lines that are run or shown get their values written safely for
// the interpreter; match strings and macro lines get them as they are.
enum class ExpandFor : uint8_t { Text, Command };

// Replaces every placeholder of text in one left-to-right pass; the result
// is cut to the capacity of text. False when anything was cut.
bool ExpandPlaceholders(StrRef text, ExpandFor use);

// Gives how the command ended: Ok also when it could not be started
// (reported) and where the status is not looked at (DOS).
ChildEnd RunCommandLine(StrView commandLine);
// Reports the last command's break or failure: "The command failed (exit
// status N)" or "(signal NAME)"; with withListing, up to 20 lines of the
// error listing follow before the bell.
void ReportCommandFailure(bool withListing);

#endif
