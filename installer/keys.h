// The settings keys of both installers: names, where each lies in the
// configuration block, its limit, the checks of a value and the text that
// `show` writes. zodadudi-install and ZODAINST.COM share this file, so it is
// freestanding: no library, no heap, no exceptions; it builds for -m16 too.
// It works on the block as bytes, at the offsets of config/config.h.
#ifndef ZODADUDI_INSTALLER_KEYS_H
#define ZODADUDI_INSTALLER_KEYS_H

#include <stddef.h>
#include <stdint.h>

namespace keys {

const uint16_t kBlockSize = 3508;
const uint8_t kMaxRows = 10;
// The POSIX program's settings files take longer values and more rows than
// the block holds.
const uint8_t kHostMaxRows = 64;
const uint16_t kHostFileName = 4095;
const uint16_t kHostExtension = 255;
const uint16_t kHostCommandLine = 32767;
const uint16_t kHostMacroLine = 32767;

// The tables a key can live in.
enum Section : uint8_t {
  kTop,
  kFlags,
  kMacros,
  kStartup,
  kJumpToError,
  kNextError,
  kPrevError,
  kRow,  // one [[extensions]] row
};

enum Kind : uint8_t {
  kString,   // capacity in size
  kBoolean,  // one byte, 0 or 1
  kByte,     // an integer 0..255
  kBit,      // a bit (size) of the extension flags, true or false
  kTable,    // a table; size is its Section
  kRows,     // the extension table: [[extensions]] or extensions = []
};

struct Key {
  uint8_t section;
  const char* name;
  uint8_t kind;
  uint16_t offset;    // in the block; for a row key, in the row
  uint16_t size;      // a string's capacity in the block, a bit, a section
  uint16_t hostSize;  // a string's limit in a POSIX settings file
  // show's comment, or nullptr; a string's limit follows it.
  const char* note;
};

extern const Key kKeys[];
extern const uint8_t kKeyCount;

// The longest line either installer takes, without the CR of a CR LF; a
// comment line may be longer. A 255-byte field written as \u00XX takes 1530.
const uint16_t kLineMax = 4096;
const char* const kLineTooLong = "the line is longer than 4096 characters";

// The key of that name in section, or nullptr.
const Key* Find(uint8_t section, const char* name, uint16_t len);
inline uint8_t IndexOf(const Key* key) { return static_cast<uint8_t>(key - kKeys); }

// A bounded text for messages and key names; cut at the capacity.
struct Text {
  char data[200];
  uint16_t len = 0;
  void Add(const char* s, uint16_t n);
  void Add(const char* s);
  void AddNumber(uint32_t v);
  void AddHex4(uint32_t v);  // at least four upper-case hex digits
};

// The full name of a key for messages: "flags.Q", "extensions[2].unique".
void KeyName(const Key& key, uint8_t row, Text& out);

enum ValueType : uint8_t { kTypeString, kTypeInteger, kTypeBoolean, kTypeArray, kTypeTable, kTypeOther };

// A value as the parser found it.
struct Value {
  uint8_t type = kTypeOther;
  // kTypeString: the bytes (every character U+0000..U+00FF as that byte),
  // and the first character beyond U+00FF, 0 when there is none.
  const char* bytes = nullptr;
  uint16_t len = 0;
  uint32_t wide = 0;
  // kTypeInteger: the value, and whether it lies beyond -2^31..2^31-1;
  // digits is its decimal text for messages.
  int32_t number = 0;
  bool huge = false;
  const char* digits = nullptr;
  uint16_t digitCount = 0;
  bool truth = false;          // kTypeBoolean
  uint32_t arrayLength = 0;    // kTypeArray
};

// Checks a value for a key other than a table and stores it into block (row
// 0-based for a row key). false with the reason in why; block unchanged.
// A kRows key takes only an empty array here: rows come one by one.
bool Store(uint8_t* block, const Key& key, uint8_t row, const Value& value, Text& why);
// The checks of a string value against a limit; false with the reason.
bool CheckString(const Value& value, uint16_t limit, Text& why);
// The checks of a row count against a limit; false with the reason.
bool CheckRowCount(uint32_t rows, uint32_t limit, Text& why);

// The reason a table key given a plain value is refused.
void TableReason(const Key& key, Text& why);

// A row given in the settings starts empty: a key left out of it is empty,
// never the value of the row installed at that place. Call before its keys.
void EmptyRow(uint8_t* block, uint8_t row);

// Sets the number of rows after the last one was stored; false with the
// reason when there are more than 10.
bool SetRowCount(uint8_t* block, uint32_t rows, Text& why);

// Where show's text goes.
struct Writer {
  void (*put)(void* context, const char* data, uint16_t len);
  void* context;
  const char* lineEnd;  // "\n" or "\r\n"
};

// The second comment line of each installer's show.
const char* const kHostApplyHint = "zodadudi-install apply PROGRAM FILE";
const char* const kDosApplyHint = "ZODAINST APPLY PROGRAM FILE [NEW]";

// What show writes: a block, or with text set the values of a POSIX
// program's settings, which may pass the block's limits.
struct Source {
  const uint8_t* block;  // every value that text does not give
  // A string key's value (row 0-based), and the number of rows.
  void (*text)(const void* context, const Key& key, uint8_t row, const char*& data, uint16_t& len);
  uint8_t (*rows)(const void* context);
  const void* context;
};

// The settings as a settings file. programName goes in the first comment,
// applyHint ("zodadudi-install apply PROGRAM FILE") in the second. With
// source.text set, the limits named are the POSIX program's.
void Show(const Source& source, const char* programName, uint16_t nameLen, const char* applyHint,
          const Writer& out);
void Show(const uint8_t* block, const char* programName, uint16_t nameLen, const char* applyHint,
          const Writer& out);

}  // namespace keys

#endif
