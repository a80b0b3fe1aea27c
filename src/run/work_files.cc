#include "run/work_files.h"

#include "config/config.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"

bool HasPathPart(StrView name) {
  for (uint16_t i = 0; i < name.len; ++i)
    if (name.data[i] == ':' || IsDirSeparator(name.data[i])) return true;
  return false;
}

bool PrefixTempDir(StrRef name, StrView tempDir) {
  if (HasPathPart(name.View())) return true;
  ZODADUDI_SCRATCH ShortString<cap::kJoinedPath> joined;
  joined.Assign(tempDir);
  joined.Append(name.View());
  return StrAssign(name, joined.View());
}

namespace {

// The block's name, then the override, then TMP's folder in front.
bool SetUpName(ShortString<cap::kFileName>& name, StrView installed,
               const ShortString<cap::kFileName>* override, StrView tempDir) {
  name.Assign(override == nullptr || override->Empty() ? installed : override->View());
  return tempDir.len == 0 || PrefixTempDir(name.Ref(), tempDir);
}

// The length of the folder part: up to the last separator or colon.
uint16_t FolderEnd(StrView path) {
  uint16_t end = 0;
  for (uint16_t i = 0; i < path.len; ++i)
    if (path.data[i] == ':' || IsDirSeparator(path.data[i])) end = static_cast<uint16_t>(i + 1);
  return end;
}

// The macro source becomes the macro file by a rename: it lies in that
// folder, so that the rename stays on one file system and drive, and under a
// name of its own. False when the name was cut.
bool PlaceMacroSource() {
  StrRef temp = g_run.tempFileName.Ref();
  StrDelete(temp, 0, FolderEnd(temp.View()));
  StrView macro = g_run.macroFileName.View();
  bool whole = PrefixTempDir(temp, SubView(macro, 0, FolderEnd(macro)));
  // Never the macro file's own name as the file system sees it.
  if (temp.Len() > 0 && SameFileName(temp.View(), macro)) {
    char& last = temp.data[temp.Len() - 1];
    last = last == '$' ? '#' : '$';
  }
  return whole;
}

}  // namespace

void SetUpWorkFiles() {
  ZODADUDI_SCRATCH ShortString<cap::kJoinedPath> tempDir;
  bool whole = GetEnvVar("TMP", tempDir.Ref());
  if (!cap::kCutIsError) tempDir.Assign(SubView(tempDir.View(), 0, 79));
  if (!tempDir.Empty()) {
    char last = tempDir.At(static_cast<uint16_t>(tempDir.Length() - 1));
    if (last != ':' && !IsDirSeparator(last)) tempDir.AppendChar('\\');
  }
  whole = SetUpName(g_run.tempFileName, Name(NameSetting::TempFile).View(), nullptr,
                    tempDir.View()) && whole;
  whole = SetUpName(g_run.errorListingName, Name(NameSetting::ErrorListing).View(), &g_run.outputOverride,
                    tempDir.View()) && whole;
  whole = SetUpName(g_run.macroFileName, Name(NameSetting::MacroFile).View(), &g_run.macroOverride,
                    tempDir.View()) && whole;

  // The copy sits in the listing's own folder.
  ZODADUDI_SCRATCH ShortString<cap::kFileName> dir, name, ext;
  SplitPath(g_run.errorListingName.View(), dir.Ref(), name.Ref(), ext.Ref());
  g_run.copyFileName.Assign(dir);
  g_run.copyFileName.Append(name);
  whole = g_run.copyFileName.Append(".$$$") && whole;
  // Never the listing's own name as the file system sees it: a listing
  // NAME.$$$ (or NAME.$$$X on DOS) gets the copy NAME.$$C.
  if (SameFileName(g_run.copyFileName.View(), g_run.errorListingName.View()))
    g_run.copyFileName.chars[g_run.copyFileName.Length() - 1] = 'C';
  if (MacroSourceIsTheList()) whole = PlaceMacroSource() && whole;
  ReportIfCut(whole, "Working file name too long (TMP, /O or /M)");
}
