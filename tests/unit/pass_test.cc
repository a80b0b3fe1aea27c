// Whole compile runs on the simulated DOS machine, with DOS names.
#include <gtest/gtest.h>

#include "config/config.h"
#include "driver/driver.h"
#include "sim/sim.h"

namespace {

const char* kListingName = "C:\\SRC\\ERRORS.LST";

class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
    sim::M().files["C:\\SRC\\FOO.PAS"] = "program foo;";
    sim::M().onExecute = [this](const sim::Execution& e) -> uint16_t {
      if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
      if (e.tail.rfind("/CQMAC", 0) == 0) macroSource = sim::M().files["C:\\SRC\\$TEV$.TMP"];
      return 0;
    };
  }
  uint16_t RunWith(const char* tail) {
    sim::M().commandTail = tail;
    return ::Run();
  }
  std::string listing;
  std::string macroSource;
};

}  // namespace

TEST_F(Pass, FirstErrorInRowThreeOfTheListing) {
  listing = "Turbo Pascal\r\n\r\nFOO.PAS(12): Error 3: Unknown identifier.\r\n";
  EXPECT_EQ(RunWith("FOO"), 1);
  std::string y = "\xFF";
  std::string expected =
      "250 MacroBegin OneWindow EditFile \"C:\\SRC\\FOO.PAS\" Return HorizontalWindow EditFile "
      "\".\\ERRORS.LST\" Return &\r\n"
      "BegLine GotoLine \"3\" Return MakeCtrOfScreen PrevWindow BegLine GotoLine \"12\" Return "
      "GotoColumn \"\" Return MakeCtrOfScreen\r\n"
      "#f10 MacroBegin NextWindow EndLine Find \"FOO.PAS\" Return \"I\" Return BegLine Find \"" + y +
      "\" Return \"I\" Return &\r\n"
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen\r\n"
      "#f9  MacroBegin NextWindow BegLine Find \"FOO.PAS\" Return \"IB\" Return BegLine Find \"" + y +
      "\" Return \"I\" Return &\r\n"
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen\r\n"
      "@1 MacroBegin NextWindow BegLine GotoLine \"3\" Return MakeCtrOfScreen PrevWindow BegLine "
      "GotoLine \"12\" Return GotoColumn \"\" Return MakeCtrOfScreen\r\n";
  EXPECT_EQ(macroSource, expected);
  EXPECT_EQ(sim::M().files[kListingName],
            "Turbo Pascal\r\n\r\nFOO.PAS(" + y + "12): Error 3: Unknown identifier." +
                std::string(38, ' ') + y + "1\r\n");
  EXPECT_EQ(sim::M().executions.at(1).tail, "/CQMAC .\\ERRORS.MAC $TEV$.TMP B N");
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP"));
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  EXPECT_EQ(sim::M().console,
            "tpc /q    C:\\SRC\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
            "QMAC .\\ERRORS.MAC $TEV$.TMP B N\r\n\r\n"
            "\r\nZODADUDI:  Macro file created for QEdit\r\n");
}

TEST_F(Pass, NoErrorLineLeavesAnEmptyMacroFile) {
  listing = "No errors\r\n";
  sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
  EXPECT_EQ(RunWith("FOO.PAS"), 0);
  EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "");
  EXPECT_EQ(sim::M().files[kListingName], listing);
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  EXPECT_EQ(sim::M().executions.size(), 1u);
}

// Failures of the pass are reported and end the run with 129: the listing
// stays as the compiler left it, QMAC never runs on an incomplete macro
// source, no temporary file stays and the old macro file is emptied.
TEST_F(Pass, FailuresOfThePassAreReportedAndLoseNothing) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "FOO.PAS(" + std::to_string(i + 1) + "): error line\r\n";
  struct Case { const char* name; std::string listing; const char* message; } cases[] = {
      {"create C:\\SRC\\ERRORS.$$$", "FOO.PAS(1): x\r\n", "Cannot create .\\ERRORS.$$$: create failed"},
      {"create C:\\SRC\\$TEV$.TMP", "FOO.PAS(1): x\r\nFOO.PAS(2): y\r\n",
       "Cannot create $TEV$.TMP: create failed"},
      {"write C:\\SRC\\ERRORS.$$$", many, "Cannot write .\\ERRORS.$$$: write error or disk full"},
      {"write C:\\SRC\\$TEV$.TMP", many, "Cannot write $TEV$.TMP: write error or disk full"},
  };
  for (const Case& c : cases) {
    SetUp();
    listing = c.listing;
    sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
    std::string what = c.name;
    std::string file = what.substr(what.find(' ') + 1);
    if (what.rfind("create", 0) == 0)
      sim::M().failCreate.insert(file);
    else
      sim::M().failWrite.insert(file);
    EXPECT_EQ(RunWith("/P- FOO.PAS"), 129) << c.name;
    EXPECT_NE(sim::M().console.find(std::string("ZODADUDI Error:  ") + c.message + "\r\n\a"),
              std::string::npos) << c.name << "\n" << sim::M().console;
    EXPECT_EQ(sim::M().executions.size(), 1u) << c.name;  // no QMAC
    EXPECT_EQ(sim::M().files[kListingName], c.listing) << c.name;
    EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "") << c.name;
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$")) << c.name;
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP")) << c.name;
  }
}

TEST_F(Pass, NoRowForTheExtension) {
  g_config.p = 0;
  sim::M().files["C:\\SRC\\FOO.XYZ"] = "";
  EXPECT_EQ(RunWith("foo.xyz"), 129);
  EXPECT_EQ(sim::M().console,
            "ZODADUDI Error:  No matching command line found for extension \"XYZ\"\r\n\a");
  EXPECT_TRUE(sim::M().executions.empty());
}

TEST_F(Pass, PauseAfterAnErrorDiscardsTypedAheadKeys) {
  sim::M().keys = {'a', 'b'};
  EXPECT_EQ(RunWith("/Z"), 129);
  EXPECT_TRUE(sim::M().keys.empty());
  EXPECT_FALSE(sim::M().waitedWithoutKey);
  std::string pause =
      "ZODADUDI Error:  Unrecognized command switch \"Z\"\r\n\a\r\nPress any key to continue "
      "\r                         \r\r\nZODADUDI:  Tevrunner";
  EXPECT_EQ(sim::M().console.substr(0, pause.size()), pause);
}

// A listing of an earlier run is removed before the command runs: a command
// that writes none leaves no errors to find, and no old macros.
TEST_F(Pass, NoStaleListingIsRead) {
  sim::M().files[kListingName] = "FOO.PAS(99): Error 1: fixed long ago\r\n";
  sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
  sim::M().onExecute = [](const sim::Execution&) -> uint16_t { return 0; };
  EXPECT_EQ(RunWith("FOO.PAS"), 0);
  EXPECT_FALSE(sim::M().files.count(kListingName));
  EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "");
  // A listing name that is a folder is refused before anything runs.
  sim::M().directories.insert(kListingName);
  EXPECT_EQ(RunWith("/P- FOO.PAS"), 129);
  EXPECT_NE(sim::M().console.find(
                "ZODADUDI Error:  Cannot read .\\ERRORS.LST: not a regular file\r\n\a"),
            std::string::npos);
  EXPECT_EQ(sim::M().executions.size(), 1u);
}

// Every error gets its jump template, $K in decimal; $X is the message after
// the numbers and $Y the column with its colon.
TEST_F(Pass, EveryErrorWithMessageAndColumn) {
  g_config.extensionFlags = kFlagGnuPositions | kFlagEveryError;
  g_config.b = 0;
  g_config.w = 0;
  g_config.jumpToError.line1.Assign("$K $F:$S$Y: $X");
  g_config.jumpToError.line2.Clear();
  std::string expected;
  for (int i = 1; i <= 15; ++i) {
    std::string n = std::to_string(i);
    bool column = i % 2 == 0;
    listing += "foo.pas(" + n + (column ? "," + n : "") + ") Error: number " + n + "\r\n";
    expected += n + " C:\\SRC\\FOO.PAS:" + n + (column ? ":" + n : "") + ": Error: number " + n +
                "\r\n";
  }
  listing += "FOO.PAS: In function x:\r\nfoo.pas:3:,: ): trailing\r\n";
  expected += "16 C:\\SRC\\FOO.PAS:3: trailing\r\n";  // the whole run of ) : , and blanks goes
  EXPECT_EQ(RunWith("FOO.PAS"), 1);
  EXPECT_EQ(macroSource, expected);
}
