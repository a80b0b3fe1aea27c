#include "base/short_string.h"

#include "base/capacities.h"

StrView Sv(const char* text) {
  uint16_t n = 0;
  while (text[n] != 0) ++n;
  return StrView{text, n};
}

StrView SubView(StrView s, uint16_t from, uint16_t count) {
  if (from > s.len) from = s.len;
  if (count > s.len - from) count = static_cast<uint16_t>(s.len - from);
  return StrView{s.data + from, count};
}

bool StrAssign(StrRef dst, StrView src) {
  uint16_t n = src.len > dst.cap ? dst.cap : src.len;
  // Source and destination may overlap when a string is cut into itself.
  __builtin_memmove(dst.data, src.data, n);
  dst.SetLen(n);
  return n == src.len;
}

bool StrAppend(StrRef dst, StrView src) {
  uint16_t have = dst.Len();
  uint16_t room = static_cast<uint16_t>(dst.cap - have);
  uint16_t n = src.len > room ? room : src.len;
  __builtin_memcpy(dst.data + have, src.data, n);
  dst.SetLen(static_cast<uint16_t>(have + n));
  return n == src.len;
}

bool StrAppendChar(StrRef dst, char c) { return StrAppend(dst, StrView{&c, 1}); }

bool StrAppendDecimal(StrRef dst, uint32_t value) {
  char digits[10];
  uint16_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  bool whole = true;
  while (n > 0) whole = StrAppendChar(dst, digits[--n]) && whole;
  return whole;
}

void StrDelete(StrRef dst, uint16_t from, uint16_t count) {
  uint16_t have = dst.Len();
  if (from >= have) return;
  if (count > have - from) count = static_cast<uint16_t>(have - from);
  for (uint16_t i = from; i + count < have; ++i) dst.data[i] = dst.data[i + count];
  dst.SetLen(static_cast<uint16_t>(have - count));
}

bool StrEqual(StrView a, StrView b) {
  if (a.len != b.len) return false;
  for (uint16_t i = 0; i < a.len; ++i)
    if (a.data[i] != b.data[i]) return false;
  return true;
}

bool StrEqualIgnoringCase(StrView a, StrView b) {
  if (a.len != b.len) return false;
  for (uint16_t i = 0; i < a.len; ++i)
    if (UpCase(a.data[i]) != UpCase(b.data[i])) return false;
  return true;
}

uint16_t StrFind(StrView hay, StrView needle) {
  if (needle.len == 0) return 0;
  if (needle.len > hay.len) return kNotFound;
  char first = needle.data[0];
  uint16_t last = static_cast<uint16_t>(hay.len - needle.len);
  for (uint16_t i = 0; i <= last; ++i) {
    if (hay.data[i] != first) continue;
    uint16_t j = 1;
    while (j < needle.len && hay.data[i + j] == needle.data[j]) ++j;
    if (j == needle.len) return i;
  }
  return kNotFound;
}

uint16_t StrFindLastChar(StrView hay, char c) {
  for (uint16_t i = hay.len; i > 0; --i)
    if (hay.data[i - 1] == c) return static_cast<uint16_t>(i - 1);
  return kNotFound;
}

// Machine words, so that long texts are searched a word at a time.
typedef unsigned long Word;
const Word kOnes = static_cast<Word>(~static_cast<Word>(0)) / 0xFF;  // 0x0101...
const Word kHighs = kOnes * 0x80;

__attribute__((always_inline)) inline Word HasZeroByte(Word v) { return (v - kOnes) & ~v & kHighs; }

// A machine word at a time, testing K bytes of the set: up to the word that
// holds a hit (the hit itself where the byte order allows), or the last
// whole word.
template <int K>
const char* WordScan(const char* p, const char* stop, const Word* ws) {
  while (stop - p >= static_cast<long>(sizeof(Word))) {
    Word w;
    __builtin_memcpy(&w, p, sizeof w);
    Word hit = HasZeroByte(w ^ ws[0]);
    if (K > 1) hit |= HasZeroByte(w ^ ws[1]);
    if (K > 2) hit |= HasZeroByte(w ^ ws[2]);
    if (K > 3) hit |= HasZeroByte(w ^ ws[3]);
    if (hit != 0) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // The lowest flagged byte is exact.
      return p + __builtin_ctzl(hit) / 8;
#else
      break;
#endif
    }
    p += sizeof(Word);
  }
  return p;
}

#if defined(__SSE2__)
typedef char Bytes16 __attribute__((vector_size(16)));

// Bytes of p that are one of the first K of the set, as a bit mask.
template <int K>
inline unsigned Hits(const char* p, const Bytes16* vs) {
  Bytes16 v;
  __builtin_memcpy(&v, p, sizeof v);
  Bytes16 hit = (Bytes16)(v == vs[0]);
  if (K > 1) hit |= (Bytes16)(v == vs[1]);
  if (K > 2) hit |= (Bytes16)(v == vs[2]);
  if (K > 3) hit |= (Bytes16)(v == vs[3]);
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(hit));
}

// At least sixteen bytes from p to stop.
template <int K>
const char* SseScan(const char* p, const char* stop, const char* set) {
  Bytes16 vs[4];
  for (int k = 0; k < K; ++k) {
    char c = set[k];
    vs[k] = Bytes16{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};
  }
  for (; stop - p >= 16; p += 16) {
    unsigned bits = Hits<K>(p, vs);
    if (bits != 0) return p + __builtin_ctz(bits);
  }
  if (p == stop) return stop;
  // The rest in one load that ends at stop; the bytes it reads again were no
  // match.
  const char* last = stop - 16;
  unsigned bits = Hits<K>(last, vs) & (~0u << (p - last));
  return bits != 0 ? last + __builtin_ctz(bits) : stop;
}
#endif

#if defined(__i386__) && !defined(__SSE2__)
// The first byte equal to c from p on, or stop: one repne scasb.
const char* ScanFor(const char* p, const char* stop, char c) {
  if (p >= stop) return stop;
  const char* d = p;
  uint32_t n = static_cast<uint32_t>(stop - p);
  asm volatile("repne scasb" : "+D"(d), "+c"(n) : "a"(c) : "cc", "memory");
  // d is one past the byte that stopped it; with n left at 0 none may have.
  return d[-1] == c ? d - 1 : stop;
}
#endif

const char* FindAnyOf(const char* p, const char* stop, const char* set, uint8_t setLen) {
#if defined(__i386__) && !defined(__SSE2__)
  // On the 16-bit target a string instruction costs least.
  if (setLen <= 2) {
    const char* hit = ScanFor(p, stop, set[0]);
    return setLen == 2 ? ScanFor(p, hit, set[1]) : hit;
  }
#endif
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor has SSE2 (every x86-64).
  if (stop - p >= 16) {
    switch (setLen) {
      case 1: return SseScan<1>(p, stop, set);
      case 2: return SseScan<2>(p, stop, set);
      case 3: return SseScan<3>(p, stop, set);
      default: return SseScan<4>(p, stop, set);
    }
  }
#endif
  // Unused places repeat the first byte, so that every test is one of four.
  char b[4] = {set[0], set[0], set[0], set[0]};
  for (uint8_t k = 1; k < setLen && k < 4; ++k) b[k] = set[k];
  // DOS never looks for three bytes or more (a lone LF ends no line there):
  // the byte loop below serves it.
  if (cap::kHostNames || setLen <= 2) {
    Word ws[4];
    for (int k = 0; k < 4; ++k) ws[k] = kOnes * static_cast<unsigned char>(b[k]);
    switch (setLen) {
      case 1: p = WordScan<1>(p, stop, ws); break;
      case 2: p = WordScan<2>(p, stop, ws); break;
      case 3: p = WordScan<3>(p, stop, ws); break;
      default: p = WordScan<4>(p, stop, ws); break;
    }
  }
  while (p < stop && *p != b[0] && *p != b[1] && *p != b[2] && *p != b[3]) ++p;
  return p;
}

void PrepareNeedle(StrView needle, CaseFreeNeedle& out) {
  // Anchored on the needle's first byte that no case changes (the dot of
  // FOO.PAS), so that one byte is searched; else on its first letter in
  // both cases.
  uint16_t anchor = 0;
  while (anchor < needle.len && needle.data[anchor] >= 'A' && needle.data[anchor] <= 'Z') ++anchor;
  if (anchor == needle.len) anchor = 0;
  out.text = needle;
  out.anchor = anchor;
  char a = needle.len > 0 ? needle.data[anchor] : 0;
  out.set[0] = a;
  out.set[1] = (a >= 'A' && a <= 'Z') ? static_cast<char>(a + 32) : a;
  out.setLen = out.set[1] == a ? 1 : 2;
}

uint16_t StrFindPrepared(StrView hay, const CaseFreeNeedle& needle, uint16_t anchorFrom) {
  StrView n = needle.text;
  if (n.len == 0) return 0;
  if (n.len > hay.len) return kNotFound;
  const char* stop = hay.data + (hay.len - n.len) + 1 + needle.anchor;
  const char* p = hay.data + (anchorFrom > needle.anchor ? anchorFrom : needle.anchor);
  for (; p < stop; ++p) {
    p = FindAnyOf(p, stop, needle.set, needle.setLen);
    if (p == stop) return kNotFound;
    const char* start = p - needle.anchor;
    uint16_t j = 0;
    while (j < n.len && UpCase(start[j]) == n.data[j]) ++j;
    if (j == n.len) return static_cast<uint16_t>(start - hay.data);
  }
  return kNotFound;
}

uint16_t StrFindChar(StrView hay, char c) { return StrFind(hay, StrView{&c, 1}); }
