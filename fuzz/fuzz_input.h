// Taking typed pieces out of a fuzzer's input.
#ifndef ZODADUDI_FUZZ_FUZZ_INPUT_H
#define ZODADUDI_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/short_string.h"

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Bool() { return Byte() & 1; }
  // A string of up to maxLen bytes, its length taken from the input.
  std::string Str(size_t maxLen) {
    size_t n = Byte();
    if (maxLen < 255) n %= maxLen + 1;
    n = std::min(n, size_ - pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

inline StrView View(const std::string& s) {
  return StrView{s.data(), static_cast<uint16_t>(s.size() > 65535 ? 65535 : s.size())};
}

// A property that does not hold is a finding: say which and stop.
#define FUZZ_CHECK(cond)                                                   \
  do {                                                                     \
    if (!(cond)) {                                                         \
      fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                             \
    }                                                                      \
  } while (0)

#endif
