#include "commands/commands.h"
#include "config/config.h"
#include "run/run_state.h"
#include "platform/platform.h"

namespace {

// The value a code stands for; fileName tells whether it names a file.
bool ValueOf(char code, ShortString<127>& param, StrView& value, bool& fileName) {
  fileName = false;
  if (code >= '1' && code <= '9') {
    ParamStr(static_cast<int16_t>(g_run.paramIndex + (code - '0')), param.Ref());
    value = param.View();
    return true;
  }
  switch (code) {
    case '$': value = Sv("$"); return true;
    case 'C': value = g_run.sourceColumn.View(); return true;
    case 'D': value = g_run.drive.View(); fileName = true; return true;
    case 'E': value = g_run.extension.View(); fileName = true; return true;
    case 'F': value = g_run.fileName.View(); fileName = true; return true;
    case 'I': value = StrView{reinterpret_cast<const char*>(&g_config.insertionChar), 1}; return true;
    case 'K': value = g_run.errorNumber.View(); return true;
    case 'L': value = g_run.leadInString.View(); return true;
    case 'M': value = g_config.macroFileName.View(); fileName = true; return true;
    case 'N': value = g_run.name.View(); fileName = true; return true;
    case 'O': value = g_config.errorListingName.View(); fileName = true; return true;
    case 'P': value = g_run.directory.View(); fileName = true; return true;
    case 'R': value = g_run.listingRow.View(); return true;
    case 'S': value = g_run.sourceLine.View(); return true;
    case 'T': value = g_config.tempFileName.View(); fileName = true; return true;
    case 'U': value = g_run.uniqueString.View(); return true;
    default: return false;
  }
}

}  // namespace

void ExpandPlaceholders(StrRef text, ExpandFor use) {
  ShortString<255> work;
  work.Assign(StrView{text.data, *text.len > text.cap ? text.cap : *text.len});
  ShortString<255> result;
  uint16_t i = 0;
  uint16_t n = work.Length();
  while (i < n) {
    char c = work.At(static_cast<uint8_t>(i));
    if (c != '$') {
      result.AppendChar(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // a lone '$' at the end is dropped
    char code = UpCase(work.At(static_cast<uint8_t>(i + 1)));
    i = static_cast<uint16_t>(i + 2);
    ShortString<127> param;
    StrView value{nullptr, 0};
    bool fileName = false;
    if (!ValueOf(code, param, value, fileName) || value.len == 0) continue;
    if (use == ExpandFor::Command)
      AppendCommandValue(result.Ref(), value, fileName);
    else
      result.Append(value);
  }
  StrAssign(text, result.View());
}
