// Every file: for a row without unique and lead-in strings, an error line
// begins with the name of an existing file and a position right behind it.
// Relative names count from the folder that make has entered.
#include "config/config.h"
#include "listing/listing.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

namespace {

bool g_active = false;

// The current folder and the folders make has entered and not left, full,
// the innermost last; one that did not fit is kept empty.
ShortString<cap::kFileName> g_current;
const uint8_t kMaxFolders = 8;
ShortString<cap::kFileName> g_entered[kMaxFolders];
uint8_t g_depth = 0;

// The last name asked about and the answer, so that a run of lines naming
// one file costs one call.
ShortString<cap::kFileName> g_lastName;
bool g_lastAnswer = false;

char Separator() { return IsDirSeparator('/') ? '/' : '\\'; }

// Where '/' separates nothing (DOS), it stands for '\'. False when cut.
bool WithOwnSeparators(StrView name, StrRef out) {
  bool whole = StrAssign(out, name);
  uint16_t n = out.Len();
  for (uint16_t i = 0; i < n; ++i)
    if (out.data[i] == '/') out.data[i] = Separator();
  return whole;
}

bool StartsWith(StrView text, const char* head) {
  for (uint16_t i = 0; head[i] != 0; ++i)
    if (i >= text.len || text.data[i] != head[i]) return false;
  return true;
}

// The full name of a folder; false when it did not fit.
bool ExpandFolder(StrView dir, StrRef out) {
  ZODADUDI_SCRATCH ShortString<cap::kFileName> written;
  return WithOwnSeparators(dir, written.Ref()) && ExpandFullPath(written.View(), out);
}

// Drops entry i of the folders entered.
void DropFolder(uint8_t i) {
  __builtin_memmove(&g_entered[i], &g_entered[i + 1], (g_depth - i - 1) * sizeof g_entered[0]);
  --g_depth;
}

// "make: Entering directory '/src/sub'" and its "Leaving directory" line
// (make[1]:, gmake:, a backtick instead of the first quote).
void FollowMake(StrView text) {
  uint16_t blank = StrFindChar(text, ' ');
  if (blank == kNotFound || blank == 0 || text.data[blank - 1] != ':') return;
  StrView rest = SubView(text, static_cast<uint16_t>(blank + 1), text.len);
  bool entering = StartsWith(rest, "Entering directory ");
  if (!entering && !StartsWith(rest, "Leaving directory ")) return;
  uint16_t open = entering ? 19 : 18;
  if (open >= rest.len || (rest.data[open] != '\'' && rest.data[open] != '`')) return;
  uint16_t close = StrFindLastChar(rest, '\'');
  if (close == kNotFound || close <= open + 1) return;
  ZODADUDI_SCRATCH ShortString<cap::kFileName> dir;
  if (!ExpandFolder(SubView(rest, static_cast<uint16_t>(open + 1),
                            static_cast<uint16_t>(close - open - 1)),
                    dir.Ref()))
    dir.Clear();
  if (entering) {
    if (g_depth == kMaxFolders) DropFolder(0);  // the innermost are kept
    g_entered[g_depth++].Assign(dir);
    return;
  }
  // The innermost folder of that name closes; with make -j it need not be
  // the last one entered.
  for (uint8_t i = g_depth; i-- > 0;) {
    if (StrEqual(g_entered[i].View(), dir.View())) {
      DropFolder(i);
      return;
    }
  }
}

bool HasDrive(StrView name) { return !IsDirSeparator('/') && name.len >= 2 && name.data[1] == ':'; }

// The full name of a name written in a listing line. False when it does
// not fit, or is relative to a folder that did not.
bool FullNameOf(StrView written, StrRef out) {
  if (HasDrive(written)) return ExpandFullPath(written, out);
  StrView base = (g_depth > 0 ? g_entered[g_depth - 1] : g_current).View();
  bool relative = written.len == 0 || !IsDirSeparator(written.data[0]);
  if (base.len == 0) {
    if (relative) return false;
    base = g_current.View();  // for its drive
  }
  uint16_t rootLen = HasDrive(base) ? 2 : 0;
  return NormalizePath(SubView(base, 0, rootLen), SubView(base, rootLen, base.len), written,
                       Separator(), !cap::kHostNames, out);
}

StrView LastPart(StrView name) {
  uint16_t start = 0;
  for (uint16_t i = 0; i < name.len; ++i)
    if (IsDirSeparator(name.data[i])) start = static_cast<uint16_t>(i + 1);
  return SubView(name, start, static_cast<uint16_t>(name.len - start));
}

// True when name, as written in the line, is an existing regular file. The
// file system must find it under that name: on DOS not by an 8.3 cut.
bool NamesFile(StrView name) {
  for (uint16_t i = 0; i < name.len; ++i)
    if (name.data[i] == '?' || name.data[i] == '*') return false;
  ZODADUDI_SCRATCH ShortString<cap::kFileName> written;
  ZODADUDI_SCRATCH ShortString<cap::kFileName> full;
  if (!WithOwnSeparators(name, written.Ref()) || !FullNameOf(written.View(), full.Ref()))
    return false;
  // A full name is never empty, so the empty one of the start is no answer.
  if (StrEqual(full.View(), g_lastName.View())) return g_lastAnswer;
  g_lastName.Assign(full);
  ZODADUDI_SCRATCH ShortString<cap::kFileName> found;
  g_lastAnswer = FindRegularFile(full.View(), found.Ref()) &&
                 StrEqualIgnoringCase(LastPart(found.View()), LastPart(full.View()));
  return g_lastAnswer;
}

}  // namespace

void SetUpNamedFiles(const RowText& row) {
  g_active = (g_config.extensionFlags & kFlagEveryFile) != 0 && row.uniqueString.Empty() &&
             row.leadInString.Empty();
  g_depth = 0;
  g_lastName.Clear();
  if (g_active && !ExpandFolder(Sv("."), g_current.Ref())) g_current.Clear();
}

bool NamedFilesActive() { return g_active; }

StrView LastNamedFile() { return g_lastName.View(); }

bool MatchNamedFile(StrView text, LineMatch& match) {
  FollowMake(text);
  uint16_t start = 0;
  while (start < text.len && (text.data[start] == ' ' || text.data[start] == '\t')) ++start;
  const char* stop = text.data + text.len;
  const char* p = text.data + start + 1;
  while (p + 1 < stop) {
    // The name ends where a ':' or '(' comes right before a digit.
    p = FindAnyOf(p, stop - 1, ":(", 2);
    if (p + 1 >= stop) return false;
    uint16_t at = static_cast<uint16_t>(p - text.data);
    if (at - start > cap::kFileName) return false;
    ++p;
    if (!IsDigit(*p) || !NamesFile(SubView(text, start, static_cast<uint16_t>(at - start))))
      continue;
    NumberScan scan{text, at};
    if (MatchGnuNumbers(scan, match)) return true;
  }
  return false;
}
