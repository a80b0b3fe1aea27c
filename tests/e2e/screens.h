// Expected screens and messages of the POSIX program, built from their parts.
#ifndef ZODADUDI_TESTS_E2E_SCREENS_H
#define ZODADUDI_TESTS_E2E_SCREENS_H

#include <string>

namespace e2e {

struct Settings {
  bool g = true, q = true, b = true, w = true, p = true;
  int insertion = 255;
  std::string listing = ".\\ERRORS.LST";
  std::string macro = ".\\ERRORS.MAC";
};

inline std::string OnOff(bool on) { return on ? "Default: ON  (+):  " : "Default: OFF (-):  "; }

// The usage screen as the DOS program shows it (CrLf makes its line ends).
inline std::string UsageScreen(const Settings& s = Settings()) {
  std::string code = std::to_string(s.insertion);
  code = std::string(3 - code.size(), ' ') + code;
  return "\n"
         "ZODADUDI:  Tevrunner  2.08  17-Nov-1989\n"
         "\n"
         "ZODADUDI /S /G /Q /B /W /P /Ichar /Ofile /Mfile /#  FILE  opts...\n"
         "\n"
         "/S        Shows TEV's current configurable defaults\n"
         "/G+ /G-   " + OnOff(s.g) + "Guess or don't guess a missing file extension\n"
         "/Q+ /Q-   " + OnOff(s.q) + "Create or don't create a QEdit binary macro file\n"
         "/B+ /B-   " + OnOff(s.b) + "Batch mode:  create autoexec macro for QEdit\n"
         "/W+ /W-   " + OnOff(s.w) + "Write or don't write copy of error file\n"
         "/P+ /P-   " + OnOff(s.p) + "Pause or don't pause for keystroke after an error\n"
         "/Ichar    Default: CHR( " + code + " ):  Char to be Inserted before row/col in output\n"
         "/Ofile    Default: " + s.listing + ":  File to which Output will be redirected\n"
         "/Mfile    Default: " + s.macro + ":  QEdit Macro file name to be generated\n"
         "/#        i.e. /1 thru /9, uses the specified special\n"
         "          extension definition instead of the file's extension\n"
         "FILE      is source file to compile.\n"
         "opts      are options to be passed to compiler commmand line\n"
         "\n"
         "Use the full version of TEV.EXE to install defaults used\n"
         "Example:  TEV /Ctevsmall.exe\n";
}

// The POSIX program's usage screen: it ends with its own way to change the
// defaults.
inline std::string PosixUsageScreen(const Settings& s = Settings()) {
  std::string dos = UsageScreen(s);
  std::string end = "Use the full version of TEV.EXE";
  return dos.substr(0, dos.find(end)) +
         "Install defaults with zodadudi-install, or set them in the settings file\n"
         "~/.config/zodadudi/settings.toml ($ZODADUDI_SETTINGS names another one)\n";
}

// The key pause as it shows when the key has come (or stdin has ended).
inline std::string Pause() {
  return "\nPress any key to continue \r" + std::string(25, ' ') + "\r";
}

// An error message and its bell, then the pause when P is on, on the one
// console of the DOS program.
inline std::string ErrorLine(const std::string& text, bool pause) {
  return "ZODADUDI Error:  " + text + "\n\a" + (pause ? Pause() : "");
}

// An error message and its bell as the POSIX program writes them to
// standard error; the pause goes to standard output.
inline std::string ErrorText(const std::string& text) { return "ZODADUDI Error:  " + text + "\n\a"; }

// The POSIX program's closing line of a compile run with Q on.
inline std::string Closing(int errors, int files, const std::string& macroFile = ".\\ERRORS.MAC") {
  if (errors == 0) return "ZODADUDI:  No errors\n";
  auto count = [](int n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  return "ZODADUDI:  " + count(errors, "error") + " in " + count(files, "file") + ": " + macroFile + "\n";
}

}  // namespace e2e

#endif

namespace e2e {

// The defaults screen of the shipped block; rows come expanded when dir is
// given (FILE was DIR/FOO.PAS, or DIR\FOO.PAS on DOS).
inline std::string DefaultsScreen(const std::string& dir = "", bool q = true,
                                  const std::string& listing = ".\\ERRORS.LST",
                                  const std::string& temp = "$TEV$.TMP",
                                  const std::string& macro = ".\\ERRORS.MAC",
                                  const std::string& qmac = "QMAC ./ERRORS.MAC '$TEV$.TMP' B N",
                                  bool dos = false) {
  bool x = !dir.empty();
  std::string f = x ? dir + (dos ? "\\FOO.PAS" : "/FOO.PAS") : "$F";
  std::string o = x ? (dos ? ".\\ERRORS.LST" : "./ERRORS.LST") : "$O";
  std::string rule = std::string(9, '\xC4') + "   " + std::string(64, '\xC4');
  std::string s = "ZODADUDI Defaults:\n\nExtension   Command Line\n" + rule + "\n";
  s += "   ASM      tasm " + f + " >" + o + "\n";
  s += "            Unique string: \"** $F\"   \n";
  s += "   BAS      bc  /Z    " + f + ";  >" + o + "\n";
  s += "     C      tcc -c -w " + f + "   >" + o + "\n";
  s += "   FOR      fl  /c    " + f + "   >" + o + "\n";
  s += "   MOD      m2comp " + f + " >" + o + "\n";
  s += "            Unique string: \"File: $F\"   Lead-in string: \", Line \"\n";
  s += "   PAS      tpc /q    " + f + "   >" + o + "\n";
  s += "   PRG      dbc.bat   " + std::string(x ? "FOO" : "$N") + "    " + o + "\n";
  s += "            Unique string: \"Line #:\"   \n";
  s += "   SLT      cs        " + f + "   >" + o + "\n";
  s += x ? "    /1      grep -o+n+r+           " + f + "  >" + o + "\n"
         : "    /1      grep -o+n+r+ $1 $2 $3 $4 $5 $6 $7 $8 $9  $F  >$O\n";
  s += "    /2      make  " + std::string(x ? "FOO" : "$N") + "\n";
  if (!q) return s + "\nQEdit macro creation is disabled\n";
  std::string line2 =
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen";
  s += Pause();
  s += "Error file: " + listing + "\nTemp  file: " + temp + "\nMacro file: " + macro + "\n\n";
  s += "Startup macro:  250 MacroBegin OneWindow EditFile \"$F\" Return HorizontalWindow EditFile "
       "\"$O\" Return BegLine GotoLine \"$R\" Return MakeCtrOfScreen PrevWindow BegLine GotoLine "
       "\"$S\" Return GotoColumn \"$C\" Return MakeCtrOfScreen\n\n";
  s += "Jump to error macro:  @$K MacroBegin NextWindow BegLine GotoLine \"$R\" Return "
       "MakeCtrOfScreen PrevWindow BegLine GotoLine \"$S\" Return GotoColumn \"$C\" Return "
       "MakeCtrOfScreen\n\n";
  s += "Next error macro:  #f10 MacroBegin NextWindow EndLine Find \"$U\" Return \"I\" Return "
       "BegLine Find \"$I\" Return \"I\" Return " + line2 + "\n\n";
  s += "Prev error macro:  #f9  MacroBegin NextWindow BegLine Find \"$U\" Return \"IB\" Return "
       "BegLine Find \"$I\" Return \"I\" Return " + line2 + "\n\n";
  s += "QMAC command line: " + qmac + "\n";
  return s;
}

// The defaults screen's rule as the POSIX program writes it under a UTF-8
// locale: U+2500 for each CP437 C4h.
inline std::string Utf8Rule() {
  std::string dash = "\xE2\x94\x80";
  std::string s;
  for (int i = 0; i < 9; ++i) s += dash;
  s += "   ";
  for (int i = 0; i < 64; ++i) s += dash;
  return s;
}

inline std::string WithUtf8Rule(std::string screen) {
  std::string cp437 = std::string(9, '\xC4') + "   " + std::string(64, '\xC4');
  size_t at = screen.find(cp437);
  return at == std::string::npos ? screen : screen.replace(at, cp437.size(), Utf8Rule());
}

// A POSIX screen as the DOS program shows it: CR LF line ends.
inline std::string CrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace e2e
