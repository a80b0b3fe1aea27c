#include "commands/commands.h"
#include "run/report.h"
#include "platform/platform.h"

void RunCommandLine(StrView commandLine) {
  ShortString<127> line;
  line.Assign(commandLine);
  ConsoleWrite(line.View());
  ConsoleLineEnd();
  ConsoleLineEnd();

  HandBackVectors();
  ShortString<255> interpreter;
  GetEnvVar("COMSPEC", interpreter.Ref());
  ShortString<255> tail;
  tail.Assign("/C");
  tail.Append(line);
  uint16_t dosError = ExecuteProgram(interpreter.View(), tail.View());
  RetakeVectors();

  if (dosError == 8)
    Report(MessageKind::Error, Sv("Not enough memory to execute command line"));
  else if (dosError != 0)
    Report(MessageKind::Error, Sv("DOS error on execution of target command line"));
}
