// The program entry on MS-DOS, called by the start-up code of dos/start.S.
#include "config/config.h"
#include "driver/driver.h"
#include "platform/dos_int.h"
#include "platform/platform.h"
#include "run/run_state.h"

extern "C" void DosMain() {
  StartUp(0, nullptr);
  if ((g_config.extensionFlags & kFlagSwap) != 0)
    SwapWhileChildrenRun(g_run.tempFileName.Ref(), g_run.macroFileName.Ref(), &g_config.q);
  ProgramEntry();
}
