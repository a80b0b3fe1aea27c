// Expected macro source lines of the shipped templates.
#ifndef ZODADUDI_TESTS_E2E_MACROS_H
#define ZODADUDI_TESTS_E2E_MACROS_H

#include <string>

namespace e2e {

// Expects the listing window to be current: r is the line there, while s and c are the line and
// column in the previous window, where the cursor ends up.
inline std::string GotoPart(const std::string& r, const std::string& s, const std::string& c) {
  return "BegLine GotoLine \"" + r + "\" Return MakeCtrOfScreen PrevWindow BegLine GotoLine \"" + s +
         "\" Return GotoColumn \"" + c + "\" Return MakeCtrOfScreen";
}

inline std::string StartupLines(const std::string& file, const std::string& listing,
                                const std::string& r, const std::string& s, const std::string& c) {
  // The trailing & carries the macro on to the next line, so GotoPart's text has no MacroBegin of
  // its own.
  return "250 MacroBegin OneWindow EditFile \"" + file +
         "\" Return HorizontalWindow EditFile \"" + listing + "\" Return &\r\n" +
         GotoPart(r, s, c) + "\r\n";
}

inline std::string JumpLine(const std::string& k, const std::string& r, const std::string& s,
                            const std::string& c) {
  // GotoPart leaves the other window current, so NextWindow must come first for r to apply to the
  // listing again.
  return "@" + k + " MacroBegin NextWindow " + GotoPart(r, s, c) + "\r\n";
}

inline std::string NextPrevLines(const std::string& unique, char mark = '\xFF') {
  std::string i(1, mark);
  // Both macros share this tail: CursorRight steps past the found mark to copy the line number,
  // and RepeatFind reaches the next mark, before the column.
  std::string line2 =
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen\r\n";
  // Starting at EndLine for f10 and BegLine for f9 keeps the search from stopping on the current
  // line's own match.
  return "#f10 MacroBegin NextWindow EndLine Find \"" + unique + "\" Return \"I\" Return BegLine Find \"" +
         i + "\" Return \"I\" Return &\r\n" + line2 +
         "#f9  MacroBegin NextWindow BegLine Find \"" + unique +
         "\" Return \"IB\" Return BegLine Find \"" + i + "\" Return \"I\" Return &\r\n" + line2;
}

}  // namespace e2e

#endif
