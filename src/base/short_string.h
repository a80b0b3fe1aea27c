// Length-prefixed byte strings of fixed capacity. The layout (one length
// byte, then the characters) is the on-disk layout of the configuration
// block, so block fields are ShortStrings too.
#ifndef ZODADUDI_BASE_SHORT_STRING_H
#define ZODADUDI_BASE_SHORT_STRING_H

#include <stddef.h>
#include <stdint.h>

// Read-only view of bytes; never owns them.
struct StrView {
  const char* data;
  uint16_t len;
};

// Writable handle on a ShortString of any capacity.
struct StrRef {
  uint8_t* len;
  char* data;
  uint8_t cap;
};

// View of a NUL-terminated literal.
StrView Sv(const char* text);
StrView SubView(StrView s, uint16_t from, uint16_t count);

// Every write cuts to the capacity without a message.
void StrAssign(StrRef dst, StrView src);
void StrAppend(StrRef dst, StrView src);
void StrAppendChar(StrRef dst, char c);
void StrAppendDecimal(StrRef dst, uint32_t value);
// Removes count characters from position from (0-based).
void StrDelete(StrRef dst, uint16_t from, uint16_t count);

bool StrEqual(StrView a, StrView b);
// 0-based index of the first occurrence of needle, or -1. An empty needle
// occurs at 0.
int16_t StrFind(StrView hay, StrView needle);
int16_t StrFindChar(StrView hay, char c);
// The first byte from p on that is one of the setLen (1..3) bytes of set, or
// stop. Searches a machine word at a time.
const char* FindAnyOf(const char* p, const char* stop, const char* set, uint8_t setLen);
// StrFind in hay as if its a-z were upper case; needle is upper case already.
int16_t StrFindUpperCased(StrView hay, StrView needle);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

template <uint8_t N>
struct ShortString {
  static_assert(N >= 1, "capacity is 1..255");
  uint8_t len = 0;
  char chars[N] = {};

  // A stored length above the capacity counts as the capacity.
  uint8_t Length() const { return len > N ? N : len; }
  bool Empty() const { return Length() == 0; }
  StrView View() const { return StrView{chars, Length()}; }
  StrRef Ref() { return StrRef{&len, chars, N}; }
  char At(uint8_t i) const { return chars[i]; }  // 0-based, i < Length()

  void Clear() { len = 0; }
  void Assign(StrView s) { StrAssign(Ref(), s); }
  void Assign(const char* s) { StrAssign(Ref(), Sv(s)); }
  void Append(StrView s) { StrAppend(Ref(), s); }
  void Append(const char* s) { StrAppend(Ref(), Sv(s)); }
  void AppendChar(char c) { StrAppendChar(Ref(), c); }
  template <uint8_t M>
  void Assign(const ShortString<M>& s) { StrAssign(Ref(), s.View()); }
  template <uint8_t M>
  void Append(const ShortString<M>& s) { StrAppend(Ref(), s.View()); }
};

// Compile-time construction for the shipped configuration block.
template <uint8_t N, size_t M>
constexpr ShortString<N> MakeShort(const char (&text)[M]) {
  static_assert(M - 1 <= N, "text longer than the field");
  ShortString<N> s{};
  s.len = static_cast<uint8_t>(M - 1);
  for (size_t i = 0; i + 1 < M; ++i) s.chars[i] = text[i];
  return s;
}

#endif
