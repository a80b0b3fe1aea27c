/*
 * Pins down the shipped configuration block: the template lengths, the table of extensions and its
 * strings, the flags and the markers. It also checks how RowCount reads its two stored bytes. Each
 * test starts from Reset, since one of them writes to g_config.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "sim/sim.h"

using sim::S;

class Config : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

TEST_F(Config, ShippedTemplatesHaveTheirLengths) {
  const MacroTemplate* t[] = {&g_config.startup, &g_config.jumpToError, &g_config.nextError,
                              &g_config.prevError};
  // Pairs of line1 and line2 in the order of t: startup has 85 and 123, jumpToError 149 and 0.
  int expected[] = {85, 123, 149, 0, 100, 181, 101, 181};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[i]->line1.Length(), expected[2 * i]) << i;
    EXPECT_EQ(t[i]->line2.Length(), expected[2 * i + 1]) << i;
  }
  EXPECT_EQ(S(g_config.nextError.line2), S(g_config.prevError.line2));
}

TEST_F(Config, ShippedTableAndFlags) {
  const char* ext[] = {"ASM", "BAS", "C", "FOR", "MOD", "PAS", "PRG", "SLT", "/1", "/2"};
  ASSERT_EQ(RowCount(), 10);
  // Row counts from 1, the array from 0.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(S(Row(i).extension), ext[i - 1]);
  EXPECT_EQ(S(Row(5).uniqueString), "File: $F");
  EXPECT_EQ(S(Row(5).leadInString), ", Line ");
  EXPECT_EQ(S(Row(9).commandLine), "grep -o+n+r+ $1 $2 $3 $4 $5 $6 $7 $8 $9  $F  >$O");
  EXPECT_EQ(g_config.insertionChar, 255);
  EXPECT_EQ(g_config.q + g_config.p + g_config.b + g_config.g + g_config.w, 5);
  EXPECT_EQ(S(g_config.startMarker), "**TEV 2.08** PATCH AREA>");
  EXPECT_EQ(S(g_config.endMarker), "<PATCH AREA END");
}

TEST_F(Config, RowCountOutsideTheFormatIsClamped) {
  // The low byte comes first and the pair is a signed number: 0xFF, 0x7F is 32767 and gives 10,
  // while 0xFF, 0xFF is -1 and gives 0.
  struct Case { uint8_t lo, hi; int16_t expected; } cases[] = {
      {0, 0, 0}, {3, 0, 3}, {10, 0, 10}, {11, 0, 10}, {0xFF, 0x7F, 10}, {0xFF, 0xFF, 0}, {0, 0x80, 0}};
  for (const Case& c : cases) {
    g_config.rowCount[0] = c.lo;
    g_config.rowCount[1] = c.hi;
    EXPECT_EQ(RowCount(), c.expected) << int(c.lo) << "," << int(c.hi);
  }
}
