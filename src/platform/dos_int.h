// DOS services through int 21h, for 16-bit programs built with g++ -m16.
// The programs are .COM files: CS, DS, ES and SS all hold the one segment,
// and a near pointer is the offset in it.
#ifndef ZODADUDI_PLATFORM_DOS_INT_H
#define ZODADUDI_PLATFORM_DOS_INT_H

#include <stdint.h>

namespace dos {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

inline uint16_t Near(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// Calls int 21h; false when DOS sets the carry flag (AX then holds the error).
inline bool Int21(Regs& r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %[cf]"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                 [cf] "=qm"(carry)
               :
               : "memory", "cc");
  return carry == 0;
}

inline uint8_t FarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmov %[seg], %%es\n\tmovb %%es:(%%bx), %[v]\n\tpopw %%es"
               : [v] "=q"(value)
               : [seg] "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("mov %%cs, %0" : "=r"(cs));
  return cs;
}

[[noreturn]] inline void Exit(uint8_t code) {
  Regs r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  Int21(r);
  __builtin_unreachable();
}

// Read (3Fh) or write (40h) through a handle: the bytes moved, or -1.
inline int16_t Transfer(uint16_t function, uint16_t handle, const char* data, uint16_t count) {
  Regs r;
  r.ax = function;
  r.bx = handle;
  r.cx = count;
  r.dx = Near(data);
  return Int21(r) ? static_cast<int16_t>(r.ax) : -1;
}

inline int16_t Write(uint16_t handle, const char* data, uint16_t count) {
  return Transfer(0x4000, handle, data, count);
}

inline int16_t Read(uint16_t handle, char* data, uint16_t count) {
  return Transfer(0x3F00, handle, data, count);
}

// name is NUL-terminated.
inline int16_t Open(const char* name, uint8_t mode) {
  Regs r;
  r.ax = static_cast<uint16_t>(0x3D00 | mode);
  r.dx = Near(name);
  return Int21(r) ? static_cast<int16_t>(r.ax) : -1;
}

inline int16_t Create(const char* name) {
  Regs r;
  r.ax = 0x3C00;
  r.dx = Near(name);
  return Int21(r) ? static_cast<int16_t>(r.ax) : -1;
}

inline void Close(uint16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  Int21(r);
}

// Gives the program's memory block back to DOS but for its first
// paragraphs, so that a child program can be loaded.
inline bool ShrinkTo(uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  uint8_t carry;
  // ES must hold the program's segment, as it does in a .COM program.
  asm volatile("int $0x21\n\tsetc %[cf]" : "+a"(ax), [cf] "=qm"(carry) : "b"(paragraphs) : "memory", "cc");
  return carry == 0;
}

// EXEC parameter block for function 4B00h.
struct __attribute__((packed)) ExecBlock {
  uint16_t environment;  // 0: a copy of ours
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};

}  // namespace dos

// Runs program (NUL-terminated) with a command tail (length byte, text, CR)
// and waits. Gives 0 or the DOS error code. DOS may lose every register but
// CS:IP, so the start-up code sets the segment registers and the stack anew.
// In dos/start.S: its arguments on the stack, whatever -mregparm says.
extern "C" __attribute__((regparm(0))) uint16_t DosExec(const char* program, dos::ExecBlock* block);
// The handlers of the start-up code.
extern "C" void DosBreakHandler();
extern "C" void DosCriticalHandler();

// ZODADUDI's resident part (dos/resident.S), which stays in memory while a child
// runs with the rest of the program swapped out. SwapAndExec runs
// SwapProgram as DosExec does, swapped out where the swap file SwapName can
// be made and written (its letter at SwapNameLast counts on while names are
// taken). When the program cannot come back, it removes the swap file and,
// where SwapMacros is nonzero, SwapMacroSource, empties SwapMacroFile and
// ends with 129. Names are full and NUL-terminated.
extern "C" {
extern char SwapProgram[80];
extern char SwapTail[128];
extern char SwapFcb[16];
extern dos::ExecBlock SwapExecBlock;
extern char SwapName[80];
extern uint16_t SwapNameLast;
extern char SwapMacroSource[80];
extern char SwapMacroFile[80];
extern uint8_t SwapMacros;
uint16_t SwapAndExec();
}

struct StrRef;
// Swaps the program out while its children run (dos.cc). The run's macro
// source and macro file, whose current names the resident part is given at
// each child, count as the run's while *macrosOn is nonzero.
void SwapWhileChildrenRun(const StrRef& macroSource, const StrRef& macroFile, const uint8_t* macrosOn);

#endif
