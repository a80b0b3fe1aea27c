// The configuration block as a TOML document a person can read and edit.
#ifndef ZODADUDI_INSTALLER_SETTINGS_H
#define ZODADUDI_INSTALLER_SETTINGS_H

#include <string>
#include <vector>

#include "config/config.h"

namespace installer {

std::string ShowSettings(const ConfigBlock& block, const std::string& programName);

// Validates the whole document, then applies it to block. A key left out
// keeps the block's value. On any error block is unchanged and errors holds
// one message a problem, each naming the file, the line and the key.
bool ApplySettings(const std::string& document, const std::string& fileName, ConfigBlock& block,
                   std::vector<std::string>& errors);

}  // namespace installer

#endif
