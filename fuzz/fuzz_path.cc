// DOS full-path expansion and split on random names and directories.
#include "fuzz/fuzz_input.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sim::Reset();
  char drive = static_cast<char>('A' + in.Byte() % 26);
  sim::M().currentDrive = drive;
  sim::M().currentDir[drive] = in.Str(64);
  std::string name = in.Rest().substr(0, 255);

  ShortString<79> full;
  ExpandFullPath(View(name), full.Ref());
  std::string f = sim::S(full);
  FUZZ_CHECK(full.len <= 79 && f.size() >= 3 && f[1] == ':' && f[2] == '\\');
  // The drive is what the name gave (any byte before a colon) or the current one.
  for (char c : f) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  if (f.size() < 79) {
    FUZZ_CHECK(f.find("\\\\") == std::string::npos);
    FUZZ_CHECK((f + "\\").find("\\.\\") == std::string::npos);
    FUZZ_CHECK((f + "\\").find("\\..\\") == std::string::npos);
    FUZZ_CHECK(f.size() == 3 || f.back() != '\\');
    // Expanding a full path again changes nothing.
    ShortString<79> again;
    ExpandFullPath(full.View(), again.Ref());
    FUZZ_CHECK(sim::S(again) == f);
  }

  ShortString<67> dir;
  ShortString<8> base;
  ShortString<4> ext;
  SplitPath(View(name), dir.Ref(), base.Ref(), ext.Ref());
  std::string d = sim::S(dir), b = sim::S(base), e = sim::S(ext);
  FUZZ_CHECK(dir.len <= 67 && base.len <= 8 && ext.len <= 4);
  FUZZ_CHECK(d.empty() || d.back() == '\\' || d.back() == ':' || d.size() == 67);
  FUZZ_CHECK(b.find('.') == std::string::npos);
  FUZZ_CHECK(e.empty() || e[0] == '.');
  FUZZ_CHECK((d + b + e).size() <= name.size());
  if (d.size() < 67 && b.size() < 8 && e.size() < 4) FUZZ_CHECK(d + b + e == name);
  return 0;
}
