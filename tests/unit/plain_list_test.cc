// The plain list on the simulated DOS machine: the macro source in the
// host's line ends, and with no QMAC command line it becomes the macro file
// the DOS way, through a backup name, with no process started.
#include <gtest/gtest.h>

#include "config/config.h"
#include "driver/driver.h"
#include "run/run_state.h"
#include "run/work_files.h"
#include "sim/sim.h"

using sim::S;

namespace {

const char* kListingName = "C:\\SRC\\ERRORS.LST";
const char* kMacroFile = "C:\\SRC\\ERRORS.MAC";
const char* kShown = "tpc /q    C:\\SRC\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n";
const char* kCreated = "\r\nZODADUDI:  Macro file created for QEdit\r\n";

class PlainList : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
    sim::M().files["C:\\SRC\\FOO.PAS"] = "program foo;";
    sim::M().onExecute = [this](const sim::Execution& e) -> uint16_t {
      if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
      if (e.tail.rfind("/CQMAC", 0) == 0) macroSource = sim::M().files[sim::FullName(S(g_run.tempFileName))];
      return 0;
    };
    g_config.extensionFlags = kFlagPlainList;
    g_config.qmacCommandLine.Clear();
    // One short line per error, $T among them: where the macro source lies.
    g_config.jumpToError.line1.Assign("$K $S $T");
    g_config.jumpToError.line2.Clear();
    for (MacroTemplate* t : {&g_config.nextError, &g_config.prevError}) {
      t->line1.Clear();
      t->line2.Clear();
    }
    listing = "FOO.PAS(12): x\r\nFOO.PAS(14): y\r\n";
  }
  uint16_t RunWith(const char* tail) {
    sim::M().commandTail = tail;
    return ::Run();
  }
  std::string listing;
  std::string macroSource;
};

}  // namespace

// The names of the run: the macro source moves into the macro file's folder
// (on the macro file's drive) only for a plain list with no QMAC command line.
TEST_F(PlainList, MacroSourceLiesInTheMacroFilesFolder) {
  struct Case { const char* tmp; const char* macroOverride; const char* qmac; uint8_t flags; const char* temp; } cases[] = {
      {nullptr, nullptr, "", kFlagPlainList, ".\\$TEV$.TMP"},
      {"D:\\", nullptr, "", kFlagPlainList, ".\\$TEV$.TMP"},
      {"D:\\", "A:X.MAC", "", kFlagPlainList, "A:$TEV$.TMP"},
      {nullptr, "D:\\OUT\\X.MAC", "", kFlagPlainList | kFlagEveryError, "D:\\OUT\\$TEV$.TMP"},
      {"D:\\", "LIST.MAC", "", kFlagPlainList, "D:\\$TEV$.TMP"},  // the macro file went into TMP too
      // Never the macro file's own name.
      {nullptr, "$TEV$.TMP", "", kFlagPlainList, "$TEV$.TM$"},
      {nullptr, "C:\\SRC\\$tev$.tmpx", "", kFlagPlainList, "C:\\SRC\\$TEV$.TM$"},
      // QMAC makes the macro file, or the bit is off: the name as it was.
      {"D:\\", nullptr, "QMAC $M $T", kFlagPlainList, "D:\\$TEV$.TMP"},
      {"D:\\", nullptr, "", kFlagEveryError, "D:\\$TEV$.TMP"},
  };
  for (const Case& c : cases) {
    sim::Reset();
    if (c.tmp) sim::M().env["TMP"] = c.tmp;
    g_config.extensionFlags = c.flags;
    g_config.qmacCommandLine.Assign(c.qmac);
    if (c.macroOverride) g_run.macroOverride.Assign(c.macroOverride);
    SetUpWorkFiles();
    EXPECT_EQ(S(g_run.tempFileName), c.temp) << (c.tmp ? c.tmp : "-") << " " << (c.macroOverride ? c.macroOverride : "-");
    EXPECT_EQ(g_run.exitCode, 0);
  }
}

TEST_F(PlainList, ListTakesTheMacroFilesPlaceWithNoProcess) {
  struct Case { bool oldMacroFile; const char* tmp; std::map<std::string, std::string> userFiles; } cases[] = {
      {false, nullptr, {}},
      {true, nullptr, {}},
      // TMP elsewhere: the macro source is made beside the macro file, never there.
      {true, "D:\\", {}},
      // The backup of the old macro file is never a file the run did not make.
      {true, nullptr, {{"C:\\SRC\\$TEV$.TMB", "mine"}}},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.tmp) sim::M().env["TMP"] = c.tmp;
    sim::M().failCreate.insert("D:\\$TEV$.TMP");
    std::map<std::string, std::string> expected = {
        {"C:\\SRC\\FOO.PAS", "program foo;"},
        {kListingName, "\r\nFOO.PAS(\xFF" "12): x" + std::string(65, ' ') + "\xFF" "1\r\n"
                       "FOO.PAS(\xFF" "14): y" + std::string(65, ' ') + "\xFF" "1\r\n"},
        {kMacroFile, "1 12 .\\$TEV$.TMP\r\n2 14 .\\$TEV$.TMP\r\n"}};
    if (c.oldMacroFile) sim::M().files[kMacroFile] = "old macros";
    for (const auto& f : c.userFiles) sim::M().files[f.first] = expected[f.first] = f.second;
    EXPECT_EQ(RunWith("/B- FOO.PAS"), 1) << sim::M().console;
    EXPECT_EQ(sim::M().files, expected);
    EXPECT_EQ(sim::M().executions.size(), 1u);  // the compiler only
    EXPECT_EQ(sim::M().console, std::string(kShown) + kCreated);
  }
}

// With a QMAC command line QMAC runs as always; the host's line ends are
// CR LF here.
TEST_F(PlainList, QmacRunsWhenItHasACommandLine) {
  g_config.qmacCommandLine.Assign("QMAC $M $T");
  sim::M().env["TMP"] = "D:\\";
  EXPECT_EQ(RunWith("/B- /W- FOO.PAS"), 1);
  EXPECT_EQ(macroSource, "1 12 D:\\$TEV$.TMP\r\n2 14 D:\\$TEV$.TMP\r\n");
  ASSERT_EQ(sim::M().executions.size(), 2u);
  EXPECT_EQ(sim::M().executions[1].tail, "/CQMAC .\\ERRORS.MAC D:\\$TEV$.TMP");
  EXPECT_EQ(sim::M().console, std::string(kShown) + "QMAC .\\ERRORS.MAC D:\\$TEV$.TMP\r\n\r\n" + kCreated);
  EXPECT_FALSE(sim::M().files.count("D:\\$TEV$.TMP"));
}

// A replace that fails is reported (exit 129): no stale macro file stays,
// nor one made where none was, and a list that is in place or the only one
// left is kept.
TEST_F(PlainList, FailedReplaceLosesNothing) {
  const std::string list = "1 12 .\\$TEV$.TMP\r\n2 14 .\\$TEV$.TMP\r\n";
  std::map<std::string, std::string> allLetters;
  for (char c = 'B'; c <= 'Z'; ++c) allLetters[std::string("C:\\SRC\\$TEV$.TM") + c] = "left";
  struct Case {
    const char* name;
    bool oldMacroFile;
    std::string failRename, failDelete;
    std::map<std::string, std::string> userFiles;
    const char* message;
    std::map<std::string, std::string> after;  // the run's files left, besides the user's
  } cases[] = {
      {"the list cannot be renamed", false, "C:\\SRC\\$TEV$.TMP", "", {},
       "Cannot replace .\\ERRORS.MAC: access denied", {}},
      {"nor over an old one", true, "C:\\SRC\\$TEV$.TMP", "", {},
       "Cannot replace .\\ERRORS.MAC: access denied", {{kMacroFile, ""}}},
      {"the old one cannot be moved", true, kMacroFile, "", {},
       "Cannot replace .\\ERRORS.MAC: access denied", {{kMacroFile, ""}}},
      {"its backup cannot be deleted", true, "", "C:\\SRC\\$TEV$.TMB", {},
       "Cannot delete .\\$TEV$.TMB: access denied",
       {{kMacroFile, list}, {"C:\\SRC\\$TEV$.TMB", "old macros"}}},
      {"no backup name is free", true, "C:\\SRC\\$TEV$.TMP", "", allLetters,
       "Cannot replace .\\$TEV$.TMP: access denied", {{"C:\\SRC\\$TEV$.TMP", list}}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::map<std::string, std::string> expected = {
        {"C:\\SRC\\FOO.PAS", "program foo;"},
        {kListingName, "FOO.PAS(12): x\r\nFOO.PAS(14): y\r\n"}};
    if (c.oldMacroFile) sim::M().files[kMacroFile] = "old macros";
    if (!c.failRename.empty()) sim::M().failRename.insert(c.failRename);
    if (!c.failDelete.empty()) sim::M().failDelete.insert(c.failDelete);
    for (const auto& f : c.userFiles) sim::M().files[f.first] = expected[f.first] = f.second;
    for (const auto& f : c.after) expected[f.first] = f.second;
    EXPECT_EQ(RunWith("/B- /W- /P- FOO.PAS"), 129) << c.name;
    EXPECT_EQ(sim::M().console, std::string(kShown) + "ZODADUDI Error:  " + c.message + "\r\n\a") << c.name;
    EXPECT_EQ(sim::M().files, expected) << c.name;
    EXPECT_EQ(sim::M().executions.size(), 1u) << c.name;
  }
}

// A folder at the macro file's name is never moved, nor anything in it.
TEST_F(PlainList, FolderAtTheMacroFilesNameIsRefused) {
  sim::M().directories.insert("C:\\SRC\\OUT");
  sim::M().files["C:\\SRC\\OUT\\KEEP.TXT"] = "kept";
  EXPECT_EQ(RunWith("/B- /P- /MOUT FOO.PAS"), 129);
  EXPECT_EQ(sim::M().console, std::string(kShown) + "ZODADUDI Error:  Cannot replace OUT: not a regular file\r\n\a");
  EXPECT_TRUE(sim::M().directories.count("C:\\SRC\\OUT"));
  EXPECT_EQ(sim::M().files["C:\\SRC\\OUT\\KEEP.TXT"], "kept");
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP"));
  EXPECT_EQ(sim::M().files.size(), 3u);  // the source, the listing, KEEP.TXT
}

TEST_F(PlainList, DefaultsScreenNamesIt) {
  sim::M().env["TMP"] = "D:\\";
  g_config.extensionFlags = kFlagGnuPositions | kFlagPlainList;
  EXPECT_EQ(RunWith("/S"), 0);
  const std::string& screen = sim::M().console;
  EXPECT_NE(screen.find("Temp  file: .\\$TEV$.TMP\r\n"), std::string::npos) << screen;
  std::string tail = "QMAC command line: \r\nExtensions in force: GNU positions, plain list\r\n";
  ASSERT_GE(screen.size(), tail.size());
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
}
