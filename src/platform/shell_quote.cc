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

void AppendShellValue(StrRef out, StrView value, bool isFileName) {
  bool plain = true;
  for (uint16_t i = 0; i < value.len; ++i)
    if (!IsPlainByte(Mapped(value.data[i], isFileName))) plain = false;
  if (plain) {
    for (uint16_t i = 0; i < value.len; ++i) StrAppendChar(out, Mapped(value.data[i], isFileName));
    return;
  }
  StrAppendChar(out, '\'');
  for (uint16_t i = 0; i < value.len; ++i) {
    char c = Mapped(value.data[i], isFileName);
    if (c == '\'')
      StrAppend(out, Sv("'\"'\"'"));
    else
      StrAppendChar(out, c);
  }
  StrAppendChar(out, '\'');
}
