// SUBST.COM FILE: an editor for the tests. SUBST.IN holds pairs of CR LF
// lines, a line of FILE and the line to put in its place; SUBST rewrites
// FILE with every such line replaced.
#include "tests/dos/standin.h"

namespace {

char g_text[8192];
char g_pairs[2048];
char g_out[8192];

uint16_t Load(const char* name, char* buf, uint16_t cap) {
  int16_t h = dos::Open(name, 0);
  if (h < 0) dos::Exit(3);
  int16_t n = dos::Read(static_cast<uint16_t>(h), buf, cap);
  dos::Close(static_cast<uint16_t>(h));
  if (n < 0 || n == static_cast<int16_t>(cap)) dos::Exit(3);
  return static_cast<uint16_t>(n);
}

// The length of the line at p, without its CR LF.
uint16_t LineLen(const char* p, const char* end) {
  uint16_t n = 0;
  while (p + n < end && p[n] != '\r') ++n;
  return n;
}

bool Same(const char* a, uint16_t an, const char* b, uint16_t bn) {
  if (an != bn) return false;
  for (uint16_t i = 0; i < an; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

extern "C" void DosMain() {
  const char* name = standin::Tail();
  while (*name == ' ') ++name;
  uint16_t textLen = Load(name, g_text, sizeof g_text);
  uint16_t pairsLen = Load("SUBST.IN", g_pairs, sizeof g_pairs);
  const char* end = g_text + textLen;
  const char* pairsEnd = g_pairs + pairsLen;
  uint16_t fill = 0;
  for (const char* p = g_text; p < end;) {
    uint16_t n = LineLen(p, end);
    const char* put = p;
    uint16_t putLen = n;
    for (const char* q = g_pairs; q < pairsEnd;) {
      uint16_t oldLen = LineLen(q, pairsEnd);
      const char* repl = q + oldLen + 2;
      uint16_t newLen = LineLen(repl, pairsEnd);
      if (Same(p, n, q, oldLen)) {
        put = repl;
        putLen = newLen;
      }
      q = repl + newLen + 2;
    }
    for (uint16_t i = 0; i < putLen; ++i) g_out[fill++] = put[i];
    p += n;
    if (p < end) {
      g_out[fill++] = '\r';
      g_out[fill++] = '\n';
      p += 2;
    }
  }
  standin::WriteFile(name, g_out, fill);
  dos::Exit(0);
}
