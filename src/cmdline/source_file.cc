#include "cmdline/cmdline.h"
#include "config/config.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"

bool FileExists(StrView name) {
  ZODADUDI_SCRATCH ShortString<cap::kFileName> full;
  ExpandFullPath(name, full.Ref());
  return FindFirstAny(full.View()) == 0;
}

int16_t FindExtensionEntry(StrView ext) {
  ShortString<cap::kExtension> key;
  key.Assign(ext);
  int16_t found = 0;
  for (int16_t i = 1; i <= RowCount(); ++i) {
    // DOS names are upper case already; host names match in any case.
    StrView row = Row(i).extension.View();
    bool same = cap::kHostNames ? StrEqualIgnoringCase(row, key.View()) : StrEqual(row, key.View());
    if (same) found = i;
  }
  return found;
}

namespace {

// True when name + ext names an entry; on a hit fileName and extension take
// ext as it was spelt.
bool TryExtension(StrView ext) {
  ZODADUDI_SCRATCH ShortString<cap::kFileName> candidate;
  candidate.Assign(g_run.fileName);
  if (!candidate.Append(ext) || !FileExists(candidate.View())) return false;
  g_run.extension.Assign(ext);
  g_run.fileName.Append(ext);
  return true;
}

// Tries the table's extensions on fileName (ending in a dot); true on a hit.
// Host names try each row as written, then in lower and in upper case.
bool GuessExtension() {
  for (int16_t i = 1; i <= RowCount(); ++i) {
    StrView ext = Row(i).extension.View();
    if (TryExtension(ext)) return true;
    if (!cap::kHostNames) continue;
    ZODADUDI_SCRATCH ShortString<cap::kExtension> lower, upper;
    lower.Clear();
    upper.Clear();
    for (uint16_t k = 0; k < ext.len; ++k) {
      lower.AppendChar(LowCase(ext.data[k]));
      upper.AppendChar(UpCase(ext.data[k]));
    }
    if (!StrEqual(lower.View(), ext) && TryExtension(lower.View())) return true;
    if (!StrEqual(upper.View(), ext) && !StrEqual(upper.View(), lower.View()) &&
        TryExtension(upper.View()))
      return true;
  }
  return false;
}

// The part of the name that the "no dot anywhere" test looks at: the whole
// name on DOS, the last part with host names, whose folders often hold dots.
StrView DotTestPart(StrView full) {
  if (!cap::kHostNames) return full;
  uint16_t start = 0;
  for (uint16_t i = 0; i < full.len; ++i)
    if (IsDirSeparator(full.data[i])) start = static_cast<uint16_t>(i + 1);
  return SubView(full, start, static_cast<uint16_t>(full.len - start));
}

}  // namespace

void ResolveSourceFile(StrView param) {
  bool guessed = false;
  bool whole = ExpandFullPath(param, g_run.fileName.Ref());
  whole = SplitPath(g_run.fileName.View(), g_run.directory.Ref(), g_run.name.Ref(),
                    g_run.extension.Ref()) && whole;
  if (StrFindChar(DotTestPart(g_run.fileName.View()), '.') == kNotFound) {
    whole = g_run.fileName.AppendChar('.') && whole;
    if (FlagOn(g_config.g) && !g_run.specialExtensionGiven) guessed = GuessExtension();
  }
  // Nothing is built from a name that did not fit (POSIX): the usage follows.
  if (!ReportIfCut(whole, "File name too long")) {
    g_run.mode = RunMode::ShowUsage;
    return;
  }
  // A drive letter and colon lead the directory only where the target has drives.
  bool hasDrive = g_run.directory.Length() >= 2 && g_run.directory.At(1) == ':';
  g_run.drive.Clear();
  if (hasDrive) {
    g_run.drive.AppendChar(g_run.directory.At(0));
    StrDelete(g_run.directory.Ref(), 0, 2);
  }
  if (!g_run.directory.Empty())
    StrDelete(g_run.directory.Ref(), static_cast<uint16_t>(g_run.directory.Length() - 1), 1);
  if (!guessed) StrDelete(g_run.extension.Ref(), 0, 1);
}
