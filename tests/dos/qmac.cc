// QMAC.COM, a stand-in macro compiler: records its command tail in QMAC.ARG
// and keeps a copy of the macro source (its second parameter) in MACRO.SRC,
// in the current folder.
#include "tests/dos/standin.h"

extern "C" void DosMain() {
  const char* tail = standin::Tail();
  standin::WriteFile("QMAC.ARG", tail, standin::Len(tail));
  static char second[128];
  uint16_t i = 0, word = 0, n = 0;
  while (tail[i] != 0) {
    while (tail[i] == ' ' || tail[i] == '\t') ++i;
    if (tail[i] == 0) break;
    ++word;
    while (tail[i] != 0 && tail[i] != ' ' && tail[i] != '\t') {
      if (word == 2) second[n++] = tail[i];
      ++i;
    }
  }
  second[n] = 0;
  int16_t out = dos::Create("MACRO.SRC");
  if (out >= 0) {
    standin::CopyTo(second, static_cast<uint16_t>(out));
    dos::Close(static_cast<uint16_t>(out));
  }
  dos::Exit(0);
}
