// The run order and the program entry that every target's main calls.
#ifndef ZODADUDI_DRIVER_DRIVER_H
#define ZODADUDI_DRIVER_DRIVER_H

#include <stdint.h>

// One whole run; gives the exit code.
uint16_t Run();
// The run, then the process exit.
[[noreturn]] void ProgramEntry();

#endif
