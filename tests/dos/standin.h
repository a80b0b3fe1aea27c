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

}  // namespace standin

#endif
