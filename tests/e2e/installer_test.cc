// zodadudi-install on copies of the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "e2e/settings_cases.h"

using namespace e2e;

namespace {

const std::string kInstaller = ZODADUDI_INSTALLER;
const std::string kSource = ZODADUDI_SOURCE_DIR;

Result Install(const TempDir& dir, std::vector<std::string> args) {
  Options o;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.program = kInstaller;
  return Invoke(o);
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    program = CopyProgram(dir);
    chmod(program.c_str(), 0751);
  }
  Result Apply(const std::string& settings) {
    WriteFile(dir / "settings.toml", settings);
    return Install(dir, {"apply", program, dir / "settings.toml"});
  }
  Result RunPatched(std::vector<std::string> args) {
    return Invoke(Options{std::move(args), dir.path(), {}, program});
  }
  TempDir dir;
  std::string program;
};

}  // namespace

TEST_F(Installer, ShowApplyShowRoundTrips) {
  std::string before = ReadFile(program);
  Result shown = Install(dir, {"show", program});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  Result applied = Apply(shown.out);
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(ReadFile(program), before);
  EXPECT_EQ(Install(dir, {"show", program}).out, shown.out);
  struct stat st;
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  // A changed block round-trips too, bytes 80h..FFh and control bytes included.
  ASSERT_EQ(Apply("qmac_command = \"Q\\u00FF\\u0001\\t\\\"x\\\\\"\nextensions = []\n").exitCode, 0);
  std::string changed = ReadFile(program);
  Result again = Install(dir, {"show", program});
  EXPECT_NE(again.out.find("qmac_command = \"Q\\u00FF\\u0001\\t\\\"x\\\\\""), std::string::npos);
  ASSERT_EQ(Apply(again.out).exitCode, 0);
  EXPECT_EQ(ReadFile(program), changed);
  long b = FindBlock(changed);
  EXPECT_EQ(changed.substr(b + 1292, 8), Field(std::string("Q\xFF\x01\t\"x\\")));
}

TEST_F(Installer, AppliedSettingsChangeWhatTheProgramDoes) {
  ASSERT_EQ(Apply("extensions = []\n").exitCode, 0);
  EXPECT_EQ(RunPatched({"/S", "/Q-"}).out,
            "ZODADUDI Defaults:\n\nExtension   Command Line\n" + std::string(9, '\xC4') + "   " +
                std::string(64, '\xC4') + "\n\nQEdit macro creation is disabled\n");

  WriteScript(dir.Bin() + "/mycc", "echo \"FOO.XY:7:3 bad\"\n");
  WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
  Result r = Apply(
      "[flags]\nB = false\nW = false\nP = false\n"
      "[macros.jump_to_error]\nline1 = \"jump $K to $S\"\n"
      "[[extensions]]\nextension = \"XY\"\ncommand = \"mycc $F >$O\"\nunique = \"\"\nlead_in = \"\"\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunPatched({"FOO.XY"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "macro.src"), "jump 1 to 7\r\n");
  Settings s;
  s.b = s.w = s.p = false;
  EXPECT_EQ(RunPatched({"/?"}).out, PosixUsageScreen(s));
}

TEST_F(Installer, BadSettingsAreRefusedAndNothingIsWritten) {
  std::string before = ReadFile(program);
  for (const BadSettings& c : BadSettingsCases()) {
    Result r = Apply(c.settings);
    EXPECT_NE(r.exitCode, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(program), before) << c.message;
  }
  // Every problem is named, not only the first.
  Result r = Apply("colour = 1\n[flags]\nQ = 2\n");
  EXPECT_NE(r.err.find("colour: unknown key"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("flags.Q: must be true or false"), std::string::npos) << r.err;
}

TEST_F(Installer, ProgramsWithoutOneWholeBlockAreRefused) {
  std::string image = ReadFile(program);
  long b = FindBlock(image);
  ASSERT_GE(b, 0);
  WriteFile(dir / "settings.toml", "[flags]\nQ = false\n");
  std::string noStart = image, twice = image + image.substr(b, 3508), noEnd = image;
  noStart[b + 3] = 'X';
  noEnd[b + 3492 + 1] = 'X';
  struct Case { std::string name, image, message; } cases[] = {
      {"nostart", noStart, "the start marker \"**TEV 2.08** PATCH AREA>\" is not in the file"},
      {"twice", twice, "occurs more than once"},
      {"noend", noEnd, "is not 3492 bytes behind the start marker"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.image);
    for (std::string verb : {"show", "apply"}) {
      std::vector<std::string> args = {verb, dir / c.name};
      if (verb == "apply") args.push_back(dir / "settings.toml");
      Result r = Install(dir, args);
      EXPECT_EQ(r.exitCode, 1) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(dir / c.name), c.image);
    }
  }
}

TEST_F(Installer, OutputCopyLeavesTheProgramAlone) {
  std::string before = ReadFile(program);
  WriteFile(dir / "settings.toml", "insertion_character = 42\n");
  Result r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "patched"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(program), before);
  std::string patched = ReadFile(dir / "patched");
  long b = FindBlock(patched);
  EXPECT_EQ(patched[b + 3490], 42);
  patched[b + 3490] = before[b + 3490];
  EXPECT_EQ(patched, before);  // nothing else of the file changed

  // A target that cannot be replaced: nothing is left behind, nothing changed.
  mkdir((dir / "adir").c_str(), 0755);
  r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "adir"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot replace"), std::string::npos) << r.err;
  r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "none/x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(program), before);
  EXPECT_EQ(system(("ls -A " + dir.path() + " | grep -q zodadudi-install").c_str()) == 0, false);
}

TEST_F(Installer, PosixPresetCompilesTheExamples) {
  Result r = Install(dir, {"apply", program, kSource + "/presets/posix.toml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (std::string f : {"hello.pas", "hello.c"}) WriteFile(dir / f, ReadFile(kSource + "/examples/" + f));

  // The error list: one GNU-style line per error, the listing as fpc wrote it.
  r = RunPatched({"hello.pas"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadFile(dir / "errors.err"),
            dir / "hello.pas:7:12: Error: Illegal expression\n" + dir / "hello.pas:8:3: Fatal: "
            "Syntax error, \";\" expected but \"identifier WRITELN\" found\n");
  EXPECT_EQ(ReadFile(dir / "errors.lst").find('\xFF'), std::string::npos);
  EXPECT_FALSE(Exists(dir / "errors.tmp"));

  r = RunPatched({"hello"});  // the extension is guessed: pas comes first
  EXPECT_EQ(r.exitCode, 1);
  r = RunPatched({"hello.c"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string list = ReadFile(dir / "errors.err");
  EXPECT_EQ(list.rfind(dir / "hello.c:5:3: error: expected ", 0), 0u) << list;
}

TEST_F(Installer, ExtensionFlagKeysSetTheirBitsOnly) {
  long b = FindBlock(ReadFile(program));
  PatchFile(program, b + 3491, "\x80");  // a bit no key names stays as it is
  struct Case { std::string settings; char flags; std::string shown; } cases[] = {
      {"gnu_positions = true\n", '\x81', "gnu_positions = true  #"},
      {"every_error = true\n", '\x83', "every_error = true  #"},
      {"# neither key: both kept\n", '\x83', "gnu_positions = true  #"},
      {"gnu_positions = false\n", '\x82', "gnu_positions = false  #"},
      {"every_error = false\ngnu_positions = false\n", '\x80', "every_error = false  #"},
      {"swap = true\n", '\x90', "swap = true  #"},
      {"swap = true\ngnu_positions = true\n", '\x91', "gnu_positions = true  #"},
      {"swap = false\n", '\x81', "swap = false  #"},
  };
  for (const Case& c : cases) {
    Result r = Apply(c.settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(program)[b + 3491], c.flags) << c.settings;
    EXPECT_NE(Install(dir, {"show", program}).out.find("\n" + c.shown), std::string::npos) << c.settings;
  }
}

TEST_F(Installer, TakesDosText) {
  long b = FindBlock(ReadFile(program));
  // CR LF, a raw byte in a string and in a comment, and text after a Ctrl-Z.
  Result r = Apply("# Gr\x94\xE1" "e\r\nqmac_command = \"Q \xFF\xE9\\u00E9\"\r\n\x1A" "garbage = \"");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(program).substr(b + 1292, 6), Field("Q \xFF\xE9\xE9"));
  Result shown = Install(dir, {"show", program, "--dos"});
  EXPECT_NE(shown.out.find("\r\nqmac_command = \"Q \\u00FF\\u00E9\\u00E9\"  # at most 127\r\n"),
            std::string::npos);
  EXPECT_NE(shown.out.find("# Apply an edited copy with: ZODAINST APPLY PROGRAM FILE [NEW]\r\n"),
            std::string::npos);
  EXPECT_EQ(shown.out.find("\n\n"), std::string::npos);  // every line end is CR LF
}

TEST_F(Installer, ARowGivenStartsEmpty) {
  std::string shipped = Install(dir, {"show", program}).out;
  Result r = Apply(kOneRowSettings);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Install(dir, {"show", program}).out, WithRows(shipped, kOneRowShown));
}

TEST_F(Installer, TakesAByteOrderMarkAndCommentLinesOfAnyLength) {
  long b = FindBlock(ReadFile(program));
  for (const LineCase& c : LineCases()) {
    Result r = Apply(c.settings);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(ReadFile(program)[b + 3490], static_cast<char>(c.insertion)) << c.name;
  }
}
