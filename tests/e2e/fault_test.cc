// The built program under faults: system calls of its own made to fail with
// strace's inject=, on the pass's files, each occurrence in turn. The
// children (the shell, the compiler, QMAC) are not traced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const char* const kStrace = "/usr/bin/strace";

struct Fault {
  const char* call;
  const char* error;
  const char* reason;  // the message's reason for it
};

// One errno a call: the one a real disk gives most.
const Fault kFaults[] = {
    {"openat", "EACCES", "access denied"}, {"read", "EIO", "read fault"},
    {"write", "ENOSPC", "disk full"},      {"close", "EIO", "write fault"},
    {"rename", "EXDEV", "not the same device"}, {"unlink", "EACCES", "access denied"},
};

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  std::string listing;
  bool plainList = false;  // the macro source renamed over the macro file, no QMAC
};

std::string BigListing(bool withErrors) {
  std::string s;
  for (int i = 1; i <= 1500; ++i) {
    if (withErrors && (i == 3 || i == 700 || i == 1499))
      s += "FOO.PAS(" + std::to_string(i) + "," + std::to_string(i % 7 + 1) + ") Error: e\n";
    else
      s += "line " + std::to_string(i) + " of a listing of more than two buffers\n";
  }
  return s;
}

std::string Backslashed(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace";
    WriteScript(dir.Bin() + "/tpc", "cat listing.in\n: > compiled\n");
    WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\nprintf 'new macros' > \"$1\"\n");
  }
  // The names the program uses: absolute through TMP, so that -P sees them.
  std::vector<std::string> PassFiles() const {
    return {dir / "ERRORS.LST", dir / "ERRORS.$$$", dir / "$TEV$.TMP", dir / "ERRORS.MAC"};
  }
  struct Run {
    Result result;
    std::vector<std::string> calls;  // the traced calls, as logged
    std::string injected;            // the call that failed, or empty
  };
  // only: the one file whose calls are traced and counted, else all of them.
  Run Traced(const Scenario& s, const std::string& inject, bool oldListing = false,
             const std::string& only = "") {
    WriteFile(dir / "listing.in", s.listing);
    WriteFile(dir / "ERRORS.MAC", "old macros");
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "macro.src", "compiled"})
      unlink((dir / f).c_str());
    if (oldListing) WriteFile(dir / "ERRORS.LST", "old listing\n");
    Options o;
    o.program = kStrace;
    o.cwd = dir.path();
    o.env["TMP"] = dir.path() + "/";
    o.args = {"-o", dir / "trace.log", "-e", "signal=none", "-e",
              "trace=openat,read,write,close,rename,unlink"};
    for (const std::string& f : PassFiles()) {
      if (!only.empty() && f != only) continue;
      o.args.push_back("-P");
      o.args.push_back(f);
    }
    if (!inject.empty()) {
      o.args.push_back("-e");
      o.args.push_back(inject);
    }
    if (s.plainList && plainListProgram.empty()) {
      plainListProgram = CopyProgram(dir);
      PatchBlock(plainListProgram, 3491, "\x08");
      PatchBlock(plainListProgram, 1292, Field(""));
    }
    o.args.push_back(s.plainList ? plainListProgram : ProgramPath());
    // A switch value cannot start with '/': the folder is given with '\\'.
    o.args.push_back("/O" + Backslashed(dir / "ERRORS.LST"));
    o.args.push_back("/M" + Backslashed(dir / "ERRORS.MAC"));
    o.args.insert(o.args.end(), s.args.begin(), s.args.end());
    Run run;
    run.result = Invoke(o);
    std::istringstream log(ReadFile(dir / "trace.log"));
    for (std::string line; std::getline(log, line);) {
      if (line.empty() || line[0] == '+' || line[0] == '-') continue;
      run.calls.push_back(line);
      if (line.find("(INJECTED)") != std::string::npos) run.injected = line;
    }
    return run;
  }
  TempDir dir;
  std::string plainListProgram;
};

}  // namespace

// Every open, read, write, close, rename and unlink of the listing, the copy,
// the macro source and the macro file fails once, in turn. After each run the
// listing is the compiler's output or the whole copy (or, when the program's
// own listing could not be made before the command, empty or not there and
// nothing ran), the failure is reported with exit 129, QMAC never sees an
// incomplete macro source, and no temporary file stays but one whose own
// delete failed, as the message says.
TEST_F(Faults, EveryCallOnThePassFilesFailsInTurn) {
  const Scenario scenarios[] = {
      {"errors", {"/P-", "FOO.PAS"}, BigListing(true)},
      {"no errors", {"/P-", "FOO.PAS"}, BigListing(false)},
      {"errors, copy off", {"/P-", "/W-", "FOO.PAS"}, BigListing(true)},
      {"errors, plain list", {"/P-", "FOO.PAS"}, BigListing(true), true},
  };
  int runs = 0;
  std::map<std::string, int> perCall;
  for (const Scenario& s : scenarios) {
    Run clean = Traced(s, "");
    ASSERT_EQ(clean.result.exitCode, s.listing.find("Error") != std::string::npos ? 1 : 0) << s.name;
    std::string copy = ReadFile(dir / "ERRORS.LST");
    std::string macros = ReadFile(dir / "macro.src");
    std::string made = ReadFile(dir / "ERRORS.MAC");
    for (const Fault& f : kFaults) {
      int count = 0;
      for (const std::string& c : clean.calls)
        if (c.rfind(std::string(f.call) + "(", 0) == 0) ++count;
      for (int n = 1; n <= count; ++n) {
        std::string what = std::string(s.name) + ": " + f.call + " #" + std::to_string(n);
        Run r = Traced(s, std::string("inject=") + f.call + ":error=" + f.error +
                              ":when=" + std::to_string(n));
        ++runs;
        ++perCall[f.call];
        ASSERT_FALSE(r.injected.empty()) << what;
        what += ": " + r.injected + "\n" + r.result.out + r.result.err;
        EXPECT_EQ(r.result.exitCode, 129) << what;
        EXPECT_NE(r.result.err.find(std::string("ZODADUDI Error:  Cannot ")), std::string::npos)
            << what;
        EXPECT_NE(r.result.err.find(std::string(": ") + f.reason + "\n"), std::string::npos) << what;
        std::string listing = ReadFile(dir / "ERRORS.LST");
        if (Exists(dir / "compiled"))
          EXPECT_TRUE(listing == s.listing || listing == copy) << what;
        else
          EXPECT_EQ(listing, "") << what;
        if (Exists(dir / "macro.src")) EXPECT_EQ(ReadFile(dir / "macro.src"), macros) << what;
        for (const char* temp : {"ERRORS.$$$", "$TEV$.TMP"}) {
          bool itsDelete = std::string(f.call) == "unlink" &&
                           r.injected.find(dir / temp) != std::string::npos;
          if (!Exists(dir / temp)) continue;
          EXPECT_TRUE(itsDelete) << temp << " left: " << what;
          // The copy is named as the listing's folder was given.
          std::string shown = temp[0] == '$' ? dir / temp : Backslashed(dir / temp);
          EXPECT_NE(r.result.err.find("Cannot delete " + shown + ": "), std::string::npos) << what;
        }
        // The old macro file never stays, unless its own delete or create
        // failed, as the message says; the macro file is empty or the whole
        // one.
        std::string macroFile = ReadFile(dir / "ERRORS.MAC");
        bool itsCall = (std::string(f.call) == "openat" || std::string(f.call) == "unlink") &&
                       r.injected.find(dir / "ERRORS.MAC") != std::string::npos;
        if (!itsCall) EXPECT_NE(macroFile, "old macros") << what;
        if (itsCall && macroFile == "old macros")
          EXPECT_NE(r.result.err.find("\\ERRORS.MAC: " + std::string(f.reason)), std::string::npos)
              << what;
        EXPECT_TRUE(itsCall || macroFile.empty() || macroFile == made) << what;
      }
    }
  }
  std::ostringstream table;
  for (const auto& kv : perCall) table << " " << kv.first << " " << kv.second;
  RecordProperty("runs", runs);
  std::cout << "fault table: " << runs << " runs:" << table.str() << "\n";
  EXPECT_GT(runs, 0);
}

namespace {

// The reason a message gives for errno err of a call; reading: the call
// reads (an open for reading, a read).
std::string ReasonOf(const std::string& err, bool reading) {
  static const std::map<std::string, std::string> kReasons = {
      {"ENOSPC", "disk full"},         {"EDQUOT", "disk full"},        {"EFBIG", "disk full"},
      {"EACCES", "access denied"},     {"EPERM", "access denied"},     {"EROFS", "write-protected"},
      {"ENOENT", "file not found"},    {"ENOTDIR", "path not found"},  {"EXDEV", "not the same device"},
      {"EEXIST", "in the way"},        {"ELOOP", "not a regular file"}, {"EISDIR", "not a regular file"},
      {"EMFILE", "too many open files"}, {"ENFILE", "too many open files"},
  };
  if (err == "EIO") return reading ? "read fault" : "write fault";
  auto it = kReasons.find(err);
  return it != kReasons.end() ? it->second : "general failure";
}

// Per call, every errno of the reason table that it can meet, and one that
// the table does not hold (EBUSY, ETXTBSY, EINVAL: general failure).
const std::vector<std::string> kCreateErrors = {"EACCES", "EPERM",  "EROFS",  "ENOENT", "ENOTDIR",
                                                "ENOSPC", "EDQUOT", "EEXIST", "ELOOP",  "EISDIR",
                                                "EIO",    "EMFILE", "ENFILE", "ETXTBSY"};
const std::vector<std::string> kOpenErrors = {"EACCES", "EPERM", "ENOENT", "ENOTDIR", "ELOOP",
                                              "EISDIR", "EIO",   "EMFILE", "ENFILE",  "EBUSY"};
const std::vector<std::string> kReadErrors = {"EIO", "EISDIR", "EINVAL"};
const std::vector<std::string> kWriteErrors = {"ENOSPC", "EDQUOT", "EFBIG", "EIO", "EPERM", "EINVAL"};
const std::vector<std::string> kCloseErrors = {"EIO", "ENOSPC", "EDQUOT", "EBUSY"};
const std::vector<std::string> kRenameErrors = {"EACCES", "EPERM",   "EROFS",  "EXDEV",  "ENOSPC",
                                                "EDQUOT", "EIO",     "EISDIR", "ENOTDIR", "ENOENT",
                                                "ELOOP",  "EEXIST",  "EBUSY"};
const std::vector<std::string> kUnlinkErrors = {"EACCES", "EPERM",   "EROFS",  "EIO",  "EISDIR",
                                                "ELOOP",  "ENOTDIR", "ENOENT", "EBUSY"};

}  // namespace

// Each errno that a call on the run's files can give shows as its reason:
// "Cannot <verb> <file>: <reason>", exactly, exit 129. Every call of a run
// with an old listing and an old macro file, of one without errors and the
// rename of a plain list fail in turn with each errno that the call can meet.
TEST_F(Faults, EachErrnoGivesItsReason) {
  enum { kListing, kCopy, kSource, kMacroFile };  // as in PassFiles()
  struct Site {
    const char* call;
    int file;
    int when;  // the call's count on that file
    const char* verb;
    int named;  // the file the message names
    int scenario;
    const std::vector<std::string>* errors;
  };
  enum { kErrors, kNoErrors, kPlainList };
  const Scenario scenarios[] = {{"errors", {"/P-", "FOO.PAS"}, "head\nFOO.PAS(3,4) Error: e\n"},
                                {"no errors", {"/P-", "FOO.PAS"}, "head\nfine\n"},
                                {"plain list", {"/P-", "FOO.PAS"}, "head\nFOO.PAS(3,4) Error: e\n", true}};
  const Site sites[] = {
      // Before the command: the old listing goes, the program makes its own.
      {"unlink", kListing, 1, "delete", kListing, kErrors, &kUnlinkErrors},
      {"openat", kListing, 1, "create", kListing, kErrors, &kCreateErrors},
      {"close", kListing, 1, "close", kListing, kErrors, &kCloseErrors},
      // The pass.
      {"openat", kListing, 2, "read", kListing, kErrors, &kOpenErrors},
      {"read", kListing, 1, "read", kListing, kErrors, &kReadErrors},
      {"close", kListing, 2, "close", kListing, kErrors, &kCloseErrors},
      {"openat", kCopy, 1, "create", kCopy, kErrors, &kCreateErrors},
      {"write", kCopy, 1, "write", kCopy, kErrors, &kWriteErrors},
      {"close", kCopy, 1, "close", kCopy, kErrors, &kCloseErrors},
      {"rename", kCopy, 1, "replace", kListing, kErrors, &kRenameErrors},
      {"openat", kSource, 1, "create", kSource, kErrors, &kCreateErrors},
      {"write", kSource, 1, "write", kSource, kErrors, &kWriteErrors},
      {"close", kSource, 1, "close", kSource, kErrors, &kCloseErrors},
      // The macro file made anew for QMAC, the macro source gone after it.
      {"unlink", kMacroFile, 1, "delete", kMacroFile, kErrors, &kUnlinkErrors},
      {"openat", kMacroFile, 1, "create", kMacroFile, kErrors, &kCreateErrors},
      {"close", kMacroFile, 1, "close", kMacroFile, kErrors, &kCloseErrors},
      {"unlink", kSource, 1, "delete", kSource, kErrors, &kUnlinkErrors},
      // No errors: the copy is thrown away.
      {"close", kCopy, 1, "close", kCopy, kNoErrors, &kCloseErrors},
      {"unlink", kCopy, 1, "delete", kCopy, kNoErrors, &kUnlinkErrors},
      // The plain list: the macro source takes the macro file's place.
      {"rename", kSource, 1, "replace", kMacroFile, kPlainList, &kRenameErrors},
  };
  // As the messages name them: the listing's folder and the macro file as
  // /O and /M gave them, the macro source from TMP.
  const std::string shown[] = {Backslashed(dir / "ERRORS.LST"), Backslashed(dir / "ERRORS.$$$"),
                               dir / "$TEV$.TMP", Backslashed(dir / "ERRORS.MAC")};
  int runs = 0;
  for (const Site& site : sites) {
    const Scenario& s = scenarios[site.scenario];
    std::string file = PassFiles()[site.file];
    for (const std::string& err : *site.errors) {
      std::string what = std::string(s.name) + ": " + site.call + " #" + std::to_string(site.when) +
                         " of " + file + ": " + err;
      // Only the calls on that one file are counted and tampered with.
      Run r = Traced(s, "inject=" + std::string(site.call) + ":error=" + err +
                            ":when=" + std::to_string(site.when), true, file);
      ++runs;
      ASSERT_FALSE(r.injected.empty()) << what;
      // Calls on a descriptor show no name; only this file's calls are traced.
      bool named = r.injected.rfind("openat(", 0) == 0 || r.injected.rfind("unlink(", 0) == 0 ||
                   r.injected.rfind("rename(", 0) == 0;
      if (named) ASSERT_NE(r.injected.find(file), std::string::npos) << what << ": " << r.injected;
      what += ": " + r.injected;
      // A working file that is gone already (QMAC took the macro source
      // away) is no failure.
      if (site.file != kListing && site.file != kMacroFile && std::string(site.call) == "unlink" &&
          err == "ENOENT") {
        EXPECT_EQ(r.result.err, "") << what;
        EXPECT_EQ(r.result.exitCode, site.scenario == kNoErrors ? 0 : 1) << what;
        continue;
      }
      EXPECT_EQ(r.result.err, ErrorText("Cannot " + std::string(site.verb) + " " + shown[site.named] +
                                        ": " + ReasonOf(err, std::string(site.verb) == "read")))
          << what;
      EXPECT_EQ(r.result.exitCode, 129) << what;
    }
  }
  std::cout << "reasons: " << runs << " runs\n";
}

namespace {

// Starts a program in its own process group with stdout and stderr to
// /dev/null; gives its pid.
pid_t Start(const std::string& cwd, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
  return StartInBackground(cwd, args, env, "", "", true);
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Env(const TempDir& dir) {
  return {"PATH=" + dir.Bin() + ":/usr/bin:/bin", "COMSPEC=/bin/sh"};
}

}  // namespace

// SIGKILL at 200 points spread over a run on a 100,000-line listing, the same
// points on every run: once the compiler has written the listing, it is
// there, and it is the compiler's output or the whole annotated copy.
TEST_F(Faults, KilledAtAnyPointTheListingIsWhole) {
  WriteScript(dir.Bin() + "/tpc", "cat listing.in\n: > compiled\n");
  std::string listing;
  for (int i = 1; i <= 100000; ++i)
    listing += i % 9973 == 0 ? "FOO.PAS(" + std::to_string(i) + ") Error: e\n"
                             : "line " + std::to_string(i) + "\n";
  WriteFile(dir / "listing.in", listing);
  std::vector<std::string> args{ProgramPath(), "/P-", "FOO.PAS"};
  auto clean = [&] {
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "compiled"}) unlink((dir / f).c_str());
  };
  clean();
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ExitCodeOf(Start(dir.path(), args, Env(dir))), 1);
  long runMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - start).count();
  std::string copy = ReadFile(dir / "ERRORS.LST");
  ASSERT_NE(copy, listing);
  std::mt19937 rng(20240612);
  std::uniform_int_distribution<long> delay(0, runMicros + runMicros / 5);
  int afterCompile = 0;
  for (int trial = 0; trial < 200; ++trial) {
    clean();
    long d = delay(rng);
    pid_t pid = Start(dir.path(), args, Env(dir));
    usleep(static_cast<useconds_t>(d));
    kill(-pid, SIGKILL);
    ExitCodeOf(pid);
    if (!Exists(dir / "compiled")) continue;
    ++afterCompile;
    ASSERT_TRUE(Exists(dir / "ERRORS.LST")) << "trial " << trial << " at " << d << " us";
    std::string now = ReadFile(dir / "ERRORS.LST");
    EXPECT_TRUE(now == listing || now == copy) << "trial " << trial << " at " << d << " us";
  }
  std::cout << "kill test: run " << runMicros << " us, " << afterCompile
            << " of 200 kills after the compiler\n";
  EXPECT_GT(afterCompile, 0);
}

namespace {

// The program that strace started: its only child; 0 while there is none.
pid_t TraceeOf(pid_t tracer) {
  std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
  return static_cast<pid_t>(atol(ReadFile(children).c_str()));
}

// Polls until done() holds, for at most 30 s.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    usleep(10 * 1000);
  }
  return done();
}

}  // namespace

// SIGTERM, SIGINT, SIGHUP and SIGQUIT while the pass has the copy and the
// macro source open: both go, exit 255, the listing as the compiler left
// it. Every read of the listing after the first is held up 1 s by strace,
// so that the pass lasts more than 20 s: the signal comes inside it however
// slowly the test gets to send it, never while QMAC runs (which ignores
// SIGINT and SIGQUIT).
TEST_F(Faults, SignalDuringThePassRemovesTheTemporaryFiles) {
  std::string listing = BigListing(true);
  while (listing.size() < 20 * static_cast<size_t>(ZODADUDI_POSIX_TEXT_BUFFER)) listing += BigListing(false);
  WriteFile(dir / "listing.in", listing);
  WriteScript(dir.Bin() + "/QMAC", ": > qmac.ran\n");
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "qmac.ran"}) unlink((dir / f).c_str());
    std::vector<std::string> args{kStrace, "-o", "/dev/null", "-e", "trace=read", "-P",
                                  dir / "ERRORS.LST", "-e", "inject=read:delay_enter=1000000:when=2+",
                                  ProgramPath(), "/P-", "/O" + Backslashed(dir / "ERRORS.LST"),
                                  "FOO.PAS"};
    std::vector<std::string> env = Env(dir);
    env.push_back("TMP=" + dir.path() + "/");
    pid_t tracer = Start(dir.path(), args, env);
    pid_t program = 0;
    ASSERT_TRUE(WaitFor([&] { return (program = TraceeOf(tracer)) != 0 && Exists(dir / "$TEV$.TMP"); }));
    ASSERT_TRUE(Exists(dir / "ERRORS.$$$"));
    kill(program, sig);
    EXPECT_EQ(ExitCodeOf(tracer), 255);
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
    EXPECT_FALSE(Exists(dir / "qmac.ran"));
    EXPECT_TRUE(ReadFile(dir / "ERRORS.LST") == listing);
  }
}

// An ending signal that comes right as the copy or the macro source is made
// (strace holds the create's return 2 s, the file made): the file goes all
// the same, exit 255, the listing as the compiler left it. The runs go on
// at once, each in a folder of its own.
TEST_F(Faults, SignalRightAsAWorkingFileIsMadeLeavesNothing) {
  const std::string listing = "head\nFOO.PAS(3,4) Error: e\n";
  struct Case {
    std::string name;
    int sig;
    std::unique_ptr<TempDir> dir;
    pid_t tracer;
  };
  std::vector<Case> cases;
  for (const char* name : {"ERRORS.$$$", "$TEV$.TMP"})
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) cases.push_back({name, sig, std::make_unique<TempDir>(), 0});
  for (Case& c : cases) {
    const TempDir& d = *c.dir;
    WriteScript(d.Bin() + "/tpc", "cat listing.in\n");
    WriteScript(d.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
    WriteFile(d / "listing.in", listing);
    std::vector<std::string> args{kStrace, "-o", "/dev/null", "-e", "trace=openat", "-P", d / c.name,
                                  "-e", "inject=openat:delay_exit=2000000:when=1",
                                  ProgramPath(), "/P-", "/O" + Backslashed(d / "ERRORS.LST"), "FOO.PAS"};
    std::vector<std::string> env = Env(d);
    env.push_back("TMP=" + d.path() + "/");
    c.tracer = Start(d.path(), args, env);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " as " + c.name + " is made");
    const TempDir& d = *c.dir;
    pid_t program = 0;
    bool held = WaitFor([&] { return (program = TraceeOf(c.tracer)) != 0 && Exists(d / c.name); });
    EXPECT_TRUE(held);
    if (held) kill(program, c.sig);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " as " + c.name + " is made");
    const TempDir& d = *c.dir;
    EXPECT_EQ(ExitCodeOf(c.tracer), 255);
    EXPECT_FALSE(Exists(d / "ERRORS.$$$"));
    EXPECT_FALSE(Exists(d / "$TEV$.TMP"));
    EXPECT_EQ(ReadFile(d / "ERRORS.LST"), listing);
    EXPECT_FALSE(Exists(d / "macro.src"));
  }
}

// SIGTERM or SIGHUP while the compiler is being started (strace holds the
// program in the clone that starts it): the compiler, once there, is ended
// at once, and so is the run, with 255.
TEST_F(Faults, SignalWhileTheCompilerIsStartedEndsIt) {
  // The interpreter stands in for the compiler; it would end by itself in 10 s.
  std::string sh = dir.Bin() + "/compilersh";
  WriteScript(sh, "i=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n: > finished\n");
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    for (const char* f : {"ERRORS.LST", "finished"}) unlink((dir / f).c_str());
    std::vector<std::string> args{kStrace, "-o", "/dev/null", "-e", "trace=clone,clone3,fork,vfork",
                                  "-e", "inject=clone,clone3,fork,vfork:delay_enter=1000000:when=1",
                                  ProgramPath(), "/P-", "FOO.PAS"};
    std::vector<std::string> env = Env(dir);
    env.back() = "COMSPEC=" + sh;
    pid_t tracer = Start(dir.path(), args, env);
    pid_t program = 0;
    // Held on the clone's entry: /proc shows the call it stopped in.
    auto inClone = [&] {
      program = TraceeOf(tracer);
      if (program == 0) return false;
      long call = atol(ReadFile("/proc/" + std::to_string(program) + "/syscall").c_str());
      return call == SYS_clone || call == SYS_clone3 || call == SYS_fork || call == SYS_vfork;
    };
    ASSERT_TRUE(WaitFor(inClone));
    kill(program, sig);
    EXPECT_EQ(ExitCodeOf(tracer), 255);
    EXPECT_FALSE(Exists(dir / "finished"));
  }
}

// SIGKILL while strace holds the program on each rename of a run, before
// the call and after it: the listing's name holds the compiler's listing or
// the whole copy, never neither, and while it holds the compiler's, the
// whole copy is there under its own name; with the plain list the same
// holds for the macro file: the old one or the whole new list.
TEST_F(Faults, KilledAtEachRenameTheListingIsWhole) {
  const Scenario scenarios[] = {
      {"errors", {"/P-", "FOO.PAS"}, BigListing(true)},
      {"errors, plain list", {"/P-", "FOO.PAS"}, BigListing(true), true},
  };
  for (const Scenario& s : scenarios) {
    Run clean = Traced(s, "");
    ASSERT_EQ(clean.result.exitCode, 1) << s.name;
    const std::string copy = ReadFile(dir / "ERRORS.LST");
    const std::string list = ReadFile(dir / "ERRORS.MAC");
    ASSERT_NE(copy, s.listing) << s.name;
    // What each rename moves away, in turn.
    std::vector<std::string> moved;
    for (const std::string& c : clean.calls)
      if (c.rfind("rename(\"", 0) == 0) moved.push_back(c.substr(8, c.find('"', 8) - 8));
    int renames = static_cast<int>(moved.size());
    // One rename replaces each file.
    EXPECT_EQ(renames, s.plainList ? 2 : 1) << s.name;
    ASSERT_GT(renames, 0) << s.name;
    for (int n = 1; n <= renames; ++n) {
      for (const char* when : {"delay_enter", "delay_exit"}) {
        SCOPED_TRACE(std::string(s.name) + ": rename #" + std::to_string(n) + ", " + when);
        for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "compiled"}) unlink((dir / f).c_str());
        WriteFile(dir / "ERRORS.MAC", "old macros");
        std::vector<std::string> args{kStrace, "-o", "/dev/null", "-e", "trace=rename"};
        for (const std::string& f : PassFiles()) args.insert(args.end(), {"-P", f});
        args.insert(args.end(), {"-e", std::string("inject=rename:") + when + "=30000000:when=" + std::to_string(n),
                                 s.plainList ? plainListProgram : ProgramPath(),
                                 "/O" + Backslashed(dir / "ERRORS.LST"), "/M" + Backslashed(dir / "ERRORS.MAC")});
        args.insert(args.end(), s.args.begin(), s.args.end());
        std::vector<std::string> env = Env(dir);
        env.push_back("TMP=" + dir.path() + "/");
        pid_t tracer = Start(dir.path(), args, env);
        // Held in the rename: /proc shows the call it stopped in, and what it
        // moves is still there before it and gone after it (strace stops the
        // program briefly at the other renames too).
        pid_t program = 0;
        bool before = std::string(when) == "delay_enter";
        ASSERT_TRUE(WaitFor([&] {
          program = TraceeOf(tracer);
          return program != 0 &&
                 atol(ReadFile("/proc/" + std::to_string(program) + "/syscall").c_str()) == SYS_rename &&
                 Exists(moved[n - 1]) == before;
        }));
        // The program dies once strace, which would wait out its hold, lets
        // it go; a call held on its entry is then never made.
        kill(program, SIGKILL);
        kill(tracer, SIGKILL);
        ExitCodeOf(tracer);
        ASSERT_TRUE(WaitFor([&] {
          std::string stat = ReadFile("/proc/" + std::to_string(program) + "/stat");
          size_t paren = stat.rfind(')');
          return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
        }));
        EXPECT_TRUE(Exists(dir / "ERRORS.LST")) << "neither the listing nor the copy";
        std::string now = ReadFile(dir / "ERRORS.LST");
        EXPECT_TRUE(now == s.listing || now == copy);
        if (now == s.listing) EXPECT_TRUE(ReadFile(dir / "ERRORS.$$$") == copy) << "no whole copy";
        std::string macros = ReadFile(dir / "ERRORS.MAC");
        if (s.plainList) {
          EXPECT_TRUE(Exists(dir / "ERRORS.MAC")) << "neither the old macro file nor the list";
          EXPECT_TRUE(macros == "old macros" || macros == list);
          if (macros == "old macros") EXPECT_TRUE(ReadFile(dir / "$TEV$.TMP") == list) << "no whole list";
        }
        // The kill came where it was aimed: before the first rename nothing
        // is replaced yet, after the last one all is.
        if (n == 1 && before) EXPECT_TRUE(now == s.listing && macros == "old macros");
        if (n == renames && !before) EXPECT_TRUE(now == copy && (!s.plainList || macros == list));
      }
    }
  }
}
