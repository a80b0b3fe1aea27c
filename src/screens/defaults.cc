#include "commands/commands.h"
#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "platform/platform.h"
#include "screens/screens.h"

namespace {

const char kRuleChar = static_cast<char>(0xC4);

void Write(const char* text) { ConsoleWrite(Sv(text)); }

void Repeat(char c, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) ConsoleWriteChar(c);
}

// The rule is the screen's own, so it is written in the console's character
// set on the host.
void Rule(uint8_t count) {
  if (!cap::kHostMessages) return Repeat(kRuleChar, count);
  for (uint8_t i = 0; i < count; ++i) ConsoleWriteGlyph(kRuleChar);
}

void NameLine(const char* head, const ShortString<cap::kFileName>& name) {
  Write(head);
  ConsoleWrite(name.View());
  ConsoleLineEnd();
}

void ShowRow(const RowText& row) {
  ZODADUDI_SCRATCH ShortString<cap::kCommandLine> command;
  command.Assign(row.commandLine.View());
  if (!g_run.fileName.Empty()) ExpandPlaceholders(command.Ref(), ExpandFor::Command);
  Write("   ");
  Repeat(' ', row.extension.Length() < 3 ? static_cast<uint8_t>(3 - row.extension.Length()) : 0);
  ConsoleWrite(row.extension.View());
  Write("      ");
  ConsoleWrite(command.View());
  ConsoleLineEnd();
  if (row.uniqueString.Empty()) return;
  Repeat(' ', 12);
  Write("Unique string: \"");
  ConsoleWrite(row.uniqueString.View());
  Write("\"   ");
  if (!row.leadInString.Empty()) {
    Write("Lead-in string: \"");
    ConsoleWrite(row.leadInString.View());
    Write("\"");
  }
  ConsoleLineEnd();
}

}  // namespace

void ShowMacro(const char* title, const MacroText& tmpl) {
  Write(title);
  Write(" macro:  ");
  // Line 1 ends in the "&" that joins the lines; it is not shown.
  StrView line1 = tmpl.line1.View();
  if (!tmpl.line2.Empty() && line1.len != 0) --line1.len;
  ConsoleWrite(line1);
  if (!tmpl.line2.Empty()) ConsoleWrite(tmpl.line2.View());
  ConsoleLineEnd();
  ConsoleLineEnd();
}

namespace {

// Named only when a bit is on, so that the screen is as it always was with
// the byte at 0.
void ShowExtensions() {
  // By bit, from bit 0.
  static const char* const kNames[] = {"GNU positions", "every error", "every file", "plain list", "swap"};
  bool any = false;
  for (uint8_t bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit) {
    if ((g_config.extensionFlags & (1u << bit)) == 0) continue;
    Write(any ? ", " : "Extensions in force: ");
    Write(kNames[bit]);
    any = true;
  }
  if (any) ConsoleLineEnd();
}

// The settings files read after the block (POSIX).
void ShowSettingsFiles() {
#if defined(ZODADUDI_POSIX_SIZES)
  const TextSettings* settings = TextSettingsInForce();
  if (settings == nullptr) return;
  for (uint8_t i = 0; i < settings->fileCount; ++i) {
    Write("Settings file: ");
    ConsoleWrite(settings->files[i].View());
    ConsoleLineEnd();
  }
#endif
}

// Where a cut is an error (POSIX), every command line that the screen shows
// expanded must fit before any of it is shown.
bool CommandLinesFit() {
  ZODADUDI_SCRATCH ShortString<cap::kCommandLine> command;
  bool whole = true;
  for (int16_t i = 1; i <= RowCount() && !g_run.fileName.Empty(); ++i) {
    command.Assign(Row(i).commandLine.View());
    whole = ExpandPlaceholders(command.Ref(), ExpandFor::Command) && whole;
  }
  if (FlagOn(g_config.q)) {
    command.Assign(QmacCommandLine().View());
    whole = ExpandPlaceholders(command.Ref(), ExpandFor::Command) && whole;
  }
  return ReportIfCut(whole, "Command line too long");
}

}  // namespace

void ShowDefaults() {
  if (cap::kCutIsError && !CommandLinesFit()) return;
  Write("ZODADUDI Defaults:");
  ConsoleLineEnd();
  ConsoleLineEnd();
  Write("Extension   Command Line");
  ConsoleLineEnd();
  Rule(9);
  Write("   ");
  Rule(64);
  ConsoleLineEnd();

  for (int16_t i = 1; i <= RowCount(); ++i) ShowRow(Row(i));

  if (!FlagOn(g_config.q)) {
    ConsoleLineEnd();
    Write("QEdit macro creation is disabled");
    ConsoleLineEnd();
    ShowExtensions();
    ShowSettingsFiles();
    return;
  }
  PauseForKey();
  NameLine("Error file: ", g_run.errorListingName);
  NameLine("Temp  file: ", g_run.tempFileName);
  NameLine("Macro file: ", g_run.macroFileName);
  ConsoleLineEnd();

  if (FlagOn(g_config.b)) ShowMacro("Startup", Macro(MacroSetting::Startup));
  ShowMacro("Jump to error", Macro(MacroSetting::JumpToError));
  if (FlagOn(g_config.w)) {
    ShowMacro("Next error", Macro(MacroSetting::NextError));
    ShowMacro("Prev error", Macro(MacroSetting::PrevError));
  }
  g_run.commandLine.Assign(QmacCommandLine().View());
  ExpandPlaceholders(g_run.commandLine.Ref(), ExpandFor::Command);
  Write("QMAC command line: ");
  ConsoleWrite(g_run.commandLine.View());
  ConsoleLineEnd();
  ShowExtensions();
  ShowSettingsFiles();
}
