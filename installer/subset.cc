/*
 * Applies a settings text in a small subset of TOML to a configuration block, without a library or
 * a heap. Apply copies the block to g_work and feeds the text byte by byte to a Splitter, which
 * gathers each line in g_line and hands it to the Parser. The Parser stores values into g_work and
 * reports problems through the Reporter, going on with the next line after each. The block is
 * written back only when Finish finds no problem. The buffers are static, so only one Apply may
 * run at a time.
 */
#include "installer/subset.h"

#include "installer/keys.h"

namespace subset {

namespace {

uint8_t g_work[keys::kBlockSize];
char g_line[keys::kLineMax];
char g_chunk[512];
// The next string overwrites this buffer, so a Value that points here must be stored before
// another line is parsed.
char g_bytes[256];  // a string's bytes; longer ones are only counted

// Value starts that lie outside the language, with the reason.
struct Refusal {
  const char* start;
  const char* why;
};
// ParseValue tries these in order as prefixes and the first match wins, so ''' must stand before
// the single quote.
const Refusal kRefusals[] = {
    {"\"\"\"", "multi-line strings are not taken"},
    {"'''", "multi-line strings are not taken"},
    {"'", "literal strings are not taken; write \"...\""},
    {"{", "inline tables are not taken; write a [table] header"},
    {"0x", "only decimal integers are taken"},
    {"0o", "only decimal integers are taken"},
    {"0b", "only decimal integers are taken"},
    {"inf", "floats are not taken"},
    {"nan", "floats are not taken"},
    {"+inf", "floats are not taken"},
    {"-inf", "floats are not taken"},
    {"+nan", "floats are not taken"},
    {"-nan", "floats are not taken"},
};

// What may follow a character of a string after a backslash.
struct Escape {
  char letter;
  char byte;  // 0: \u or \U, with 4 or 8 hex digits
};
const Escape kEscapes[] = {{'"', '"'}, {'\\', '\\'}, {'b', '\b'}, {'t', '\t'}, {'n', '\n'},
                           {'f', '\f'}, {'r', '\r'}, {'u', 0},   {'U', 0}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBareKey(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}
// A tab is let through, as TOML allows it in strings and comments. The cast keeps bytes from 80h
// up from counting as controls when char is signed.
bool IsControl(char c) {
  uint8_t b = static_cast<uint8_t>(c);
  return (b < 0x20 && c != '\t') || b == 0x7F;
}
int8_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int8_t>(c - 'A' + 10);
  return -1;
}

// Parses one line at a time and carries the current section, the keys already given and the row
// count from line to line. A line yields at most one problem, because parsing of it stops there.
class Parser {
 public:
  Parser(const Reporter& reporter) : reporter_(reporter) {}

  void Line(const char* p, const char* end) {
    p_ = p;
    end_ = end;
    ++line_;
    keyName_.len = 0;
    Blanks();
    if (p_ == end_ || *p_ == '#') {
      Rest();
      return;
    }
    if (*p_ == '[')
      Header();
    else
      KeyValue();
  }

  void Problem(const char* why) { Problem(why, static_cast<uint16_t>(Length(why))); }

  // A line refused as a whole, before it is parsed.
  void LineProblem(const char* why) {
    // The line is counted here as in Line, so the numbers of later messages stay right.
    ++line_;
    keyName_.len = 0;
    Problem(why);
  }

  // Called after the last line.
  bool Finish() {
    // The row count is stored only now, when all headers have been seen. Without any
    // [[extensions]] header the count in g_work stays, be it the installed one or the one left by
    // extensions = [].
    if (rows_ > 0) {
      keys::Text why;
      if (!keys::SetRowCount(g_work, rows_, why)) {
        // The message points at the first [[extensions]] header, not at the last line of the text.
        line_ = rowsLine_;
        keyName_.len = 0;
        keyName_.Add("extensions");
        Problem(why.data, why.len);
      }
    }
    return problems_ == 0;
  }


 private:
  static uint16_t Length(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }

  void Problem(const char* why, uint16_t len) {
    ++problems_;
    reporter_.problem(reporter_.context, line_, keyName_.data, keyName_.len, why, len);
  }

  // Compares without moving p_. Text that ends before s does is no match, so nothing past end_ is
  // read.
  bool At(const char* s) const {
    const char* q = p_;
    for (; *s != 0; ++s, ++q)
      if (q == end_ || *q != *s) return false;
    return true;
  }

  void Blanks() {
    while (p_ != end_ && IsBlank(*p_)) ++p_;
  }

  // What may end a line: blanks and a comment.
  bool Rest() {
    Blanks();
    if (p_ == end_) return true;
    if (*p_ != '#') {
      Problem("unexpected text; a value, a comment or the line's end was expected");
      return false;
    }
    for (; p_ != end_; ++p_)
      if (IsControl(*p_)) {
        Problem("a control character in a comment");
        return false;
      }
    return true;
  }

  bool BareKey(const char*& name, uint16_t& len) {
    name = p_;
    while (p_ != end_ && IsBareKey(*p_)) ++p_;
    len = static_cast<uint16_t>(p_ - name);
    if (len > 0) return true;
    Problem(p_ != end_ && (*p_ == '"' || *p_ == '\'') ? "quoted keys are not taken"
                                                      : "a key was expected");
    return false;
  }

  // "[flags]", "[macros.startup]" or "[[extensions]]".
  void Header() {
    // Set first, so that every early return below leaves the section unknown. KeyValue then passes
    // over the keys under a bad header instead of storing them in the previous table.
    section_ = kNoSection;
    bool rows = At("[[");
    p_ += rows ? 2 : 1;
    const keys::Key* key = nullptr;
    // Each name is looked up in the section its parent names. For [macros.startup], "macros" is
    // found in kTop, its size gives the section for "startup", and the size of that key becomes
    // section_.
    uint8_t in = keys::kTop;
    for (;;) {
      Blanks();
      const char* name;
      uint16_t len;
      if (!BareKey(name, len)) return;
      if (key != nullptr) {
        if (key->kind != keys::kTable) break;
        in = key->size;
        keyName_.Add(".");
      }
      keyName_.Add(name, len);
      key = keys::Find(in, name, len);
      if (key == nullptr) {
        Problem("unknown key");
        return;
      }
      Blanks();
      if (p_ == end_ || *p_ != '.') break;
      ++p_;
    }
    Blanks();
    if (!At(rows ? "]]" : "]")) {
      Problem(rows ? "a header [[...]] without its ]]" : "a header [...] without its ]");
      return;
    }
    p_ += rows ? 2 : 1;
    if (!Rest()) return;
    keys::Text why;
    // Double brackets must go with the row table and single ones with a plain table. [extensions]
    // and [[flags]] get their reason from TableReason; a header such as [temp_file] names a plain
    // key, and Store supplies the reason by refusing a table value.
    if (rows != (key->kind == keys::kRows) || (key->kind != keys::kTable && key->kind != keys::kRows)) {
      if (key->kind == keys::kTable || key->kind == keys::kRows) {
        keys::TableReason(*key, why);
      } else {
        keys::Value table;
        table.type = keys::kTypeTable;
        keys::Store(g_work, *key, 0, table, why);
      }
      Problem(why.data, why.len);
      return;
    }
    // Each key has the bit of its place in kKeys, so the 32-bit masks hold only while the table
    // has at most 32 keys.
    uint32_t bit = 1ul << keys::IndexOf(key);
    if (rows) {
      if (emptyRows_) {
        Problem("is given twice");
        return;
      }
      // rows_ also counts rows past the limit, so that Finish can report the full number.
      if (rows_++ == 0) rowsLine_ = line_;
      // A new row may give the same keys again, so its record starts empty.
      rowSeen_ = 0;
      section_ = kNoSection;
      // Past the tenth row the section stays unknown and its keys are skipped, so nothing is
      // stored beyond the table.
      if (rows_ <= keys::kMaxRows) {
        keys::EmptyRow(g_work, static_cast<uint8_t>(rows_ - 1));
        section_ = keys::kRow;
      }
      return;
    }
    if ((defined_ & bit) != 0) {
      Problem("the table is given twice");
      return;
    }
    defined_ |= bit;
    section_ = key->size;
  }

  void KeyValue() {
    const char* name;
    uint16_t len;
    if (!BareKey(name, len)) return;
    Blanks();
    if (p_ != end_ && *p_ == '.') {
      Problem("dotted keys are not taken; write a [table] header");
      return;
    }
    // The header has already been reported; a message for each key below it would only repeat
    // that.
    if (section_ == kNoSection) return;  // under a header already refused
    const keys::Key* key = keys::Find(section_, name, len);
    if (key != nullptr) {
      keys::KeyName(*key, static_cast<uint8_t>(rows_ - 1), keyName_);
    } else {
      // The table's path, then the name as written.
      const keys::Key* any = nullptr;
      // Another key of the section lends its path: "flags.Q" is cut back to "flags.", then the
      // unknown name is added. At the top level there is no dot, so the cut leaves nothing before
      // the name.
      for (uint8_t i = 0; i < keys::kKeyCount && any == nullptr; ++i)
        if (keys::kKeys[i].section == section_) any = &keys::kKeys[i];
      if (any != nullptr) {
        keys::KeyName(*any, static_cast<uint8_t>(rows_ - 1), keyName_);
        while (keyName_.len > 0 && keyName_.data[keyName_.len - 1] != '.') --keyName_.len;
      }
      keyName_.Add(name, len);
    }
    if (p_ == end_ || *p_ != '=') {
      Problem("= was expected after the key");
      return;
    }
    ++p_;
    Blanks();
    keys::Value v;
    // The value is parsed even for an unknown key, so a syntax error in it is reported first.
    if (!ParseValue(v) || !Rest()) return;
    if (key == nullptr) {
      Problem("unknown key");
      return;
    }
    uint32_t bit = 1ul << keys::IndexOf(key);
    uint32_t& seen = section_ == keys::kRow ? rowSeen_ : defined_;
    if ((seen & bit) != 0) {
      Problem("is given twice");
      return;
    }
    // Marked before the value is stored, so a key whose first value was refused still counts as
    // given. For flags = 1 it also makes a later [flags] a second definition.
    seen |= bit;
    keys::Text why;
    if (key->kind == keys::kRows && rows_ > 0) {
      Problem("is given twice");
      return;
    }
    if (key->kind == keys::kTable) {
      keys::TableReason(*key, why);
      Problem(why.data, why.len);
      return;
    }
    // section_ is kRow only after a row header was counted, so for a row key rows_ - 1 lies
    // between 0 and 9.
    if (!keys::Store(g_work, *key, static_cast<uint8_t>(rows_ - 1), v, why)) {
      Problem(why.data, why.len);
      return;
    }
    if (key->kind == keys::kRows) emptyRows_ = true;
  }

  bool ParseValue(keys::Value& v) {
    // This must come before the tests below: """ would otherwise be read as an empty string
    // followed by stray text, and 0x10 as the integer 0.
    for (const Refusal& r : kRefusals)
      if (At(r.start)) {
        Problem(r.why);
        return false;
      }
    if (p_ == end_) {
      Problem("a value was expected");
      return false;
    }
    char c = *p_;
    if (c == '"') return String(v);
    if (c == '[') {
      ++p_;
      Blanks();
      if (p_ == end_ || *p_ != ']') {
        Problem("arrays other than [] are not taken");
        return false;
      }
      ++p_;
      v.type = keys::kTypeArray;
      return true;
    }
    static const char* const kWords[] = {"true", "false"};
    for (const char* word : kWords)
      if (At(word)) {
        const char* after = p_ + Length(word);
        // The word must end here, so "truex" is not taken as true but falls through to the general
        // message.
        if (after == end_ || IsBlank(*after) || *after == '#') {
          p_ = after;
          v.type = keys::kTypeBoolean;
          v.truth = word[0] == 't';
          return true;
        }
      }
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return Integer(v);
    Problem("not a value: a string, true, false or a decimal integer was expected");
    return false;
  }

  bool Integer(keys::Value& v) {
    bool negative = *p_ == '-';
    if (*p_ == '+' || *p_ == '-') ++p_;
    const char* digits = p_;
    uint32_t n = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
      // Tested before multiplying, and never reset. For 4294967296, n is 429496729 before the last
      // digit, so huge is set; the next step wraps n to 0, which would otherwise look like a valid
      // value.
      if (n > 214748364u) v.huge = true;
      n = n * 10 + static_cast<uint32_t>(*p_ - '0');
      ++p_;
    }
    uint16_t count = static_cast<uint16_t>(p_ - digits);
    if (p_ != end_ && (*p_ == '-' || *p_ == ':')) {
      Problem("dates and times are not taken");
      return false;
    }
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) {
      Problem("floats are not taken");
      return false;
    }
    if (p_ != end_ && *p_ == '_') {
      Problem("only plain decimal integers are taken, without _");
      return false;
    }
    if (count == 0) {
      Problem("a decimal integer was expected");
      return false;
    }
    // A lone 0 passes, while 007 and -01 are refused, as in TOML.
    if (count > 1 && digits[0] == '0') {
      Problem("an integer with a leading zero");
      return false;
    }
    // Catches what the test in the loop lets by: 2147483648 has n = 214748364 before its last
    // digit, which is not above that limit.
    if (n > 2147483647u) v.huge = true;
    v.type = keys::kTypeInteger;
    v.number = negative ? -static_cast<int32_t>(n & 0x7FFFFFFF) : static_cast<int32_t>(n & 0x7FFFFFFF);
    // The text for messages: the sign only when negative.
    v.digits = negative ? digits - 1 : digits;
    // digits points into the line buffer, with the minus sign directly before the first digit, so
    // one step back takes it in.
    v.digitCount = static_cast<uint16_t>(count + (negative ? 1 : 0));
    return true;
  }

  // A basic string; every character U+0000..U+00FF becomes that byte, and a
  // raw byte 80h..FFh stays itself.
  bool String(keys::Value& v) {
    ++p_;
    uint16_t len = 0;
    for (;;) {
      if (p_ == end_) {
        Problem("a string without its closing \"");
        return false;
      }
      char c = *p_++;
      uint32_t code = static_cast<uint8_t>(c);
      if (c == '"') break;
      if (IsControl(c)) {
        Problem("a control character in a string; write it as \\u00XX");
        return false;
      }
      if (c == '\\') {
        const Escape* e = nullptr;
        for (const Escape& k : kEscapes)
          if (p_ != end_ && *p_ == k.letter) e = &k;
        if (e == nullptr) {
          Problem("an unknown escape in a string");
          return false;
        }
        ++p_;
        code = static_cast<uint8_t>(e->byte);
        if (e->byte == 0) {
          uint8_t want = e->letter == 'u' ? 4 : 8;
          code = 0;
          for (uint8_t i = 0; i < want; ++i) {
            int8_t d = p_ == end_ ? -1 : HexDigit(*p_);
            if (d < 0) {
              Problem(want == 4 ? "\\u needs four hex digits" : "\\U needs eight hex digits");
              return false;
            }
            code = (code << 4) | static_cast<uint32_t>(d);
            ++p_;
          }
        }
      }
      // Only the first character beyond U+00FF is kept. The byte stored for it below is cut short,
      // so wide has to be looked at before the bytes are used.
      if (code > 0xFF && v.wide == 0) v.wide = code;
      // Bytes past the buffer are dropped but still counted, so len can exceed 256 while only the
      // first 256 bytes exist. Check the length before reading them all.
      if (len < sizeof g_bytes) g_bytes[len] = static_cast<char>(code);
      ++len;
    }
    v.type = keys::kTypeString;
    v.bytes = g_bytes;
    v.len = len;
    return true;
  }

  static constexpr uint8_t kNoSection = 0xFF;

  const Reporter& reporter_;
  uint32_t line_ = 0;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  keys::Text keyName_;
  uint8_t section_ = keys::kTop;
  uint32_t defined_ = 0;  // keys of kKeys given, tables included
  uint32_t rowSeen_ = 0;  // keys of the current row given
  uint32_t rows_ = 0;
  uint32_t rowsLine_ = 0;
  bool emptyRows_ = false;
  uint32_t problems_ = 0;
};

// Cuts the text into lines for the parser: LF or CR LF ends a line, a
// leading UTF-8 byte order mark is skipped, and a comment line may be of
// any length (what lies beyond the buffer is only checked for control
// characters).
class Splitter {
 public:
  explicit Splitter(Parser& parser) : parser_(parser) {}

  void Byte(char c) {
    // Matching bytes are held back until all three are seen or one differs. This happens only at
    // the start of the text, because bom_ stays at 3 afterwards.
    if (bom_ < 3) {
      if (c == kBom[bom_]) {
        ++bom_;
        return;
      }
      NoBom();
    }
    // A CR is held until the next byte shows whether it belongs to a CR LF. In CR CR LF the first
    // becomes a bare CR, the second ends the line with the LF, and the line is refused.
    if (cr_) {
      cr_ = false;
      if (c == '\n') {
        EndLine();
        return;
      }
      bareCr_ = true;
      Put('\r');
    }
    if (c == '\n')
      EndLine();
    else if (c == '\r')
      cr_ = true;
    else
      Put(c);
  }

  void End() {
    // A text of only one or two mark bytes is still held back here and must be handed on as text.
    if (bom_ < 3) NoBom();
    if (cr_) {
      cr_ = false;
      bareCr_ = true;
      Put('\r');
    }
    // A last line without a line end is still parsed, while a text that ends in LF gives no extra
    // empty line.
    if (fill_ > 0) EndLine();
  }

 private:
  static constexpr const char* kBom = "\xEF\xBB\xBF";

  // The bytes taken for a byte order mark were text after all.
  void NoBom() {
    uint8_t taken = bom_;
    // Set before the replay, so the calls of Byte below treat these bytes as text and do not match
    // them as a mark again.
    bom_ = 3;
    for (uint8_t i = 0; i < taken; ++i) Byte(kBom[i]);
  }

  void Put(char c) {
    // This is noted even past the buffer, so a # after more than 4096 blanks still makes a comment
    // line.
    if (!begun_ && !IsBlank(c)) {
      begun_ = true;
      first_ = c;
    }
    if (fill_ < keys::kLineMax) {
      g_line[fill_++] = c;
      return;
    }
    over_ = true;
    control_ = control_ || IsControl(c);
  }

  void EndLine() {
    // The order sets which message a line with several faults gets. An overlong comment goes on to
    // Line with its first 4096 characters, where Rest checks those for control characters.
    if (over_ && first_ != '#') {
      parser_.LineProblem(keys::kLineTooLong);
    } else if (bareCr_) {
      parser_.LineProblem("a CR without LF");
    } else if (control_) {
      parser_.LineProblem("a control character in a comment");
    } else {
      parser_.Line(g_line, g_line + fill_);
    }
    fill_ = 0;
    first_ = 0;
    begun_ = over_ = bareCr_ = control_ = false;
  }

  Parser& parser_;
  uint16_t fill_ = 0;
  uint8_t bom_ = 0;     // bytes of a byte order mark seen; 3 once past it
  bool begun_ = false;
  char first_ = 0;      // the line's first character that is no blank
  bool cr_ = false;     // a CR that may begin a CR LF
  bool bareCr_ = false;
  bool over_ = false;   // the line is longer than the buffer
  bool control_ = false;  // ... and a control character lies beyond it
};

}  // namespace

Outcome Apply(uint8_t* block, const Source& source, const Reporter& reporter) {
  for (uint16_t i = 0; i < keys::kBlockSize; ++i) g_work[i] = block[i];
  Parser parser(reporter);
  Splitter lines(parser);
  for (;;) {
    int16_t got = source.read(source.context, g_chunk, sizeof g_chunk);
    // A failed read leaves block as it was, though problems of earlier lines may already have been
    // reported.
    if (got < 0) return kReadFailed;
    int16_t at = 0;
    while (at < got && g_chunk[at] != '\x1A') lines.Byte(g_chunk[at++]);
    // at stops short of got only at a Ctrl-Z; what follows it is never read. A read of 0 bytes is
    // the normal end.
    if (at < got || got == 0) break;  // Ctrl-Z ends a DOS text
  }
  // End must come before Finish, since it may pass on a last line that adds a row or a problem.
  lines.End();
  if (!parser.Finish()) return kRefused;
  for (uint16_t i = 0; i < keys::kBlockSize; ++i) block[i] = g_work[i];
  return kAccepted;
}

}  // namespace subset
