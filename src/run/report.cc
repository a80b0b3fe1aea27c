/*
 * Writes the program's message lines to the console and turns file error codes into readable
 * reasons. ReportTextFileFailure and ReportFileError build their text and hand it to Report, as
 * ReportCut does with a fixed one. Report also leaves the exit code in g_run for an error and may
 * then wait in PauseForKey.
 */
#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "platform/platform.h"

void Report(MessageKind kind, StrView text) {
  ZODADUDI_SCRATCH ShortString<cap::kMessage> message;
  message.Assign(text);
  // On the host an error line and its bell go to the error stream.
  bool toErrors = cap::kHostMessages && kind == MessageKind::Error;
  if (toErrors) ConsoleSelectErrors(true);
  ConsoleWrite(Sv("ZODADUDI"));
  if (kind == MessageKind::Error) ConsoleWrite(Sv(" Error"));
  ConsoleWrite(Sv(":  "));
  ConsoleWrite(message.View());
  ConsoleLineEnd();
  if (kind != MessageKind::Error) return;
  ConsoleWriteChar('\a');
  // Switched back before the pause, so that the key prompt does not go to the error stream.
  if (toErrors) ConsoleSelectErrors(false);
  // 129 is not below kErrorReported, so NoErrorYet() gives false from here on.
  g_run.exitCode = kExitError;
  if (FlagOn(g_config.p)) PauseForKey();
}

bool KeyAvailable() { return ConsoleInputStatus(); }

void PauseForKey() {
  ConsoleLineEnd();
  ConsoleWrite(Sv("Press any key to continue "));
  // The loop only polls and leaves the key waiting; the flush after it takes the key away.
  while (!KeyAvailable()) {
  }
  FlushKeyboardAndWrite('\r');
  // Blanks overwrite the prompt, and the return lets the next output start in the first column.
  ConsoleWrite(Sv("                         \r"));
}

bool ReportCut(const char* what) {
  Report(MessageKind::Error, Sv(what));
  return false;
}

namespace {

struct Reason {
  uint16_t code;
  const char* text;
};

const Reason kReasons[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {8, "insufficient memory"},
    {15, "invalid drive"},
    {17, "not the same device"},
    {19, "write-protected"},
    {21, "drive not ready"},
    {29, "write fault"},
    {30, "read fault"},
    {31, "general failure"},
    {32, "sharing violation"},
    {39, "disk full"},
    {80, "in the way"},
    {kErrNotRegularFile, "not a regular file"},
};

// None shares the text of Close, but ReportTextFileFailure returns before it would ask for that.
StrView VerbOf(FileOp op) {
  switch (op) {
    case FileOp::Read:
      return Sv("read");
    case FileOp::Write:
      return Sv("write");
    case FileOp::Create:
      return Sv("create");
    case FileOp::Close:
    case FileOp::None:
      break;
  }
  return Sv("close");
}

}  // namespace

void ReportFileError(StrView verb, StrView name, uint16_t code) {
  ZODADUDI_SCRATCH ShortString<cap::kMessage> text;
  text.Assign("Cannot ");
  text.Append(verb);
  text.AppendChar(' ');
  text.Append(name);
  text.Append(": ");
  const char* reason = nullptr;
  // Code 5 with verb "read" and name A.C gives "Cannot read A.C: access denied"; a code without a
  // row leaves reason null and is shown as a number.
  for (const Reason& r : kReasons)
    if (r.code == code) reason = r.text;
  if (reason != nullptr) {
    text.Append(reason);
  } else {
    text.Append("DOS error ");
    StrAppendDecimal(text.Ref(), code);
  }
  Report(MessageKind::Error, text.View());
}

bool ReportTextFileFailure(const TextFile& f, StrView name) {
  if (f.failedOp == FileOp::None) return false;
  ReportFileError(VerbOf(f.failedOp), name, f.failedCode);
  return true;
}
