// The exit status of the compile command and of QMAC: a failed build never
// passes as clean, the user's break ends the run with 255.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const long kRows = 1422;
const long kRowSize = 104;

// A folder with stand-in tpc and QMAC (QMAC notes that it ran) and an old
// macro file.
struct Folder {
  explicit Folder(const std::string& compiler) {
    WriteScript(dir.Bin() + "/tpc", compiler);
    WriteScript(dir.Bin() + "/QMAC", "echo ran > qmac.ran\nprintf 'new macros' > \"$1\"\n");
    WriteFile(dir / "ERRORS.MAC", "old");
  }
  std::string TpcLine() const { return "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n"; }
  // No working file of the run is left.
  void ExpectNoWorkFiles() const {
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
  }
  TempDir dir;
};

// The report on standard error; its pause goes to standard output.
std::string FailureReport(const std::string& end, const std::string& lines) {
  return "ZODADUDI Error:  The command failed (" + end + ")\n" + lines + "\a";
}

// A stand-in interpreter that runs the command line, then ends as told
// after the command lines that begin with only (all when empty), else with
// their status. A shell that runs a program ended by a signal reports 128
// and its number; this one ends by the signal itself.
std::string Interpreter(const TempDir& dir, const std::string& end, const std::string& only = "") {
  std::string path = dir.Bin() + "/endsh";
  WriteScript(path, "/bin/sh -c \"$2\"\ns=$?\nulimit -c 0\ncase \"$2\" in " + only + "*) " + end +
                        ";; esac\nexit $s\n");
  return path;
}


}  // namespace

// A command that fails and leaves no error line: the status, then the
// listing as it is (20 lines, each up to 255 bytes), the bell and the pause;
// exit 129 and the old macro file emptied.
TEST(CommandStatus, FailureWithoutErrorLinesIsReported) {
  std::string longListing = std::string(300, 'x') + "\r\n";
  for (int i = 2; i <= 25; ++i) longListing += "line " + std::to_string(i) + "\r\n";
  std::string shownLong = std::string(255, 'x') + "\n";
  for (int i = 2; i <= 20; ++i) shownLong += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string listing;  // what tpc prints
    std::string exitCode;   // tpc's
    std::string interpreterEnd;  // how a stand-in interpreter ends; empty: /bin/sh
    std::string end;
    std::string shown;
    bool pause;
  } cases[] = {
      {"exit status", "Fatal: cannot open FOO.PAS\n", "3", "", "exit status 3",
       "Fatal: cannot open FOO.PAS\n", false},
      {"with the pause", "Fatal: cannot open FOO.PAS\n", "3", "", "exit status 3",
       "Fatal: cannot open FOO.PAS\n", true},
      {"20 lines of up to 255 bytes", longListing, "2", "", "exit status 2", shownLong, false},
      {"signal", "half a listing\n", "0", "kill -SEGV $$", "signal SIGSEGV", "half a listing\n", false},
      {"signal without a name", "", "0", "kill -40 $$", "signal 40", "", false},
      {"no listing written", "", "0", "rm -f ERRORS.LST; exit 4", "exit status 4", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f("cat listing.in\nexit " + c.exitCode + "\n");
    WriteFile(f.dir / "listing.in", c.listing);
    Options o{{c.pause ? "/P+" : "/P-", "FOO.PAS"}, f.dir.path()};
    if (!c.interpreterEnd.empty()) o.env["COMSPEC"] = Interpreter(f.dir, c.interpreterEnd);
    Result r = Invoke(o);
    EXPECT_EQ(r.exitCode, 129);
    EXPECT_EQ(r.out, f.TpcLine() + (c.pause ? Pause() : ""));
    EXPECT_EQ(r.err, FailureReport(c.end, c.shown));
    if (Exists(f.dir / "ERRORS.LST")) EXPECT_EQ(ReadFile(f.dir / "ERRORS.LST"), c.listing);
    EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), "");
    EXPECT_FALSE(Exists(f.dir / "qmac.ran"));
    f.ExpectNoWorkFiles();
  }
}

// With Q off the listing is not read: the status line alone, the macro file
// untouched.
TEST(CommandStatus, FailureWithMacrosOffGivesTheStatusLineOnly) {
  Folder f("echo 'FOO.PAS(3,4) Error: x'\nexit 2\n");
  Result r = Invoke(Options{{"/Q-", "FOO.PAS"}, f.dir.path()});
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, f.TpcLine() + Pause());
  EXPECT_EQ(r.err, FailureReport("exit status 2", ""));
  EXPECT_EQ(ReadFile(f.dir / "ERRORS.LST"), "FOO.PAS(3,4) Error: x\n");
  EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), "old");
}

// A compiler that fails with error lines found is a build with errors.
TEST(CommandStatus, FailureWithErrorLinesGoesOn) {
  Folder f("echo 'FOO.PAS(3,4) Error: x'\nexit 1\n");
  Result r = Invoke(Options{{"/P-", "FOO.PAS"}, f.dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, f.TpcLine() + "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n\n" + Closing(1, 1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), "new macros");
  f.ExpectNoWorkFiles();
}

// Ended by SIGINT or SIGQUIT, or with the shell's 130 or 131 for them: the
// user's break. Exit 255 and no message, the listing as the compiler left it
// (its error lines unread), the old macro file emptied with Q on only.
TEST(CommandStatus, BreakEndsTheRunWith255) {
  struct Case {
    const char* name;
    std::string exitCode;
    std::string interpreterEnd;
  } cases[] = {
      {"status 130", "130", ""},
      {"status 131", "131", ""},
      {"SIGINT", "0", "kill -INT $$"},
      {"SIGQUIT", "0", "kill -QUIT $$"},
  };
  for (const Case& c : cases) {
    for (bool macros : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (macros ? ", Q on" : ", Q off"));
      Folder f("echo 'FOO.PAS(3,4) Error: x'\nexit " + c.exitCode + "\n");
      Options o{{macros ? "/Q+" : "/Q-", "FOO.PAS"}, f.dir.path()};
      if (!c.interpreterEnd.empty()) o.env["COMSPEC"] = Interpreter(f.dir, c.interpreterEnd);
      Result r = Invoke(o);
      EXPECT_EQ(r.exitCode, 255);
      EXPECT_EQ(r.out, f.TpcLine());
      EXPECT_EQ(ReadFile(f.dir / "ERRORS.LST"), "FOO.PAS(3,4) Error: x\n");
      EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), macros ? "" : "old");
      EXPECT_FALSE(Exists(f.dir / "qmac.ran"));
      f.ExpectNoWorkFiles();
    }
  }
}

namespace {

// Starts the built program in the background in dir, stdin from /dev/null,
// stdout into out; gives its pid.
pid_t StartProgram(const TempDir& dir, const std::vector<std::string>& args, const std::string& comspec,
                   const std::string& out) {
  std::vector<std::string> all{ProgramPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> env{"PATH=" + dir.Bin() + ":/usr/bin:/bin", "COMSPEC=" + comspec,
                               "XDG_CONFIG_HOME=" + dir.path()};
  return StartInBackground(dir.path(), all, env, out, "");
}


}  // namespace

// SIGTERM or SIGHUP to the program while the compiler runs: passed on to
// the compiler, and once it has ended the run stops with 255: the listing
// as the compiler left it, unread, no working file left, QMAC not run.
TEST(CommandStatus, TermOrHangupWhileTheCompilerRunsStopsTheRun) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    Folder f("");
    // The interpreter stands in for the compiler: it writes the listing,
    // notes the signal it gets and ends; it would end by itself in 10 s.
    std::string sh = f.dir.Bin() + "/compilersh";
    WriteScript(sh, "trap 'echo HUP > got; exit 3' HUP\ntrap 'echo TERM > got; exit 3' TERM\n"
                    "echo 'FOO.PAS(3,4) Error: x' > ERRORS.LST\n: > started\n"
                    "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n: > finished\n");
    pid_t run = StartProgram(f.dir, {"/P-", "FOO.PAS"}, sh, f.dir / "out.txt");
    for (int i = 0; i < 3000 && !Exists(f.dir / "started"); ++i) usleep(10 * 1000);
    ASSERT_TRUE(Exists(f.dir / "started"));
    kill(run, sig);
    EXPECT_EQ(ExitCodeWithin30s(run), 255);
    EXPECT_EQ(ReadFile(f.dir / "got"), sig == SIGHUP ? "HUP\n" : "TERM\n");
    EXPECT_FALSE(Exists(f.dir / "finished"));
    EXPECT_EQ(ReadFile(f.dir / "out.txt"), f.TpcLine());
    EXPECT_EQ(ReadFile(f.dir / "ERRORS.LST"), "FOO.PAS(3,4) Error: x\n");
    EXPECT_FALSE(Exists(f.dir / "qmac.ran"));
    EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), "") << "a stale macro file";
    f.ExpectNoWorkFiles();

    // The same while QMAC runs: what it began is no macro file.
    Folder q("echo 'FOO.PAS(3,4) Error: x'\n");
    WriteScript(q.dir.Bin() + "/QMAC", "printf 'half' > \"$1\"\n: > started\n"
                                       "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
    run = StartProgram(q.dir, {"/P-", "FOO.PAS"}, "/bin/sh", q.dir / "out.txt");
    for (int i = 0; i < 3000 && !Exists(q.dir / "started"); ++i) usleep(10 * 1000);
    ASSERT_TRUE(Exists(q.dir / "started"));
    kill(run, sig);
    EXPECT_EQ(ExitCodeWithin30s(run), 255);
    EXPECT_EQ(ReadFile(q.dir / "ERRORS.MAC"), "");
    q.ExpectNoWorkFiles();
  }
}

// A QMAC that fails made no macro file: its status line instead of "Macro
// file created", exit 129, and what it left emptied. Its Ctrl-C is no break
// of the build, which is done.
TEST(CommandStatus, FailedQmacIsReported) {
  struct Case {
    std::string end;
    std::string qmacEnd;
  } cases[] = {
      {"exit status 1", "exit 1"},
      {"signal SIGSEGV", "kill -SEGV $$"},
      {"signal SIGINT", "kill -INT $$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Folder f("echo 'FOO.PAS(3,4) Error: x'\n");
    WriteScript(f.dir.Bin() + "/QMAC", "printf 'half' > \"$1\"\n");
    Result r = Invoke(Options{{"/P-", "FOO.PAS"}, f.dir.path(), {{"COMSPEC", Interpreter(f.dir, c.qmacEnd, "QMAC")}}});
    EXPECT_EQ(r.exitCode, 129);
    EXPECT_EQ(r.out, f.TpcLine() + "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n");
    EXPECT_EQ(r.err, FailureReport(c.end, ""));
    EXPECT_EQ(ReadFile(f.dir / "ERRORS.MAC"), "");
    EXPECT_EQ(ReadFile(f.dir / "ERRORS.LST"), "\r\nFOO.PAS(\xFF" "3,\xFF" "4) Error: x\r\n");
    f.ExpectNoWorkFiles();
    // Without a macro file before the run, none stays.
    unlink((f.dir / "ERRORS.MAC").c_str());
    r = Invoke(Options{{"/P-", "FOO.PAS"}, f.dir.path(), {{"COMSPEC", Interpreter(f.dir, c.qmacEnd, "QMAC")}}});
    EXPECT_EQ(r.exitCode, 129);
    EXPECT_FALSE(Exists(f.dir / "ERRORS.MAC"));
  }
}

// grep ends with 1 when it finds nothing: the shipped /1 row then reports a
// failure, and a row that adds "|| true" finds no errors.
TEST(CommandStatus, GrepLikeRowNeedsOrTrue) {
  TempDir dir;
  WriteScript(dir.Bin() + "/grep", "exit 1\n");
  std::string program = CopyProgram(dir);
  std::string grep = "grep -o+n+r+           " + dir.path() + "/FOO.PAS  >./ERRORS.LST";
  Result r = Invoke(Options{{"/P-", "/1", "FOO.PAS"}, dir.path(), {}, program});
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, grep + "\n\n");
  EXPECT_EQ(r.err, FailureReport("exit status 1", ""));

  PatchBlock(program, kRows + kRowSize * 8 + 5,
             Field("grep -o+n+r+ $1 $2 $3 $4 $5 $6 $7 $8 $9  $F  >$O || true"));
  r = Invoke(Options{{"/P-", "/1", "FOO.PAS"}, dir.path(), {}, program});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, grep + " || true\n\n" + Closing(0, 0));
}

// Real tools through the POSIX preset: gcc on a file that is not there, a
// compiler that is not installed, make without a Makefile. Exit 129 and the
// tool's own message on the screen, exactly as the tool wrote it.
TEST(CommandStatus, RealToolsThatFailAreReported) {
  ASSERT_EQ(system("command -v gcc >/dev/null && command -v make >/dev/null && command -v nasm >/dev/null"), 0)
      << "gcc, make and nasm are needed";
  TempDir dir;
  std::string posix = PosixProgram(dir);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;  // PATH; empty: the usual one
    std::string tool, message;
  } cases[] = {
      {"gcc on a file that is not there", {"nosuch.c"}, "", "gcc ", "nosuch.c: No such file or directory"},
      {"a compiler not on PATH", {"prog.c"}, dir.Bin(), "gcc ", "gcc: not found"},
      // fpc's row takes its standard output only: the shell's message stays
      // on the screen.
      {"fpc not on PATH", {"prog.pas"}, dir.Bin(), "fpc ", "fpc: not found"},
      {"make without a Makefile", {"/1", "prog.c"}, "", "make ",
       "No targets specified and no makefile found"},
      {"nasm on a file that is not there", {"nosuch.asm"}, "", "trap ", "unable to open input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    WriteFile(work / "errors.err", "old");
    Options o{c.args, work.path(), {}, posix};
    if (!c.path.empty()) o.env["PATH"] = c.path;
    Result r = Invoke(o);
    std::string line = r.out.substr(0, r.out.find('\n'));
    ASSERT_EQ(line.rfind(c.tool, 0), 0u) << r.out;

    // The same command line run by hand, elsewhere, gives the status and
    // the listing that must be shown.
    TempDir again;
    Options byHand{{"-c", line}, again.path(), {}, "/bin/sh"};
    byHand.env = o.env;
    Result tool = Invoke(byHand);
    // make names the folder it runs in: the run's own.
    std::string listing = ReadFile(again / "errors.lst");
    for (size_t at; (at = listing.find(again.path())) != std::string::npos;)
      listing.replace(at, again.path().size(), work.path());
    EXPECT_NE((listing + tool.err).find(c.message), std::string::npos) << listing << tool.err;
    EXPECT_EQ(ReadFile(work / "errors.lst"), listing);
    EXPECT_EQ(r.err, tool.err + FailureReport("exit status " + std::to_string(tool.exitCode), listing));

    EXPECT_EQ(r.exitCode, 129);
    EXPECT_EQ(r.out, line + "\n\n");
    EXPECT_EQ(ReadFile(work / "errors.err"), "");
    EXPECT_FALSE(Exists(work / "errors.tmp.o"));
  }
}

// The preset's nasm row ends with nasm's status and removes the object it
// gives nasm on every way out, a Ctrl-C too: "kill -INT 0" signals the run's
// process group as the terminal does.
TEST(CommandStatus, NasmRowKeepsTheStatusAndRemovesItsObject) {
  TempDir dir;
  std::string posix = PosixProgram(dir);
  struct Case {
    std::string end;
    int exitCode;
    std::string err;
  } cases[] = {
      {"exit 3", 129, FailureReport("exit status 3", "")},
      {"kill -INT 0", 255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    WriteScript(dir.Bin() + "/nasm", "for a; do case \"$a\" in -o*) : > \"${a#-o}\";; esac; done\n" + c.end + "\n");
    WriteFile(dir / "errors.err", "old");
    Result r = Invoke(Options{{"prog.asm"}, dir.path(), {}, posix});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out.substr(r.out.find("\n\n") + 2), "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(dir / "errors.err"), "");
    EXPECT_FALSE(Exists(dir / "errors.tmp.o"));
  }
}
