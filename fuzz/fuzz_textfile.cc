// The text file reader on random bytes (CR, LF, Ctrl-Z, NUL, lines of any
// length), with a read failure injected at a random place.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/text_file.h"
#include "sim/sim.h"

namespace {

// The lines as DOS reads them: CR or CR LF end a line, Ctrl-Z ends the text.
std::vector<std::string> Model(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == 0x1A) break;
    open = true;
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line += c;
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint8_t how = in.Byte();
  bool inject = (how & 1) != 0;
  bool asView = (how & 2) != 0;  // as the pass reads: a view where the line lies whole
  size_t failAt = static_cast<size_t>(in.Byte()) * 64;
  std::string bytes = in.Rest();
  sim::Reset();
  sim::M().files["C:\\SRC\\L.TXT"] = bytes;
  if (inject) sim::M().failReadAfter = failAt;
  std::vector<std::string> expected = Model(bytes);
  TextFile f;
  TextOpenRead(f, Sv("L.TXT"));
  FUZZ_CHECK(IoStatus() == 0);
  // Each line is read into its 255-byte window; the rest of a longer line
  // goes to a copy, which must make the line whole again.
  TextFile rest;
  TextCreate(rest, Sv("R.TXT"));
  std::vector<std::string> got;
  bool failed = false;
  while (!TextEof(f)) {
    ShortString<255> window;
    StrView line = window.View();
    if (asView) {
      line = TextReadLineView(f, window.Ref());
    } else {
      TextReadLine(f, window.Ref());
      line = window.View();
    }
    bool longer = f.midLine;
    std::string lineBytes = sim::S(line);
    sim::M().files["C:\\SRC\\R.TXT"].clear();
    TextCopyRestOfLine(f, &rest);
    TextClose(rest);
    if (IoStatus() != 0) {
      failed = true;
      break;
    }
    std::string restBytes = sim::M().files["C:\\SRC\\R.TXT"];
    FUZZ_CHECK(line.len <= 255);
    FUZZ_CHECK(longer == !restBytes.empty());
    FUZZ_CHECK(restBytes.empty() || line.len == 255);
    got.push_back(lineBytes + restBytes);
    FUZZ_CHECK(got.size() <= bytes.size() + 1);
    TextCreate(rest, Sv("R.TXT"));
  }
  TextClose(rest);
  if (!failed) {
    FUZZ_CHECK(IoStatus() == 0);
    FUZZ_CHECK(got == expected);
  } else {
    // Up to the failure, every line read is the model's, but the last may be cut short.
    FUZZ_CHECK(inject);
    FUZZ_CHECK(got.size() <= expected.size());
    for (size_t i = 0; i + 1 < got.size(); ++i) FUZZ_CHECK(got[i] == expected[i]);
    if (!got.empty()) FUZZ_CHECK(expected[got.size() - 1].compare(0, got.back().size(), got.back()) == 0);
  }
  TextClose(f);
  return 0;
}
