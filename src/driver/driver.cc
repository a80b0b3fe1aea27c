#include "driver/driver.h"

#include "cmdline/cmdline.h"
#include "commands/commands.h"
#include "config/config.h"
#include "run/work_files.h"
#include "listing/listing.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"
#include "screens/screens.h"

namespace {

uint16_t OptionsUsedBy(const MacroText& tmpl) {
  return static_cast<uint16_t>(OptionsUsedIn(tmpl.line1.View()) | OptionsUsedIn(tmpl.line2.View()));
}

// An option after FILE that no template in force takes is an error on the
// host: dropped without a word, it would leave the user guessing.
bool EveryOptionUsed(const RowText& row) {
  uint16_t used = static_cast<uint16_t>(
      OptionsUsedIn(row.commandLine.View()) | OptionsUsedIn(row.uniqueString.View()) |
      OptionsUsedIn(row.leadInString.View()) | OptionsUsedIn(QmacCommandLine().View()) |
      OptionsUsedBy(Macro(MacroSetting::Startup)) | OptionsUsedBy(Macro(MacroSetting::JumpToError)) |
      OptionsUsedBy(Macro(MacroSetting::NextError)) | OptionsUsedBy(Macro(MacroSetting::PrevError)));
  for (int16_t n = 1; n <= ParamCount() - g_run.paramIndex; ++n) {
    if (n <= 9 && (used & (1u << n)) != 0) continue;
    ZODADUDI_SCRATCH ShortString<cap::kParam> option;
    ParamStr(static_cast<int16_t>(g_run.paramIndex + n), option.Ref());
    ZODADUDI_SCRATCH ShortString<cap::kParam + 64> text;
    text.Assign("Unused option \"");
    text.Append(option);
    if (n <= 9) {
      text.Append("\": no template holds $");
      text.AppendChar(static_cast<char>('0' + n));
    } else {
      text.Append("\": templates hold $1 to $9 only");
    }
    Report(MessageKind::Error, text.View());
    return false;
  }
  return true;
}

// Another run using the same working files is waited for, said once.
void WaitForOtherRuns() {
  if (!cap::kSharedFolders) return;
  StrView names[3] = {g_run.tempFileName.View(), g_run.errorListingName.View(),
                      g_run.macroFileName.View()};
  if (LockWorkFolders(names, 3, false)) return;
  Report(MessageKind::Plain, Sv("Waiting for another run in this folder"));
  LockWorkFolders(names, 3, true);
}

// Up to and with the command, end telling how it ended; false when the run
// stopped with an error (reported).
bool RunTheCommand(ChildEnd& end) {
  if (!g_run.specialExtensionGiven) g_run.lookupExtension.Assign(g_run.extension);
  g_run.tableIndex = FindExtensionEntry(g_run.lookupExtension.View());
  if (g_run.tableIndex == 0) {
    ShortString<cap::kExtension + 64> text;
    text.Assign("No matching command line found for extension \"");
    text.Append(g_run.lookupExtension);
    text.AppendChar('"');
    Report(MessageKind::Error, text.View());
    return false;
  }
  if (cap::kHostCommandLine && !EveryOptionUsed(Row(g_run.tableIndex))) return false;
  g_run.commandLine.Assign(Row(g_run.tableIndex).commandLine.View());
  if (!ReportIfCut(ExpandPlaceholders(g_run.commandLine.Ref(), ExpandFor::Command),
                   "Command line too long"))
    return false;
  if (!InterpreterUsable()) return false;
  if (FlagOn(g_config.q) && !ClearOldListing()) return false;
  end = RunCommandLine(g_run.commandLine.View());
  return NoErrorYet();
}

void CompileSequence() {
  SetUpWorkFiles();
  if (!NoErrorYet()) return;
  WaitForOtherRuns();
  ChildEnd end = ChildEnd::Ok;
  // No stale macro file after a run that stopped before its listing pass.
  if (!RunTheCommand(end)) {
    EmptyMacroFile();
    return;
  }
  if (cap::kCommandStatusCounts && (end == ChildEnd::Break || end == ChildEnd::Stopped)) {
    // The user's Ctrl-C, or the run told to end: the listing stays as it
    // was left, no stale macros.
    EmptyMacroFile();
    g_run.exitCode = kExitBreak;
    return;
  }
  if (FlagOn(g_config.q)) BuildErrorMacros(g_run.tableIndex);
  // A failed command that left no error line is no clean build.
  if (cap::kCommandStatusCounts && end == ChildEnd::Failed && g_run.exitCode == 0)
    ReportCommandFailure(FlagOn(g_config.q));
  // The host closes a run that went well with what the list holds.
  if (cap::kHostMessages && FlagOn(g_config.q) && NoErrorYet())
    ReportClosingLine(g_run.listedErrors.View(), g_run.filesNamed, g_run.macroFileName.View());
}

// A settings file that was refused stops the run before anything runs.
bool SettingsRefused() {
#if defined(ZODADUDI_POSIX_SIZES)
  const TextSettings* settings = TextSettingsInForce();
  if (settings == nullptr || settings->refusal.Empty() || g_run.settingsNotNeeded) return false;
  Report(MessageKind::Error, settings->refusal.View());
  return true;
#else
  return false;
#endif
}

}  // namespace

uint16_t Run() {
  ResetState();
  ParseCommandLine();
  if (SettingsRefused()) return g_run.exitCode;
  switch (g_run.mode) {
    case RunMode::ShowUsage:
      ShowUsage();
      break;
    case RunMode::ShowDefaults:
      ShowDefaults();
      break;
    case RunMode::ShowVersion:
      if (cap::kHostCommandLine) ShowVersion();
      break;
    case RunMode::Compile:
      if (NoErrorYet()) CompileSequence();
      break;
  }
  return g_run.exitCode;
}

void ProgramEntry() { ExitProcess(static_cast<uint8_t>(Run())); }
