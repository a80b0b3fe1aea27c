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

void StrIncrementDecimal(StrRef dst) {
  uint16_t n = dst.Len(), i = n;
  while (i > 0) {
    char& digit = dst.data[--i];
    if (digit != '9') {
      ++digit;
      return;
    }
    digit = '0';
  }
  // Every digit was a nine: a 1 in front, or the nines again without room.
  if (n == dst.cap) {
    while (i < n) dst.data[i++] = '9';
    return;
  }
  dst.data[n] = '0';
  dst.data[0] = '1';
  dst.SetLen(static_cast<uint16_t>(n + 1));
}

void StrAddDecimal(StrRef dst, uint32_t value) {
  uint16_t i = dst.Len();
  uint8_t carry = 0;
  while (value != 0 || carry != 0) {
    if (i == 0) {
      // A digit more in front; without room for it, nines throughout.
      uint16_t n = dst.Len();
      if (n == dst.cap) {
        for (; i < n; ++i) dst.data[i] = '9';
        return;
      }
      __builtin_memmove(dst.data + 1, dst.data, n);
      dst.data[0] = '0';
      dst.SetLen(static_cast<uint16_t>(n + 1));
      i = 1;
    }
    char& digit = dst.data[--i];
    uint8_t sum = static_cast<uint8_t>(digit - '0' + value % 10 + carry);
    value /= 10;
    carry = sum >= 10 ? 1 : 0;
    digit = static_cast<char>('0' + sum - 10 * carry);
  }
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
  if (K > 4) hit |= (Bytes16)(v == vs[4]);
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

#if defined(__x86_64__)
#include <cpuid.h>

// Thirty-two bytes at a time where the processor has AVX2, chosen at run time.
typedef char Bytes32 __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline unsigned Mask32(Bytes32 v) {
  return static_cast<unsigned>(__builtin_ia32_pmovmskb256(v));
}

__attribute__((target("avx2"))) const char* Scan32(const char* p, const char* stop, char c) {
  Bytes32 vc;
  for (int i = 0; i < 32; ++i) vc[i] = c;
  for (; stop - p >= 32; p += 32) {
    Bytes32 v;
    __builtin_memcpy(&v, p, sizeof v);
    unsigned bits = Mask32((Bytes32)(v == vc));
    if (bits != 0) return p + __builtin_ctz(bits);
  }
  return p;
}

// Asked the processor when first needed, not at start-up: AVX2 there, and
// its registers saved by the system (OSXSAVE, and XCR0's SSE and AVX state).
bool HasAvx2() {
  static int known = -1;  // no guard: the program has one thread
  if (known < 0) {
    unsigned a, b, c, d;
    known = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) && (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0) {
      unsigned low, high;
      __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
      if ((low & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0) known = 1;
    }
  }
  return known != 0;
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
#if defined(__x86_64__)
  if (setLen == 1 && stop - p >= 64 && HasAvx2()) p = Scan32(p, stop, set[0]);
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
    if (NeedleAt(start, needle)) return static_cast<uint16_t>(start - hay.data);
  }
  return kNotFound;
}

bool NeedleAt(const char* start, const CaseFreeNeedle& needle) {
  uint16_t j = 0;
  while (j < needle.text.len && UpCase(start[j]) == needle.text.data[j]) ++j;
  return j == needle.text.len;
}

namespace {

const char kCr = 0x0D;
const char kLf = 0x0A;

#if defined(__SSE2__) || !defined(__i386__)
// A byte at a time, from a byte that follows no CR.
const char* CountLinesSlowly(const char* p, const char* stop, const char* set, uint8_t setLen,
                             bool lfEnds, LineRun& run) {
  while (p < stop) {
    char c = *p;
    if (c == kCr || (lfEnds && c == kLf)) {
      ++run.lines;
      ++p;
      if (c == kCr && *p == kLf)  // the byte before stop is no CR
        ++p;
      else
        run.odd = true;
      run.lineStart = p;
    } else if (setLen != 0 && (c == set[0] || c == set[(setLen - 1) / 2] || c == set[setLen - 1])) {
      return p;
    } else {
      ++p;
    }
  }
  return stop;
}
#endif

}  // namespace

#if defined(__SSE2__)
namespace {

// One block of W bytes at p, as masks of its CRs, LFs and bytes of the set
// (hit): the line ends in front of the first hit go to run. crBefore: the
// byte before p was a CR; on return, the block's last byte is one.
template <int W>
inline void TakeBlock(const char* p, const char* stop, unsigned cr, unsigned lf, unsigned hit,
                      bool lfEnds, unsigned& crBefore, LineRun& run) {
  const unsigned kLast = 1u << (W - 1);
  if (hit != 0) {
    unsigned front = (1u << __builtin_ctz(hit)) - 1;
    cr &= front;
    lf &= front;
  }
  unsigned pairLf = lf & ((cr << 1) | crBefore);  // the LF of a CR LF
  unsigned loneLf = lfEnds ? lf & ~pairLf : 0;
  run.lines += static_cast<uint32_t>(__builtin_popcount(cr | loneLf));
  // A CR is a CR LF's when an LF follows, in this block or the next.
  if ((cr & ~(lf >> 1) & ~kLast) != 0 || loneLf != 0) run.odd = true;
  if ((cr & kLast) != 0) {
    if (!(p + W < stop && p[W] == kLf)) run.odd = true;
    crBefore = 1;
  } else {
    crBefore = 0;
  }
  unsigned stops = cr | pairLf | loneLf;
  if (stops != 0) run.lineStart = p + (32 - __builtin_clz(stops));
}

const char* CountLineEnds16(const char* p, const char* stop, const char* set, uint8_t setLen,
                            bool lfEnds, LineRun& out) {
  LineRun run = out;  // in registers
  // Unused places of the set repeat a CR, which the masks of the set ignore.
  const char a = setLen != 0 ? set[0] : kCr, b = setLen != 0 ? set[(setLen - 1) / 2] : kCr,
             c = setLen != 0 ? set[setLen - 1] : kCr;
  const Bytes16 vs[5] = {
      Bytes16{kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr, kCr},
      Bytes16{kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf, kLf},
      Bytes16{a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a},
      Bytes16{b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b},
      Bytes16{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c}};
  unsigned crBefore = 0;
  for (; stop - p >= 16; p += 16) {
    // Most blocks hold none of the bytes: one test for all of them.
    if (Hits<5>(p, vs) == 0) {
      crBefore = 0;
      continue;
    }
    unsigned hit = setLen != 0 ? Hits<3>(p, vs + 2) : 0;
    TakeBlock<16>(p, stop, Hits<1>(p, vs), Hits<1>(p, vs + 1), hit, lfEnds, crBefore, run);
    if (hit != 0) {
      out = run;
      return p + __builtin_ctz(hit);
    }
  }
  if (crBefore != 0 && p < stop && *p == kLf) run.lineStart = ++p;
  p = CountLinesSlowly(p, stop, set, setLen, lfEnds, run);
  out = run;
  return p;
}

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt"))) const char* CountLineEnds32(const char* p, const char* stop,
                                                              const char* set, uint8_t setLen,
                                                              bool lfEnds, LineRun& out) {
  LineRun run = out;  // in registers
  const char a = setLen != 0 ? set[0] : kCr, b = setLen != 0 ? set[(setLen - 1) / 2] : kCr,
             c = setLen != 0 ? set[setLen - 1] : kCr;
  Bytes32 vcr, vlf, va, vb, vc;
  for (int i = 0; i < 32; ++i) vcr[i] = kCr, vlf[i] = kLf, va[i] = a, vb[i] = b, vc[i] = c;
  unsigned crBefore = 0;
  for (; stop - p >= 32; p += 32) {
    Bytes32 v;
    __builtin_memcpy(&v, p, sizeof v);
    Bytes32 isCr = (Bytes32)(v == vcr), isLf = (Bytes32)(v == vlf), isHit = (Bytes32)((v == va) | (v == vb) | (v == vc));
    if (Mask32(isCr | isLf | isHit) == 0) {
      crBefore = 0;
      continue;
    }
    unsigned hit = setLen != 0 ? Mask32(isHit) : 0;
    TakeBlock<32>(p, stop, Mask32(isCr), Mask32(isLf), hit, lfEnds, crBefore, run);
    if (hit != 0) {
      out = run;
      return p + __builtin_ctz(hit);
    }
  }
  if (crBefore != 0 && p < stop && *p == kLf) run.lineStart = ++p;
  out = run;
  return CountLineEnds16(p, stop, set, setLen, lfEnds, out);
}

#endif

}  // namespace
#endif

const char* CountLineEnds(const char* p, const char* stop, const char* set, uint8_t setLen,
                          bool lfEnds, LineRun& run) {
#if defined(__x86_64__)
  if (HasAvx2()) return CountLineEnds32(p, stop, set, setLen, lfEnds, run);
#endif
#if defined(__SSE2__)
  return CountLineEnds16(p, stop, set, setLen, lfEnds, run);
#elif defined(__i386__)
  // DOS, where a lone LF ends no line (lfEnds is never set) and the set has
  // at most two bytes: one string instruction for each of them, then one
  // for each CR in front.
  (void)lfEnds;
  const char* hit = setLen != 0 ? ScanFor(p, stop, set[0]) : stop;
  if (setLen == 2) hit = ScanFor(p, hit, set[1]);
  for (;;) {
    const char* cr = ScanFor(p, hit, kCr);
    if (cr == hit) return hit;
    ++run.lines;
    p = cr + 1;
    if (*p == kLf)
      ++p;
    else
      run.odd = true;
    run.lineStart = p;
  }
#else
  return CountLinesSlowly(p, stop, set, setLen, lfEnds, run);
#endif
}

uint16_t StrFindChar(StrView hay, char c) { return StrFind(hay, StrView{&c, 1}); }
