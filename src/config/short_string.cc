/*
 * Copies, appends, deletes and finds characters in buffers owned by the caller, with lengths
 * instead of end marks. Writes stop at the destination's capacity and drop the excess without a
 * sign, so a caller that must notice a cut has to compare lengths itself. Lengths are stored as
 * uint8_t, so a capacity has to stay within 255.
 */
#include "config/short_string.h"

StrView Sv(const char* text) {
  uint16_t n = 0;
  while (text[n] != 0) ++n;
  return StrView{text, n};
}

StrView SubView(StrView s, uint16_t from, uint16_t count) {
  if (from > s.len) from = s.len;
  // Comparing with the remainder avoids a 16-bit overflow of from + count, so a count that is too
  // large just means "to the end".
  if (count > s.len - from) count = static_cast<uint16_t>(s.len - from);
  return StrView{s.data + from, count};
}

void StrAssign(StrRef dst, StrView src) {
  uint16_t n = src.len > dst.cap ? dst.cap : src.len;
  // Source and destination may overlap when a string is cut into itself.
  if (src.data > dst.data) {
    for (uint16_t i = 0; i < n; ++i) dst.data[i] = src.data[i];
  } else {
    for (uint16_t i = n; i > 0; --i) dst.data[i - 1] = src.data[i - 1];
  }
  *dst.len = static_cast<uint8_t>(n);
}

void StrAppend(StrRef dst, StrView src) {
  // A stored length above the capacity counts as full; otherwise the room below would wrap.
  uint16_t have = *dst.len > dst.cap ? dst.cap : *dst.len;
  uint16_t room = static_cast<uint16_t>(dst.cap - have);
  uint16_t n = src.len > room ? room : src.len;
  for (uint16_t i = 0; i < n; ++i) dst.data[have + i] = src.data[i];
  *dst.len = static_cast<uint8_t>(have + n);
}

void StrAppendChar(StrRef dst, char c) { StrAppend(dst, StrView{&c, 1}); }

void StrAppendDecimal(StrRef dst, uint32_t value) {
  char digits[10];
  uint16_t n = 0;
  // Runs once even for 0, giving "0"; 305 is stored as 5, 0, 3 and appended backwards.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) StrAppendChar(dst, digits[--n]);
}

void StrDelete(StrRef dst, uint16_t from, uint16_t count) {
  uint16_t have = *dst.len > dst.cap ? dst.cap : *dst.len;
  if (from >= have) return;
  if (count > have - from) count = static_cast<uint16_t>(have - from);
  for (uint16_t i = from; i + count < have; ++i) dst.data[i] = dst.data[i + count];
  *dst.len = static_cast<uint8_t>(have - count);
}

bool StrEqual(StrView a, StrView b) {
  if (a.len != b.len) return false;
  for (uint16_t i = 0; i < a.len; ++i)
    if (a.data[i] != b.data[i]) return false;
  return true;
}

int16_t StrFind(StrView hay, StrView needle) {
  if (needle.len > hay.len) return -1;
  // An empty needle matches at 0, even in an empty hay.
  for (uint16_t i = 0; i + needle.len <= hay.len; ++i) {
    uint16_t j = 0;
    while (j < needle.len && hay.data[i + j] == needle.data[j]) ++j;
    if (j == needle.len) return static_cast<int16_t>(i);
  }
  return -1;
}

int16_t StrFindChar(StrView hay, char c) { return StrFind(hay, StrView{&c, 1}); }
