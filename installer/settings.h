// The configuration block as a TOML document a person can read and edit.
#ifndef ZODADUDI_INSTALLER_SETTINGS_H
#define ZODADUDI_INSTALLER_SETTINGS_H

#include <string>
#include <vector>

#include "config/config.h"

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

}  // namespace installer

#endif
