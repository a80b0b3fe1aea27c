#include "commands/commands.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"

void RunCommandLine(StrView commandLine) {
  ZODADUDI_SCRATCH ShortString<cap::kCommandLine> line;
  line.Assign(commandLine);
  ConsoleWrite(line.View());
  ConsoleLineEnd();
  ConsoleLineEnd();

  ZODADUDI_SCRATCH ShortString<cap::kEnvValue> interpreter;
  if (!ReportIfCut(GetEnvVar("COMSPEC", interpreter.Ref()), "COMSPEC value too long")) return;
  ZODADUDI_SCRATCH ShortString<cap::kTail> tail;
  tail.Assign("/C");
  if (!ReportIfCut(tail.Append(line), "Command line too long")) return;
  HandBackVectors();
  uint16_t dosError = ExecuteProgram(interpreter.View(), tail.View());
  RetakeVectors();

  if (dosError == 8)
    Report(MessageKind::Error, Sv("Not enough memory to execute command line"));
  else if (dosError != 0)
    Report(MessageKind::Error, Sv("DOS error on execution of target command line"));
}
