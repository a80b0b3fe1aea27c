#include <gtest/gtest.h>

#include "base/short_string.h"
#include "sim/sim.h"

using sim::S;

TEST(ShortString, AssignAndAppendCutAtCapacity) {
  ShortString<5> s;
  s.Assign("abcdefgh");
  EXPECT_EQ(S(s), "abcde");
  s.Assign("ab");
  s.Append("cdefg");
  EXPECT_EQ(S(s), "abcde");
  s.AppendChar('x');
  EXPECT_EQ(S(s), "abcde");
  ShortString<255> big;
  for (int i = 0; i < 300; ++i) big.AppendChar('z');
  EXPECT_EQ(big.Length(), 255);
}

TEST(ShortString, StoredLengthAboveCapacityCountsAsCapacity) {
  ShortString<4> s;
  s.Assign("ABCD");
  s.len = 200;  // as a patched block may hold it
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(S(s), "ABCD");
  s.Append("E");
  EXPECT_EQ(S(s), "ABCD");
}

TEST(ShortString, FindDeleteAndDecimal) {
  ShortString<20> s;
  s.Assign("FOO.PAS(12)");
  EXPECT_EQ(StrFind(s.View(), Sv("PAS")), 4);
  EXPECT_EQ(StrFind(s.View(), Sv("")), 0);
  EXPECT_EQ(StrFind(s.View(), Sv("XYZ")), kNotFound);
  StrDelete(s.Ref(), 3, 4);
  EXPECT_EQ(S(s), "FOO(12)");
  StrDelete(s.Ref(), 6, 10);
  EXPECT_EQ(S(s), "FOO(12");
  ShortString<5> d;
  StrAppendDecimal(d.Ref(), 0);
  StrAppendDecimal(d.Ref(), 32768);
  EXPECT_EQ(S(d), "03276");
}

// The search takes sixteen or eight bytes at a time, then single ones: a stop
// byte at any place, and a stop that cuts a block short, must come out exact.
TEST(ShortString, FindAnyOfAtEveryPlace) {
  const char set[3] = {'\r', 0x1A, '\n'};
  for (uint8_t setLen = 1; setLen <= 3; ++setLen) {
    for (char hit : set) {
      bool inSet = hit == '\r' || (setLen >= 2 && hit == 0x1A) || (setLen == 3 && hit == '\n');
      for (int size = 0; size <= 40; ++size) {
        for (int at = 0; at < size; ++at) {
          std::string text(size, 'x');
          text[at] = hit;
          for (int stop = 0; stop <= size; ++stop) {
            const char* found = FindAnyOf(text.data(), text.data() + stop, set, setLen);
            int want = inSet && at < stop ? at : stop;
            ASSERT_EQ(found - text.data(), want) << "size " << size << " at " << at << " stop " << stop;
          }
        }
      }
    }
  }
}

// The case-free search against a plain model, over texts of few letters so
// that near misses are common; needles with and without a byte no case
// changes.
TEST(ShortString, FindUpperCasedAgainstAModel) {
  const char* needles[] = {"FOO.PAS", "FOO", "F", ".", "O.P", "AF9", "PAS", "9"};
  const char letters[] = "fFoO.PpaAsS9 ";
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string hay;
    seed = seed * 1103515245u + 12345u;
    size_t n = (seed >> 16) % 40;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      hay += letters[(seed >> 16) % (sizeof letters - 1)];
    }
    std::string upper = hay;
    for (char& c : upper) c = UpCase(c);
    for (const char* needle : needles) {
      size_t want = upper.find(needle);
      CaseFreeNeedle prepared;
      PrepareNeedle(Sv(needle), prepared);
      uint16_t got = StrFindPrepared(StrView{hay.data(), static_cast<uint16_t>(hay.size())}, prepared);
      EXPECT_EQ(got, want == std::string::npos ? kNotFound : static_cast<uint16_t>(want))
          << hay << " / " << needle;
    }
  }
}

// The row and error counters count in decimal: past 2^32 (a listing of more
// than 4,294,967,296 rows) they go on, up to the 10 digits they hold.
TEST(ShortString, DecimalCounterNeverWraps) {
  ShortString<10> counter;
  for (uint64_t n = 1; n <= 100000; ++n) {
    StrIncrementDecimal(counter.Ref());
    ASSERT_EQ(S(counter), std::to_string(n));
  }
  for (uint64_t start : {4294967290ull, 4294967295ull, 9999999990ull, 999999999ull}) {
    counter.Assign(std::to_string(start).c_str());
    for (uint64_t n = start + 1; n <= start + 20; ++n) {
      StrIncrementDecimal(counter.Ref());
      EXPECT_EQ(S(counter), std::to_string(n < 9999999999ull ? n : 9999999999ull)) << start;
    }
  }
  // Where it has no room for another digit, it stays at its largest number.
  ShortString<2> small;
  small.Assign("98");
  StrIncrementDecimal(small.Ref());
  StrIncrementDecimal(small.Ref());
  EXPECT_EQ(S(small), "99");
}

// Counts of lines taken in bulk are added the same way, digit by digit.
TEST(ShortString, DecimalCounterAddsCounts) {
  struct Case { const char* start; uint32_t add; const char* sum; } cases[] = {
      {"", 0, ""}, {"", 7, "7"}, {"5", 5, "10"}, {"99", 1, "100"}, {"123", 4294967295u, "4294967418"},
      {"9999999990", 9, "9999999999"}, {"9999999990", 10, "9999999999"}, {"1", 4294967295u, "4294967296"}};
  for (const Case& c : cases) {
    ShortString<10> counter;
    counter.Assign(c.start);
    StrAddDecimal(counter.Ref(), c.add);
    EXPECT_EQ(S(counter), c.sum) << c.start << " + " << c.add;
  }
  // Against one at a time.
  ShortString<10> bulk, single;
  for (uint32_t add : {3u, 97u, 1000u, 0u, 12345u, 1u}) {
    StrAddDecimal(bulk.Ref(), add);
    for (uint32_t i = 0; i < add; ++i) StrIncrementDecimal(single.Ref());
    EXPECT_EQ(S(bulk), S(single));
  }
}

// The line ends counted in bulk against a plain model, over texts of line
// ends, set bytes and letters at every place of the wide blocks.
TEST(ShortString, CountLineEndsAgainstAModel) {
  const char bytes[] = "\r\n\r\n.Fxxxxf\x1A";
  const std::string sets[] = {"", ".", "Ff", ".\x1A", "Ff\x1A"};
  uint32_t seed = 777;
  for (int round = 0; round < 20000; ++round) {
    seed = seed * 1103515245u + 12345u;
    size_t n = (seed >> 16) % 120;
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += bytes[(seed >> 16) % (sizeof bytes - 1)];
    }
    if (!text.empty() && text.back() == '\r') text.back() = 'x';  // no CR in front of the end
    const std::string& set = sets[round % 5];
    bool lfEnds = (round / 5) % 2 == 1;
    // The model: a byte at a time.
    uint32_t lines = 0;
    bool odd = false;
    size_t lineStart = 0, at = 0;
    while (at < text.size()) {
      char c = text[at];
      if (c == '\r' || (lfEnds && c == '\n')) {
        ++lines;
        ++at;
        if (c == '\r' && text[at] == '\n')
          ++at;
        else
          odd = true;
        lineStart = at;
      } else if (set.find(c) != std::string::npos) {
        break;
      } else {
        ++at;
      }
    }
    LineRun run{0, false, text.data()};
    const char* stop = CountLineEnds(text.data(), text.data() + text.size(), set.data(),
                                     static_cast<uint8_t>(set.size()), lfEnds, run);
    std::string shown = "round " + std::to_string(round);
    ASSERT_EQ(stop - text.data(), static_cast<long>(at)) << shown;
    ASSERT_EQ(run.lines, lines) << shown;
    ASSERT_EQ(run.odd, odd) << shown;
    ASSERT_EQ(run.lineStart - text.data(), static_cast<long>(lineStart)) << shown;
  }
}
