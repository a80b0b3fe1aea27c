#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "platform/platform.h"

void Report(MessageKind kind, StrView text) {
  ShortString<255> message;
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
