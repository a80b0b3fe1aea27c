/*
 * Checks which lines of a listing count as error lines for the source file, which digits become
 * line and column, and how such a line is written to the annotated copy. A test sets the source
 * name, lets SetUpMatchStrings build the unique and lead-in strings from a table row, and then
 * calls MatchLine. Any change to g_config must come between Reset and SetUpMatchStrings.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "run/work_files.h"
#include "run/run_state.h"
#include "listing/listing.h"
#include "platform/text_file.h"
#include "sim/sim.h"

using sim::S;

namespace {

// The three values are set as given and need not agree; GnuPositions passes one fixed path for all
// its names.
void SetSource(const char* name, const char* ext, const char* file) {
  g_run.name.Assign(name);
  g_run.extension.Assign(ext);
  g_run.fileName.Assign(file);
}

struct Expect {
  const char* line;
  bool match;
  const char* source;
  const char* column;
};

// Runs the lines against the strings set up last, so SetUpMatchStrings must come first.
void CheckTable(const Expect* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Expect& c = cases[i];
    LineMatch m;
    bool got = MatchLine(Sv(c.line), m);
    EXPECT_EQ(got, c.match) << c.line;
    // Digits are compared only where a match was both expected and found; otherwise m has nothing
    // to compare.
    if (!got || !c.match) continue;
    EXPECT_EQ(S(m.lineDigits), c.source) << c.line;
    EXPECT_EQ(S(m.columnDigits), c.column) << c.line;
    // An empty column in the table also means that hasColumn must be false.
    EXPECT_EQ(m.hasColumn, *c.column != 0) << c.line;
  }
}

class Match : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

}  // namespace

TEST_F(Match, DefaultStringsAreTheSourceName) {
  SetSource("FOO", "PAS", "C:\\SRC\\FOO.PAS");
  SetUpMatchStrings(Row(6));
  EXPECT_EQ(S(g_run.uniqueString), "FOO.PAS");
  EXPECT_EQ(S(g_run.leadInString), "FOO.PAS");
  // The first number behind the name is the line, the next one near it the column. Six digits are
  // too many for a line and refuse the match; four are too many for a column and drop only that.
  // Nine blanks between the comma and the 5 still give a column, ten do not. In the first case the
  // colon stops the search before the 3.
  const Expect cases[] = {
      {"FOO.PAS(12): Error 3: Unknown identifier.", true, "12", ""},
      {"foo.pas(12,5): error", true, "12", "5"},
      {"FOO.PAS(123456) undefined", false, "", ""},
      {"FOO.PAS(12,1234): error", true, "12", ""},
      {"FOO.PAS(007)", true, "007", ""},
      {"FOO.PAS: Error 3 in line 12", true, "3", "12"},
      {"FOO.PAS line 7 ....... col 9", true, "7", ""},
      {"FOO.PAS12", true, "12", ""},
      {"FOO.PAS has no number", false, "", ""},
      {"x", false, "", ""},
      {"FOO.PAS(12,         5)", true, "12", "5"},
      {"FOO.PAS(12,          5)", true, "12", ""},
      {"BAR.PAS(12)", false, "", ""},
  };
  CheckTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Match, SourceLineMayStandFarBehindTheLeadIn) {
  SetSource("FOO", "PAS", "C:\\SRC\\FOO.PAS");
  SetUpMatchStrings(Row(6));
  // 7 characters of name, 247 blanks and one digit make a line of 255.
  std::string near = "FOO.PAS" + std::string(255 - 7 - 1, ' ') + "7";  // 248 characters behind
  LineMatch m;
  EXPECT_TRUE(MatchLine(Sv(near.c_str()), m));
  EXPECT_EQ(S(m.lineDigits), "7");
}

TEST_F(Match, ShippedAsmRowAndTheModRow) {
  SetSource("FOO", "ASM", "C:\\SRC\\FOO.ASM");
  SetUpMatchStrings(Row(1));
  EXPECT_EQ(S(g_run.uniqueString), "** C:\\SRC\\FOO.ASM");
  EXPECT_EQ(S(g_run.leadInString), "** C:\\SRC\\FOO.ASM");
  // The unique string begins with two stars and a blank. The end of **Error** supplies them, while
  // *Warning* has only one star.
  const Expect asmCases[] = {
      {"**Error** C:\\SRC\\FOO.ASM(15) Undefined symbol", true, "15", ""},
      {"*Warning* C:\\SRC\\FOO.ASM(15) Undefined symbol", false, "", ""},
  };
  CheckTable(asmCases, 2);

  SetSource("FOO", "MOD", "C:\\SRC\\FOO.MOD");
  SetUpMatchStrings(Row(5));
  EXPECT_EQ(S(g_run.uniqueString), "FILE: C:\\SRC\\FOO.MOD");
  EXPECT_EQ(S(g_run.leadInString), ", LINE ");
  // Unique string and lead-in are both needed. The third line names the file, but its number
  // stands in front and no ", Line " follows.
  const Expect modCases[] = {
      {"File: C:\\SRC\\FOO.MOD, Line 42, col 7: bad", true, "42", "7"},
      {"File: C:\\SRC\\BAR.MOD, Line 42", false, "", ""},
      {"Line 9, File: C:\\SRC\\FOO.MOD", false, "", ""},
  };
  CheckTable(modCases, 3);

  // Digits in the file's name and folder are not the line.
  SetSource("PROG1", "MOD", "C:\\SRC2\\PROG1.MOD");
  SetUpMatchStrings(Row(5));
  const Expect digitCases[] = {
      {"File: C:\\SRC2\\PROG1.MOD, Line 12", true, "12", ""},
      {"File: C:\\SRC2\\PROG1.MOD, Line 12, col 3: bad", true, "12", "3"},
      {"File: C:\\SRC2\\PROG1.MOD", false, "", ""},
  };
  CheckTable(digitCases, 3);
}

TEST_F(Match, EmptyStringsMatchEveryLineWithANumber) {
  SetSource("FOO", "PAS", "C:\\SRC\\FOO.PAS");
  sim::M().commandTail = "FOO.PAS";
  g_run.paramIndex = 1;
  // rows counts from 0, so this is Row(6). With FOO.PAS as the only parameter and paramIndex at 1,
  // $1 expands to nothing, and the source name does not take its place.
  g_config.rows[5].uniqueString.Assign("$1");
  SetUpMatchStrings(Row(6));
  EXPECT_EQ(S(g_run.uniqueString), "");
  EXPECT_EQ(S(g_run.leadInString), "");
  // With both strings empty the search starts at the beginning of the line. A line of a single
  // character is no match, even when it is a digit.
  const Expect cases[] = {
      {"12 is the first number", true, "12", ""},
      {"anything 7:3", true, "7", ""},
      {"a 123456", false, "", ""},
      {"no digits", false, "", ""},
      {"5", false, "", ""},
  };
  CheckTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Match, AnnotatedLines) {
  SetSource("FOO", "PAS", "C:\\SRC\\FOO.PAS");
  SetUpMatchStrings(Row(6));
  // The same value as the shipped insertionChar, 255; it marks each position in the copy.
  std::string y = "\xFF";
  // FOO.PAS(12) has 11 characters, so the whole lines come to 78 and 79.
  std::string l78(78 - 11, 'x'), l79(79 - 11, 'x');
  // A line with a column gets a mark before each number. One without is filled with blanks to 79
  // characters, not counting the mark inside it, and then gets a mark and column 1: FOO.PAS9 has 8
  // characters and takes 71 blanks.
  struct Case { std::string line, copy; } cases[] = {
      {"FOO.PAS(12,5): error", "FOO.PAS(" + y + "12," + y + "5): error"},
      {"FOO.PAS(12): Error 3: Unknown identifier.",
       "FOO.PAS(" + y + "12): Error 3: Unknown identifier." + std::string(38, ' ') + y + "1"},
      {"FOO.PAS(12)" + l78, "FOO.PAS(" + y + "12)" + l78 + " " + y + "1"},
      {"FOO.PAS(12)" + l79, "FOO.PAS(" + y + "12)" + l79 + y + "1"},
      {"FOO.PAS9", "FOO.PAS" + y + "9" + std::string(71, ' ') + y + "1"},
  };
  for (const Case& c : cases) {
    // Each case needs an empty machine, because the copy of the case before is still in
    // ERRORS.LST.
    sim::Reset();
    SetSource("FOO", "PAS", "C:\\SRC\\FOO.PAS");
    SetUpWorkFiles();
    SetUpMatchStrings(Row(6));
    OpenCopy();
    LineMatch m;
    TextFile noRest;  // every line here fits the window
    ASSERT_TRUE(MatchLine(Sv(c.line.c_str()), m));
    EXPECT_EQ(WriteAnnotatedLine(Sv(c.line.c_str()), m, true, noRest), 1);  // first line of the copy
    EXPECT_EQ(WriteAnnotatedLine(Sv(c.line.c_str()), m, false, noRest), 0);
    KeepCopy();
    // Both calls wrote the line, so it stands twice behind the empty first line.
    EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.LST"], "\r\n" + c.copy + "\r\n" + c.copy + "\r\n")
        << c.line;
  }
}

// GNU positions: the line right behind the lead-in, the column after one ':'
// or ',' (the colon does not stop it there), 9 and 5 digits.
TEST_F(Match, GnuPositions) {
  // A blank behind the name's colon, as in "x.c: 12", refuses the match, and so do ten digits. Six
  // column digits lose only the column, and so does a second colon, as in 5::7.
  struct Case { const char* name; const char* ext; Expect expect; } cases[] = {
      {"HELLO", "C", {"hello.c:6:26: error: expected ';'", true, "6", "26"}},
      {"HELLO", "C", {"hello.c: In function 'read_v2':", false, "", ""}},
      {"MAIN", "C", {"gcc -c main.c -O2", false, "", ""}},
      {"LAB3", "C", {"gcc lab3.c -o lab3 -std=c99", false, "", ""}},
      {"HELLO", "PAS", {"hello.pas(7,12) Error: Illegal expression", true, "7", "12"}},
      {"FOO", "PAS", {"FOO.PAS(12): Error 3:", true, "12", ""}},
      {"MAIN", "ASM", {"main.asm:11: error: parser", true, "11", ""}},
      {"AMALG", "C", {"amalg.c:120003:19: error", true, "120003", "19"}},
      {"BIG", "PAS", {"big.pas(10008,1212) Error", true, "10008", "1212"}},
      {"X", "C", {"x.c: 12: error", false, "", ""}},
      {"X", "C", {"x.c:123456789:123456: e", true, "123456789", ""}},
      {"X", "C", {"x.c:1234567890: e", false, "", ""}},
      {"X", "C", {"x.c:5::7: e", true, "5", ""}},
      {"X", "C", {"x.c:5", true, "5", ""}},
      {"X", "C", {"x.c:5:", true, "5", ""}},
      {"X", "C", {"x.c(5,12", true, "5", "12"}},
  };
  for (const Case& c : cases) {
    sim::Reset();
    // Set after Reset, which would put the shipped flags back.
    g_config.extensionFlags = kFlagGnuPositions;
    SetSource(c.name, c.ext, "C:\\SRC\\X");
    SetUpMatchStrings(Row(6));
    CheckTable(&c.expect, 1);
  }
  // With the byte at 0 the same lines follow the old rules.
  sim::Reset();
  SetSource("HELLO", "C", "C:\\SRC\\HELLO.C");
  SetUpMatchStrings(Row(6));
  // The old search goes on past other text, so the 2 of read_v2 is taken as the line, and the
  // colon behind the 6 keeps 26 from being the column.
  const Expect old[] = {
      {"hello.c:6:26: error: expected ';'", true, "6", ""},
      {"hello.c: In function 'read_v2':", true, "2", ""},
  };
  CheckTable(old, 2);
}
