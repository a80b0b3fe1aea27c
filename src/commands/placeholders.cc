#include "commands/commands.h"
#include "config/config.h"
#include "run/run_state.h"
#include "platform/platform.h"

namespace {

// The value a code stands for; fileName tells whether it names a file.
typedef ShortString<cap::kParam> Param;

// The value a code stands for; fileName tells whether it names a file, whole
// whether it came whole.
bool ValueOf(char code, Param& param, StrView& value, bool& fileName, bool& whole) {
  fileName = false;
  if (code >= '1' && code <= '9') {
    whole = ParamStr(static_cast<int16_t>(g_run.paramIndex + (code - '0')), param.Ref());
    value = param.View();
    return true;
  }
  switch (code) {
    case '$': value = Sv("$"); return true;
    case 'C': value = g_run.sourceColumn.View(); return true;
    case 'D': value = g_run.drive.View(); fileName = true; return true;
    case 'E': value = g_run.extension.View(); fileName = true; return true;
    case 'F': value = g_run.fileName.View(); fileName = true; return true;
    case 'G': value = g_run.errorFile.View(); fileName = true; return true;
    case 'I': value = StrView{reinterpret_cast<const char*>(&g_config.insertionChar), 1}; return true;
    case 'K': value = g_run.errorNumber.View(); return true;
    case 'L': value = g_run.leadInString.View(); return true;
    case 'M': value = g_run.macroFileName.View(); fileName = true; return true;
    case 'N': value = g_run.name.View(); fileName = true; return true;
    case 'O': value = g_run.errorListingName.View(); fileName = true; return true;
    case 'P': value = g_run.directory.View(); fileName = true; return true;
    case 'R': value = g_run.listingRow.View(); return true;
    case 'S': value = g_run.sourceLine.View(); return true;
    case 'T': value = g_run.tempFileName.View(); fileName = true; return true;
    case 'U': value = g_run.uniqueString.View(); return true;
    case 'X': value = g_run.errorMessage.View(); return true;
    case 'Y':
      // ":" and the column, or nothing without one.
      param.Clear();
      if (!g_run.sourceColumn.Empty()) {
        param.AppendChar(':');
        param.Append(g_run.sourceColumn);
      }
      value = param.View();
      return true;
    default: return false;
  }
}

}  // namespace

bool ExpandPlaceholders(StrRef text, ExpandFor use) {
  ZODADUDI_SCRATCH ShortString<cap::kMacroLine> work;
  work.Assign(text.View());
  ZODADUDI_SCRATCH ShortString<cap::kMacroLine> result;
  result.Clear();
  bool whole = true;
  uint16_t i = 0;
  uint16_t n = work.Length();
  while (i < n) {
    char c = work.At(i);
    if (c != '$') {
      // The plain run up to the next placeholder at once.
      uint16_t next = StrFindChar(SubView(work.View(), i, static_cast<uint16_t>(n - i)), '$');
      uint16_t run = next == kNotFound ? static_cast<uint16_t>(n - i) : next;
      whole = result.Append(SubView(work.View(), i, run)) && whole;
      i = static_cast<uint16_t>(i + run);
      continue;
    }
    if (i + 1 >= n) break;  // a lone '$' at the end is dropped
    char code = UpCase(work.At(static_cast<uint16_t>(i + 1)));
    i = static_cast<uint16_t>(i + 2);
    ZODADUDI_SCRATCH Param param;
    StrView value{nullptr, 0};
    bool fileName = false;
    bool valueWhole = true;
    if (!ValueOf(code, param, value, fileName, valueWhole)) continue;
    whole = whole && valueWhole;
    if (value.len == 0) continue;
    if (use == ExpandFor::Command)
      whole = AppendCommandValue(result.Ref(), value, fileName) && whole;
    else
      whole = result.Append(value) && whole;
  }
  return StrAssign(text, result.View()) && whole;
}
