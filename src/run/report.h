// Message lines of the program's own and the key pause.
#ifndef ZODADUDI_RUN_REPORT_H
#define ZODADUDI_RUN_REPORT_H

#include <stdint.h>

#include "base/short_string.h"

enum class MessageKind : uint8_t { Plain, Error };

// Prints "ZODADUDI[ Error]:  text"; an error rings the bell, sets the exit
// code and, with P on, pauses.
void Report(MessageKind kind, StrView text);
void PauseForKey();
bool KeyAvailable();

#endif
