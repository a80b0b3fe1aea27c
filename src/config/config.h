// The configuration block: every installable setting, stored whole in the
// program file between two markers so that an installer can patch it.
#ifndef ZODADUDI_CONFIG_CONFIG_H
#define ZODADUDI_CONFIG_CONFIG_H

#include <stddef.h>
#include <stdint.h>

#include "base/capacities.h"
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
const uint8_t kFlagEveryFile = 0x04;     // an error line may name any existing file
const uint8_t kFlagPlainList = 0x08;     // the macro source in the host's line ends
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

inline bool FlagOn(uint8_t flag) { return flag != 0; }

// The text settings in force. On DOS they are the block's own fields, read
// in place. On POSIX the program entry may put the values of the settings
// files in their place, which may pass the block's field sizes and its 10
// rows; their texts stay the entry's. Both offer View(), Length() and Empty().
enum class NameSetting : uint8_t { TempFile, ErrorListing, MacroFile };
enum class MacroSetting : uint8_t { Startup, JumpToError, NextError, PrevError };

#if defined(ZODADUDI_POSIX_SIZES)

struct SettingText {
  const char* data;
  uint16_t len;
  StrView View() const { return StrView{data, len}; }
  uint16_t Length() const { return len; }
  bool Empty() const { return len == 0; }
};

struct MacroText {
  // Two bytes behind data can be read, whatever the length (see MaxErrors).
  SettingText line1;
  SettingText line2;
};

struct RowText {
  SettingText extension;
  SettingText commandLine;
  SettingText uniqueString;
  SettingText leadInString;
};

struct TextSettings {
  SettingText names[3];  // by NameSetting
  SettingText qmacCommandLine;
  MacroText macros[4];  // by MacroSetting
  int16_t rowCount;     // 0..cap::kRows
  RowText rows[cap::kRows];
  // The settings files read, for the defaults screen.
  uint8_t fileCount;
  SettingText files[2];
  // Not empty when a settings file was refused: the run reports it and
  // stops, except for the usage screen and the version that --help and
  // --version ask for.
  SettingText refusal;
};

// In force from now on; null: the block's own again.
void UseTextSettings(const TextSettings* settings);
const TextSettings* TextSettingsInForce();

SettingText Name(NameSetting which);
SettingText QmacCommandLine();
MacroText Macro(MacroSetting which);
RowText Row(int16_t index);

#else

typedef MacroTemplate MacroText;
typedef ExtensionEntry RowText;

inline const ShortString<79>& Name(NameSetting which) {
  return which == NameSetting::TempFile       ? g_config.tempFileName
         : which == NameSetting::ErrorListing ? g_config.errorListingName
                                              : g_config.macroFileName;
}
inline const ShortString<127>& QmacCommandLine() { return g_config.qmacCommandLine; }
inline const MacroTemplate& Macro(MacroSetting which) {
  return which == MacroSetting::Startup       ? g_config.startup
         : which == MacroSetting::JumpToError ? g_config.jumpToError
         : which == MacroSetting::NextError   ? g_config.nextError
                                              : g_config.prevError;
}
inline const ExtensionEntry& Row(int16_t index) { return g_config.rows[index - 1]; }

#endif

// A plain list with no QMAC command line: the macro source itself becomes
// the macro file, and no process makes it.
inline bool MacroSourceIsTheList() {
  return (g_config.extensionFlags & kFlagPlainList) != 0 && QmacCommandLine().Empty();
}

// The row count in force; the block's is clamped to 0..10.
int16_t RowCount();
// Row 1..RowCount() is Row(index).

#endif
