#include "platform/shell_quote.h"

namespace {

bool IsPlainByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c)) return true;
  switch (c) {
    case '_': case '-': case '.': case '/': case ',': case ':':
    case '=': case '+': case '@': case '%': case '^':
      return true;
    default:
      return false;
  }
}

char Mapped(char c, bool isFileName) { return (isFileName && c == '\\') ? '/' : c; }

// True when what out holds so far ends where the shell starts a word (the
// quotes that open it aside).
bool StartsAWord(StrView out) {
  uint16_t i = out.len;
  while (i > 0 && (out.data[i - 1] == '"' || out.data[i - 1] == '\'')) --i;
  if (i == 0) return true;
  switch (out.data[i - 1]) {
    case ' ': case '\t': case '\n': case ';': case '&': case '|': case '(': case ')': case '<': case '>':
      return true;
    default:
      return false;
  }
}

// A relative file name that a program could take for an option (-x) or an
// assignment (NAME=VALUE) where it starts a word.
bool NeedsFolder(StrRef out, StrView value, bool isFileName) {
  if (!isFileName || value.len == 0 || Mapped(value.data[0], true) == '/') return false;
  if (value.data[0] != '-' && StrFindChar(value, '=') == kNotFound) return false;
  return StartsAWord(out.View());
}

}  // namespace

bool AppendShellValue(StrRef out, StrView value, bool isFileName) {
  bool plain = true;
  for (uint16_t i = 0; i < value.len; ++i)
    if (!IsPlainByte(Mapped(value.data[i], isFileName))) plain = false;
  bool folder = NeedsFolder(out, value, isFileName);
  bool whole = plain || StrAppendChar(out, '\'');
  if (folder) whole = StrAppend(out, Sv("./")) && whole;
  for (uint16_t i = 0; i < value.len; ++i) {
    char c = Mapped(value.data[i], isFileName);
    if (c == '\'')
      whole = StrAppend(out, Sv("'\"'\"'")) && whole;
    else
      whole = StrAppendChar(out, c) && whole;
  }
  return (plain || StrAppendChar(out, '\'')) && whole;
}
