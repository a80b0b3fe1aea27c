// The POSIX program's messages: errors on standard error, the closing line
// of a compile run, the screens' own characters in the locale's set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

std::string Errors(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "FOO.PAS(" + std::to_string(i) + ",1) Error: e\n";
  return s;
}

}  // namespace

// With Q on a compile run ends with the count of errors in the list and
// the macro file's name, or "No errors"; with Q off or after a failure it
// ends with no such line.
TEST(Messages, TheClosingLine) {
  TempDir dir;
  WriteScript(dir.Bin() + "/tpc", "if [ -e listing.in ]; then cat listing.in; fi\n");
  WriteScript(dir.Bin() + "/QMAC", ": \"$@\"\n");
  WriteFile(dir / "FOO.PAS", "");
  std::string jumpWithoutK = dir / "jump-without-k";
  WriteFile(jumpWithoutK, ReadFile(ProgramPath()));
  chmod(jumpWithoutK.c_str(), 0755);
  PatchBlock(jumpWithoutK, 780, Field("#$K $S"));
  // A row whose command writes no listing at all.
  std::string noListing = CopyProgram(dir);
  PatchBlock(noListing, 1422 + 104 * 5 + 5, Field("tpc /q $F"));
  const std::string shown = "tpc /q    " + dir / "FOO.PAS" + "   >./ERRORS.LST\n\n";
  const std::string qmac = "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n\n";
  const std::string mine = "QMAC my.err '$TEV$.TMP' B N\n\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string listing;
    std::string program;
    std::string out;
    int exitCode;
  } cases[] = {
      {"one error", {"FOO.PAS"}, "FOO.PAS(3) Error\n", "", shown + qmac +
       "ZODADUDI:  1 error in 1 file: .\\ERRORS.MAC\n", 1},
      {"three errors", {"FOO.PAS"}, "x\nFOO.PAS(3) E\nFOO.PAS(4) E\ny\nFOO.PAS(9,2) E\n", "",
       shown + qmac + "ZODADUDI:  3 errors in 1 file: .\\ERRORS.MAC\n", 1},
      // With the copy on the pass reads all fifteen; the list holds ten or twelve.
      {"fifteen errors, ten listed", {"FOO.PAS"}, Errors(15), "",
       shown + qmac + "ZODADUDI:  10 errors in 1 file: .\\ERRORS.MAC\n", 1},
      {"fifteen errors, copy off", {"/W-", "FOO.PAS"}, Errors(15), "",
       shown + qmac + "ZODADUDI:  10 errors in 1 file: .\\ERRORS.MAC\n", 1},
      {"fifteen errors, twelve listed", {"FOO.PAS"}, Errors(15), jumpWithoutK,
       shown + qmac + "ZODADUDI:  12 errors in 1 file: .\\ERRORS.MAC\n", 1},
      {"the macro file as named", {"/Mmy.err", "FOO.PAS"}, "FOO.PAS(3) Error\n", "",
       shown + mine + "ZODADUDI:  1 error in 1 file: my.err\n", 1},
      {"no error line", {"FOO.PAS"}, "Compiled.\n", "", shown + "ZODADUDI:  No errors\n", 0},
      {"empty listing", {"FOO.PAS"}, "", "", shown + "ZODADUDI:  No errors\n", 0},
      {"no listing", {"FOO.PAS"}, "", noListing,
       "tpc /q " + dir / "FOO.PAS" + "\n\nZODADUDI:  No errors\n", 0},
      {"Q off, errors", {"/Q-", "FOO.PAS"}, "FOO.PAS(3) Error\n", "", shown, 0},
      {"Q off, none", {"/Q-", "FOO.PAS"}, "", "", shown, 0},
  };
  for (const Case& c : cases) {
    std::remove((dir / "listing.in").c_str());
    if (!c.listing.empty()) WriteFile(dir / "listing.in", c.listing);
    Result r = Invoke(Options{c.args, dir.path(), {}, c.program});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }

  // After a failure there is none: the copy cannot be made.
  mkdir((dir / "ERRORS.$$$").c_str(), 0755);
  WriteFile(dir / "listing.in", "FOO.PAS(3) Error\n");
  Result r = Invoke(Options{{"/P-", "FOO.PAS"}, dir.path()});
  EXPECT_EQ(r.out, shown);
  EXPECT_EQ(r.err, ErrorText("Cannot create .\\ERRORS.$$$: not a regular file"));
  EXPECT_EQ(r.exitCode, 129);
}

// The program set up for POSIX lists every error in ./errors.err.
TEST(Messages, TheClosingLineOfThePosixSetUp) {
  TempDir dir;
  std::string posix = PosixProgram(dir);
  ASSERT_FALSE(posix.empty());
  std::string listing;
  for (int i = 1; i <= 15; ++i) listing += "shapes.c:" + std::to_string(i) + ":2: error: e\n";
  WriteFile(dir / "listing.in", listing);
  WriteScript(dir.Bin() + "/gcc", "cat listing.in >&2\n");
  WriteFile(dir / "shapes.c", "");
  Result r = Invoke(Options{{"shapes.c"}, dir.path(), {}, posix});
  EXPECT_EQ(r.out, "gcc -fsyntax-only          " + dir / "shapes.c" +
                       " 2>./errors.lst\n\n\n"
                       "ZODADUDI:  15 errors in 1 file: ./errors.err\n");
  EXPECT_EQ(r.exitCode, 1);
}

// The files are counted whatever their number: errors in 1,100 files, two
// each, a file's errors apart.
TEST(Messages, TheClosingLineCountsEveryFile) {
  TempDir dir;
  std::string posix = PosixProgram(dir);
  ASSERT_FALSE(posix.empty());
  std::string listing;
  for (int round = 1; round <= 2; ++round)
    for (int i = 0; i < 1100; ++i) {
      std::string name = "f" + std::to_string(i) + ".c";
      if (round == 1) WriteFile(dir / name, "");
      listing += name + ":" + std::to_string(round) + ":1: error: e\n";
    }
  WriteFile(dir / "listing.in", listing);
  WriteScript(dir.Bin() + "/gcc", "cat listing.in >&2\n");
  Result r = Invoke(Options{{"f0.c"}, dir.path(), {}, posix});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string closing = "ZODADUDI:  2200 errors in 1100 files: ./errors.err\n";
  ASSERT_GE(r.out.size(), closing.size());
  EXPECT_EQ(r.out.substr(r.out.size() - closing.size()), closing);
}

// Error lines and their bell go to standard error, after what standard
// output holds; the pause stays on standard output.
TEST(Messages, ErrorsGoToStandardErrorInTheirPlace) {
  TempDir dir;
  WriteScript(dir.Bin() + "/tpc", "");
  const std::string shown = "tpc /q    " + dir / "FOO.PAS" + "   >./ERRORS.LST\n\n";
  const std::string failed = ErrorText("DOS error on execution of target command line");
  for (bool pause : {true, false}) {
    Options o;
    o.program = "/bin/bash";
    o.cwd = dir.path();
    o.env["Z"] = ProgramPath();
    o.args = {"-c", std::string("COMSPEC=\"$PWD/missing\" \"$Z\" ") + (pause ? "/P+" : "/P-") +
                        " FOO.PAS >both 2>&1; echo \"rc=$?\"; "
                        "COMSPEC=\"$PWD/missing\" \"$Z\" FOO.PAS 2>/dev/null >out"};
    Result r = Invoke(o);
    EXPECT_EQ(r.out, "rc=129\n");
    EXPECT_EQ(ReadFile(dir / "both"), shown + failed + (pause ? Pause() : "")) << pause;
    EXPECT_EQ(ReadFile(dir / "out"), shown + Pause());
  }
  // Standard output holds no message of an error, nor its bell.
  Result r = Invoke(Options{{"/P-", "/Z"}, dir.path()});
  EXPECT_EQ(r.err, ErrorText("Unrecognized command switch \"Z\""));
  EXPECT_EQ(r.out.find('\a'), std::string::npos);
  EXPECT_EQ(r.out.find("ZODADUDI Error"), std::string::npos);
}

// The rule of the defaults screen is the screen's own: in UTF-8 where the
// locale's character set is UTF-8, as setlocale takes LC_ALL, LC_CTYPE and
// LANG; CP437 bytes otherwise. Data on the screen stays byte for byte.
TEST(Messages, TheRuleFollowsTheLocale) {
  TempDir dir;
  const std::string cp437 = DefaultsScreen("", false);
  const std::string utf8 = WithUtf8Rule(cp437);
  ASSERT_NE(cp437, utf8);
  struct Case {
    std::map<std::string, std::string> env;
    bool utf8;
  } cases[] = {
      {{}, false},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LANG", "C.utf8"}}, true},
      {{{"LC_CTYPE", "C.UTF-8"}}, true},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "C"}}, true},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "POSIX"}}, false},
      {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, false},
      {{{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, false},
      {{{"LC_MESSAGES", "C.UTF-8"}}, false},
      // A locale that is not installed is none: setlocale refuses it.
      {{{"LANG", "xx_NOWHERE.UTF-8"}}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& kv : c.env) shown += kv.first + "=" + kv.second + " ";
    Result r = Invoke(Options{{"/S", "/Q-"}, dir.path(), c.env});
    EXPECT_EQ(r.out, c.utf8 ? utf8 : cp437) << shown;
    EXPECT_EQ(r.exitCode, 0) << shown;
  }

  // A row holding CP437 box bytes and Latin-1 letters shows them as they are.
  std::string copy = CopyProgram(dir);
  std::string data = "tcc \xC4\xC4 caf\xE9 $F";
  PatchBlock(copy, 1422 + 104 * 2 + 5, Field(data));
  Result r = Invoke(Options{{"/S", "/Q-"}, dir.path(), {{"LANG", "C.UTF-8"}}, copy});
  EXPECT_NE(r.out.find("     C      " + data + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(std::string(9, '\xC4')), std::string::npos);
  EXPECT_NE(r.out.find(Utf8Rule()), std::string::npos);
}
