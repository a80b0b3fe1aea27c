// The POSIX command line: absolute names as FILE, "--", "--help",
// "--version", and options that no template uses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const long kRows = 1422;
const long kRowSize = 104;

// Stand-ins write one argument a line into NAME.args in the current folder.
void Recorder(const TempDir& dir, const std::string& name) {
  WriteScript(dir.Bin() + "/" + name, "printf '%s\\n' \"$@\" > \"" + name + ".args\"\n");
}

std::string Shown(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "] ";
  return s;
}

}  // namespace

// A parameter that starts with '/' is FILE when its first part is an entry
// of the root folder, a switch otherwise; the temp folders lie in /tmp.
TEST(CommandLine, AbsoluteNamesAreFiles) {
  TempDir dir;
  Recorder(dir, "tpc");
  Recorder(dir, "grep");
  mkdir((dir / "sub").c_str(), 0755);
  WriteFile(dir / "sub/FOO.PAS", "");
  struct Case {
    std::vector<std::string> args;
    std::string command;  // the command line shown, empty when none ran
  } cases[] = {
      {{"/Q-", dir / "sub/FOO.PAS"}, "tpc /q    " + dir / "sub/FOO.PAS" + "   >./ERRORS.LST"},
      {{"/Q-", dir / "sub/../sub/FOO"}, "tpc /q    " + dir / "sub/FOO.PAS" + "   >./ERRORS.LST"},
      // The switches around it stay switches: /O's value, /1, and /Q-.
      {{"/O./x.lst", "/Q-", "/1", dir / "sub/FOO.PAS", "/i"},
       "grep -o+n+r+ /i" + std::string(10, ' ') + dir / "sub/FOO.PAS" + "  >./x.lst"},
      {{"/Q-", "/usr/../" + dir.path().substr(1) + "/sub/FOO.PAS"},
       "tpc /q    " + dir / "sub/FOO.PAS" + "   >./ERRORS.LST"},
  };
  for (const Case& c : cases) {
    std::remove((dir / "tpc.args").c_str());
    Result r = Invoke(Options{c.args, dir.path()});
    EXPECT_EQ(r.out, c.command + "\n\n") << Shown(c.args);
    EXPECT_EQ(r.err, "") << Shown(c.args);
    EXPECT_EQ(r.exitCode, 0) << Shown(c.args);
  }
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "/i", dir / "sub/FOO.PAS"}));

  // A first part that the root folder does not hold is a switch, as on DOS.
  for (std::string param : {std::string("/xyzzy/FOO.PAS"), std::string("/Usr/FOO.PAS"),
                            "/" + dir.path().substr(5)}) {
    Result r = Invoke(Options{{"/P-", param}, dir.path()});
    std::string letter(1, static_cast<char>(toupper(param[1])));
    EXPECT_EQ(r.err, ErrorText("Unrecognized command switch \"" + letter + "\"")) << param;
    EXPECT_EQ(r.exitCode, 129) << param;
  }
  // The defaults screen expands its rows for an absolute FILE.
  Result r = Invoke(Options{{"/S", "/Q-", dir / "sub/FOO.PAS"}, dir.path()});
  EXPECT_NE(r.out.find("   PAS      tpc /q    " + dir / "sub/FOO.PAS" + "   >./ERRORS.LST\n"),
            std::string::npos)
      << r.out;
}

// "--" ends the switches: what follows is FILE, whatever it starts with,
// and its options.
TEST(CommandLine, DoubleDashEndsTheSwitches) {
  TempDir dir;
  Recorder(dir, "grep");
  Recorder(dir, "tpc");
  WriteFile(dir / "-odd.PAS", "");
  Result r = Invoke(Options{{"/Q-", "/1", "--", "-odd.PAS", "--", "/S", "--help"}, dir.path()});
  EXPECT_EQ(r.out, "grep -o+n+r+ -- /S --help" + std::string(8, ' ') + dir / "-odd.PAS" +
                       "  >./ERRORS.LST\n\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "--", "/S", "--help", dir / "-odd.PAS"}));

  // A FILE that looks like a switch.
  r = Invoke(Options{{"/Q-", "--", "/S"}, dir.path()});
  EXPECT_EQ(r.err, ErrorText("No matching command line found for extension \"\""));
  r = Invoke(Options{{"/Q-", "--", "-S.PAS"}, dir.path()});
  EXPECT_EQ(r.out, "tpc /q    " + dir / "-S.PAS" + "   >./ERRORS.LST\n\n");

  // Nothing behind it: no FILE.
  r = Invoke(Options{{"/P-", "--"}, dir.path()});
  Settings s;
  s.p = false;
  EXPECT_EQ(r.out, PosixUsageScreen(s));
  EXPECT_EQ(r.err, ErrorText("File name missing"));
  EXPECT_EQ(r.exitCode, 129);
}

TEST(CommandLine, HelpAndVersion) {
  TempDir dir;
  const std::string version = std::string("zodadudi ") + ZODADUDI_VERSION +
                              " (Tevrunner  2.08  17-Nov-1989)\n";
  Settings gOff;
  gOff.g = false;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, PosixUsageScreen()},
      {{"/G-", "--help"}, PosixUsageScreen(gOff)},
      {{"--help", "/Z"}, PosixUsageScreen()},
      {{"--help", "FOO.PAS"}, PosixUsageScreen()},
      {{"--version"}, version},
      {{"/G-", "--version", "FOO.PAS", "x"}, version},
      {{"--version", "--help"}, PosixUsageScreen()},
  };
  for (const Case& c : cases) {
    Result r = Invoke(Options{c.args, dir.path()});
    EXPECT_EQ(r.out, c.out) << Shown(c.args);
    EXPECT_EQ(r.err, "") << Shown(c.args);
    EXPECT_EQ(r.exitCode, 0) << Shown(c.args);
  }
  // Other long words stay unrecognized switches.
  Result r = Invoke(Options{{"/P-", "--verbose"}, dir.path()});
  EXPECT_EQ(r.err, ErrorText("Unrecognized command switch \"-\""));
  EXPECT_EQ(r.exitCode, 129);
  // Behind FILE they are options.
  Recorder(dir, "grep");
  r = Invoke(Options{{"/Q-", "/1", "FOO.PAS", "--version"}, dir.path()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "--version", dir / "FOO.PAS"}));
}

// An option after FILE that no template in force uses is refused before
// anything runs; one that any of them uses is taken.
TEST(CommandLine, OptionsThatNoTemplateUses) {
  TempDir dir;
  Recorder(dir, "gcc");
  Recorder(dir, "tpc");
  Recorder(dir, "QMAC");
  WriteFile(dir / "shapes.c", "");
  WriteFile(dir / "FOO.PAS", "");
  std::string posix = PosixProgram(dir);
  ASSERT_FALSE(posix.empty());

  // The row of c takes $1 to $9: the five options of a real build go to
  // gcc, a tenth fits nowhere.
  std::vector<std::string> options = {"-std=c11", "-Wall", "-Wextra", "-pedantic", "-Iinclude"};
  std::vector<std::string> args = {"shapes.c"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-O2", "-g", "-DX", "-DY", "-DZ"});
  Result r = Invoke(Options{args, dir.path(), {}, posix});
  EXPECT_EQ(r.err, ErrorText("Unused option \"-DZ\": templates hold $1 to $9 only"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_FALSE(Exists(dir / "gcc.args"));
  args.resize(1 + options.size());
  r = Invoke(Options{args, dir.path(), {}, posix});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "gcc.args"),
            Lines({"-fsyntax-only", "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Iinclude", dir / "shapes.c"}));

  // Each template in force counts: the row's command line, unique and
  // lead-in strings, every macro template line and the QMAC line. The PAS
  // row (6) takes no option; each patch lets it take $1.
  struct Place { const char* name; long offset; } places[] = {
      {"command line", kRows + kRowSize * 5 + 5}, {"unique string", kRows + kRowSize * 5 + 70},
      {"lead-in string", kRows + kRowSize * 5 + 87}, {"startup line 1", 268},
      {"startup line 2", 524}, {"jump line 1", 780}, {"jump line 2", 1036},
      {"next line 1", 2466}, {"next line 2", 2722}, {"prev line 1", 2978},
      {"prev line 2", 3234}, {"QMAC line", 1292},
  };
  for (const Place& p : places) {
    std::string copy = CopyProgram(dir);
    std::string text = p.offset == kRows + kRowSize * 5 + 5 ? "tpc $F $1 >$O" : "x $1";
    PatchBlock(copy, p.offset, Field(text));
    for (std::string q : {"/Q+", "/Q-"}) {
      r = Invoke(Options{{"/P-", q, "FOO.PAS", "a", "b"}, dir.path(), {}, copy});
      EXPECT_EQ(r.err, ErrorText("Unused option \"b\": no template holds $2")) << p.name << q;
      EXPECT_EQ(r.exitCode, 129) << p.name << q;
      r = Invoke(Options{{"/P-", q, "FOO.PAS", "a"}, dir.path(), {}, copy});
      EXPECT_EQ(r.err, "") << p.name << q;
      EXPECT_EQ(r.exitCode, 0) << p.name << q;
    }
  }

  // "$$1" is a dollar and a 1, no option; options past $9 fit nowhere.
  Recorder(dir, "grep");
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, kRows + kRowSize * 5 + 5, Field("tpc $$1 $F >$O"));
  r = Invoke(Options{{"/P-", "/Q-", "FOO.PAS", "b"}, dir.path(), {}, copy});
  EXPECT_EQ(r.err, ErrorText("Unused option \"b\": no template holds $1"));
  std::vector<std::string> ten = {"/P-", "/Q-", "/1", "FOO.PAS"};
  for (int i = 1; i <= 10; ++i) ten.push_back("o" + std::to_string(i));
  r = Invoke(Options{ten, dir.path()});
  EXPECT_EQ(r.err, ErrorText("Unused option \"o10\": templates hold $1 to $9 only"));
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_FALSE(Exists(dir / "grep.args"));

  // Not in a screen run.
  r = Invoke(Options{{"/S", "/Q-", "FOO.PAS", "a", "b"}, dir.path()});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}
