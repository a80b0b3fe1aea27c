// The usage and defaults screens.
#ifndef ZODADUDI_SCREENS_SCREENS_H
#define ZODADUDI_SCREENS_SCREENS_H

#include "config/config.h"

void WriteOnOff(uint8_t flag);
void ShowUsage();
void ShowMacro(const char* title, const MacroText& tmpl);
void ShowDefaults();

#endif
