// The configuration block as a TOML document a person can read and edit.
#ifndef ZODADUDI_INSTALLER_SETTINGS_H
#define ZODADUDI_INSTALLER_SETTINGS_H

#include <string>
#include <vector>

#include "config/config.h"
#include "installer/keys.h"

namespace installer {

// dos: the text as ZODAINST SHOW writes it, with CR LF line ends.
std::string ShowSettings(const ConfigBlock& block, const std::string& programName, bool dos = false);

// The text as toml++ takes it: DOS text ends at a Ctrl-Z, and a raw byte
// 80h..FFh in a basic string stands for that byte (written \u00XX here);
// in a comment it is any character.
std::string FromDosText(const std::string& text);

// Validates the whole document, then applies it to block. A key left out
// keeps the block's value; a row given starts empty. A leading UTF-8 byte
// order mark is skipped, and a line over 4096 characters that is no comment
// line is refused. On any error block is unchanged and errors holds one
// message a problem, each naming the file, the line and the key.
bool ApplySettings(const std::string& document, const std::string& fileName, ConfigBlock& block,
                   std::vector<std::string>& errors);

// The settings of a POSIX program: its block, then its settings files, which
// take the POSIX limits (longer strings, up to 64 rows).
struct HostSettings {
  ConfigBlock block;                            // every value that is no string
  std::vector<std::string> text;                // by key index: the strings outside rows
  std::vector<std::vector<std::string>> rows;   // by row, then by key index
  // The string of a key by its section and name; row 0-based for a row key.
  const std::string& Text(uint8_t section, const char* name, size_t row = 0) const;
};

HostSettings FromBlock(const ConfigBlock& block);
// As ApplySettings, with the POSIX limits; a row given starts empty.
bool ApplyHostSettings(const std::string& document, const std::string& fileName,
                       HostSettings& settings, std::vector<std::string>& errors);
std::string ShowHostSettings(const HostSettings& settings, const std::string& programName,
                             const std::string& applyHint);

enum class Read { Absent, Done, Refused };
// Reads a settings file into text: Absent when there is none and none is
// required, Refused with the reason in why. A file that another user could
// have written is refused, since its command lines would run as this one.
Read ReadSettingsFile(const std::string& name, bool required, std::string& text, std::string& why);

// The system settings file of a program in PREFIX/bin:
// PREFIX/share/zodadudi/settings.toml, beside the program's folder.
std::string SystemSettingsFile(const std::string& programFolder);

}  // namespace installer

#endif
