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

}  // namespace

bool AppendShellValue(StrRef out, StrView value, bool isFileName) {
  bool plain = true;
  for (uint16_t i = 0; i < value.len; ++i)
    if (!IsPlainByte(Mapped(value.data[i], isFileName))) plain = false;
  bool whole = true;
  if (plain) {
    for (uint16_t i = 0; i < value.len; ++i)
      whole = StrAppendChar(out, Mapped(value.data[i], isFileName)) && whole;
    return whole;
  }
  whole = StrAppendChar(out, '\'') && whole;
  for (uint16_t i = 0; i < value.len; ++i) {
    char c = Mapped(value.data[i], isFileName);
    if (c == '\'')
      whole = StrAppend(out, Sv("'\"'\"'")) && whole;
    else
      whole = StrAppendChar(out, c) && whole;
  }
  return StrAppendChar(out, '\'') && whole;
}
