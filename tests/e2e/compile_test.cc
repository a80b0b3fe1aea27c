// Compile runs with stand-in compilers that record their arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

// Stand-ins write one argument a line into NAME.args in the current folder.
void Recorder(const TempDir& dir, const std::string& name, const std::string& extra = "") {
  WriteScript(dir.Bin() + "/" + name,
              "printf '%s\\n' \"$@\" > \"" + name + ".args\"\n" + extra);
}

Options In(const TempDir& dir, std::vector<std::string> args) {
  Options o;
  o.args = std::move(args);
  o.cwd = dir.path();
  return o;
}

}  // namespace

TEST(Compile, ShowsAndRunsTheRowsCommandLine) {
  TempDir dir;
  Recorder(dir, "tpc");
  WriteFile(dir / "FOO.PAS", "program foo;\n");
  Result r = Invoke(In(dir, {"FOO"}));
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n" + Closing(0, 0));
  EXPECT_EQ(r.exitCode, 0);  // an empty listing: no error line
  EXPECT_EQ(ReadFile(dir / "tpc.args"), Lines({"/q", dir.path() + "/FOO.PAS"}));
  EXPECT_TRUE(Exists(dir / "ERRORS.LST"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
}

TEST(Compile, SpecialRowKeepsItsSpacesAndTakesOptions) {
  TempDir dir;
  Recorder(dir, "grep");
  Result r = Invoke(In(dir, {"/1", "/Q-", "FOO.PAS"}));
  EXPECT_EQ(r.out, "grep -o+n+r+           " + dir.path() + "/FOO.PAS  >./ERRORS.LST\n\n");
  EXPECT_EQ(r.exitCode, 0);
  r = Invoke(In(dir, {"/1", "/Q-", "FOO.PAS", "-i", "/x", "pat$1", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(r.out, "grep -o+n+r+ -i /x 'pat$1' 4 5 6 7 8 9  " + dir.path() +
                       "/FOO.PAS  >./ERRORS.LST\n\n");
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "-i", "/x", "pat$1", "4", "5", "6", "7",
                                                "8", "9", dir.path() + "/FOO.PAS"}));
}

// On POSIX a command line runs whole; one past the host's limit is refused.
TEST(Compile, LongCommandLineRunsWholeOrNotAtAll) {
  TempDir dir;
  WriteScript(dir.Bin() + "/recordsh", "printf '%s' \"$1|$2\" > tail.got\n");
  std::string option(3000, 'o');
  Result r = Invoke(Options{{"/1", "/Q-", "FOO.PAS", option, option}, dir.path(),
                            {{"COMSPEC", dir.Bin() + "/recordsh"}}});
  std::string full = "grep -o+n+r+ " + option + " " + option + "         " + dir.path() +
                     "/FOO.PAS  >./ERRORS.LST";
  EXPECT_EQ(r.out, full + "\n\n");
  EXPECT_EQ(ReadFile(dir / "tail.got"), "-c|" + full);
  EXPECT_EQ(r.exitCode, 0);

  std::remove((dir / "tail.got").c_str());
  std::vector<std::string> args{"/P-", "/1", "/Q-", "FOO.PAS"};
  for (int i = 0; i < 9; ++i) args.push_back(std::string(4000, 'o'));
  r = Invoke(Options{args, dir.path(), {{"COMSPEC", dir.Bin() + "/recordsh"}}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ErrorText("Command line too long"));
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_FALSE(Exists(dir / "tail.got"));
}

// Values past the host's sizes are errors, never cut.
TEST(Compile, TooLongValuesAreRefused) {
  TempDir dir;
  Recorder(dir, "tpc");
  struct Case { Options options; const char* message; } cases[] = {
      {Options{{"/P-", std::string(4096, 'f') + ".PAS"}, dir.path()}, "Parameter too long"},
      {Options{{"/P-", "FOO.PAS"}, dir.path(), {{"TMP", std::string(4096, 't')}}},
       "Working file name too long (TMP, /O or /M)"},
      {Options{{"/P-", "/O" + std::string(4093, 'o'), "FOO.PAS"}, dir.path()},
       "Working file name too long (TMP, /O or /M)"},
      {Options{{"/P-", "FOO.PAS"}, dir.path(), {{"COMSPEC", "/bin/" + std::string(4091, 's')}}},
       "COMSPEC value too long"},
  };
  for (Case& c : cases) {
    Result r = Invoke(c.options);
    EXPECT_NE(r.err.find(ErrorText(c.message)), std::string::npos) << c.message;
    EXPECT_EQ(r.exitCode, 129) << c.message;
    EXPECT_FALSE(Exists(dir / "tpc.args")) << c.message;
  }
}

// Without COMSPEC (or with it empty) the POSIX shell runs the command line.
TEST(Compile, NoComspecMeansTheShell) {
  TempDir dir;
  Recorder(dir, "tpc");
  for (std::string comspec : {std::string(kUnset), std::string("")}) {
    std::remove((dir / "tpc.args").c_str());
    Result r = Invoke(Options{{"/Q-", "FOO.PAS"}, dir.path(), {{"COMSPEC", comspec}}});
    EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "tpc.args"), Lines({"/q", dir.path() + "/FOO.PAS"}));
  }
}

TEST(Compile, InterpreterThatCannotBeStarted) {
  TempDir dir;
  Recorder(dir, "tpc");
  for (std::string comspec : {dir / "missing-shell", dir.path()}) {
    Result r = Invoke(Options{{"FOO.PAS"}, dir.path(), {{"COMSPEC", comspec}}});
    EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n" + Pause())
        << comspec;
    EXPECT_EQ(r.err, ErrorText("DOS error on execution of target command line")) << comspec;
    EXPECT_EQ(r.exitCode, 129) << comspec;
    EXPECT_FALSE(Exists(dir / "tpc.args"));
    EXPECT_FALSE(Exists(dir / "ERRORS.MAC"));
  }
}

TEST(Compile, NoRowForTheExtension) {
  TempDir dir;
  Result r = Invoke(In(dir, {"/P-", "foo.xyz"}));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ErrorText("No matching command line found for extension \"xyz\""));
  EXPECT_EQ(r.exitCode, 129);
  r = Invoke(In(dir, {"/P-", "/3", "FOO.PAS"}));
  EXPECT_EQ(r.err, ErrorText("No matching command line found for extension \"/3\""));
}

TEST(Compile, FileNamesCannotInjectCommands) {
  TempDir dir;
  Recorder(dir, "tpc");
  std::string evil = "A;touch${IFS}X;.PAS";
  Result r = Invoke(In(dir, {"/Q-", evil}));
  EXPECT_EQ(r.out, "tpc /q    '" + dir.path() + "/" + evil + "'   >./ERRORS.LST\n\n");
  EXPECT_FALSE(Exists(dir / "X"));
  EXPECT_EQ(ReadFile(dir / "tpc.args"), Lines({"/q", dir.path() + "/" + evil}));

  std::string quote = "it's;touch${IFS}Y.PAS";
  r = Invoke(In(dir, {"/Q-", quote}));
  EXPECT_FALSE(Exists(dir / "Y.PAS"));
  EXPECT_EQ(ReadFile(dir / "tpc.args"), Lines({"/q", dir.path() + "/" + quote}));
}

// A compiler that fails without an error line is no clean build: the
// failure is reported with the listing.
TEST(Compile, CompilerFailureWithoutErrorLinesIsReported) {
  TempDir dir;
  Recorder(dir, "tpc", "echo 'Fatal: cannot open' ; exit 3\n");
  Result r = Invoke(In(dir, {"/P-", "FOO.PAS"}));
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n");
  EXPECT_EQ(r.err, ErrorText("The command failed (exit status 3)\nFatal: cannot open"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), "Fatal: cannot open\n");
}

TEST(Compile, MacroCreationOffLeavesTheListingAlone) {
  TempDir dir;
  Recorder(dir, "tpc", "echo 'FOO.PAS(3,4) Error: x'\n");
  WriteFile(dir / "ERRORS.MAC", "old");
  Result r = Invoke(In(dir, {"/Q-", "FOO.PAS"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), "FOO.PAS(3,4) Error: x\n");
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "old");
  EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
}

TEST(Compile, BackslashesInFileReadAsSlashes) {
  TempDir dir;
  Recorder(dir, "tpc");
  std::string back = dir.path();
  for (char& c : back)
    if (c == '/') c = '\\';
  Result r = Invoke(In(dir, {"/Q-", back + "\\SUB\\..\\FOO.PAS"}));
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n");
}

TEST(Compile, TmpDirectoryHoldsTheWorkFiles) {
  TempDir dir;
  mkdir((dir / "t").c_str(), 0755);
  Recorder(dir, "tpc");
  Result r = Invoke(Options{{"/OERR.LST", "/Q-", "FOO.PAS"}, dir.path(), {{"TMP", dir / "t"}}});
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >" + dir.path() + "/t/ERR.LST\n\n");
  EXPECT_TRUE(Exists(dir / "t/ERR.LST"));
  // A name holding a '/' is not moved.
  mkdir((dir / "sub").c_str(), 0755);
  r = Invoke(Options{{"/Osub/E.LST", "/Q-", "FOO.PAS"}, dir.path(), {{"TMP", dir / "t"}}});
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >sub/E.LST\n\n");
  EXPECT_TRUE(Exists(dir / "sub/E.LST"));
}

// A backslash in an option value stays a backslash: only file names have
// theirs turned into '/'. The shell gets the value quoted, as one word.
TEST(Compile, BackslashInAnOptionValueIsKept) {
  TempDir dir;
  Recorder(dir, "grep");
  Result r = Invoke(In(dir, {"/1", "/Q-", "FOO.PAS", "a\\b"}));
  EXPECT_NE(r.out.find("grep -o+n+r+ 'a\\b' "), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "a\\b", dir.path() + "/FOO.PAS"}));
}

// The compiler starts with the default handling of SIGINT, SIGQUIT, SIGPIPE
// and SIGXFSZ, though the program ignores the first two while it runs and
// the last two always.
TEST(Compile, CompilerDoesNotInheritIgnoredSignals) {
  TempDir dir;
  WriteScript(dir.Bin() + "/tpc", "grep SigIgn /proc/$$/status > sigign\n");
  Result r = Invoke(In(dir, {"FOO.PAS"}));
  EXPECT_EQ(r.exitCode, 0);
  std::string line = ReadFile(dir / "sigign");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ})
    EXPECT_EQ(mask & (1ull << (sig - 1)), 0u) << "signal " << sig << " ignored: " << line;
}

namespace {

// The host's capacities, in bytes.
const size_t kFileNameCap = 4095, kNameCap = 255, kParamCap = 4095, kEnvCap = 4095;

// A name of exactly n bytes that ends in tail and means the current folder's
// tail: "./" repeated (".//" once where n calls for an odd count).
std::string DotName(size_t n, const std::string& tail) {
  size_t body = n - tail.size();
  std::string s;
  if (body % 2 != 0) {
    s = ".//";
    body -= 3;
  }
  for (size_t i = 0; i < body / 2; ++i) s += "./";
  return s + tail;
}

// A relative name whose full name (folder, '/', the name) has n bytes:
// folders of 200 bytes that need not be there, then tail.
std::string DeepName(const std::string& folder, size_t n, const std::string& tail) {
  std::string rel;
  size_t want = n - folder.size() - 1;
  while (want - rel.size() - tail.size() > 201) rel += std::string(200, 'd') + "/";
  rel += std::string(want - rel.size() - tail.size() - 1, 'e') + "/";
  return rel + tail;
}

}  // namespace

// Every size of the host at its capacity works; one byte more is refused.
TEST(Compile, ValuesAtTheirCapacityWorkOneMoreIsRefused) {
  TempDir dir;
  Recorder(dir, "tpc", "echo 'FOO.PAS(3) Error: x'\n");
  Recorder(dir, "grep");
  WriteScript(dir.Bin() + "/QMAC", "printf '%s\\n' \"$@\" > QMAC.args\n");
  struct Case {
    const char* what;
    size_t limit;
    std::function<Options(size_t)> options;
    const char* message;
    std::string recorder;  // the stand-in that runs when the value is taken
    std::string made = "";  // and a file the run makes under the name
  } cases[] = {
      {"an option", kParamCap,
       [&](size_t n) { return Options{{"/1", "/Q-", "FOO.PAS", std::string(n, 'o')}, dir.path()}; },
       "Command line too long", "grep"},
      {"FILE's full name", kFileNameCap,
       [&](size_t n) { return Options{{"/P-", DeepName(dir.path(), n, "FOO.PAS")}, dir.path()}; },
       "File name too long", "tpc"},
      {"FILE's name", kNameCap,
       [&](size_t n) { return Options{{"/P-", std::string(n, 'n') + ".PAS"}, dir.path()}; }, "File name too long",
       "tpc"},
      // The extension with its dot, as it is looked up, takes 255.
      {"FILE's extension", kNameCap - 1,
       [&](size_t n) { return Options{{"/P-", "/1", "/Q-", "F." + std::string(n, 'e')}, dir.path()}; },
       "File name too long", "grep"},
      // A switch is a parameter: /O and /M values take 4093.
      {"/O", kParamCap - 2,
       [&](size_t n) { return Options{{"/P-", "/O" + DotName(n, "E.LST"), "FOO.PAS"}, dir.path()}; },
       "Parameter too long", "tpc", "E.LST"},
      {"/M", kParamCap - 2,
       [&](size_t n) { return Options{{"/P-", "/M" + DotName(n, "E.MAC"), "FOO.PAS"}, dir.path()}; },
       "Parameter too long", "tpc", "QMAC.args"},
      {"TMP in front of the macro source's name", kFileNameCap,
       [&](size_t n) {
         return Options{{"/P-", "FOO.PAS"}, dir.path(), {{"TMP", DotName(n - 9, "")}}};
       },
       "Working file name too long (TMP, /O or /M)", "tpc", "QMAC.args"},
      {"COMSPEC", kEnvCap,
       [&](size_t n) {
         return Options{{"/P-", "FOO.PAS"}, dir.path(), {{"COMSPEC", std::string(n - 6, '/') + "bin/sh"}}};
       },
       "COMSPEC value too long", "tpc"},
  };
  for (Case& c : cases) {
    for (size_t n : {c.limit, c.limit + 1}) {
      std::string label = std::string(c.what) + " of " + std::to_string(n) + " bytes";
      for (const char* f : {"tpc.args", "grep.args", "QMAC.args", "E.LST", "E.MAC", "macro.src"})
        std::remove((dir / f).c_str());
      Result r = Invoke(c.options(n));
      bool refused = r.err.find("ZODADUDI Error:  " + std::string(c.message) + "\n\a") != std::string::npos;
      EXPECT_EQ(refused, n > c.limit) << label << "\n" << r.err.substr(0, 300);
      EXPECT_EQ(Exists(dir / (c.recorder + ".args")), n == c.limit) << label;
      if (!c.made.empty()) EXPECT_EQ(Exists(dir / c.made), n == c.limit) << label;
      if (n > c.limit) EXPECT_EQ(r.exitCode, 129) << label;
    }
  }
}

// The command line runs whole while "-c" and it fit the interpreter's tail
// of 32,767 bytes ("/C" and the line, as on DOS); one byte more is refused.
TEST(Compile, CommandLineAtTheTailsCapacity) {
  TempDir dir;
  WriteScript(dir.Bin() + "/recordsh", "printf '%s' \"$1|$2\" > tail.got\n");
  auto run = [&](const std::vector<size_t>& sizes) {
    std::vector<std::string> args{"/P-", "/1", "/Q-", "FOO.PAS"};
    for (size_t n : sizes) args.push_back(std::string(n, 'o'));
    std::remove((dir / "tail.got").c_str());
    return Invoke(Options{args, dir.path(), {{"COMSPEC", dir.Bin() + "/recordsh"}}});
  };
  ASSERT_EQ(run({1, 1, 1, 1, 1, 1, 1, 1, 1}).exitCode, 0);
  size_t others = ReadFile(dir / "tail.got").size() - 3 - 9;  // the line but for the options
  for (size_t line : {32765u, 32766u}) {
    size_t rest = line - others;
    std::vector<size_t> sizes(9, rest / 9);
    sizes[8] += rest % 9;
    Result r = run(sizes);
    std::string label = "a line of " + std::to_string(line) + " bytes";
    if (line == 32765) {
      std::string got = ReadFile(dir / "tail.got");
      EXPECT_EQ(got.size(), 3 + line) << label;
      EXPECT_EQ(r.out, got.substr(3) + "\n\n") << label;
      EXPECT_EQ(r.exitCode, 0) << label;
    } else {
      // Shown, then refused.
      ASSERT_EQ(r.out.size(), line + 2) << label;
      EXPECT_EQ(r.out.substr(0, 13), "grep -o+n+r+ ") << label;
      EXPECT_EQ(r.out.substr(line), "\n\n") << label;
      EXPECT_EQ(r.err, ErrorText("Command line too long")) << label;
      EXPECT_EQ(r.exitCode, 129) << label;
      EXPECT_FALSE(Exists(dir / "tail.got")) << label;
    }
  }
}

// No stale macro file: a compile run with Q on that stops with exit 129
// before its listing pass, or whose QMAC cannot be started, empties the old
// macro file (removed and made anew, empty); it makes none where none was,
// and with Q off it leaves the macro file alone.
TEST(Compile, StoppedRunsLeaveNoStaleMacroFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
    bool stopsWithQOff;  // the run stops the same way with Q off
  };
  std::vector<std::string> tooLong{"/1", "FOO.PAS"};
  for (int i = 0; i < 9; ++i) tooLong.push_back(std::string(4000, 'o'));
  std::vector<Case> cases = {
      {"unknown extension", {"foo.xyz"}, {}, "No matching command line found for extension \"xyz\"", true},
      {"command line too long", tooLong, {}, "Command line too long", true},
      {"COMSPEC too long", {"FOO.PAS"}, {{"COMSPEC", "/bin/" + std::string(4091, 's')}},
       "COMSPEC value too long", true},
      {"COMSPEC with a drive", {"FOO.PAS"}, {{"COMSPEC", "C:\\COMMAND.COM"}},
       "COMSPEC is no absolute path or name on PATH: C:\\COMMAND.COM", true},
      {"listing name a folder", {"/Odir.lst", "FOO.PAS"}, {}, "Cannot read dir.lst: not a regular file", false},
      {"listing name a FIFO", {"/Ofifo.lst", "FOO.PAS"}, {}, "Cannot read fifo.lst: not a regular file", false},
      {"old listing that cannot be deleted", {"/Oro/ERRORS.LST", "FOO.PAS"}, {},
       "Cannot delete ro/ERRORS.LST: access denied", false},
      {"compiler that cannot be started", {"FOO.PAS"}, {{"COMSPEC", "/nonexistent/sh"}},
       "DOS error on execution of target command line", true},
      {"QMAC that cannot be started", {"FOO.PAS"}, {{"COMSPEC", "SELF"}},
       "DOS error on execution of target command line", false},
  };
  for (const Case& c : cases) {
    for (int variant = 0; variant < 3; ++variant) {
      bool before = variant != 1, qOn = variant != 2;
      if (!qOn && !c.stopsWithQOff) continue;
      std::string what = std::string(c.name) + (before ? ", old macro file" : ", none") +
                         (qOn ? "" : ", Q off");
      TempDir dir;
      chmod(dir.path().c_str(), 0777);
      WriteScript(dir.Bin() + "/tpc", "echo 'FOO.PAS(3) Error: e'\n");
      WriteScript(dir.Bin() + "/QMAC", "echo new > \"$1\"\n");
      mkdir((dir / "dir.lst").c_str(), 0755);
      mkfifo((dir / "fifo.lst").c_str(), 0644);
      mkdir((dir / "ro").c_str(), 0755);
      WriteFile(dir / "ro/ERRORS.LST", "FOO.PAS(9) Error: old\n");
      chmod((dir / "ro").c_str(), 0555);
      // A shell that removes itself: the compiler runs, QMAC cannot.
      WriteScript(dir / "self-sh", "rm -f \"$0\"\nexec /bin/sh \"$@\"\n");
      if (before) WriteFile(dir / "ERRORS.MAC", "old macros");
      Options o;
      o.cwd = dir.path();
      o.args = {"/P-"};
      if (!qOn) o.args.push_back("/Q-");
      o.args.insert(o.args.end(), c.args.begin(), c.args.end());
      o.env = c.env;
      if (o.env["COMSPEC"] == "SELF") o.env["COMSPEC"] = dir / "self-sh";
      if (o.env["COMSPEC"].empty()) o.env.erase("COMSPEC");
      // Root may delete in a read-only folder: that run is made as nobody,
      // whose listing and macro file they are.
      if (std::string(c.name) == "old listing that cannot be deleted" && geteuid() == 0) {
        chmod(dir.Bin().c_str(), 0755);
        ASSERT_EQ(chown((dir / "ro/ERRORS.LST").c_str(), 65534, 65534), 0);
        if (before) ASSERT_EQ(chown((dir / "ERRORS.MAC").c_str(), 65534, 65534), 0);
        // A copy in the folder: nobody may not reach the build tree.
        o.args.insert(o.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                       CopyProgram(dir)});
        o.program = "/usr/bin/setpriv";
      }
      o.timeoutSeconds = 20;
      Result r = Invoke(o);
      EXPECT_EQ(r.exitCode, 129) << what << "\n" << r.out;
      EXPECT_NE(r.err.find(ErrorText(c.message)), std::string::npos) << what << "\n" << r.err;
      if (!before)
        EXPECT_FALSE(Exists(dir / "ERRORS.MAC")) << what;
      else
        EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), qOn ? "" : "old macros") << what;
      EXPECT_FALSE(Exists(dir / "$TEV$.TMP")) << what;
    }
  }
}

// A run without error lines empties an old macro file and makes none where
// none was.
TEST(Compile, NoErrorLineMakesNoMacroFileWhereNoneWas) {
  TempDir dir;
  Recorder(dir, "tpc");
  for (bool before : {true, false}) {
    if (before) WriteFile(dir / "ERRORS.MAC", "old macros");
    Result r = Invoke(In(dir, {"FOO.PAS"}));
    EXPECT_EQ(r.exitCode, 0) << before;
    EXPECT_EQ(Exists(dir / "ERRORS.MAC"), before);
    EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
    unlink((dir / "ERRORS.MAC").c_str());
  }
}
