// The defaults screen, byte for byte.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

TEST(Defaults, ShippedBlock) {
  TempDir dir;
  Result r = Invoke(Options{{"/S"}, dir.path()});
  EXPECT_EQ(r.out, DefaultsScreen());
  EXPECT_EQ(r.exitCode, 0);
  r = Invoke(Options{{"-s"}, dir.path()});
  EXPECT_EQ(r.out, DefaultsScreen());
}

TEST(Defaults, RowsExpandedForFile) {
  TempDir dir;
  Result r = Invoke(Options{{"/S", "FOO.PAS"}, dir.path()});
  EXPECT_EQ(r.out, DefaultsScreen(dir.path()));
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Defaults, MacroCreationOffStopsAfterTheTableWithoutAPause) {
  TempDir dir;
  Result r = Invoke(Options{{"/S", "/Q-"}, dir.path()});
  EXPECT_EQ(r.out, DefaultsScreen("", false));
}

TEST(Defaults, OverridesAreNotAppliedButTmpIs) {
  TempDir dir;
  Result r = Invoke(Options{{"/S", "/Oerrs.lst", "/Mx.mac", "FOO.PAS"}, dir.path()});
  EXPECT_EQ(r.out, DefaultsScreen(dir.path()));
  r = Invoke(Options{{"/S"}, dir.path(), {{"TMP", "/var/tmp"}}});
  EXPECT_EQ(r.out, DefaultsScreen("", true, ".\\ERRORS.LST", "/var/tmp\\$TEV$.TMP", ".\\ERRORS.MAC",
                                  "QMAC ./ERRORS.MAC '/var/tmp/$TEV$.TMP' B N"));
}

// Nothing on the screen is built from a value that did not fit: a FILE too
// long once it is a full name gives the usage; rows too long with the
// options give the error alone.
TEST(Defaults, ValuesThatDoNotFitShowNoDefaults) {
  TempDir dir;
  Result r = Invoke(Options{{"/S", std::string(4090, 'f') + ".PAS"}, dir.path()});
  EXPECT_EQ(r.out, Pause() + PosixUsageScreen());
  EXPECT_EQ(r.err, ErrorText("File name too long"));
  EXPECT_EQ(r.exitCode, 129);
  std::vector<std::string> args = {"/S", "FOO.PAS"};
  for (int i = 0; i < 9; ++i) args.push_back(std::string(4000, 'o'));
  r = Invoke(Options{args, dir.path()});
  EXPECT_EQ(r.out, Pause());
  EXPECT_EQ(r.err, ErrorText("Command line too long"));
  EXPECT_EQ(r.exitCode, 129);
  // Options that fit are shown whole in the row that takes them.
  args.resize(2 + 8);
  r = Invoke(Options{args, dir.path()});
  EXPECT_NE(r.out.find("grep -o+n+r+ " + std::string(4000, 'o') + " "), std::string::npos);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Defaults, BlockWithNoRows) {
  TempDir dir;
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 1420, std::string(2, '\0'));
  Result r = Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, copy});
  EXPECT_EQ(r.out, "ZODADUDI Defaults:\n\nExtension   Command Line\n" + std::string(9, '\xC4') +
                       "   " + std::string(64, '\xC4') + "\n\nQEdit macro creation is disabled\n");
  // Without rows nothing is guessed and no row is found.
  WriteFile(dir / "FOO.PAS", "");
  r = Invoke(Options{{"/P-", "FOO"}, dir.path(), {}, copy});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ErrorText("No matching command line found for extension \"\""));
  EXPECT_EQ(r.exitCode, 129);
}

// The line of the extension flags names the bits that are on, in the order
// of the bits, joined by ", " with none behind the last; bits no extension
// uses add nothing.
TEST(Defaults, ExtensionsInForceNamesTheBitsThatAreOn) {
  TempDir dir;
  std::string copy = CopyProgram(dir);
  struct Case { char flags; std::string line; } cases[] = {
      {'\x00', ""},
      {'\x01', "Extensions in force: GNU positions\n"},
      {'\x02', "Extensions in force: every error\n"},
      {'\x03', "Extensions in force: GNU positions, every error\n"},
      {'\x80', ""},
      {'\x60', ""},
      {'\x81', "Extensions in force: GNU positions\n"},
      {'\xE2', "Extensions in force: every error\n"},
      {'\x04', "Extensions in force: every file\n"},
      {'\x05', "Extensions in force: GNU positions, every file\n"},
      {'\x86', "Extensions in force: every error, every file\n"},
      {'\x07', "Extensions in force: GNU positions, every error, every file\n"},
  };
  for (const Case& c : cases) {
    PatchBlock(copy, 3491, std::string(1, c.flags));
    std::string label = "flags " + std::to_string(static_cast<unsigned char>(c.flags));
    EXPECT_EQ(Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, copy}).out, DefaultsScreen("", false) + c.line) << label;
    EXPECT_EQ(Invoke(Options{{"/S"}, dir.path(), {}, copy}).out, DefaultsScreen() + c.line) << label;
  }
}
