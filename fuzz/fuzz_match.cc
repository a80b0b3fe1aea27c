// MatchLine after SetUpMatchStrings on random unique and lead-in strings;
// or, with every file on, over random lines naming a few files of the
// simulated machine, make's folder lines among them.
#include "config/config.h"
#include "run/run_state.h"
#include "fuzz/fuzz_input.h"
#include "listing/listing.h"
#include "platform/platform.h"
#include "sim/sim.h"

// True for an empty string too, so the callers check the size beside it.
static bool AllDigits(const std::string& s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

namespace {

// A matched line of every file: its file exists under the name written
// (DOS may spell a folder "SUB." as well as "SUB"), and its position stands
// right behind the name that begins the line's text.
void CheckNamedFile(const std::string& line, const LineMatch& m) {
  // This reads what the latest MatchLine left behind, so it has to run before another line is
  // matched.
  std::string file = sim::S(LastNamedFile());
  ShortString<cap::kFileName> found;
  FUZZ_CHECK(FindRegularFile(LastNamedFile(), found.Ref()));
  // For C:\SRC\A.C and the found name A.C, the sizes are 10 and 3, and the byte at 10 - 3 - 1 = 6
  // has to be the last backslash.
  FUZZ_CHECK(file.size() > found.Length() && file[file.size() - found.Length() - 1] == '\\');
  FUZZ_CHECK(StrEqualIgnoringCase(View(file.substr(file.size() - found.Length())), found.View()));
  std::string digits = sim::S(m.lineDigits);
  // Nine digits at the most keep the number within 32 bits.
  FUZZ_CHECK(digits.size() >= 1 && digits.size() <= 9 && AllDigits(digits));
  // lineEnd counts from 1 and is one past the digits, so lineEnd - 1 is the index behind them. In
  // "A.C:12:5" lineEnd is 7 and start is 7 - 1 - 2 = 4, which leaves "A.C" as the name and the
  // colon at 3.
  size_t start = m.lineEnd - 1 - digits.size();
  FUZZ_CHECK(start >= 2 && line.substr(start, digits.size()) == digits);
  FUZZ_CHECK(line[start - 1] == ':' || line[start - 1] == '(');
  FUZZ_CHECK(m.lineEnd - 1 == line.size() || !IsDigit(line[m.lineEnd - 1]));
  size_t nameStart = line.find_first_not_of(" \t");
  std::string name = line.substr(nameStart, start - 1 - nameStart);
  FUZZ_CHECK(!name.empty() && name.size() <= cap::kFileName);
  FUZZ_CHECK(name.find_first_of("?*") == std::string::npos);
  if (!m.hasColumn) return;
  std::string column = sim::S(m.columnDigits);
  FUZZ_CHECK(column.size() >= 1 && column.size() <= 5 && AllDigits(column));
  // Exactly one separator stands between the two numbers: in "A.C:12:5" the 5 is at index 7, which
  // equals lineEnd.
  FUZZ_CHECK(m.columnEnd - 1 - column.size() == m.lineEnd);
  FUZZ_CHECK(line[m.lineEnd - 1] == ':' || line[m.lineEnd - 1] == ',');
}

// Feeds the input line by line to one set-up, so a state kept between MatchLine calls is exercised
// as well.
int EveryFile(FuzzInput& in) {
  g_config.extensionFlags = kFlagGnuPositions | kFlagEveryFile;
  for (const char* f : {"C:\\SRC\\A.C", "C:\\SRC\\SUB\\B.H", "C:\\INC\\LONGNAME.PAS", "C:\\X.C"})
    sim::M().files[f] = "";
  sim::M().directories.insert("C:\\SRC\\SUB");
  ExtensionEntry& row = g_config.rows[0];
  // With both strings cleared and kFlagEveryFile set, SetUpMatchStrings must turn the named-file
  // matching on, which the check below confirms.
  row.uniqueString.Clear();
  row.leadInString.Clear();
  SetUpMatchStrings(Row(1));
  FUZZ_CHECK(NamedFilesActive());
  std::string rest = in.Rest();
  size_t at = 0;
  // The <= lets an empty input, or the empty text behind a last newline, count as a line. The loop
  // still ends, since at becomes rest.size() + 1 after the last one.
  while (at <= rest.size()) {
    size_t end = rest.find('\n', at);
    if (end == std::string::npos) end = rest.size();
    // What exceeds kListingLine is dropped, not tried as a line of its own, because at moves on
    // from the uncut end.
    std::string line = rest.substr(at, std::min<size_t>(end - at, cap::kListingLine));
    at = end + 1;
    LineMatch m;
    size_t calls = sim::M().findFirstCalls.size();
    bool matched = MatchLine(View(line), m);
    // At most one look-up for each place a name can end.
    size_t ends = 0;
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty line.
    for (size_t i = 0; i + 1 < line.size(); ++i)
      ends += (line[i] == ':' || line[i] == '(') && IsDigit(line[i + 1]);
    FUZZ_CHECK(sim::M().findFirstCalls.size() - calls <= ends);
    if (matched) CheckNamedFile(line, m);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sim::Reset();
  // A leading 'E' selects the every-file run; other inputs go through the unique and lead-in
  // strings below.
  if (size > 0 && data[0] == 'E') {
    in.Byte();
    return EveryFile(in);
  }
  sim::M().commandTail = in.Str(40);
  g_run.paramIndex = static_cast<int16_t>(in.Byte() % 4);
  g_run.name.Assign(View(in.Str(8)));
  g_run.extension.Assign(View(in.Str(4)));
  g_run.fileName.Assign(View(in.Str(79)));
  ExtensionEntry& row = g_config.rows[0];
  row.uniqueString.Assign(View(in.Str(16)));
  row.leadInString.Assign(View(in.Str(16)));
  SetUpMatchStrings(Row(1));
  std::string u = sim::S(g_run.uniqueString), l = sim::S(g_run.leadInString);
  FUZZ_CHECK(g_run.uniqueString.len <= cap::kMacroLine && g_run.leadInString.len <= cap::kMacroLine);
  // The strings must come out in upper case, because the checks below look for them in an
  // upper-case copy of the line.
  for (char c : u + l) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));

  std::string line = in.Rest().substr(0, cap::kListingLine);
  LineMatch m;
  if (!MatchLine(View(line), m)) return 0;
  std::string upper = line;
  for (char& c : upper) c = UpCase(c);
  FUZZ_CHECK(line.size() >= 2);
  FUZZ_CHECK(upper.find(u) != std::string::npos && upper.find(l) != std::string::npos);
  std::string digits = sim::S(m.lineDigits);
  // Together with the check that no digit follows, this means a longer run of digits may not be
  // reported as its first five.
  FUZZ_CHECK(digits.size() >= 1 && digits.size() <= 5 && AllDigits(digits));
  size_t start = m.lineEnd - 1 - digits.size();
  FUZZ_CHECK(m.lineEnd - 1 <= line.size() && line.substr(start, digits.size()) == digits);
  FUZZ_CHECK(m.lineEnd - 1 == line.size() || !IsDigit(line[m.lineEnd - 1]));
  // The source line is the first number behind the lead-in.
  size_t after = upper.find(l) + l.size();
  FUZZ_CHECK(start >= after);
  // An index into upper is valid in line too, since UpCase replaces one character by one.
  for (size_t i = after; i < start; ++i) FUZZ_CHECK(!IsDigit(line[i]));
  std::string column = sim::S(m.columnDigits);
  if (!m.hasColumn) {
    FUZZ_CHECK(column.empty());
    return 0;
  }
  FUZZ_CHECK(column.size() >= 1 && column.size() <= 3 && AllDigits(column));
  size_t colStart = m.columnEnd - 1 - column.size();
  // At least one and at most 10 characters lie between the numbers: with the line digits ending
  // before index 6, the column starts at 7 to 16.
  FUZZ_CHECK(colStart > m.lineEnd - 1 && colStart - (m.lineEnd - 1) <= 10);
  FUZZ_CHECK(line.substr(colStart, column.size()) == column);
  for (size_t i = m.lineEnd - 1; i < colStart; ++i) FUZZ_CHECK(line[i] != ':' && !IsDigit(line[i]));
  return 0;
}
