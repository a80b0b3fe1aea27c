/*
 * Runs a command line through the interpreter that COMSPEC names and turns a failed end into one
 * message. RunCommandLine shows the line, runs it and returns how it ended; ReportCommandFailure
 * asks for the last child's end again, so it has to come before another child runs.
 * InterpreterUsable makes the COMSPEC checks ahead of the first run.
 */
#include "commands/commands.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "run/report.h"
#include "run/run_state.h"

ChildEnd RunCommandLine(StrView commandLine) {
  ZODADUDI_SCRATCH ShortString<cap::kCommandLine> line;
  line.Assign(commandLine);
  ConsoleWrite(line.View());
  ConsoleLineEnd();
  ConsoleLineEnd();

  ZODADUDI_SCRATCH ShortString<cap::kEnvValue> interpreter;
  if (!ReportIfCut(GetEnvVar("COMSPEC", interpreter.Ref()), "COMSPEC value too long"))
    return ChildEnd::Ok;
  ZODADUDI_SCRATCH ShortString<cap::kTail> tail;
  // The line follows without a blank: "make A" becomes "/Cmake A".
  tail.Assign("/C");
  if (!ReportIfCut(tail.Append(line), "Command line too long")) return ChildEnd::Ok;
  // Both length checks return before this point, so the vectors are never left handed back.
  HandBackVectors();
  uint16_t dosError = ExecuteProgram(interpreter.View(), tail.View());
  RetakeVectors();

  if (dosError == 8)
    Report(MessageKind::Error, Sv("Not enough memory to execute command line"));
  else if (dosError != 0)
    Report(MessageKind::Error, Sv("DOS error on execution of target command line"));
  if (!cap::kCommandStatusCounts || dosError != 0) return ChildEnd::Ok;
  return LastChildEnd();
}

// Each line takes up to 255 bytes and a line end; the status text needs at most 20 + 48 + 1 = 69
// of the 80.
static_assert(!cap::kCommandStatusCounts || cap::kMessage >= 80 + 20 * 256,
              "a failure's message holds 20 listing lines");

void ReportCommandFailure(bool withListing) {
  if (!cap::kCommandStatusCounts) return;  // DOS keeps no status
  // One message: the status, then the listing as the command left it, up
  // to 20 lines of up to 255 bytes (a POSIX message holds them all).
  ZODADUDI_SCRATCH ShortString<cap::kMessage> text;
  ShortString<48> end;
  DescribeLastChildEnd(end.Ref());
  text.Assign("The command failed (");
  text.Append(end);
  text.AppendChar(')');
  if (withListing) {
    ZODADUDI_SCRATCH TextFile listing;
    // If the listing cannot be opened, the loop ends at once and the status is reported alone.
    TextOpenRead(listing, g_run.errorListingName.View());
    ShortString<255> line;
    for (int lines = 0; lines < 20 && IoStatus() == 0 && !TextEof(listing); ++lines) {
      TextReadLine(listing, line.Ref());
      // Passes over what a line holds beyond 255 bytes, so that it does not count as another line.
      TextCopyRestOfLine(listing, nullptr);
      if (IoStatus() != 0) break;
      text.AppendChar('\n');  // the POSIX line end
      text.Append(line);
    }
    TextClose(listing);
    IoStatus();
  }
  Report(MessageKind::Error, text.View());
}

bool InterpreterUsable() {
  if (!cap::kCutIsError && !cap::kHostNames) return true;  // DOS takes COMSPEC as it is
  ZODADUDI_SCRATCH ShortString<cap::kEnvValue> interpreter;
  if (!ReportIfCut(GetEnvVar("COMSPEC", interpreter.Ref()), "COMSPEC value too long")) return false;
  // An empty value, "/bin/sh" and plain "sh" pass; "bin/sh" is refused below.
  if (!cap::kHostNames || interpreter.Empty() || IsDirSeparator(interpreter.At(0))) return true;
  bool hasFolder = false;
  for (uint16_t i = 0; i < interpreter.Length(); ++i)
    hasFolder = hasFolder || IsDirSeparator(interpreter.At(i));
  if (!hasFolder) return true;
  // A drive or a relative folder would run a program of the current folder.
  ZODADUDI_SCRATCH ShortString<cap::kMessage> text;
  text.Assign("COMSPEC is no absolute path or name on PATH: ");
  text.Append(interpreter);
  Report(MessageKind::Error, text.View());
  return false;
}
