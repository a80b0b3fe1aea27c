// Length-prefixed byte strings of fixed capacity. Up to a capacity of 255
// the layout (one length byte, then the characters) is the on-disk layout of
// the configuration block, so block fields are ShortStrings too; a larger
// capacity takes a 16-bit length.
#ifndef ZODADUDI_BASE_SHORT_STRING_H
#define ZODADUDI_BASE_SHORT_STRING_H

#include <stddef.h>
#include <stdint.h>

// Read-only view of bytes; never owns them.
struct StrView {
  const char* data;
  uint16_t len;
};

// Writable handle on a ShortString of any capacity. The length lies right
// in front of the characters: one byte up to a capacity of 255, else two.
struct StrRef {
  char* data;
  uint16_t cap;

  // The stored length, a value above the capacity counting as the capacity.
  uint16_t Len() const {
    uint16_t n = cap > 255 ? *reinterpret_cast<const uint16_t*>(data - 2)
                           : static_cast<uint8_t>(data[-1]);
    return n > cap ? cap : n;
  }
  void SetLen(uint16_t n) const {
    if (cap > 255)
      *reinterpret_cast<uint16_t*>(data - 2) = n;
    else
      data[-1] = static_cast<char>(n);
  }
  StrView View() const { return StrView{data, Len()}; }
};

// Position of a search that found nothing.
const uint16_t kNotFound = 0xFFFF;

// View of a NUL-terminated literal.
StrView Sv(const char* text);
StrView SubView(StrView s, uint16_t from, uint16_t count);

// Every write cuts to the capacity; the result is false when it cut.
bool StrAssign(StrRef dst, StrView src);
bool StrAppend(StrRef dst, StrView src);
bool StrAppendChar(StrRef dst, char c);
bool StrAppendDecimal(StrRef dst, uint32_t value);
// Adds one to the decimal number in dst (empty counts as 0), digit by digit,
// so that it never wraps and needs no division; a number that already fills
// dst with nines stays as it is.
void StrIncrementDecimal(StrRef dst);
// Adds value to the decimal number in dst the same way; a sum that does not
// fit gives nines throughout.
void StrAddDecimal(StrRef dst, uint32_t value);
// Removes count characters from position from (0-based).
void StrDelete(StrRef dst, uint16_t from, uint16_t count);

bool StrEqual(StrView a, StrView b);
// a and b equal once their a-z are upper case.
bool StrEqualIgnoringCase(StrView a, StrView b);
// 0-based index of the first occurrence of needle, or kNotFound. An empty
// needle occurs at 0.
uint16_t StrFind(StrView hay, StrView needle);
uint16_t StrFindChar(StrView hay, char c);
// Index of the last occurrence of c, or kNotFound.
uint16_t StrFindLastChar(StrView hay, char c);
// The first byte from p on that is one of the setLen (1..4) bytes of set, or
// stop. Searches a machine word at a time.
const char* FindAnyOf(const char* p, const char* stop, const char* set, uint8_t setLen);
// StrFind in hay as if its a-z were upper case, for a needle (upper case
// already) prepared once and searched often.
struct CaseFreeNeedle {
  StrView text;     // upper case
  uint16_t anchor;  // the byte searched for: the first one no case changes
  char set[2];
  uint8_t setLen;
};
void PrepareNeedle(StrView needle, CaseFreeNeedle& out);
// anchorFrom: no byte of the needle's anchor set lies in hay before it.
uint16_t StrFindPrepared(StrView hay, const CaseFreeNeedle& needle, uint16_t anchorFrom = 0);
// The needle's bytes stand at start, as if its a-z were upper case.
bool NeedleAt(const char* start, const CaseFreeNeedle& needle);

// Line ends counted by CountLineEnds: a CR (with the LF behind it), and
// where lfEnds a lone LF too.
struct LineRun {
  uint32_t lines;         // how many
  bool odd;               // one of them was not a CR LF
  const char* lineStart;  // behind the last of them
};
// Counts the line ends from p on, up to the first byte that is one of the
// setLen (0..3) bytes of set, or stop; gives where it stopped. p follows no
// CR, the byte before stop is no CR, and set holds neither CR nor LF.
const char* CountLineEnds(const char* p, const char* stop, const char* set, uint8_t setLen,
                          bool lfEnds, LineRun& run);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LowCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

template <bool kNarrow>
struct ShortLength {
  typedef uint8_t Type;
};
template <>
struct ShortLength<false> {
  typedef uint16_t Type;
};

template <uint16_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 32767, "capacity is 1..32767");
  static const bool kWide = N > 255;
  typename ShortLength<!kWide>::Type len = 0;  // right in front of chars
  // Zero at the start; large strings are kept static, so that no call pays
  // for the fill.
  char chars[N] = {};

  // A stored length above the capacity counts as the capacity.
  uint16_t Length() const { return len > N ? N : len; }
  bool Empty() const { return Length() == 0; }
  StrView View() const { return StrView{chars, Length()}; }
  StrRef Ref() { return StrRef{chars, N}; }
  char At(uint16_t i) const { return chars[i]; }  // 0-based, i < Length()

  void Clear() { len = 0; }
  bool Assign(StrView s) { return StrAssign(Ref(), s); }
  bool Assign(const char* s) { return StrAssign(Ref(), Sv(s)); }
  bool Append(StrView s) { return StrAppend(Ref(), s); }
  bool Append(const char* s) { return StrAppend(Ref(), Sv(s)); }
  bool AppendChar(char c) { return StrAppendChar(Ref(), c); }
  template <uint16_t M>
  bool Assign(const ShortString<M>& s) { return StrAssign(Ref(), s.View()); }
  template <uint16_t M>
  bool Append(const ShortString<M>& s) { return StrAppend(Ref(), s.View()); }
};

static_assert(sizeof(ShortString<300>::len) == 2 && sizeof(ShortString<255>::len) == 1,
              "length width");

// Compile-time construction for the shipped configuration block.
template <uint16_t N, size_t M>
constexpr ShortString<N> MakeShort(const char (&text)[M]) {
  static_assert(M - 1 <= N, "text longer than the field");
  ShortString<N> s{};
  s.len = static_cast<decltype(s.len)>(M - 1);
  for (size_t i = 0; i + 1 < M; ++i) s.chars[i] = text[i];
  return s;
}

#endif
