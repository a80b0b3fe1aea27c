// HOG.COM: starts a program with little memory left. Its command tail is
// "KB[,HOLE] PROGRAM TAIL": it takes all free memory but KB kilobytes, runs
// PROGRAM with TAIL there, and ends with the program's exit code. With HOLE,
// a free block of HOLE kilobytes lies below the program's, apart from it: the
// program's children run there, and the program finds nothing free behind
// its own block but what KB leaves.
#include "tests/dos/standin.h"

extern "C" char __stack_top[];

namespace {

char g_tail[130];
char g_program[80];
char g_fcb[16];
dos::ExecBlock g_block;

}  // namespace

extern "C" void DosMain() {
  const char* tail = standin::Tail();
  uint16_t i = 0;
  while (tail[i] == ' ') ++i;
  uint32_t keepKb = 0, holeKb = 0;
  while (tail[i] >= '0' && tail[i] <= '9') keepKb = keepKb * 10 + static_cast<uint32_t>(tail[i++] - '0');
  if (tail[i] == ',')
    while (tail[++i] >= '0' && tail[i] <= '9') holeKb = holeKb * 10 + static_cast<uint32_t>(tail[i] - '0');
  while (tail[i] == ' ') ++i;
  uint16_t n = 0;
  while (tail[i] != 0 && tail[i] != ' ' && n < sizeof g_program - 1) g_program[n++] = tail[i++];
  g_program[n] = 0;
  n = 0;
  while (tail[i] != 0 && n < 126) g_tail[1 + n++] = tail[i++];
  g_tail[0] = static_cast<char>(n);
  g_tail[1 + n] = '\r';

  dos::ShrinkTo(static_cast<uint16_t>((dos::Near(__stack_top) + 15) / 16));
  uint16_t ax, bx, hole = 0;
  if (holeKb != 0) {
    ax = 0x4800;
    bx = static_cast<uint16_t>(holeKb * 64);
    uint8_t carry;
    asm volatile("int $0x21\n\tsetc %[cf]" : "+a"(ax), "+b"(bx), [cf] "=qm"(carry) : : "memory", "cc");
    if (!carry) hole = ax;
  }
  ax = 0x4800;
  bx = 0xFFFF;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "memory", "cc");
  uint16_t keep = static_cast<uint16_t>(keepKb * 64);
  if (bx > keep) {
    ax = 0x4800;
    bx = static_cast<uint16_t>(bx - keep);
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "memory", "cc");
  }
  if (hole != 0) {
    ax = 0x4900;
    asm volatile("pushw %%es\n\tmov %[seg], %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax) : [seg] "r"(hole) : "memory", "cc");
  }

  for (char& c : g_fcb) c = ' ';
  g_fcb[0] = 0;
  uint16_t cs = dos::CodeSegment();
  g_block.tailOffset = dos::Near(g_tail);
  g_block.tailSegment = cs;
  g_block.fcb1Offset = g_block.fcb2Offset = dos::Near(g_fcb);
  g_block.fcb1Segment = g_block.fcb2Segment = cs;
  if (DosExec(g_program, &g_block) != 0) dos::Exit(254);
  dos::Regs r;
  r.ax = 0x4D00;
  dos::Int21(r);
  dos::Exit(static_cast<uint8_t>(r.ax & 0xFF));
}
