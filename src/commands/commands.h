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
// Before anything runs: false, reported, when COMSPEC does not fit or (with
// host names) is neither an absolute path nor a name searched on PATH.
bool InterpreterUsable();

// Bit n set for each option placeholder $n (1..9) that text holds, read as
// ExpandPlaceholders reads it. Inline: only the host asks.
inline uint16_t OptionsUsedIn(StrView text) {
  uint16_t used = 0;
  for (uint16_t i = 0; i + 1 < text.len; ++i) {
    if (text.data[i] != '$') continue;
    char code = text.data[++i];
    if (code >= '1' && code <= '9') used = static_cast<uint16_t>(used | (1u << (code - '0')));
  }
  return used;
}

#endif
