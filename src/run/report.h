// Message lines of the program's own and the key pause.
#ifndef ZODADUDI_RUN_REPORT_H
#define ZODADUDI_RUN_REPORT_H

#include <stdint.h>

#include "base/capacities.h"
#include "base/short_string.h"
#include "platform/text_file.h"

enum class MessageKind : uint8_t { Plain, Error };

// Prints "ZODADUDI[ Error]:  text"; an error rings the bell, sets the exit
// code and, with P on, pauses.
void Report(MessageKind kind, StrView text);
void PauseForKey();
bool KeyAvailable();

// "Cannot <verb> <name>: <reason>" as an error, the reason a short text for
// the DOS error code ("DOS error N" for one without).
void ReportFileError(StrView verb, StrView name, uint16_t code);
// Reports the first failure of a text file under its name; false when the
// file has none.
bool ReportTextFileFailure(const TextFile& f, StrView name);

// Where the target treats a cut value as an error (POSIX), reports what when
// whole is false and gives false; elsewhere gives true, the cut standing.
// Inline, so that on DOS the test and its message text go away.
bool ReportCut(const char* what);
inline bool ReportIfCut(bool whole, const char* what) {
  return whole || !cap::kCutIsError || ReportCut(what);
}

#endif
