/*
 * Holds the one g_run and empties its per-run values; the mode, the source name's parts, the
 * command line and the table indexes are left as they are.
 */
#include "run/run_state.h"

#include "run/work_files.h"

RunState g_run;

void ResetState() {
  g_run.specialExtensionGiven = false;
  if (cap::kSettingsFiles) g_run.settingsNotNeeded = false;
  g_run.lookupExtension.Clear();
  g_run.errorNumber.Clear();
  g_run.sourceLine.Clear();
  g_run.sourceColumn.Clear();
  g_run.listingRow.Clear();
  g_run.outputOverride.Clear();
  g_run.macroOverride.Clear();
  g_run.uniqueString.Clear();
  g_run.leadInString.Clear();
  g_run.errorMessage.Clear();
  g_run.listedErrors.Clear();
  g_run.filesNamed = 0;
  g_run.errorFile.Clear();
  g_run.exitCode = 0;
  // Comes last: it reads the overrides just emptied, and a cut name can set the exit code, which a
  // later clearing would lose.
  SetUpWorkFiles();
}
