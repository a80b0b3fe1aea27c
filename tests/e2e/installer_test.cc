// zodadudi-install on copies of the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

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

std::string ElevenRows() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "[[extensions]]\nextension = \"E" + std::to_string(i) + "\"\n";
  return s;
}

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
  EXPECT_EQ(RunPatched({"/?"}).out, UsageScreen(s));
}

TEST_F(Installer, BadSettingsAreRefusedAndNothingIsWritten) {
  struct Case { std::string settings, message; } cases[] = {
      {"temp_file = \"" + std::string(80, 'x') + "\"\n",
       "settings.toml:1: temp_file: is 80 characters long; the limit is 79"},
      {"qmac_command = \"" + std::string(128, 'x') + "\"\n", "qmac_command: is 128 characters long; the limit is 127"},
      {"[macros.startup]\nline2 = \"" + std::string(256, 'x') + "\"\n",
       "settings.toml:2: macros.startup.line2: is 256 characters long; the limit is 255"},
      {"[[extensions]]\nextension = \"ABCDE\"\n", "settings.toml:2: extensions[1].extension: is 5 characters long; the limit is 4"},
      {"[[extensions]]\ncommand = \"" + std::string(65, 'c') + "\"\n", "extensions[1].command: is 65 characters long; the limit is 64"},
      {"[[extensions]]\n[[extensions]]\nunique = \"" + std::string(17, 'u') + "\"\n",
       "settings.toml:3: extensions[2].unique: is 17 characters long; the limit is 16"},
      {"[[extensions]]\nlead_in = \"" + std::string(17, 'l') + "\"\n", "extensions[1].lead_in: is 17 characters long; the limit is 16"},
      {ElevenRows(), "extensions: has 11 rows; the limit is 10"},
      {"[flags]\nQ = \"yes\"\n", "settings.toml:2: flags.Q: must be true or false"},
      {"[flags]\nW = 1\n", "flags.W: must be true or false"},
      {"insertion_character = 256\n", "settings.toml:1: insertion_character: is 256; the limit is 0 to 255"},
      {"insertion_character = -1\n", "insertion_character: is -1; the limit is 0 to 255"},
      {"insertion_character = \"x\"\n", "insertion_character: must be an integer from 0 to 255"},
      {"colour = \"red\"\n", "settings.toml:1: colour: unknown key"},
      {"[flags]\nX = true\n", "settings.toml:2: flags.X: unknown key"},
      {"[[extensions]]\nextension = \"C\"\nflags = \"-O\"\n", "settings.toml:3: extensions[1].flags: unknown key"},
      {"[macros.startup]\nline3 = \"\"\n", "macros.startup.line3: unknown key"},
      {"error_listing = \"\\u0100.LST\"\n",
       "settings.toml:1: error_listing: holds the character U+0100, beyond U+00FF"},
      {"macro_file = \"x\nmacro_file = \"y\"\n", "settings.toml:1:"},
      {"macros = 3\n", "macros: must be a table"},
      // A table header without a key once tripped the TOML library's own checks.
      {"[=]\n", "settings.toml:1:"},
      {std::string("[\0flags]\n", 9), "settings.toml:1:"},
      // So did a character beyond ASCII outside a string.
      {"insertion_character = 1 \xC2\xA1\n", "settings.toml:1:"},
      {"[flags]\nQ = \xC3\xA9\n", "settings.toml:2:"},
  };
  std::string before = ReadFile(program);
  for (const Case& c : cases) {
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

  r = RunPatched({"hello.pas"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string macros = ReadFile(dir / "errors.mac");
  EXPECT_NE(macros.find("@1 MacroBegin NextWindow BegLine GotoLine \"5\" Return MakeCtrOfScreen "
                        "PrevWindow BegLine GotoLine \"7\" Return GotoColumn \"12\""),
            std::string::npos)
      << macros;
  EXPECT_NE(ReadFile(dir / "errors.lst").find("hello.pas(\xFF" "7,\xFF" "12) Error"), std::string::npos);
  EXPECT_FALSE(Exists(dir / "errors.tmp"));

  r = RunPatched({"hello"});  // the extension is guessed: pas comes first
  EXPECT_EQ(r.exitCode, 1);
  r = RunPatched({"hello.c"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  macros = ReadFile(dir / "errors.mac");
  EXPECT_NE(macros.find("GotoLine \"5\" Return GotoColumn \"\""), std::string::npos) << macros;
}
