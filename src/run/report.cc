#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "platform/platform.h"

void Report(MessageKind kind, StrView text) {
  ZODADUDI_SCRATCH ShortString<cap::kMessage> message;
  message.Assign(text);
  ConsoleWrite(Sv("ZODADUDI"));
  if (kind == MessageKind::Error) ConsoleWrite(Sv(" Error"));
  ConsoleWrite(Sv(":  "));
  ConsoleWrite(message.View());
  ConsoleLineEnd();
  if (kind != MessageKind::Error) return;
  ConsoleWriteChar('\a');
  g_run.exitCode = kExitError;
  if (FlagOn(g_config.p)) PauseForKey();
}

bool KeyAvailable() { return ConsoleInputStatus(); }

void PauseForKey() {
  ConsoleLineEnd();
  ConsoleWrite(Sv("Press any key to continue "));
  while (!KeyAvailable()) {
  }
  FlushKeyboardAndWrite('\r');
  ConsoleWrite(Sv("                         \r"));
}

bool ReportIfCut(bool whole, const char* what) {
  if (whole || !cap::kCutIsError) return true;
  Report(MessageKind::Error, Sv(what));
  return false;
}

void ReportFileError(StrView verb, StrView name, StrView reason) {
  ZODADUDI_SCRATCH ShortString<cap::kMessage> text;
  text.Assign("Cannot ");
  text.Append(verb);
  text.AppendChar(' ');
  text.Append(name);
  text.Append(": ");
  text.Append(reason);
  Report(MessageKind::Error, text.View());
}
