/*
 * Walks the parameters from number 1, turns the leading switches into changes of g_config and
 * g_run, and hands the first other parameter to ResolveSourceFile. NextParam loads the parameter
 * at g_run.paramIndex and derives the lead character and letter that LeadsSwitch and ApplySwitch
 * then read, so the index has to move before each further call. Errors travel through g_run.mode:
 * ShowUsage ends the loop and keeps FILE from being resolved. Afterwards paramIndex still stands
 * on FILE, from which $1 to $9 are counted.
 */
#include "cmdline/cmdline.h"
#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "platform/platform.h"

namespace {

ShortString<cap::kCurrentParam> g_param;
char g_leadChar = ' ';
char g_switchLetter = ' ';

// The value must not be empty. A first character that is no digit is taken itself; otherwise the
// value is a decimal byte code, so "5" gives byte 5 and "300" gives 44, its low byte. A number
// with a stray character, as in "12x", leaves the setting alone.
void SetInsertionChar(StrView value) {
  if (!IsDigit(value.data[0])) {
    g_config.insertionChar = static_cast<uint8_t>(value.data[0]);
    return;
  }
  // For 2147483648 the last digit 8 lowers the limit to 214748363, which 214748364 passes, so it
  // is refused; with a last digit 7 it is still taken.
  const uint32_t kMax = 2147483647u;
  uint32_t number = 0;
  for (uint16_t i = 0; i < value.len; ++i) {
    char c = value.data[i];
    if (!IsDigit(c)) return;
    uint32_t digit = static_cast<uint32_t>(c - '0');
    // Tested before it is taken, so that no value wraps past 32 bits.
    if (number > (kMax - digit) / 10) return;
    number = number * 10 + digit;
  }
  g_config.insertionChar = static_cast<uint8_t>(number & 0xFF);
}

void ReportUsageError(const char* text) {
  Report(MessageKind::Error, Sv(text));
  g_run.mode = RunMode::ShowUsage;
}

void ApplySwitch(StrView value) {
  char letter = g_switchLetter;
  if (letter >= '1' && letter <= '9') {
    g_run.specialExtensionGiven = true;
    // Builds "/1" for switch 1, the spelling of the table's own "/1" row.
    g_run.lookupExtension.Assign("/");
    g_run.lookupExtension.AppendChar(letter);
    return;
  }
  switch (letter) {
    case '?':
    case 'H':
      g_run.mode = RunMode::ShowUsage;
      break;
    case 'B':
      SetToggle(g_config.b, value);
      // Order counts: "/B /Q-" leaves q at 0, while "/Q- /B" leaves it at 1. Clearing b does not
      // touch q.
      if (FlagOn(g_config.b)) g_config.q = 1;
      break;
    case 'G':
    case 'N':
      SetToggle(g_config.g, value);
      break;
    case 'I':
      if (value.len == 0)
        ReportUsageError("Insertion character missing on /I switch");
      else
        SetInsertionChar(value);
      break;
    case 'O':
    case 'M':
      if (value.len == 0)
        ReportUsageError("File name missing on /O or /M switch");
      else if (letter == 'O')
        g_run.outputOverride.Assign(value);
      else
        g_run.macroOverride.Assign(value);
      break;
    case 'P':
      SetToggle(g_config.p, value);
      break;
    case 'Q':
      SetToggle(g_config.q, value);
      break;
    case 'S':
      g_run.mode = RunMode::ShowDefaults;
      break;
    case 'W':
      SetToggle(g_config.w, value);
      break;
    default: {
      ShortString<64> text;
      text.Assign("Unrecognized command switch \"");
      text.AppendChar(letter);
      text.AppendChar('"');
      Report(MessageKind::Error, text.View());
      g_run.mode = RunMode::ShowUsage;
      break;
    }
  }
}

// On the host a parameter that starts with '/' is FILE when its first part
// names an entry of the root folder ("/home/me/x.c"), a switch otherwise.
bool NamesRootEntry(StrView param) {
  uint16_t end = 1;
  while (end < param.len && !IsDirSeparator(param.data[end])) ++end;
  // "/" alone has no first part and stays a switch, which ApplySwitch then reports with a blank
  // letter.
  if (end == 1) return false;
  return FindFirstAny(SubView(param, 0, end)) == 0;
}

bool LeadsSwitch() {
  if (g_leadChar == '/') return !cap::kHostCommandLine || !NamesRootEntry(g_param.View());
  return g_leadChar == '-';
}

// The host's own words among the switches: "--" ends them, "--help" and
// "--version" pick a screen.
enum class HostWord : uint8_t { None, EndOfSwitches, Help, Version };

HostWord HostWordOf(StrView param) {
  if (StrEqual(param, Sv("--"))) return HostWord::EndOfSwitches;
  if (StrEqual(param, Sv("--help"))) return HostWord::Help;
  if (StrEqual(param, Sv("--version"))) return HostWord::Version;
  return HostWord::None;
}

}  // namespace

void NextParam() {
  if (!ReportIfCut(ParamStr(g_run.paramIndex, g_param.Ref()), "Parameter too long")) {
    // A cut parameter must not be acted on; emptied, it has the lead character ' ', which also
    // ends the switch loop.
    g_param.Clear();
    g_run.mode = RunMode::ShowUsage;
  }
  g_leadChar = g_param.Empty() ? ' ' : g_param.At(0);
  g_switchLetter = g_param.Length() < 2 ? ' ' : UpCase(g_param.At(1));
}

void SetToggle(uint8_t& flag, StrView value) {
  if (value.len == 0 || value.data[0] == '+')
    flag = 1;
  else if (value.data[0] == '-')
    flag = 0;
  else
    flag = FlagOn(flag) ? 0 : 1;
}

void ParseCommandLine() {
  g_run.paramIndex = 1;
  NextParam();
  bool firstIsQuery = g_param.Length() == 1 && g_param.At(0) == '?';
  // This overwrites a ShowUsage that NextParam may just have set, hence the second look at the
  // error state below.
  g_run.mode = (ParamCount() >= 1 && !firstIsQuery) ? RunMode::Compile : RunMode::ShowUsage;
  // A value that was too long (POSIX) has been reported: the usage follows.
  if (!NoErrorYet()) g_run.mode = RunMode::ShowUsage;

  while (LeadsSwitch() && g_run.mode != RunMode::ShowUsage) {
    HostWord word = cap::kHostCommandLine ? HostWordOf(g_param.View()) : HostWord::None;
    if (word == HostWord::EndOfSwitches) {
      // Steps over "--" and leaves the loop, so the next parameter is FILE even when it starts
      // with '-'.
      ++g_run.paramIndex;
      NextParam();
      break;
    }
    if (word == HostWord::Help || word == HostWord::Version) {
      // Shown even when a settings file was refused: they tell how to mend it.
      g_run.mode = word == HostWord::Help ? RunMode::ShowUsage : RunMode::ShowVersion;
      if (cap::kSettingsFiles) g_run.settingsNotNeeded = true;
    } else {
      ShortString<cap::kSwitchValue> value;
      // The value is what follows the letter in the same parameter: "/Ox.lst" gives "x.lst".
      value.Assign(SubView(g_param.View(), 2, cap::kCurrentParam));
      ApplySwitch(value.View());
    }
    ++g_run.paramIndex;
    NextParam();
  }
  if (g_run.mode == RunMode::ShowUsage) return;
  if (cap::kHostCommandLine && g_run.mode == RunMode::ShowVersion) return;

  if (g_param.Empty()) {
    if (g_run.mode == RunMode::ShowDefaults) {
      g_run.fileName.Clear();
    } else {
      ReportUsageError("File name missing");
    }
    return;
  }
  ResolveSourceFile(g_param.View());
}
