// The few C library routines that g++ may call in a freestanding program.
#include <stddef.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  char* d = static_cast<char*>(dst);
  const char* s = static_cast<const char*>(src);
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  // Overlapping with the destination behind: copy from the end down.
  char* dEnd = d + n - 1;
  const char* sEnd = s + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(dEnd), "+S"(sEnd), "+c"(n) : : "memory", "cc");
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

}  // extern "C"
