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

void CompileSequence() {
  SetUpWorkFiles();
  if (!NoErrorYet()) return;
  if (!g_run.specialExtensionGiven) g_run.lookupExtension.Assign(g_run.extension);
  g_run.tableIndex = FindExtensionEntry(g_run.lookupExtension.View());
  if (g_run.tableIndex == 0) {
    ShortString<cap::kExtension + 64> text;
    text.Assign("No matching command line found for extension \"");
    text.Append(g_run.lookupExtension);
    text.AppendChar('"');
    Report(MessageKind::Error, text.View());
    return;
  }
  g_run.commandLine.Assign(Row(g_run.tableIndex).commandLine.View());
  if (!ReportIfCut(ExpandPlaceholders(g_run.commandLine.Ref(), ExpandFor::Command),
                   "Command line too long"))
    return;
  if (FlagOn(g_config.q) && !ClearOldListing()) return;
  ChildEnd end = RunCommandLine(g_run.commandLine.View());
  if (cap::kCommandStatusCounts && end == ChildEnd::Break) {
    // The user's Ctrl-C: the listing stays as it was left, no stale macros.
    if (FlagOn(g_config.q)) EmptyOldMacroFile();
    g_run.exitCode = kExitBreak;
    return;
  }
  if (NoErrorYet() && FlagOn(g_config.q)) BuildErrorMacros(g_run.tableIndex);
  // A failed command that left no error line is no clean build.
  if (cap::kCommandStatusCounts && end == ChildEnd::Failed && g_run.exitCode == 0)
    ReportCommandFailure(FlagOn(g_config.q));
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
    case RunMode::Compile:
      if (NoErrorYet()) CompileSequence();
      break;
  }
  return g_run.exitCode;
}

void ProgramEntry() { ExitProcess(static_cast<uint8_t>(Run())); }
