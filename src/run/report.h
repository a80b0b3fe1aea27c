// Message lines of the program's own and the key pause.
#ifndef ZODADUDI_RUN_REPORT_H
#define ZODADUDI_RUN_REPORT_H

#include <stdint.h>

#include "base/capacities.h"
#include "base/short_string.h"
#include "platform/text_file.h"

enum class MessageKind : uint8_t { Plain, Error };

// Prints "ZODADUDI[ Error]:  text"; an error rings the bell (both on the
// error stream where the host has one), sets the exit code and, with P on,
// pauses.
void Report(MessageKind kind, StrView text);
void PauseForKey();
bool KeyAvailable();

// The host's closing line of a compile run with macro creation on: "No
// errors", or the count of errors in the list and of the files they name,
// and the macro file as named. Inline: only the host has it.
inline void AppendCount(StrRef text, StrView decimal, const char* thing) {
  StrAppend(text, decimal);
  StrAppendChar(text, ' ');
  StrAppend(text, Sv(thing));
  if (decimal.len != 1 || decimal.data[0] != '1') StrAppendChar(text, 's');
}

// errors: the count in decimal, empty or "0" for none.
inline void ReportClosingLine(StrView errors, int32_t files, StrView macroFile) {
  ZODADUDI_SCRATCH ShortString<cap::kMessage> text;
  StrRef out = text.Ref();
  out.SetLen(0);
  if (errors.len == 0 || (errors.len == 1 && errors.data[0] == '0')) {
    StrAppend(out, Sv("No errors"));
  } else {
    ShortString<cap::kCounter> files10;
    StrAppendDecimal(files10.Ref(), static_cast<uint32_t>(files));
    AppendCount(out, errors, "error");
    StrAppend(out, Sv(" in "));
    AppendCount(out, files10.View(), "file");
    StrAppend(out, Sv(": "));
    StrAppend(out, macroFile);
  }
  Report(MessageKind::Plain, out.View());
}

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
