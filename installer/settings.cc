/*
 * Turns a configuration block into TOML text and applies such a text back to a block. ShowSettings
 * writes each field with a comment on its limit, passing strings through Quoted. ApplySettings has
 * toml++ parse the document, then walks the tree with a Validator that adds every problem to one
 * shared error list. Values go into a copy of the block, which replaces the caller's block only
 * when that list is still empty. Both directions reach flags and macros by index through the same
 * key tables and field functions, so names and fields cannot drift apart between them.
 */
#include "installer/settings.h"

#include <toml++/toml.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

namespace installer {

namespace {

// Strings of the block are bytes; in the document byte n is character U+00nn.
std::string Quoted(StrView bytes) {
  std::string out = "\"";
  for (uint16_t i = 0; i < bytes.len; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes.data[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

template <uint8_t N>
std::string Quoted(const ShortString<N>& s) {
  return Quoted(s.View());
}

// The order is shared with kFlagMeanings and FlagField: index 2 is "B" in all three. A new flag
// needs an entry in each, and the loops that count to 5 must follow.
const char* const kFlagKeys[] = {"Q", "P", "B", "G", "W"};
const char* const kFlagMeanings[] = {
    "create the QEdit macro file",
    "pause for a key after an error",
    "batch mode: write the startup macro",
    "guess a missing file extension",
    "write the annotated copy of the error listing; also selects the next and previous error macros",
};

// Returns a pointer into b itself, so ApplySettings can write through it. i must be 0 to 4; it is
// not checked.
uint8_t* FlagField(ConfigBlock& b, int i) {
  uint8_t* fields[] = {&b.q, &b.p, &b.b, &b.g, &b.w};
  return fields[i];
}

const char* const kMacroKeys[] = {"startup", "jump_to_error", "next_error", "prev_error"};

// The index follows kMacroKeys, and the reference points into b. i must be 0 to 3.
MacroTemplate& MacroField(ConfigBlock& b, int i) {
  MacroTemplate* fields[] = {&b.startup, &b.jumpToError, &b.nextError, &b.prevError};
  return *fields[i];
}

}  // namespace

std::string ShowSettings(const ConfigBlock& constBlock, const std::string& programName) {
  // A copy is taken because FlagField and MacroField need a block that is not const.
  ConfigBlock block = constBlock;
  std::ostringstream o;
  o << "# ZODADUDI settings installed in " << programName << "\n"
    << "# Apply an edited copy with: zodadudi-install apply PROGRAM FILE\n"
    << "# Strings are bytes: \\u0080 to \\u00FF stand for the bytes 80h to FFh.\n"
    << "# A key left out keeps the value installed.\n\n";
  o << "temp_file = " << Quoted(block.tempFileName) << "  # macro source, $T; at most 79\n";
  o << "error_listing = " << Quoted(block.errorListingName) << "  # $O; at most 79\n";
  o << "macro_file = " << Quoted(block.macroFileName) << "  # $M; at most 79\n";
  o << "qmac_command = " << Quoted(block.qmacCommandLine) << "  # at most 127\n";
  o << "insertion_character = " << static_cast<int>(block.insertionChar)
    << "  # 0 to 255, written before line and column numbers\n";
  // The count is stored low byte first: 03h 00h is 3, and FFh FFh is -1, which becomes 0. Limiting
  // it to 0..kMaxRows keeps the row loop below within the table whatever the block holds.
  int16_t count = static_cast<int16_t>(block.rowCount[0] | (block.rowCount[1] << 8));
  if (count < 0) count = 0;
  if (count > kMaxRows) count = kMaxRows;
  // This must come before the first header, since in TOML a key after [flags] would belong to
  // flags. It is written only when no [[extensions]] follows, as a document may not hold both.
  if (count == 0) o << "extensions = []  # no rows in the extension table\n";
  o << "\n";
  o << "[flags]\n";
  for (int i = 0; i < 5; ++i)
    o << kFlagKeys[i] << " = " << (*FlagField(block, i) ? "true" : "false") << "  # "
      << kFlagMeanings[i] << "\n";
  for (int i = 0; i < 4; ++i) {
    const MacroTemplate& m = MacroField(block, i);
    o << "\n[macros." << kMacroKeys[i] << "]  # two lines of at most 255\n";
    o << "line1 = " << Quoted(m.line1) << "\n";
    o << "line2 = " << Quoted(m.line2) << "\n";
  }
  o << "\n# The extension table, at most 10 rows, searched in order; the last row\n"
    << "# with the extension wins. extension: at most 4 (\"/1\" to \"/9\" for the\n"
    << "# switches), command: at most 64, unique and lead_in: at most 16.\n";
  for (int16_t i = 0; i < count; ++i) {
    const ExtensionEntry& e = block.rows[i];
    o << "\n[[extensions]]\n";
    o << "extension = " << Quoted(e.extension) << "\n";
    o << "command = " << Quoted(e.commandLine) << "\n";
    o << "unique = " << Quoted(e.uniqueString) << "\n";
    o << "lead_in = " << Quoted(e.leadInString) << "\n";
  }
  return o.str();
}

namespace {

// Collects problems instead of stopping at the first, so one run can report them all. It keeps a
// reference to the caller's error list, which must outlive it.
class Validator {
 public:
  Validator(const std::string& fileName, std::vector<std::string>& errors)
      : fileName_(fileName), errors_(errors) {}

  void Error(const toml::node* node, const std::string& key, const std::string& what) {
    std::string where = fileName_;
    // The line is added only when the node has a source position; toml++ counts lines from 1, so 0
    // means unknown.
    if (node != nullptr && node->source().begin.line > 0)
      where += ":" + std::to_string(node->source().begin.line);
    errors_.push_back(where + ": " + key + ": " + what);
  }

  // Decodes a TOML string into block bytes; false after reporting.
  bool Bytes(const toml::node& node, const std::string& key, size_t capacity, std::string& out) {
    const toml::value<std::string>* value = node.as_string();
    if (value == nullptr) {
      Error(&node, key, "must be a string");
      return false;
    }
    const std::string& text = value->get();
    out.clear();
    for (size_t i = 0; i < text.size();) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Decodes one UTF-8 sequence; the lead byte gives the length, and each following byte adds
      // six bits. C3h A9h gives 3, then 3 * 64 + 29h = E9h, which is stored as one byte.
      uint32_t cp;
      size_t n;
      if (c < 0x80) { cp = c; n = 1; }
      else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
      else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
      else { cp = c & 0x07; n = 4; }
      for (size_t k = 1; k < n && i + k < text.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      i += n;
      // The euro sign, E2h 82h ACh, decodes to U+20AC and is refused here, because the cast below
      // would cut it to ACh.
      if (cp > 0xFF) {
        char buf[16];
        snprintf(buf, sizeof buf, "U+%04X", cp);
        Error(&node, key, std::string("holds the character ") + buf +
                              ", beyond U+00FF: only characters U+0000 to U+00FF stand for bytes");
        return false;
      }
      out += static_cast<char>(cp);
    }
    // The limit applies to the decoded bytes, not to the UTF-8 text: 79 characters of two UTF-8
    // bytes each still fit a field of 79.
    if (out.size() > capacity) {
      Error(&node, key, "is " + std::to_string(out.size()) + " characters long; the limit is " +
                            std::to_string(capacity));
      return false;
    }
    return true;
  }

  // Checks that table holds only the given keys.
  void KnownKeys(const toml::table& table, const std::string& prefix,
                 std::initializer_list<const char*> keys) {
    for (const auto& [k, v] : table) {
      bool known = false;
      // The loop goes on after an unknown key, so each one in the table gets its own message.
      for (const char* key : keys) known = known || k.str() == key;
      if (!known) Error(&v, prefix + std::string(k.str()), "unknown key");
    }
  }

 private:
  std::string fileName_;
  std::vector<std::string>& errors_;
};

template <uint8_t N>
void SetString(ShortString<N>& field, const std::string& bytes) {
  field.Assign(StrView{bytes.data(), static_cast<uint16_t>(bytes.size())});
}

template <uint8_t N>
void StringKey(Validator& v, const toml::table& table, const char* key, const std::string& name,
               ShortString<N>& field) {
  // An absent key leaves the field as it is, which is how a setting left out keeps its installed
  // value. A refused value also leaves it alone; the error is already in the list.
  const toml::node* node = table.get(key);
  if (node == nullptr) return;
  std::string bytes;
  if (v.Bytes(*node, name, N, bytes)) SetString(field, bytes);
}

}  // namespace

bool ApplySettings(const std::string& document, const std::string& fileName, ConfigBlock& block,
                   std::vector<std::string>& errors) {
  errors.clear();
  toml::table root;
  try {
    root = toml::parse(document, fileName);
  } catch (const toml::parse_error& e) {
    // A syntax error is the one problem that ends the work at once, since there is no tree to
    // check. A key given twice also ends here, as toml++ refuses it while parsing.
    errors.push_back(fileName + ":" + std::to_string(e.source().begin.line) + ": " +
                     std::string(e.description()));
    return false;
  }
  Validator v(fileName, errors);
  // All stores below go to this copy, so a document with one bad value changes nothing, even when
  // good values came before it.
  ConfigBlock result = block;

  v.KnownKeys(root, "", {"temp_file", "error_listing", "macro_file", "qmac_command",
                         "insertion_character", "flags", "macros", "extensions"});
  StringKey(v, root, "temp_file", "temp_file", result.tempFileName);
  StringKey(v, root, "error_listing", "error_listing", result.errorListingName);
  StringKey(v, root, "macro_file", "macro_file", result.macroFileName);
  StringKey(v, root, "qmac_command", "qmac_command", result.qmacCommandLine);

  if (const toml::node* node = root.get("insertion_character")) {
    const toml::value<int64_t>* number = node->as_integer();
    // The range is checked on the 64-bit value before it is narrowed; 300 cast straight to a byte
    // would become 44.
    if (number == nullptr)
      v.Error(node, "insertion_character", "must be an integer from 0 to 255");
    else if (number->get() < 0 || number->get() > 255)
      v.Error(node, "insertion_character",
              "is " + std::to_string(number->get()) + "; the limit is 0 to 255");
    else
      result.insertionChar = static_cast<uint8_t>(number->get());
  }

  if (const toml::node* node = root.get("flags")) {
    if (const toml::table* flags = node->as_table()) {
      v.KnownKeys(*flags, "flags.", {"Q", "P", "B", "G", "W"});
      for (int i = 0; i < 5; ++i) {
        const toml::node* flag = flags->get(kFlagKeys[i]);
        if (flag == nullptr) continue;
        if (const toml::value<bool>* b = flag->as_boolean())
          *FlagField(result, i) = b->get() ? 1 : 0;
        else
          v.Error(flag, std::string("flags.") + kFlagKeys[i], "must be true or false");
      }
    } else {
      v.Error(node, "flags", "must be a table");
    }
  }

  if (const toml::node* node = root.get("macros")) {
    if (const toml::table* macros = node->as_table()) {
      v.KnownKeys(*macros, "macros.", {"startup", "jump_to_error", "next_error", "prev_error"});
      for (int i = 0; i < 4; ++i) {
        const toml::node* m = macros->get(kMacroKeys[i]);
        if (m == nullptr) continue;
        std::string name = std::string("macros.") + kMacroKeys[i];
        const toml::table* lines = m->as_table();
        if (lines == nullptr) {
          // The loop moves on to the next macro, so one bad entry does not hide problems in the
          // others.
          v.Error(m, name, "must be a table with line1 and line2");
          continue;
        }
        v.KnownKeys(*lines, name + ".", {"line1", "line2"});
        StringKey(v, *lines, "line1", name + ".line1", MacroField(result, i).line1);
        StringKey(v, *lines, "line2", name + ".line2", MacroField(result, i).line2);
      }
    } else {
      v.Error(node, "macros", "must be a table");
    }
  }

  if (const toml::node* node = root.get("extensions")) {
    const toml::array* rows = node->as_array();
    if (rows == nullptr) {
      v.Error(node, "extensions", "must be an array of tables ([[extensions]])");
    } else if (rows->size() > static_cast<size_t>(kMaxRows)) {
      v.Error(node, "extensions",
              "has " + std::to_string(rows->size()) + " rows; the limit is 10");
    } else {
      for (size_t i = 0; i < rows->size(); ++i) {
        // Messages count rows from 1, while the block counts them from 0.
        std::string name = "extensions[" + std::to_string(i + 1) + "]";
        const toml::table* row = (*rows)[i].as_table();
        if (row == nullptr) {
          v.Error(&(*rows)[i], name, "must be a table");
          continue;
        }
        v.KnownKeys(*row, name + ".", {"extension", "command", "unique", "lead_in"});
        ExtensionEntry& e = result.rows[i];
        StringKey(v, *row, "extension", name + ".extension", e.extension);
        StringKey(v, *row, "command", name + ".command", e.commandLine);
        StringKey(v, *row, "unique", name + ".unique", e.uniqueString);
        StringKey(v, *row, "lead_in", name + ".lead_in", e.leadInString);
      }
      // The size is at most 10 here, so the low byte holds all of it. An empty array also comes
      // this way and sets the count to 0; rows past the count keep their old bytes.
      result.rowCount[0] = static_cast<uint8_t>(rows->size());
      result.rowCount[1] = 0;
    }
  }

  if (!errors.empty()) return false;
  block = result;
  return true;
}

}  // namespace installer
