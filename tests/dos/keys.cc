// KEYS.COM: puts the characters of its command tail into the BIOS keyboard
// buffer (int 16h, function 05h), as if they had been typed ahead. Without a
// tail it writes "some" or "none" into KEYLEFT.TXT: whether a key waits.
#include "tests/dos/standin.h"

extern "C" void DosMain() {
  const char* tail = standin::Tail();
  bool any = false;
  for (uint16_t i = 0; tail[i] != 0; ++i) any = any || tail[i] != ' ';
  if (!any) {
    uint16_t ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
    standin::WriteFile("KEYLEFT.TXT", (ax & 0xFF) ? "some" : "none", 4);
    dos::Exit(0);
  }
  for (uint16_t i = 0; tail[i] != 0; ++i) {
    if (tail[i] == ' ') continue;
    uint16_t ax = 0x0500, cx = static_cast<uint8_t>(tail[i]);
    asm volatile("int $0x16" : "+a"(ax) : "c"(cx) : "memory", "cc");
  }
  dos::Exit(0);
}
