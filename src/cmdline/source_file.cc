#include "cmdline/cmdline.h"
#include "config/config.h"
#include "run/run_state.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

bool FileExists(StrView name) {
  ShortString<79> full;
  ExpandFullPath(name, full.Ref());
  return FindFirstAny(full.View()) == 0;
}

int16_t FindExtensionEntry(StrView ext) {
  ShortString<4> key;
  key.Assign(ext);
  int16_t found = 0;
  for (int16_t i = 1; i <= RowCount(); ++i)
    if (StrEqual(Row(i).extension.View(), key.View())) found = i;
  return found;
}

namespace {

// Tries the table's extensions on fileName (ending in a dot); true on a hit.
bool GuessExtension() {
  for (int16_t i = 1; i <= RowCount(); ++i) {
    ShortString<79> candidate;
    candidate.Assign(g_run.fileName);
    candidate.Append(Row(i).extension);
    if (FileExists(candidate.View())) {
      g_run.extension.Assign(Row(i).extension);
      g_run.fileName.Append(g_run.extension);
      return true;
    }
  }
  return false;
}

}  // namespace

void ResolveSourceFile(StrView param) {
  bool guessed = false;
  ExpandFullPath(param, g_run.fileName.Ref());
  SplitPath(g_run.fileName.View(), g_run.directory.Ref(), g_run.name.Ref(),
            g_run.extension.Ref());
  if (StrFindChar(g_run.fileName.View(), '.') < 0) {
    g_run.fileName.AppendChar('.');
    if (FlagOn(g_config.g) && !g_run.specialExtensionGiven) guessed = GuessExtension();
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
