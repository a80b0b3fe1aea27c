/*
 * Checks how a source file parameter becomes a full upper-case name split into drive, directory,
 * name and extension, and how extensions are looked up in the configured rows. Resolve runs the
 * resolver and gathers the g_run fields it fills into one Parts value, so a case compares all five
 * at once. The simulated file system decides which guesses succeed and records the searches made.
 */
#include <gtest/gtest.h>

#include "cmdline/cmdline.h"
#include "config/config.h"
#include "run/run_state.h"
#include "sim/sim.h"

using sim::S;

namespace {

struct Parts {
  std::string file, drive, dir, name, ext;
  bool operator==(const Parts& o) const {
    return file == o.file && drive == o.drive && dir == o.dir && name == o.name && ext == o.ext;
  }
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << p.file << " | " << p.drive << " | " << p.dir << " | " << p.name << " | " << p.ext;
}

Parts Resolve(const char* param) {
  ResolveSourceFile(Sv(param));
  return Parts{S(g_run.fileName), S(g_run.drive), S(g_run.directory), S(g_run.name),
               S(g_run.extension)};
}

class SourceFile : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

}  // namespace

TEST_F(SourceFile, GuessesTheExtensionInRowOrder) {
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  sim::M().files["C:\\SRC\\FOO.PRG"] = "";
  EXPECT_EQ(Resolve("FOO"), (Parts{"C:\\SRC\\FOO.PAS", "C", "\\SRC", "FOO", "PAS"}));
  std::vector<std::string> tried = {"C:\\SRC\\FOO.ASM", "C:\\SRC\\FOO.BAS", "C:\\SRC\\FOO.C",
                                    "C:\\SRC\\FOO.FOR", "C:\\SRC\\FOO.MOD", "C:\\SRC\\FOO.PAS"};
  // The search stops at the first file found, so FOO.PRG is never tried although it exists.
  EXPECT_EQ(sim::M().findFirstCalls, tried);
}

TEST_F(SourceFile, CasesWithoutAGuess) {
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  // A dot anywhere in the parameter, even in a folder name, prevents the guess. BAR has no dot but
  // matches no file, so it keeps a trailing dot and an empty extension.
  struct Case { const char* param; Parts parts; } cases[] = {
      {"foo.pas", {"C:\\SRC\\FOO.PAS", "C", "\\SRC", "FOO", "PAS"}},
      {"\\FOO.C", {"C:\\FOO.C", "C", "", "FOO", "C"}},
      {"\\MY.DIR\\FOO", {"C:\\MY.DIR\\FOO", "C", "\\MY.DIR", "FOO", ""}},
      {"BAR", {"C:\\SRC\\BAR.", "C", "\\SRC", "BAR", ""}},
      {"FOO.", {"C:\\SRC\\FOO.", "C", "\\SRC", "FOO", ""}},  // no second dot, no guess
      {"d:x.c", {"D:\\X.C", "D", "", "X", "C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.param), c.parts) << c.param;
}

TEST_F(SourceFile, DotSlashIsRemovedBeforeTheDotTest) {
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  EXPECT_EQ(Resolve(".\\FOO"), (Parts{"C:\\SRC\\FOO.PAS", "C", "\\SRC", "FOO", "PAS"}));
}

TEST_F(SourceFile, NoGuessWithGOffASpecialExtensionOrNoRows) {
  sim::M().files["C:\\SRC\\FOO.PAS"] = "";
  Parts unguessed{"C:\\SRC\\FOO.", "C", "\\SRC", "FOO", ""};
  g_config.g = 0;
  EXPECT_EQ(Resolve("FOO"), unguessed);
  g_config.g = 1;
  g_run.specialExtensionGiven = true;
  EXPECT_EQ(Resolve("FOO"), unguessed);
  g_run.specialExtensionGiven = false;
  g_config.rowCount[0] = 0;
  EXPECT_EQ(Resolve("FOO"), unguessed);
  // One check covers all three calls, since the recorded searches add up until the next Reset.
  EXPECT_TRUE(sim::M().findFirstCalls.empty());
  EXPECT_EQ(FindExtensionEntry(Sv("PAS")), 0);
}

TEST_F(SourceFile, LookupIsExactAndTakesTheLastRow) {
  EXPECT_EQ(FindExtensionEntry(Sv("PAS")), 6);
  EXPECT_EQ(FindExtensionEntry(Sv("pas")), 0);
  EXPECT_EQ(FindExtensionEntry(Sv("/2")), 10);
  EXPECT_EQ(FindExtensionEntry(Sv("")), 0);
  // Entry numbers start at 1 and 0 means not found, so rows[6] is entry 7. An empty key matches
  // only once a row's extension is empty, as the last check shows.
  g_config.rows[6].extension.Assign("PASC");
  EXPECT_EQ(FindExtensionEntry(Sv("PASCAL")), 7);  // the key is cut to 4 first
  g_config.rows[7].extension.Assign("PAS");
  EXPECT_EQ(FindExtensionEntry(Sv("PAS")), 8);
  g_config.rows[2].extension.Clear();
  EXPECT_EQ(FindExtensionEntry(Sv("")), 3);
}
