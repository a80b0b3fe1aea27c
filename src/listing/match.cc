#include "commands/commands.h"
#include "run/run_state.h"
#include "listing/listing.h"

void UpperCaseInPlace(StrRef text) {
  uint16_t n = text.Len();
  for (uint16_t i = 0; i < n; ++i) text.data[i] = UpCase(text.data[i]);
}

namespace {

// $U and $L as SetUpMatchStrings left them, ready for the search of each line.
CaseFreeNeedle g_unique;
CaseFreeNeedle g_leadIn;
// $U is the source name, which with GNU positions counts only as a name.
bool g_uniqueIsName = false;

}  // namespace

void SetUpMatchStrings(const RowText& row) {
  // Only the row's own templates are expanded: the source name stands as it
  // is, so that a name holding a $ (a$b.c) is found.
  if (!row.uniqueString.Empty()) {
    g_run.uniqueString.Assign(row.uniqueString.View());
    ExpandPlaceholders(g_run.uniqueString.Ref(), ExpandFor::Text);
  } else {
    g_run.uniqueString.Assign(g_run.name);
    if (!g_run.extension.Empty()) {
      g_run.uniqueString.AppendChar('.');
      g_run.uniqueString.Append(g_run.extension);
    }
  }
  if (!row.leadInString.Empty()) {
    g_run.leadInString.Assign(row.leadInString.View());
    ExpandPlaceholders(g_run.leadInString.Ref(), ExpandFor::Text);
  } else {
    g_run.leadInString.Assign(g_run.uniqueString);
  }
  UpperCaseInPlace(g_run.uniqueString.Ref());
  UpperCaseInPlace(g_run.leadInString.Ref());
  PrepareNeedle(g_run.uniqueString.View(), g_unique);
  PrepareNeedle(g_run.leadInString.View(), g_leadIn);
  g_uniqueIsName = row.uniqueString.Empty() && (g_config.extensionFlags & kFlagGnuPositions) != 0;
  SetUpNamedFiles(row);
}

const CaseFreeNeedle& UniqueNeedle() { return g_unique; }

const CaseFreeNeedle* NeedleOfEveryErrorLine() {
  StrView u = g_unique.text;
  if (u.len == 0 || NamedFilesActive()) return nullptr;
  for (uint16_t i = 0; i < u.len; ++i)
    if (u.data[i] == '\r' || u.data[i] == '\n' || u.data[i] == 0x1A) return nullptr;
  return &g_unique;
}

namespace {

struct Cursor {
  NumberScan& scan;
  uint16_t skip;
  bool stop;
  bool colonStops;
  bool PastEnd() const { return scan.pos > scan.line.len; }
  char Current() const { return scan.line.data[scan.pos - 1]; }
  void Advance() {
    ++scan.pos;
    ++skip;
    stop = colonStops && !PastEnd() && Current() == ':';
  }
};

}  // namespace

bool ScanNumber(NumberScan& scan, uint8_t maxDigits, uint16_t maxSkip, bool colonStops,
                StrRef digits) {
  digits.SetLen(0);
  Cursor cur{scan, 0, false, colonStops};
  do {
    cur.Advance();
  } while (!(cur.PastEnd() || IsDigit(cur.Current()) || cur.stop || cur.skip > maxSkip));
  if (cur.PastEnd() || cur.stop || cur.skip > maxSkip) return false;
  uint16_t start = cur.scan.pos;
  do {
    cur.Advance();
  } while (!cur.PastEnd() && IsDigit(cur.Current()));
  uint16_t count = static_cast<uint16_t>(scan.pos - start);
  if (count > maxDigits) return false;
  StrAssign(digits, SubView(scan.line, static_cast<uint16_t>(start - 1), count));
  return true;
}

// GNU positions, "file:LINE:COL" or "file(LINE,COL)": the line's first digit
// is the first or second character after the lead-in; the column follows the
// line digits after exactly one ':' or ','.
bool MatchGnuNumbers(NumberScan& scan, LineMatch& match) {
  if (!ScanNumber(scan, 9, 2, false, match.lineDigits.Ref())) return false;
  match.lineEnd = scan.pos;
  uint16_t sep = scan.pos;  // 1-based: the character after the line digits
  if (sep + 1 > scan.line.len) return true;
  char c = scan.line.data[sep - 1];
  if ((c != ':' && c != ',') || !IsDigit(scan.line.data[sep])) return true;
  if (ScanNumber(scan, 5, 1, false, match.columnDigits.Ref())) {
    match.hasColumn = true;
    match.columnEnd = scan.pos;
  }
  return true;
}

namespace {

// A name begins the text or follows a blank, a separator, a parenthesis or
// a quote: "data.c:3" does not name a.c.
bool BeginsAName(StrView text, uint16_t at) {
  if (at == 0) return true;
  char c = text.data[at - 1];
  return c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '(' || c == '\'' || c == '"' ||
         c == '`';
}

uint16_t FindUnique(StrView text, uint16_t anchorFrom) {
  uint16_t at = StrFindPrepared(text, g_unique, anchorFrom);
  while (g_uniqueIsName && at != kNotFound && !BeginsAName(text, at)) {
    uint16_t from = static_cast<uint16_t>(at + 1);
    uint16_t next = StrFindPrepared(SubView(text, from, text.len), g_unique);
    at = next == kNotFound ? kNotFound : static_cast<uint16_t>(from + next);
  }
  return at;
}

}  // namespace

bool MatchLine(StrView line, LineMatch& match, uint16_t anchorFrom) {
  match.hasColumn = false;
  match.lineDigits.Clear();
  match.columnDigits.Clear();
  if (line.len <= 1) return false;
  // Searched as upper case without a copy; upper-casing leaves the digits and
  // colons that the number scans look at as they are.
  StrView text = SubView(line, 0, cap::kListingLine);
  if (NamedFilesActive()) return MatchNamedFile(text, match);
  uint16_t uniqueAt = FindUnique(text, anchorFrom);
  if (uniqueAt == kNotFound) return false;
  uint16_t at = StrEqual(g_run.leadInString.View(), g_run.uniqueString.View())
                    ? uniqueAt
                    : StrFindPrepared(text, g_leadIn);
  if (at == kNotFound) return false;
  NumberScan scan{text, static_cast<uint16_t>(at + g_run.leadInString.Length())};
  if ((g_config.extensionFlags & kFlagGnuPositions) != 0) return MatchGnuNumbers(scan, match);
  if (!ScanNumber(scan, 5, 256, false, match.lineDigits.Ref())) return false;
  match.lineEnd = scan.pos;
  --scan.pos;
  if (ScanNumber(scan, 3, 11, true, match.columnDigits.Ref())) {
    match.hasColumn = true;
    match.columnEnd = scan.pos;
  }
  return true;
}
