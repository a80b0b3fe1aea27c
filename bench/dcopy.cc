// DCOPY.COM FROM TO BYTES: the yardstick of bench/dos-speed.sh. Copies FROM
// to TO through one buffer of BYTES bytes (512 to 16384), and nothing else:
// the reads and writes a pass that copies cannot do without.
#include "tests/dos/standin.h"

namespace {

char g_buf[16384];

}  // namespace

extern "C" void DosMain() {
  static char from[80], to[80];
  const char* tail = standin::Tail();
  char* words[2] = {from, to};
  uint16_t i = 0, size = 0;
  for (int w = 0; w < 3; ++w) {
    while (tail[i] == ' ') ++i;
    uint16_t n = 0;
    for (; tail[i] != 0 && tail[i] != ' '; ++i) {
      if (w < 2 && n < 79) words[w][n++] = tail[i];
      if (w == 2) size = static_cast<uint16_t>(size * 10 + (tail[i] - '0'));
    }
  }
  if (size < 512 || size > sizeof g_buf) dos::Exit(2);
  int16_t in = dos::Open(from, 0), out = dos::Create(to);
  if (in < 0 || out < 0) dos::Exit(2);
  int16_t n;
  while ((n = dos::Read(static_cast<uint16_t>(in), g_buf, size)) > 0)
    dos::Write(static_cast<uint16_t>(out), g_buf, static_cast<uint16_t>(n));
  dos::Close(static_cast<uint16_t>(in));
  dos::Close(static_cast<uint16_t>(out));
  dos::Exit(0);
}
