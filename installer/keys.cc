/*
 * Maps the names of a settings text to places in the configuration block, through one table,
 * kKeys. Find looks a name up in its section, Store checks a value and writes it into the block,
 * and Show walks the same table to print the settings with their limits. Sections form a tree: a
 * kTable entry carries in size the number of the section it opens. Show reads strings and the row
 * count either from the block or from callbacks in Source. Refusals return false and append their
 * reason to a Text.
 */
#include "installer/keys.h"

#include "config/config.h"

namespace keys {

namespace {

// Byte offsets, because the functions below handle the block as plain bytes and not as a
// ConfigBlock.
const uint16_t kRowsOffset = offsetof(ConfigBlock, rows);
const uint16_t kRowCountOffset = offsetof(ConfigBlock, rowCount);
const uint16_t kRowSize = sizeof(ExtensionEntry);
const uint16_t kLine2 = offsetof(MacroTemplate, line2);

// These tie the constants of the keys namespace to the real layout; a change to ConfigBlock or the
// row limit on one side alone stops the build.
static_assert(kBlockSize == sizeof(ConfigBlock), "block size");
static_assert(kMaxRows == ::kMaxRows, "rows");

}  // namespace

// Offsets for the table below: FIELD counts from the start of the block, ROWFIELD from the start
// of a row, and Field adds the row's place for the latter.
#define FIELD(f) static_cast<uint16_t>(offsetof(ConfigBlock, f))
#define ROWFIELD(f) static_cast<uint16_t>(offsetof(ExtensionEntry, f))

// In the order show writes them.
const Key kKeys[] = {
    {kTop, "temp_file", kString, FIELD(tempFileName), 79, kHostFileName, "macro source, $T"},
    {kTop, "error_listing", kString, FIELD(errorListingName), 79, kHostFileName, "$O"},
    {kTop, "macro_file", kString, FIELD(macroFileName), 79, kHostFileName, "$M"},
    {kTop, "qmac_command", kString, FIELD(qmacCommandLine), 127, kHostCommandLine, ""},
    {kTop, "insertion_character", kByte, FIELD(insertionChar), 0, 0,
     "0 to 255, written before line and column numbers"},
    {kTop, "gnu_positions", kBit, FIELD(extensionFlags), kFlagGnuPositions, 0,
     "line and column only right behind the lead-in, as in file:12:5"},
    {kTop, "every_error", kBit, FIELD(extensionFlags), kFlagEveryError, 0,
     "a jump macro for every error line, not only the first ones"},
    {kTop, "every_file", kBit, FIELD(extensionFlags), kFlagEveryFile, 0,
     "error lines of every file that a line begins with, not only FILE's"},
    {kTop, "plain_list", kBit, FIELD(extensionFlags), kFlagPlainList, 0,
     "the macro source in the host's line ends; with no qmac_command it is the macro file"},
    {kTop, "swap", kBit, FIELD(extensionFlags), kFlagSwap, 0,
     "DOS: swapped out to a file while the compiler and QMAC run"},
    {kTop, "extensions", kRows, 0, 0, 0, "no rows in the extension table"},
    {kTop, "flags", kTable, 0, kFlags, 0, nullptr},
    {kTop, "macros", kTable, 0, kMacros, 0, nullptr},
    {kFlags, "Q", kBoolean, FIELD(q), 0, 0, "create the QEdit macro file"},
    {kFlags, "P", kBoolean, FIELD(p), 0, 0, "pause for a key after an error"},
    {kFlags, "B", kBoolean, FIELD(b), 0, 0, "batch mode: write the startup macro"},
    {kFlags, "G", kBoolean, FIELD(g), 0, 0, "guess a missing file extension"},
    {kFlags, "W", kBoolean, FIELD(w), 0, 0,
     "write the annotated copy of the error listing; also selects the next and previous error "
     "macros"},
    {kMacros, "startup", kTable, 0, kStartup, 0, "two lines of"},
    {kMacros, "jump_to_error", kTable, 0, kJumpToError, 0, "two lines of"},
    {kMacros, "next_error", kTable, 0, kNextError, 0, "two lines of"},
    {kMacros, "prev_error", kTable, 0, kPrevError, 0, "two lines of"},
    {kStartup, "line1", kString, FIELD(startup), 255, kHostMacroLine, nullptr},
    {kStartup, "line2", kString, static_cast<uint16_t>(FIELD(startup) + kLine2), 255, kHostMacroLine, nullptr},
    {kJumpToError, "line1", kString, FIELD(jumpToError), 255, kHostMacroLine, nullptr},
    {kJumpToError, "line2", kString, static_cast<uint16_t>(FIELD(jumpToError) + kLine2), 255, kHostMacroLine, nullptr},
    {kNextError, "line1", kString, FIELD(nextError), 255, kHostMacroLine, nullptr},
    {kNextError, "line2", kString, static_cast<uint16_t>(FIELD(nextError) + kLine2), 255, kHostMacroLine, nullptr},
    {kPrevError, "line1", kString, FIELD(prevError), 255, kHostMacroLine, nullptr},
    {kPrevError, "line2", kString, static_cast<uint16_t>(FIELD(prevError) + kLine2), 255, kHostMacroLine, nullptr},
    {kRow, "extension", kString, ROWFIELD(extension), 4, kHostExtension, nullptr},
    {kRow, "command", kString, ROWFIELD(commandLine), 64, kHostCommandLine, nullptr},
    {kRow, "unique", kString, ROWFIELD(uniqueString), 16, kHostMacroLine, nullptr},
    {kRow, "lead_in", kString, ROWFIELD(leadInString), 16, kHostMacroLine, nullptr},
};

#undef FIELD
#undef ROWFIELD

// The count and the loop indexes over kKeys are 8 bits wide, so the table must stay below 256
// entries.
const uint8_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

namespace {

uint16_t Length(const char* s) {
  uint16_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The key whose table is section, nullptr for the top.
const Key* Parent(uint8_t section) {
  // The link runs backwards through size: a table entry opens the section whose number it holds
  // there. A section that no entry opens has no parent.
  for (uint8_t i = 0; i < kKeyCount; ++i)
    if (kKeys[i].kind == kTable && kKeys[i].size == section) return &kKeys[i];
  return nullptr;
}

// Recurses before adding its own name, so the outermost name comes first. For kStartup it first
// handles kMacros, which adds "macros.", then adds "startup."; for the top it adds nothing.
void AddPath(uint8_t section, Text& out) {
  const Key* parent = Parent(section);
  if (parent == nullptr) return;
  AddPath(parent->section, out);
  out.Add(parent->name);
  out.Add(".");
}

// row counts from 0 and matters for kRow keys alone. Row 2 starts at kRowsOffset + 2 * kRowSize,
// and the key's offset is added to that.
uint8_t* Field(uint8_t* block, const Key& key, uint8_t row) {
  if (key.section == kRow) return block + kRowsOffset + row * kRowSize + key.offset;
  return block + key.offset;
}

// The count is stored low byte first and read as signed, so FFh FFh is -1 and becomes 0. A count
// above kMaxRows is cut to it, which keeps loops over the rows inside the table.
int16_t StoredRowCount(const uint8_t* block) {
  int16_t n = static_cast<int16_t>(block[kRowCountOffset] | (block[kRowCountOffset + 1] << 8));
  if (n < 0) return 0;
  return n > kMaxRows ? kMaxRows : n;
}

}  // namespace

// The section is part of the search because names repeat: line1 exists under four macro tables.
// name needs no terminating zero; comparing lengths first keeps "line" from matching "line1".
const Key* Find(uint8_t section, const char* name, uint16_t len) {
  for (uint8_t i = 0; i < kKeyCount; ++i) {
    const Key& k = kKeys[i];
    if (k.section != section || Length(k.name) != len) continue;
    uint16_t j = 0;
    while (j < len && k.name[j] == name[j]) ++j;
    if (j == len) return &k;
  }
  return nullptr;
}

// Text that no longer fits in data is dropped without a sign, and no terminating zero is added, so
// readers must go by len.
void Text::Add(const char* s, uint16_t n) {
  for (uint16_t i = 0; i < n && len < sizeof data; ++i) data[len++] = s[i];
}

void Text::Add(const char* s) { Add(s, Length(s)); }

void Text::AddNumber(uint32_t v) {
  // Ten digits hold the largest 32-bit value, 4294967295. The digits arise last one first and are
  // added in reverse; the do loop makes 0 come out as "0".
  char digits[10];
  uint8_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) Add(&digits[--n], 1);
}

// Writes at least four digits and more where the value needs them: 80h gives 0080, 1F600h gives
// 1F600. Testing n < 8 first keeps the shift below 32 bits.
void Text::AddHex4(uint32_t v) {
  uint8_t n = 4;
  while (n < 8 && (v >> (4 * n)) != 0) ++n;
  while (n > 0) {
    char c = "0123456789ABCDEF"[(v >> (4 * --n)) & 15];
    Add(&c, 1);
  }
}

// Builds the full name for messages. Rows are counted from 1 there, so row 0 gives
// "extensions[1].command", while a macro line gives "macros.startup.line1".
void KeyName(const Key& key, uint8_t row, Text& out) {
  if (key.section == kRow) {
    out.Add("extensions[");
    out.AddNumber(row + 1u);
    out.Add("].");
  } else {
    AddPath(key.section, out);
  }
  out.Add(key.name);
}

// The reasons begin with a verb, so that they read on from a key's name. The type is tested first,
// as the other fields are looked at for a string only.
bool CheckString(const Value& v, uint16_t limit, Text& why) {
  if (v.type != kTypeString) {
    why.Add("must be a string");
    return false;
  }
  // A nonzero wide is a character that has no single byte to stand for it, so the string is
  // refused before its length matters.
  if (v.wide != 0) {
    why.Add("holds the character U+");
    why.AddHex4(v.wide);
    why.Add(", beyond U+00FF: only characters U+0000 to U+00FF stand for bytes");
    return false;
  }
  if (v.len > limit) {
    why.Add("is ");
    why.AddNumber(v.len);
    why.Add(" characters long; the limit is ");
    why.AddNumber(limit);
    return false;
  }
  return true;
}

// Each kind is checked in full before its first write, so a refused value leaves the block as it
// was.
bool Store(uint8_t* block, const Key& key, uint8_t row, const Value& v, Text& why) {
  uint8_t* field = Field(block, key, row);
  switch (key.kind) {
    case kString:
      if (!CheckString(v, key.size, why)) return false;
      // A length byte comes first, then the characters, so a field takes key.size + 1 bytes. The
      // sizes in kKeys end at 255, which the length byte can just hold. Bytes behind a shorter new
      // string keep their old contents.
      field[0] = static_cast<uint8_t>(v.len);
      for (uint16_t i = 0; i < v.len; ++i) field[1 + i] = static_cast<uint8_t>(v.bytes[i]);
      return true;
    case kBoolean:
    case kBit:
      if (v.type != kTypeBoolean) {
        why.Add("must be true or false");
        return false;
      }
      // A boolean owns its byte. A bit shares extensionFlags with the other flags, so key.size
      // serves as a mask, and the remaining bits are kept whether the flag is set or cleared.
      if (key.kind == kBoolean)
        field[0] = v.truth ? 1 : 0;
      else
        field[0] = static_cast<uint8_t>(v.truth ? (field[0] | key.size) : (field[0] & ~key.size));
      return true;
    case kByte:
      if (v.type != kTypeInteger) {
        why.Add("must be an integer from 0 to 255");
        return false;
      }
      // A number marked huge is refused whatever number holds, and the message repeats the digits
      // of the value instead of a converted number.
      if (v.huge || v.number < 0 || v.number > 255) {
        why.Add("is ");
        why.Add(v.digits, v.digitCount);
        why.Add("; the limit is 0 to 255");
        return false;
      }
      field[0] = static_cast<uint8_t>(v.number);
      return true;
    case kRows:
      // As a plain value this key accepts the empty array alone, which sets the row count to 0;
      // rows with contents are written as [[extensions]] tables.
      if (v.type != kTypeArray || v.arrayLength != 0) {
        why.Add("must be an array of tables ([[extensions]])");
        return false;
      }
      return SetRowCount(block, 0, why);
    // Reached by kTable keys: a table has no bytes of its own, so a plain value for it is refused.
    default:
      TableReason(key, why);
      return false;
  }
}

void TableReason(const Key& key, Text& why) {
  if (key.kind == kRows)
    why.Add("must be an array of tables ([[extensions]])");
  else if (key.section == kMacros)
    why.Add("must be a table with line1 and line2");
  else
    why.Add("must be a table");
}

// The limit is a parameter because the block and the host's settings allow different numbers of
// rows. A count equal to the limit passes.
bool CheckRowCount(uint32_t rows, uint32_t limit, Text& why) {
  if (rows <= limit) return true;
  why.Add("has ");
  why.AddNumber(rows);
  why.Add(" rows; the limit is ");
  why.AddNumber(limit);
  return false;
}

// Zero bytes make the length byte of each string in the row 0, so the strings are empty. row must
// be below kMaxRows, as it is not checked here.
void EmptyRow(uint8_t* block, uint8_t row) {
  uint8_t* at = block + kRowsOffset + row * kRowSize;
  for (uint16_t i = 0; i < kRowSize; ++i) at[i] = 0;
}

bool SetRowCount(uint8_t* block, uint32_t rows, Text& why) {
  if (!CheckRowCount(rows, kMaxRows, why)) return false;
  // The count goes in low byte first. The high byte can be a fixed 0 as long as kMaxRows fits in
  // one byte. The rows themselves are not touched; EmptyRow clears those.
  block[kRowCountOffset] = static_cast<uint8_t>(rows);
  block[kRowCountOffset + 1] = 0;
  return true;
}

namespace {

// The printer behind Show. A source with a text callback supplies strings and the row count and
// brings the host limits; without one they come from the block. Numbers, booleans and bits are
// read from src.block in both cases, so it must be set even when callbacks are used.
struct Out {
  const Writer& w;
  const Source& src;
  void Put(const char* s, uint16_t n) { w.put(w.context, s, n); }
  void Put(const char* s) { Put(s, Length(s)); }
  void End() { Put(w.lineEnd); }
  void Line(const char* s) {
    Put(s);
    End();
  }
  void Number(uint32_t v) {
    Text t;
    t.AddNumber(v);
    Put(t.data, t.len);
  }
  uint16_t Limit(const Key& key) { return src.text != nullptr ? key.hostSize : key.size; }
  // The result of Find is used without a test, so the name must be a key of that section in kKeys.
  uint16_t LimitOf(uint8_t section, const char* name) {
    return Limit(*Find(section, name, Length(name)));
  }
  uint8_t Rows() { return src.text != nullptr ? src.rows(src.context) : static_cast<uint8_t>(StoredRowCount(src.block)); }
  // Strings are bytes; byte n is the character U+00nn.
  void Quoted(const Key& key, uint8_t row) {
    const char* data;
    uint16_t n;
    if (src.text != nullptr) {
      src.text(src.context, key, row, data, n);
    } else {
      const uint8_t* field = Field(const_cast<uint8_t*>(src.block), key, row);
      // A stored length beyond the field's size is cut to it, so that reading does not run on into
      // the next field.
      n = field[0] > key.size ? key.size : field[0];
      data = reinterpret_cast<const char*>(field + 1);
    }
    Put("\"");
    for (uint16_t i = 0; i < n; ++i) {
      // Made unsigned first: where char is signed, bytes from 80h up would be negative and the
      // comparisons with 20h and 7Fh would go wrong.
      uint8_t c = static_cast<uint8_t>(data[i]);
      switch (c) {
        case '"': Put("\\\""); break;
        case '\\': Put("\\\\"); break;
        case '\t': Put("\\t"); break;
        case '\n': Put("\\n"); break;
        case '\r': Put("\\r"); break;
        default:
          if (c < 0x20 || c >= 0x7F) {
            Text t;
            t.Add("\\u");
            t.AddHex4(c);
            Put(t.data, t.len);
          } else {
            char ch = static_cast<char>(c);
            Put(&ch, 1);
          }
      }
    }
    Put("\"");
  }
  // A string's note ends with its limit, a macro table's with its lines'.
  void Note(const Key& key) {
    // No note and an empty note differ: nullptr prints nothing, while "" on a string still prints
    // its limit, as in "# at most 127" for qmac_command.
    if (key.note == nullptr) return;
    Put("  # ");
    Put(key.note);
    if (key.kind == kString) {
      if (key.note[0] != 0) Put("; ");
      Put("at most ");
      Number(Limit(key));
    } else if (key.kind == kTable) {
      // Continues a note such as "two lines of" with the limit of line1, so a table that has a
      // note must open a section with a line1 key.
      Put(" at most ");
      Number(LimitOf(static_cast<uint8_t>(key.size), "line1"));
    }
  }
  // The plain keys of a section, one a line.
  void Values(uint8_t section, uint8_t row) {
    for (uint8_t i = 0; i < kKeyCount; ++i) {
      const Key& k = kKeys[i];
      if (k.section != section) continue;
      const uint8_t* f = Field(const_cast<uint8_t*>(src.block), k, row);
      if (k.kind == kTable) continue;
      if (k.kind == kRows) {
        // The empty array is written only when there are no rows, since otherwise Show defines
        // extensions through [[extensions]] tables and the key would be there twice.
        if (Rows() != 0) continue;
        Put(k.name);
        Put(" = []");
      } else {
        Put(k.name);
        Put(" = ");
        if (k.kind == kString) Quoted(k, row);
        if (k.kind == kByte) Number(f[0]);
        if (k.kind == kBoolean) Put(f[0] != 0 ? "true" : "false");
        if (k.kind == kBit) Put((f[0] & k.size) != 0 ? "true" : "false");
      }
      // Row keys go without notes; Show states their limits once, above the rows.
      if (section != kRow) Note(k);
      End();
    }
  }
  // Decides whether a section gets a header. The macros section holds nothing but tables, so no
  // [macros] line appears, just [macros.startup] and its like.
  bool HasValues(uint8_t section) {
    for (uint8_t i = 0; i < kKeyCount; ++i)
      if (kKeys[i].section == section && kKeys[i].kind != kTable) return true;
    return false;
  }
  // The tables inside a section, each under its header.
  void Tables(uint8_t section) {
    for (uint8_t i = 0; i < kKeyCount; ++i) {
      const Key& k = kKeys[i];
      if (k.section != section || k.kind != kTable) continue;
      if (HasValues(static_cast<uint8_t>(k.size))) {
        End();
        Text path;
        AddPath(k.section, path);
        Put("[");
        Put(path.data, path.len);
        Put(k.name);
        Put("]");
        Note(k);
        End();
        Values(static_cast<uint8_t>(k.size), 0);
      }
      // Inner tables follow the section's own values, because a key belongs to the last header
      // above it.
      Tables(static_cast<uint8_t>(k.size));
    }
  }
};

}  // namespace

// The order of the output matters: the top keys must precede the first header, or they would be
// read as part of that table. The rows come last, in the order they are searched.
void Show(const Source& source, const char* programName, uint16_t nameLen, const char* applyHint,
          const Writer& w) {
  Out o{w, source};
  o.Put("# ZODADUDI settings installed in ");
  o.Put(programName, nameLen);
  o.End();
  o.Put("# Apply an edited copy with: ");
  o.Line(applyHint);
  o.Line("# Strings are bytes: \\u0080 to \\u00FF stand for the bytes 80h to FFh.");
  o.Line("# A key left out keeps the value installed.");
  o.End();
  o.Values(kTop, 0);
  o.Tables(kTop);
  o.End();
  o.Put("# The extension table, at most ");
  // Picks the row limit by the same test as Limit, so the printed figures all describe one kind of
  // source.
  o.Number(source.text != nullptr ? kHostMaxRows : kMaxRows);
  o.Line(" rows, searched in order; the last row");
  o.Put("# with the extension wins. extension: at most ");
  o.Number(o.LimitOf(kRow, "extension"));
  o.Line(" (\"/1\" to \"/9\" for the");
  o.Put("# switches), command: at most ");
  o.Number(o.LimitOf(kRow, "command"));
  o.Put(", unique and lead_in: at most ");
  o.Number(o.LimitOf(kRow, "unique"));
  o.Line(".");
  uint8_t count = o.Rows();
  for (uint8_t r = 0; r < count; ++r) {
    o.End();
    o.Line("[[extensions]]");
    o.Values(kRow, r);
  }
}

// The null callbacks make Out read from the block and print the block's own limits.
void Show(const uint8_t* block, const char* programName, uint16_t nameLen, const char* applyHint,
          const Writer& w) {
  Source source{block, nullptr, nullptr, nullptr};
  Show(source, programName, nameLen, applyHint, w);
}

}  // namespace keys
