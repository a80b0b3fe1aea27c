// The listing pass as a whole on random listings, with the annotated copy on
// and off. With the copy on, it equals the listing once the insertion
// characters and the trailers are taken out.
#include <vector>

#include "base/capacities.h"
#include "config/config.h"
#include "driver/driver.h"
#include "fuzz/fuzz_input.h"
#include "sim/sim.h"

namespace {

const char* kListing = "C:\\SRC\\ERRORS.LST";

std::vector<std::string> DosLines(const std::string& bytes, bool crlfOnly) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (!crlfOnly && c == 0x1A) break;
    open = true;
    if (c == '\r' && (!crlfOnly || (i + 1 < bytes.size() && bytes[i + 1] == '\n'))) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);  // copied whole on both targets
      line.clear();
      open = false;
      continue;
    }
    line += c;
  }
  if (open) lines.push_back(line);  // copied whole on both targets
  return lines;
}

std::string WithoutMarks(const std::string& line, char mark) {
  std::string out;
  for (char c : line)
    if (c != mark) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A copied line read back: the insertion characters taken out, and the
// trailer of a line without a column (spaces, the mark, "1"). A line whose
// column is a 1 at its very end looks the same, so both readings count.
bool SameLine(const std::string& line, char mark, const std::string& want) {
  if (WithoutMarks(line, mark) == want) return true;
  size_t marks = 0;
  for (char c : line) marks += c == mark;
  return marks == 2 && line.size() >= 2 && line[line.size() - 2] == mark && line.back() == '1' &&
         WithoutMarks(line.substr(0, line.size() - 2), mark) == want;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  bool copyOn = in.Bool();
  bool batch = in.Bool();
  std::string listing = in.Rest();
  // A mark that the listing does not hold, so that the copy can be read back.
  int mark = -1;
  for (int c = 255; c >= 1 && mark < 0; --c)
    if (listing.find(static_cast<char>(c)) == std::string::npos) mark = c;
  if (mark < 0) return 0;

  sim::Reset();
  // With host names (the POSIX sizes) COMSPEC is a name searched on PATH.
  sim::M().env["COMSPEC"] = cap::kHostNames ? "COMMAND.COM" : "C:\\COMMAND.COM";
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  std::string macroSource;
  bool qmacRan = false;
  sim::M().onExecute = [&](const sim::Execution& e) -> uint16_t {
    if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListing] = listing;
    if (e.tail.rfind("/CQMAC", 0) == 0) {
      qmacRan = true;
      macroSource = sim::M().files["C:\\SRC\\$TEV$.TMP"];
    }
    return 0;
  };
  // Half the inputs have memory for larger pass buffers, as on DOS; half
  // make a plain list, which takes the old macro file's place with no QMAC.
  sim::M().passMemoryLimit = (listing.size() & 1) != 0 ? 1 << 20 : 0;
  bool plainList = (listing.size() & 2) != 0;
  if (plainList) {
    g_config.extensionFlags = kFlagPlainList;
    g_config.qmacCommandLine.Clear();
    sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
  }
  sim::M().commandTail = std::string(copyOn ? "/W+" : "/W-") + (batch ? " /B+" : " /B-") +
                         " /I" + std::to_string(mark) + " FOO.PAS";
  uint16_t code = Run();
  FUZZ_CHECK(code == 0 || code == 1);
  FUZZ_CHECK(qmacRan == (!plainList && code == 1));
  if (plainList && code == 1) macroSource = sim::M().files["C:\\SRC\\ERRORS.MAC"];
  FUZZ_CHECK(!sim::M().files.count("C:\\SRC\\$TEV$.TMB"));
  FUZZ_CHECK(!sim::M().executedWithPassMemory && sim::M().passMemory.empty());
  FUZZ_CHECK(!sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  FUZZ_CHECK(!sim::M().files.count("C:\\SRC\\$TEV$.TMP"));
  FUZZ_CHECK(sim::M().files.count(kListing));
  std::string after = sim::M().files[kListing];
  if (code == 0) {
    FUZZ_CHECK(after == listing);
    FUZZ_CHECK(sim::M().files["C:\\SRC\\ERRORS.MAC"].empty());
    return 0;
  }
  // At most 10 jump macros, each one line.
  size_t jumps = 0;
  for (const std::string& l : DosLines(macroSource, true)) jumps += l.rfind("@", 0) == 0;
  FUZZ_CHECK(jumps >= 1 && jumps <= 10);
  if (!copyOn) {
    FUZZ_CHECK(after == listing);
    return 0;
  }
  std::vector<std::string> want = DosLines(listing, false);
  std::vector<std::string> got = DosLines(after, true);
  if (got.size() == want.size() + 1 && got[0].empty()) got.erase(got.begin());
  FUZZ_CHECK(got.size() == want.size());
  for (size_t i = 0; i < got.size(); ++i)
    FUZZ_CHECK(SameLine(got[i], static_cast<char>(mark), RightTrimmed(want[i])));
  return 0;
}
