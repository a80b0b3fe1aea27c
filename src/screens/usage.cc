/*
 * Prints the usage screen with the defaults now in force, not fixed ones: flags and the insertion
 * character come from g_config, the file names from g_run. SetUpWorkFiles has to fill those names
 * first, or their lines show blanks.
 */
#include "config/config.h"
#include "run/run_state.h"
#include "platform/platform.h"
#include "screens/screens.h"

namespace {

void Line(const char* text) {
  ConsoleWrite(Sv(text));
  ConsoleLineEnd();
}

void FlagLine(const char* head, uint8_t flag, const char* text) {
  ConsoleWrite(Sv(head));
  WriteOnOff(flag);
  Line(text);
}

}  // namespace

// Both texts have the same width, so the descriptions after them line up whatever the flag is.
void WriteOnOff(uint8_t flag) {
  ConsoleWrite(Sv(FlagOn(flag) ? "Default: ON  (+):  " : "Default: OFF (-):  "));
}

void ShowUsage() {
  Line("");
  Line("ZODADUDI:  " ZODADUDI_VERSION_TEXT);
  Line("");
  Line("ZODADUDI /S /G /Q /B /W /P /Ichar /Ofile /Mfile /#  FILE  opts...");
  Line("");
  Line("/S        Shows TEV's current configurable defaults");
  FlagLine("/G+ /G-   ", g_config.g, "Guess or don't guess a missing file extension");
  FlagLine("/Q+ /Q-   ", g_config.q, "Create or don't create a QEdit binary macro file");
  FlagLine("/B+ /B-   ", g_config.b, "Batch mode:  create autoexec macro for QEdit");
  FlagLine("/W+ /W-   ", g_config.w, "Write or don't write copy of error file");
  FlagLine("/P+ /P-   ", g_config.p, "Pause or don't pause for keystroke after an error");

  // Room for three decimal digits, the width the column below is padded to.
  ShortString<3> code;
  StrAppendDecimal(code.Ref(), g_config.insertionChar);
  ConsoleWrite(Sv("/Ichar    Default: CHR( "));
  // Right-aligns the code: 26 gets one blank in front, 7 gets two, 254 none.
  for (uint8_t i = code.Length(); i < 3; ++i) ConsoleWriteChar(' ');
  ConsoleWrite(code.View());
  Line(" ):  Char to be Inserted before row/col in output");

  ConsoleWrite(Sv("/Ofile    Default: "));
  // The name as worked out for this run: ERR.LST shows as C:\T\ERR.LST when TMP is C:\T, and a
  // name that has a path part stays as it is.
  ConsoleWrite(g_run.errorListingName.View());
  Line(":  File to which Output will be redirected");
  ConsoleWrite(Sv("/Mfile    Default: "));
  ConsoleWrite(g_run.macroFileName.View());
  Line(":  QEdit Macro file name to be generated");
  Line("/#        i.e. /1 thru /9, uses the specified special");
  Line("          extension definition instead of the file's extension");
  Line("FILE      is source file to compile.");
  Line("opts      are options to be passed to compiler commmand line");
  Line("");
  // The host's screen ends with its own way to set defaults, so the return keeps the TEV.EXE lines
  // for the other build.
  if (cap::kHostMessages) {
    Line("Install defaults with zodadudi-install, or set them in the settings file");
    Line("~/.config/zodadudi/settings.toml ($ZODADUDI_SETTINGS names another one)");
    return;
  }
  Line("Use the full version of TEV.EXE to install defaults used");
  Line("Example:  TEV /Ctevsmall.exe");
}

