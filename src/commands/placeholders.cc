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

// One left-to-right pass over tmpl into out. The message ($X) takes at most
// messageRoom bytes in all; needed and message count the bytes that the whole
// expansion and its messages would take uncut (where a cut is an error).
// Inline: on DOS it has one caller.
__attribute__((always_inline)) inline bool Expand(StrView tmpl, StrRef out, ExpandFor use,
                                                  uint16_t messageRoom, uint32_t& needed,
                                                  uint32_t& message) {
  ZODADUDI_SCRATCH ShortString<cap::kMacroLine> result;
  result.Clear();
  needed = 0;
  message = 0;
  bool whole = true;
  uint16_t i = 0;
  uint16_t n = tmpl.len;
  while (i < n) {
    char c = tmpl.data[i];
    if (c != '$') {
      // The plain run up to the next placeholder at once.
      uint16_t next = StrFindChar(SubView(tmpl, i, static_cast<uint16_t>(n - i)), '$');
      uint16_t run = next == kNotFound ? static_cast<uint16_t>(n - i) : next;
      if (cap::kCutIsError) needed += run;
      whole = result.Append(SubView(tmpl, i, run)) && whole;
      i = static_cast<uint16_t>(i + run);
      continue;
    }
    if (i + 1 >= n) break;  // a lone '$' at the end is dropped
    char code = UpCase(tmpl.data[i + 1]);
    i = static_cast<uint16_t>(i + 2);
    ZODADUDI_SCRATCH Param param;
    StrView value{nullptr, 0};
    bool fileName = false;
    bool valueWhole = true;
    if (!ValueOf(code, param, value, fileName, valueWhole)) continue;
    whole = whole && valueWhole;
    if (value.len == 0) continue;
    if (cap::kCutIsError) {
      needed += value.len;
      if (code == 'X') {
        message += value.len;
        if (value.len > messageRoom) value.len = messageRoom;
        messageRoom = static_cast<uint16_t>(messageRoom - value.len);
      }
    }
    if (use == ExpandFor::Command)
      whole = AppendCommandValue(result.Ref(), value, fileName) && whole;
    else
      whole = result.Append(value) && whole;
  }
  return StrAssign(out, result.View()) && whole;
}

}  // namespace

bool ExpandPlaceholders(StrRef text, ExpandFor use) {
  ZODADUDI_SCRATCH ShortString<cap::kMacroLine> work;
  work.Assign(text.View());
  uint32_t needed, message;
  bool whole = Expand(work.View(), text, use, 0xFFFF, needed, message);
  if (whole || !cap::kCutIsError || use != ExpandFor::Text) return whole;
  // Where a cut is an error, $X alone is cut to fit: it gives up the bytes
  // that the rest of the line needs. More than it has is too long.
  uint32_t over = needed - text.cap;
  if (needed <= text.cap || over > message) return false;
  return Expand(work.View(), text, use, static_cast<uint16_t>(message - over), needed, message);
}
