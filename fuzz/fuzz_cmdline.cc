// ParseCommandLine and the whole run on random parameter lists, through the
// simulated DOS machine.
#include "config/config.h"
#include "driver/driver.h"
#include "run/run_state.h"
#include "fuzz/fuzz_input.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sim::Reset();
  std::string tmp;
  if (in.Bool()) sim::M().env["TMP"] = tmp = in.Str(255);
  if (in.Bool()) sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  sim::M().onExecute = [](const sim::Execution& e) -> uint16_t {
    FUZZ_CHECK(e.path.size() <= 79 && e.tail.size() <= 126);
    sim::M().files["C:\\SRC\\ERRORS.LST"] = "FOO.PAS(1) x\r\n";
    return 0;
  };
  sim::M().commandTail = in.Rest();
  uint16_t code = Run();
  FUZZ_CHECK(code == 0 || code == 1 || code == 129);
  FUZZ_CHECK(g_run.mode == RunMode::ShowUsage || g_run.mode == RunMode::Compile ||
             g_run.mode == RunMode::ShowDefaults);
  FUZZ_CHECK(g_run.fileName.len <= 79 && g_run.drive.len <= 1 && g_run.directory.len <= 67);
  FUZZ_CHECK(g_run.name.len <= 8 && g_run.extension.len <= 4 && g_run.lookupExtension.len <= 4);
  FUZZ_CHECK(g_run.commandLine.len <= 127 && g_run.outputOverride.len <= 79);
  FUZZ_CHECK(g_run.macroOverride.len <= 79 && g_run.copyFileName.len <= 79);
  FUZZ_CHECK(g_run.errorNumber.len <= 2 && g_run.sourceLine.len <= 5);
  FUZZ_CHECK(g_run.sourceColumn.len <= 3 && g_run.listingRow.len <= 5);
  FUZZ_CHECK(g_config.tempFileName.len <= 79 && g_config.errorListingName.len <= 79 &&
             g_config.macroFileName.len <= 79);
  // Every error ends in the usage screen or a failed compile, with 129. (The
  // screens echo the parameters and the TMP-based names, so skip an input
  // whose tail or TMP holds the message text.)
  for (std::string given : {sim::M().commandTail, tmp}) {
    for (char& c : given) c = UpCase(c);
    if (given.find("ERROR:") != std::string::npos) return 0;
  }
  bool reported = sim::M().console.find("ZODADUDI Error:") != std::string::npos;
  FUZZ_CHECK(reported == (code == 129));
  return 0;
}
