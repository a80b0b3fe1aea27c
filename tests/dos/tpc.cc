// TPC.COM, a stand-in compiler: records its command tail in TPC.ARG, the
// largest free memory block in KB in MEM.TXT and in paragraphs in PARAS.TXT,
// the break and critical-error vectors it finds (int 23h and 24h, which
// handle a Ctrl-C and a disk error while it runs) in VECTORS.TXT, and prints
// the prepared listing LISTING.IN to its standard output; all in the
// current folder.
#include "tests/dos/standin.h"

namespace {

// SEGMENT:OFFSET of an interrupt vector in hex, at out.
void Vector(uint8_t number, char* out) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number), bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %[es]\n\tpopw %%es"
               : "+a"(ax), "=b"(bx), [es] "=r"(es)
               :
               : "memory", "cc");
  uint16_t words[2] = {es, bx};
  for (uint16_t w = 0; w < 2; ++w)
    for (uint16_t i = 0; i < 4; ++i) out[w * 5 + i] = "0123456789ABCDEF"[(words[w] >> (12 - 4 * i)) & 15];
  out[4] = ':';
}

}  // namespace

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
  const char* paragraphs = standin::Decimal(bx, buf + 11);
  standin::WriteFile("PARAS.TXT", paragraphs, standin::Len(paragraphs));
  char vectors[20];
  Vector(0x23, vectors);
  vectors[9] = ' ';
  Vector(0x24, vectors + 10);
  vectors[19] = 0;
  standin::WriteFile("VECTORS.TXT", vectors, 19);
  standin::CopyTo("LISTING.IN", 1);
  dos::Exit(0);
}
