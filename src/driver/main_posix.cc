// The program entry on POSIX.
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  StartUp(argc, argv);
  ProgramEntry();
}
