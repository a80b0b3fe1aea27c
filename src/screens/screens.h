// The usage and defaults screens.
#ifndef ZODADUDI_SCREENS_SCREENS_H
#define ZODADUDI_SCREENS_SCREENS_H

#include "config/config.h"
#include "platform/platform.h"

void WriteOnOff(uint8_t flag);
void ShowUsage();
void ShowMacro(const char* title, const MacroText& tmpl);
void ShowDefaults();

// The program's own version, as the usage screen names it.
#define ZODADUDI_VERSION_TEXT "Tevrunner  2.08  17-Nov-1989"

// The host's --version: the package and its version, then the program's
// own. Inline: only the host has it.
inline void ShowVersion() {
  ConsoleWrite(Sv("zodadudi "));
  ConsoleWrite(PackageVersion());
  ConsoleWrite(Sv(" (" ZODADUDI_VERSION_TEXT ")"));
  ConsoleLineEnd();
}

#endif
