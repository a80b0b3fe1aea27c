// Every file (extension bit 2) and names as names (bit 0) on the simulated
// DOS machine: which lines are error lines, and which file each one names.
#include <gtest/gtest.h>

#include "config/config.h"
#include "driver/driver.h"
#include "listing/listing.h"
#include "run/run_state.h"
#include "sim/sim.h"

using sim::S;

namespace {

struct Expect {
  std::string line;
  std::string file;  // the full name it names; empty: no error line
  const char* source;
  const char* column;
};

class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    g_config.extensionFlags = kFlagEveryFile;
    g_run.fileName.Assign("C:\\SRC\\FOO.PAS");
    g_run.name.Assign("FOO");
    g_run.extension.Assign("PAS");
    for (const char* f : {"C:\\SRC\\FOO.PAS", "C:\\SRC\\UNIT1.PAS", "C:\\SRC\\SUB\\B.PAS",
                          "C:\\INC\\DEFS.INC", "C:\\SRC\\LONGNAME.PAS", "C:\\SRC\\SUB\\FOO.PAS"})
      sim::M().files[f] = "";
    sim::M().directories.insert("C:\\SRC\\SUBDIR");
    g_config.rows[6 - 1].uniqueString.Clear();
    g_config.rows[6 - 1].leadInString.Clear();
    SetUpMatchStrings(Row(6));
  }
  // Each line in turn, in one pass: the folders make entered stay in force.
  void Check(const std::vector<Expect>& cases) {
    for (const Expect& c : cases) {
      LineMatch m;
      bool got = MatchLine(StrView{c.line.data(), static_cast<uint16_t>(c.line.size())}, m);
      EXPECT_EQ(got, !c.file.empty()) << c.line;
      if (!got || c.file.empty()) continue;
      EXPECT_EQ(S(LastNamedFile()), c.file) << c.line;
      EXPECT_EQ(S(m.lineDigits), c.source) << c.line;
      EXPECT_EQ(S(m.columnDigits), c.column) << c.line;
    }
  }
};

}  // namespace

TEST_F(NamedFiles, LinesThatBeginWithAFileAndAPosition) {
  Check({
      {"FOO.PAS(12): Error 3", "C:\\SRC\\FOO.PAS", "12", ""},
      {"  UNIT1.PAS(7,3) Error: x", "C:\\SRC\\UNIT1.PAS", "7", "3"},
      {"\tunit1.pas:8:2: error", "C:\\SRC\\UNIT1.PAS", "8", "2"},
      {"SUB/B.PAS:5: warning", "C:\\SRC\\SUB\\B.PAS", "5", ""},
      {"..\\INC\\DEFS.INC(3)", "C:\\INC\\DEFS.INC", "3", ""},
      {"C:\\INC\\DEFS.INC(4,1) x", "C:\\INC\\DEFS.INC", "4", "1"},
      {"\\INC\\DEFS.INC:9:12: x", "C:\\INC\\DEFS.INC", "9", "12"},
      {"FOO.PAS:3:4:5: x", "C:\\SRC\\FOO.PAS", "3", "4"},
      {"FOO.PAS(123456789,123456)", "C:\\SRC\\FOO.PAS", "123456789", ""},
      {"LONGNAME.PAS(3)", "C:\\SRC\\LONGNAME.PAS", "3", ""},
      // Not a file, not at the start, no position right behind it.
      {"MISSING.PAS(3) Error", "", "", ""},
      {"LONGNAMEXY.PAS(3) Error", "", "", ""},  // DOS would find LONGNAME.PAS
      {"SUBDIR(3)", "", "", ""},
      {"In file included from FOO.PAS:1:", "", "", ""},
      {"                 from FOO.PAS:1:", "", "", ""},
      {"Compiling FOO.PAS", "", "", ""},
      {"FOO.PAS: 12", "", "", ""},
      {"FOO.PAS 12", "", "", ""},
      {"FOO.PAS:x12", "", "", ""},
      {"FOO.PAS(1234567890)", "", "", ""},
      {"Error in FOO.PAS(3)", "", "", ""},
  });
}

TEST_F(NamedFiles, WildcardsAndOverlongNamesNameNoFile) {
  sim::M().files["C:\\SRC\\FOO.P_S"] = "";
  Check({
      {"FOO.P?S(3)", "", "", ""},
      {"*.PAS(3)", "", "", ""},
      {std::string(80, 'A') + ".PAS(3)", "", "", ""},
      {"FOO.P_S(3)", "C:\\SRC\\FOO.P_S", "3", ""},
  });
  // Only the last one was looked for.
  EXPECT_EQ(sim::M().findFirstCalls, std::vector<std::string>{"C:\\SRC\\FOO.P_S"});
}

// One call for a run of lines that name one file.
TEST_F(NamedFiles, TheLastAnswerIsKept) {
  Check({
      {"UNIT1.PAS(1)", "C:\\SRC\\UNIT1.PAS", "1", ""},
      {"unit1.pas(2)", "C:\\SRC\\UNIT1.PAS", "2", ""},
      {"UNIT1.PAS:3:1: e", "C:\\SRC\\UNIT1.PAS", "3", "1"},
      {"GONE.PAS(4)", "", "", ""},
      {"GONE.PAS(5)", "", "", ""},
      {"UNIT1.PAS(6)", "C:\\SRC\\UNIT1.PAS", "6", ""},
  });
  EXPECT_EQ(sim::M().findFirstCalls,
            (std::vector<std::string>{"C:\\SRC\\UNIT1.PAS", "C:\\SRC\\GONE.PAS", "C:\\SRC\\UNIT1.PAS"}));
}

TEST_F(NamedFiles, RelativeNamesFromTheFolderMakeEntered) {
  Check({
      {"make: Entering directory 'C:/SRC/SUB'", "", "", ""},
      {"B.PAS(5)", "C:\\SRC\\SUB\\B.PAS", "5", ""},
      {"FOO.PAS(6)", "C:\\SRC\\SUB\\FOO.PAS", "6", ""},
      {"UNIT1.PAS(1)", "", "", ""},
      {"make[1]: Entering directory `C:\\INC'", "", "", ""},
      {"DEFS.INC(2)", "C:\\INC\\DEFS.INC", "2", ""},
      {"..\\SRC\\UNIT1.PAS(2)", "C:\\SRC\\UNIT1.PAS", "2", ""},
      {"make[1]: Leaving directory `C:\\INC'", "", "", ""},
      {"B.PAS(7)", "C:\\SRC\\SUB\\B.PAS", "7", ""},
      // Only make's own lines open and close folders.
      {"B.PAS(8) note: make: Leaving directory 'C:/SRC/SUB'", "C:\\SRC\\SUB\\B.PAS", "8", ""},
      {"gcc -c x: Entering directory 'C:\\INC'", "", "", ""},
      {"B.PAS(9)", "C:\\SRC\\SUB\\B.PAS", "9", ""},
      {"make: Leaving directory 'C:/SRC/SUB'", "", "", ""},
      {"FOO.PAS(4)", "C:\\SRC\\FOO.PAS", "4", ""},
      // A relative folder is taken from the current one.
      {"make: Entering directory 'SUB'", "", "", ""},
      {"B.PAS(10)", "C:\\SRC\\SUB\\B.PAS", "10", ""},
  });
}

// With make -j a folder other than the last one entered can close first.
TEST_F(NamedFiles, LeavingClosesTheFolderItNames) {
  Check({
      {"make[1]: Entering directory 'C:\\SRC\\SUB'", "", "", ""},
      {"make[1]: Entering directory 'C:\\INC'", "", "", ""},
      {"make[1]: Leaving directory 'C:\\SRC\\SUB'", "", "", ""},
      {"DEFS.INC(2)", "C:\\INC\\DEFS.INC", "2", ""},
      {"make[1]: Leaving directory 'C:\\INC'", "", "", ""},
      {"FOO.PAS(3)", "C:\\SRC\\FOO.PAS", "3", ""},
  });
}

// A folder too long for a full name holds no file; absolute names still count.
TEST_F(NamedFiles, AFolderTooLongForAFullName) {
  std::string deep = "C:\\" + std::string(80, 'D');
  Check({
      {"make: Entering directory '" + deep + "'", "", "", ""},
      {"FOO.PAS(1)", "", "", ""},
      {"\\SRC\\FOO.PAS(2)", "C:\\SRC\\FOO.PAS", "2", ""},
      {"make: Leaving directory '" + deep + "'", "", "", ""},
      {"FOO.PAS(3)", "C:\\SRC\\FOO.PAS", "3", ""},
  });
}

// Eight folders are kept, the innermost: after nine entered and the inner
// eight left, the current folder is in force again.
TEST_F(NamedFiles, AtMostEightFoldersAreKept) {
  std::vector<Expect> cases;
  for (int i = 1; i <= 9; ++i) cases.push_back({"make: Entering directory 'C:\\D" + std::to_string(i) + "'", "", "", ""});
  cases.push_back({"FOO.PAS(1)", "", "", ""});
  for (int i = 9; i >= 2; --i) cases.push_back({"make: Leaving directory 'C:\\D" + std::to_string(i) + "'", "", "", ""});
  cases.push_back({"FOO.PAS(2)", "C:\\SRC\\FOO.PAS", "2", ""});
  Check(cases);
}

// A row with a unique or lead-in string of its own keeps its rule; with the
// flag off FILE's name counts anywhere, as before.
TEST_F(NamedFiles, RowsWithTheirOwnStringsAndTheFlagOff) {
  g_config.rows[6 - 1].leadInString.Assign("FOO.PAS(");
  SetUpMatchStrings(Row(6));
  Check({{"UNIT1.PAS(7)", "", "", ""}});
  LineMatch m;
  EXPECT_TRUE(MatchLine(Sv("In file included from FOO.PAS(1)"), m));
  g_config.extensionFlags = 0;
  g_config.rows[6 - 1].leadInString.Clear();
  SetUpMatchStrings(Row(6));
  EXPECT_FALSE(MatchLine(Sv("UNIT1.PAS(7)"), m));
  EXPECT_TRUE(MatchLine(Sv("In file included from FOO.PAS(1)"), m));
}

// Names as names: with GNU positions the source name counts where it
// begins the text or follows a blank, a separator, a parenthesis or a quote.
TEST(NamesAsNames, TheSourceNameIsNoPartOfAnotherName) {
  struct Case { const char* line; bool match; const char* source; } cases[] = {
      {"a.c:3:1: error", true, "3"},
      {"data.c:3:10: error", false, ""},
      {"DATA.C:3:10: error", false, ""},
      {"src/a.c:4: error", true, "4"},
      {"src\\a.c:5: error", true, "5"},
      {"  a.c:6: error", true, "6"},
      {"\ta.c:7: error", true, "7"},
      {"(a.c:8)", true, "8"},
      {"'a.c:9'", true, "9"},
      {"\"a.c:10\"", true, "10"},
      {"`a.c:11'", true, "11"},
      {"data.c:3: see a.c:12", true, "12"},
      {"xa.c:1 ya.c:2", false, ""},
  };
  for (uint8_t flags : {kFlagGnuPositions, static_cast<uint8_t>(0)}) {
    for (const Case& c : cases) {
      sim::Reset();
      g_config.extensionFlags = flags;
      g_run.name.Assign("A");
      g_run.extension.Assign("C");
      SetUpMatchStrings(Row(6));
      LineMatch m;
      bool got = MatchLine(Sv(c.line), m);
      if (flags == 0) {
        // The old rule: anywhere.
        EXPECT_TRUE(got) << c.line;
        continue;
      }
      EXPECT_EQ(got, c.match) << c.line;
      if (got) EXPECT_EQ(S(m.lineDigits), c.source) << c.line;
    }
  }
  // A row's own unique string counts anywhere.
  sim::Reset();
  g_config.extensionFlags = kFlagGnuPositions;
  g_config.rows[6 - 1].uniqueString.Assign("A.C");
  SetUpMatchStrings(Row(6));
  LineMatch m;
  EXPECT_TRUE(MatchLine(Sv("data.c:3:10: error"), m));
}

// A whole run: every error line of every file gets its jump macro with $G,
// and the annotated copy marks each of them.
TEST(NamedFilesPass, JumpMacrosNameTheirFiles) {
  sim::Reset();
  sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
  sim::M().files["C:\\SRC\\FOO.PAS"] = "program foo;";
  sim::M().files["C:\\SRC\\UNIT1.PAS"] = "unit unit1;";
  sim::M().files["C:\\INC\\DEFS.INC"] = "";
  g_config.extensionFlags = kFlagGnuPositions | kFlagEveryError | kFlagEveryFile;
  g_config.b = 0;
  g_config.jumpToError.line1.Assign("$K $G:$S$Y: $X [$F]");
  g_config.jumpToError.line2.Clear();
  const std::string listing =
      "Turbo Pascal\r\n"
      "UNIT1.PAS(7,3) Error: x\r\n"
      "In file included from FOO.PAS(1):\r\n"
      "..\\INC\\DEFS.INC(2) Warning: y\r\n"
      "FOO.PAS(12) Fatal: z\r\n";
  std::string macroSource;
  sim::M().onExecute = [&](const sim::Execution& e) -> uint16_t {
    if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files["C:\\SRC\\ERRORS.LST"] = listing;
    if (e.tail.rfind("/CQMAC", 0) == 0) macroSource = sim::M().files["C:\\SRC\\$TEV$.TMP"];
    return 0;
  };
  sim::M().commandTail = "FOO.PAS";
  EXPECT_EQ(::Run(), 1);
  std::string y = "\xFF";
  EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.LST"],
            "Turbo Pascal\r\n"
            "UNIT1.PAS(" + y + "7," + y + "3) Error: x\r\n"
            "In file included from FOO.PAS(1):\r\n"
            "..\\INC\\DEFS.INC(" + y + "2) Warning: y" + std::string(50, ' ') + y + "1\r\n"
            "FOO.PAS(" + y + "12) Fatal: z" + std::string(59, ' ') + y + "1\r\n");
  const std::string next = macroSource.substr(0, macroSource.find("1 C:"));
  EXPECT_EQ(macroSource.substr(next.size()),
            "1 C:\\SRC\\UNIT1.PAS:7:3: Error: x [C:\\SRC\\FOO.PAS]\r\n"
            "2 C:\\INC\\DEFS.INC:2: Warning: y [C:\\SRC\\FOO.PAS]\r\n"
            "3 C:\\SRC\\FOO.PAS:12: Fatal: z [C:\\SRC\\FOO.PAS]\r\n");
}
