// The configuration block: every installable setting, stored whole in the
// program file between two markers so that an installer can patch it.
#ifndef ZODADUDI_CONFIG_CONFIG_H
#define ZODADUDI_CONFIG_CONFIG_H

#include <stddef.h>
#include <stdint.h>

#include "base/short_string.h"

struct MacroTemplate {
  ShortString<255> line1;
  ShortString<255> line2;
};

struct ExtensionEntry {
  ShortString<4> extension;
  ShortString<64> commandLine;
  ShortString<16> uniqueString;
  ShortString<16> leadInString;
};

const int16_t kMaxRows = 10;

// Bits of ConfigBlock::extensionFlags. With the byte at 0 the program behaves
// as it always did.
const uint8_t kFlagGnuPositions = 0x01;  // GNU-style file:line:col positions
const uint8_t kFlagEveryError = 0x02;    // a jump macro for every error line
const uint8_t kFlagSwap = 0x10;          // DOS: swapped out while a child runs

// Every member is built of bytes, so the struct has no padding.
struct ConfigBlock {
  ShortString<24> startMarker;
  uint8_t reserved1;
  ShortString<79> tempFileName;
  ShortString<79> errorListingName;
  ShortString<79> macroFileName;
  uint8_t q;
  uint8_t reserved2;
  MacroTemplate startup;
  MacroTemplate jumpToError;
  ShortString<127> qmacCommandLine;
  uint8_t rowCount[2];  // 16-bit little-endian signed
  ExtensionEntry rows[kMaxRows];
  uint8_t p;
  uint8_t b;
  uint8_t g;
  uint8_t w;
  MacroTemplate nextError;
  MacroTemplate prevError;
  uint8_t insertionChar;
  uint8_t extensionFlags;  // kFlag... bits; 0 as shipped
  ShortString<15> endMarker;
};

static_assert(sizeof(ExtensionEntry) == 104, "row size");
static_assert(offsetof(ExtensionEntry, commandLine) == 5, "row layout");
static_assert(offsetof(ExtensionEntry, uniqueString) == 70, "row layout");
static_assert(offsetof(ExtensionEntry, leadInString) == 87, "row layout");
static_assert(sizeof(MacroTemplate) == 512, "template size");
static_assert(offsetof(ConfigBlock, reserved1) == 25, "block layout");
static_assert(offsetof(ConfigBlock, tempFileName) == 26, "block layout");
static_assert(offsetof(ConfigBlock, errorListingName) == 106, "block layout");
static_assert(offsetof(ConfigBlock, macroFileName) == 186, "block layout");
static_assert(offsetof(ConfigBlock, q) == 266, "block layout");
static_assert(offsetof(ConfigBlock, startup) == 268, "block layout");
static_assert(offsetof(ConfigBlock, jumpToError) == 780, "block layout");
static_assert(offsetof(ConfigBlock, qmacCommandLine) == 1292, "block layout");
static_assert(offsetof(ConfigBlock, rowCount) == 1420, "block layout");
static_assert(offsetof(ConfigBlock, rows) == 1422, "block layout");
static_assert(offsetof(ConfigBlock, p) == 2462, "block layout");
static_assert(offsetof(ConfigBlock, b) == 2463, "block layout");
static_assert(offsetof(ConfigBlock, g) == 2464, "block layout");
static_assert(offsetof(ConfigBlock, w) == 2465, "block layout");
static_assert(offsetof(ConfigBlock, nextError) == 2466, "block layout");
static_assert(offsetof(ConfigBlock, prevError) == 2978, "block layout");
static_assert(offsetof(ConfigBlock, insertionChar) == 3490, "block layout");
static_assert(offsetof(ConfigBlock, extensionFlags) == 3491, "block layout");
static_assert(offsetof(ConfigBlock, endMarker) == 3492, "block layout");
static_assert(sizeof(ConfigBlock) == 3508, "block size");

// The live settings: the block as it lies in the program image.
extern ConfigBlock g_config;

// The row count as stored, clamped to 0..10.
int16_t RowCount();
// Row 1..RowCount().
ExtensionEntry& Row(int16_t index);
inline bool FlagOn(uint8_t flag) { return flag != 0; }

#endif
