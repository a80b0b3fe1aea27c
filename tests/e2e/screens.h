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

// The key pause as it shows when the key has come (or stdin has ended).
inline std::string Pause() {
  return "\nPress any key to continue \r" + std::string(25, ' ') + "\r";
}

inline std::string ErrorLine(const std::string& text, bool pause) {
  return "ZODADUDI Error:  " + text + "\n\a" + (pause ? Pause() : "");
}

}  // namespace e2e

#endif
