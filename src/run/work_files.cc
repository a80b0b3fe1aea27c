#include "run/work_files.h"

#include "config/config.h"
#include "run/run_state.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

bool HasPathPart(StrView name) {
  for (uint16_t i = 0; i < name.len; ++i)
    if (name.data[i] == ':' || IsDirSeparator(name.data[i])) return true;
  return false;
}

void PrefixTempDir(ShortString<79>& name, StrView tempDir) {
  if (HasPathPart(name.View())) return;
  ShortString<255> joined;
  joined.Assign(tempDir);
  joined.Append(name);
  name.Assign(joined);
}

void SetUpWorkFiles() {
  if (!g_run.outputOverride.Empty()) g_config.errorListingName.Assign(g_run.outputOverride);
  if (!g_run.macroOverride.Empty()) g_config.macroFileName.Assign(g_run.macroOverride);

  ShortString<79> tempDir;
  GetEnvVar("TMP", tempDir.Ref());
  if (!tempDir.Empty()) {
    char last = tempDir.At(static_cast<uint8_t>(tempDir.Length() - 1));
    if (last != ':' && !IsDirSeparator(last)) tempDir.AppendChar('\\');
    PrefixTempDir(g_config.tempFileName, tempDir.View());
    PrefixTempDir(g_config.errorListingName, tempDir.View());
    PrefixTempDir(g_config.macroFileName, tempDir.View());
  }

  ShortString<67> dir;
  ShortString<8> name;
  ShortString<4> ext;
  SplitPath(g_config.errorListingName.View(), dir.Ref(), name.Ref(), ext.Ref());
  g_run.copyFileName.Assign(dir);
  g_run.copyFileName.Append(name);
  g_run.copyFileName.Append(".$$$");
}
