// Helpers of the stand-in programs that the DOS tests run.
#ifndef ZODADUDI_TESTS_DOS_STANDIN_H
#define ZODADUDI_TESTS_DOS_STANDIN_H

#include "platform/dos_int.h"

namespace standin {

inline uint16_t Len(const char* s) {
  uint16_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The command tail, NUL-terminated, without its CR.
inline const char* Tail() {
  static char tail[128];
  uint16_t cs = dos::CodeSegment();
  uint8_t len = dos::FarByte(cs, 0x80);
  if (len > 126) len = 126;
  for (uint8_t i = 0; i < len; ++i) tail[i] = static_cast<char>(dos::FarByte(cs, static_cast<uint16_t>(0x81 + i)));
  tail[len] = 0;
  return tail;
}

inline void WriteFile(const char* name, const char* text, uint16_t n) {
  int16_t h = dos::Create(name);
  if (h < 0) return;
  dos::Write(static_cast<uint16_t>(h), text, n);
  dos::Close(static_cast<uint16_t>(h));
}

// Copies a file to a handle (1 for standard output).
inline void CopyTo(const char* name, uint16_t out) {
  int16_t h = dos::Open(name, 0);
  if (h < 0) return;
  static char buf[512];
  int16_t n;
  while ((n = dos::Read(static_cast<uint16_t>(h), buf, sizeof buf)) > 0)
    dos::Write(out, buf, static_cast<uint16_t>(n));
  dos::Close(static_cast<uint16_t>(h));
}

inline char* Decimal(uint32_t v, char* end) {
  *end = 0;
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// Splits the first word off text (blanks skipped) into word, NUL-terminated;
// the rest of the text, its blanks skipped.
inline const char* Word(const char* text, char* word, uint16_t cap) {
  while (*text == ' ') ++text;
  uint16_t n = 0;
  while (*text != 0 && *text != ' ' && n < cap - 1) word[n++] = *text++;
  word[n] = 0;
  while (*text == ' ') ++text;
  return text;
}

// Runs program with the command tail tail and waits: its exit code, or 254
// when it cannot be started. The caller has shrunk its memory block.
inline uint8_t Run(const char* program, const char* tail) {
  static char block[130];
  static char fcb[16];
  static dos::ExecBlock exec;
  uint16_t n = 0;
  while (tail[n] != 0 && n < 126) {
    block[1 + n] = tail[n];
    ++n;
  }
  block[0] = static_cast<char>(n);
  block[1 + n] = '\r';
  for (char& c : fcb) c = ' ';
  fcb[0] = 0;
  uint16_t cs = dos::CodeSegment();
  exec.environment = 0;
  exec.tailOffset = dos::Near(block);
  exec.tailSegment = cs;
  exec.fcb1Offset = exec.fcb2Offset = dos::Near(fcb);
  exec.fcb1Segment = exec.fcb2Segment = cs;
  if (DosExec(program, &exec) != 0) return 254;
  dos::Regs r;
  r.ax = 0x4D00;
  dos::Int21(r);
  return static_cast<uint8_t>(r.ax & 0xFF);
}

}  // namespace standin

#endif
