// MatchLine after SetUpMatchStrings on random unique and lead-in strings.
#include "config/config.h"
#include "run/run_state.h"
#include "fuzz/fuzz_input.h"
#include "listing/listing.h"
#include "sim/sim.h"

static bool AllDigits(const std::string& s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sim::Reset();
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
  for (char c : u + l) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));

  std::string line = in.Rest().substr(0, cap::kListingLine);
  LineMatch m;
  if (!MatchLine(View(line), m)) return 0;
  std::string upper = line;
  for (char& c : upper) c = UpCase(c);
  FUZZ_CHECK(line.size() >= 2);
  FUZZ_CHECK(upper.find(u) != std::string::npos && upper.find(l) != std::string::npos);
  std::string digits = sim::S(m.lineDigits);
  FUZZ_CHECK(digits.size() >= 1 && digits.size() <= 5 && AllDigits(digits));
  size_t start = m.lineEnd - 1 - digits.size();
  FUZZ_CHECK(m.lineEnd - 1 <= line.size() && line.substr(start, digits.size()) == digits);
  FUZZ_CHECK(m.lineEnd - 1 == line.size() || !IsDigit(line[m.lineEnd - 1]));
  // The source line is the first number behind the lead-in.
  size_t after = upper.find(l) + l.size();
  FUZZ_CHECK(start >= after);
  for (size_t i = after; i < start; ++i) FUZZ_CHECK(!IsDigit(line[i]));
  std::string column = sim::S(m.columnDigits);
  if (!m.hasColumn) {
    FUZZ_CHECK(column.empty());
    return 0;
  }
  FUZZ_CHECK(column.size() >= 1 && column.size() <= 3 && AllDigits(column));
  size_t colStart = m.columnEnd - 1 - column.size();
  FUZZ_CHECK(colStart > m.lineEnd - 1 && colStart - (m.lineEnd - 1) <= 10);
  FUZZ_CHECK(line.substr(colStart, column.size()) == column);
  for (size_t i = m.lineEnd - 1; i < colStart; ++i) FUZZ_CHECK(line[i] != ':' && !IsDigit(line[i]));
  return 0;
}
