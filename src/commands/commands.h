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

void RunCommandLine(StrView commandLine);

#endif
