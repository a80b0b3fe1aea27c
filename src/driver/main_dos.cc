// The program entry on MS-DOS, called by the start-up code of dos/start.S.
#include "driver/driver.h"
#include "platform/platform.h"

extern "C" void DosMain() {
  StartUp(0, nullptr);
  ProgramEntry();
}
