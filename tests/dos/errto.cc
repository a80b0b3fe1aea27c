// ERRTO.COM FILE PROGRAM TAIL: runs PROGRAM with TAIL, its standard error
// (handle 2) going to FILE, and ends with the program's exit code. DOS's
// shell redirects standard output only.
#include "tests/dos/standin.h"

extern "C" char __stack_top[];

extern "C" void DosMain() {
  static char file[80], program[80];
  const char* rest = standin::Word(standin::Tail(), file, sizeof file);
  rest = standin::Word(rest, program, sizeof program);
  int16_t h = dos::Create(file);
  if (h < 0) dos::Exit(253);
  dos::Regs r;
  r.ax = 0x4600;  // force handle 2 to be a copy of h
  r.bx = static_cast<uint16_t>(h);
  r.cx = 2;
  if (!dos::Int21(r)) dos::Exit(253);
  dos::Close(static_cast<uint16_t>(h));
  dos::ShrinkTo(static_cast<uint16_t>((dos::Near(__stack_top) + 15) / 16));
  dos::Exit(standin::Run(program, rest));
}
