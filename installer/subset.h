// The settings language of ZODAINST.COM: the part of TOML that `show` writes
// (comments, key = value, the table headers of the key table, basic strings,
// true and false, decimal integers, extensions = []). Anything else is
// refused with its line and a reason. Freestanding, like installer/keys.h.
#ifndef ZODADUDI_INSTALLER_SUBSET_H
#define ZODADUDI_INSTALLER_SUBSET_H

#include <stdint.h>

namespace subset {

struct Source {
  // Up to n bytes into buf: the count, 0 at the end, -1 on a read failure.
  int16_t (*read)(void* context, char* buf, uint16_t n);
  void* context;
};

struct Reporter {
  // One problem; key is empty when the line holds no key that can be named.
  void (*problem)(void* context, uint32_t line, const char* key, uint16_t keyLen, const char* why,
                  uint16_t whyLen);
  void* context;
};

enum Outcome : uint8_t { kAccepted, kRefused, kReadFailed };

// Reads the whole text and applies it to block (keys::kBlockSize bytes).
// Unless kAccepted, block is unchanged.
Outcome Apply(uint8_t* block, const Source& source, const Reporter& reporter);

}  // namespace subset

#endif
