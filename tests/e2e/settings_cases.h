// Settings files that both installers must refuse, with the message each
// names; the installer's own tests and the cross-installer tests share them.
#ifndef ZODADUDI_TESTS_E2E_SETTINGS_CASES_H
#define ZODADUDI_TESTS_E2E_SETTINGS_CASES_H

#include <string>
#include <vector>

namespace e2e {

struct BadSettings {
  std::string settings;
  std::string message;  // as zodadudi-install names it, file "settings.toml"
};

inline std::string ElevenRows() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "[[extensions]]\nextension = \"E" + std::to_string(i) + "\"\n";
  return s;
}

// "insertion_character = V" and blanks, width characters in all.
inline std::string PaddedKey(int value, size_t width) {
  std::string s = "insertion_character = " + std::to_string(value);
  return s + std::string(width - s.size(), ' ');
}

const char* const kByteOrderMark = "\xEF\xBB\xBF";

// Lines that both installers take; each sets the insertion character.
struct LineCase {
  std::string name;
  std::string settings;
  int insertion;
};

inline std::vector<LineCase> LineCases() {
  std::string bom = kByteOrderMark;
  return {
      {"a byte order mark", bom + "insertion_character = 41\n", 41},
      {"a byte order mark, then a line of 4096, CR LF", bom + PaddedKey(42, 4096) + "\r\n", 42},
      {"a comment line of 5000", "# " + std::string(4998, 'c') + "\ninsertion_character = 43\n", 43},
      {"an indented comment line of 9000 in bytes 80h to FFh, CR LF",
       "\t  #" + std::string(9000, '\xE9') + "\r\ninsertion_character = 44\r\n", 44},
      {"a line of 4096, CR LF", "# x\r\n" + PaddedKey(45, 4096) + "\r\n", 45},
      {"a line of 4096, LF", PaddedKey(46, 4096) + "\n", 46},
      {"a last line of 4096 without its line end", PaddedKey(47, 4096), 47},
  };
}

// One row giving two keys: the others are empty, whatever the row installed
// at its place held. shown is that row as show writes it.
const char* const kOneRowSettings = "[[extensions]]\nextension = \"C\"\ncommand = \"cc $F >$O\"\n";
const char* const kOneRowShown =
    "[[extensions]]\nextension = \"C\"\ncommand = \"cc $F >$O\"\nunique = \"\"\nlead_in = \"\"\n";

// A show text with its rows replaced by rows.
inline std::string WithRows(const std::string& shown, const std::string& rows) {
  size_t at = shown.find("\n[[extensions]]");
  return at == std::string::npos ? "(no rows in the show text)" : shown.substr(0, at + 1) + rows;
}

inline std::vector<BadSettings> BadSettingsCases() {
  const std::string tooLong = ": the line is longer than 4096 characters";
  return {
      {"temp_file = \"" + std::string(80, 'x') + "\"\n",
       "settings.toml:1: temp_file: is 80 characters long; the limit is 79"},
      {"qmac_command = \"" + std::string(128, 'x') + "\"\n", "qmac_command: is 128 characters long; the limit is 127"},
      {"[macros.startup]\nline2 = \"" + std::string(256, 'x') + "\"\n",
       "settings.toml:2: macros.startup.line2: is 256 characters long; the limit is 255"},
      {"[[extensions]]\nextension = \"ABCDE\"\n", "settings.toml:2: extensions[1].extension: is 5 characters long; the limit is 4"},
      {"[[extensions]]\ncommand = \"" + std::string(65, 'c') + "\"\n", "extensions[1].command: is 65 characters long; the limit is 64"},
      {"[[extensions]]\n[[extensions]]\nunique = \"" + std::string(17, 'u') + "\"\n",
       "settings.toml:3: extensions[2].unique: is 17 characters long; the limit is 16"},
      {"[[extensions]]\nlead_in = \"" + std::string(17, 'l') + "\"\n", "extensions[1].lead_in: is 17 characters long; the limit is 16"},
      {ElevenRows(), "extensions: has 11 rows; the limit is 10"},
      {"[flags]\nQ = \"yes\"\n", "settings.toml:2: flags.Q: must be true or false"},
      {"[flags]\nW = 1\n", "flags.W: must be true or false"},
      {"gnu_positions = 1\n", "settings.toml:1: gnu_positions: must be true or false"},
      {"every_error = \"true\"\n", "settings.toml:1: every_error: must be true or false"},
      {"every_file = 4\n", "settings.toml:1: every_file: must be true or false"},
      {"swap = \"on\"\n", "settings.toml:1: swap: must be true or false"},
      {"insertion_character = 256\n", "settings.toml:1: insertion_character: is 256; the limit is 0 to 255"},
      {"insertion_character = -1\n", "insertion_character: is -1; the limit is 0 to 255"},
      {"insertion_character = 99999999999\n", "insertion_character: is 99999999999; the limit is 0 to 255"},
      {"insertion_character = \"x\"\n", "insertion_character: must be an integer from 0 to 255"},
      // Values that would wrap to a byte in 32 bits: -4294967289 to 7.
      {"insertion_character = -4294967289\n",
       "settings.toml:1: insertion_character: is -4294967289; the limit is 0 to 255"},
      {"insertion_character = 4294967303\n", "insertion_character: is 4294967303; the limit is 0 to 255"},
      {"insertion_character = -2147483648\n", "insertion_character: is -2147483648; the limit is 0 to 255"},
      {"insertion_character = 2147483655\n", "insertion_character: is 2147483655; the limit is 0 to 255"},
      // No control character but the tab, in a string or a comment.
      {"qmac_command = \"a\x7F" "b\"\n", "settings.toml:1:"},
      {"qmac_command = \"a\x1F" "b\"\n", "settings.toml:1:"},
      {"insertion_character = 9  # a\x7F" "b\n", "settings.toml:1:"},
      {"colour = \"red\"\n", "settings.toml:1: colour: unknown key"},
      {"[flags]\nX = true\n", "settings.toml:2: flags.X: unknown key"},
      {"[[extensions]]\nextension = \"C\"\nflags = \"-O\"\n", "settings.toml:3: extensions[1].flags: unknown key"},
      {"[macros.startup]\nline3 = \"\"\n", "macros.startup.line3: unknown key"},
      {"error_listing = \"\\u0100.LST\"\n",
       "settings.toml:1: error_listing: holds the character U+0100, beyond U+00FF"},
      {"macro_file = \"x\nmacro_file = \"y\"\n", "settings.toml:1:"},
      {"macros = 3\n", "macros: must be a table"},
      {"extensions = 3\n", "extensions: must be an array of tables ([[extensions]])"},
      // A table header without a key once tripped the TOML library's own checks.
      {"[=]\n", "settings.toml:1:"},
      {std::string("[\0flags]\n", 9), "settings.toml:1:"},
      // So did a character beyond ASCII outside a string.
      {"insertion_character = 1 \xC2\xA1\n", "settings.toml:1:"},
      {"[flags]\nQ = \xC3\xA9\n", "settings.toml:2:"},
      // TOML allows no key twice, and no rows after extensions = [].
      {"[flags]\nQ = true\nQ = false\n", "settings.toml:3:"},
      {"extensions = []\n[[extensions]]\n", "settings.toml:2:"},
      {"[flags]\n[flags]\n", "settings.toml:2:"},
      // No line over 4096 characters but a comment line; a byte order mark
      // does not count.
      {PaddedKey(7, 4097) + "\n", "settings.toml:1" + tooLong},
      {kByteOrderMark + PaddedKey(7, 4097) + "\n", "settings.toml:1" + tooLong},
      {"[flags]\n" + std::string(5000, ' ') + "Q = true\n", "settings.toml:2" + tooLong},
      {"insertion_character = 7  # " + std::string(5000, 'c') + "\n", "settings.toml:1" + tooLong},
      {"# x\n" + std::string(4097, ' ') + "\n", "settings.toml:2" + tooLong},
      {"# " + std::string(4500, 'c') + "\x01\n", "settings.toml:1:"},
  };
}

}  // namespace e2e

#endif
