// Finding and replacing the configuration block in a program file.
#ifndef ZODADUDI_INSTALLER_BLOCK_FILE_H
#define ZODADUDI_INSTALLER_BLOCK_FILE_H

#include <string>

#include "config/config.h"

namespace installer {

// Reads the whole file; false with a message on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Offset of the block in a program image: the start marker (its length byte
// and text) exactly once, and the end marker 3492 bytes behind it.
bool LocateBlock(const std::string& image, size_t& offset, std::string& error);

ConfigBlock BlockAt(const std::string& image, size_t offset);

// Writes image to target through a temporary file in the target's folder,
// flushed to disk and renamed over it, with the given file mode. On failure
// the target is left as it was.
bool WriteAtomically(const std::string& target, const std::string& image, unsigned mode,
                     std::string& error);

}  // namespace installer

#endif
