// TPC.COM, a stand-in compiler: records its command tail in TPC.ARG, the
// largest free memory block in KB in MEM.TXT, and prints the prepared listing
// LISTING.IN to its standard output; all in the current folder.
#include "tests/dos/standin.h"

extern "C" void DosMain() {
  const char* tail = standin::Tail();
  standin::WriteFile("TPC.ARG", tail, standin::Len(tail));
  // A .COM program owns all free memory; give it back before asking.
  extern char __stack_top[];
  dos::ShrinkTo(static_cast<uint16_t>((dos::Near(__stack_top) + 15) / 16));
  uint16_t ax = 0x4800, bx = 0xFFFF;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "memory", "cc");
  char buf[12];
  const char* kb = standin::Decimal(static_cast<uint32_t>(bx) * 16 / 1024, buf + 11);
  standin::WriteFile("MEM.TXT", kb, standin::Len(kb));
  standin::CopyTo("LISTING.IN", 1);
  dos::Exit(0);
}
