// The built program under faults: system calls of its own made to fail with
// strace's inject=, on the pass's files, each occurrence in turn. The
// children (the shell, the compiler, QMAC) are not traced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include <iostream>
#include <map>
#include <sstream>

#include "e2e/harness.h"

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
  Run Traced(const Scenario& s, const std::string& inject) {
    WriteFile(dir / "listing.in", s.listing);
    WriteFile(dir / "ERRORS.MAC", "old macros");
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "macro.src", "compiled"})
      unlink((dir / f).c_str());
    Options o;
    o.program = kStrace;
    o.cwd = dir.path();
    o.env["TMP"] = dir.path() + "/";
    o.args = {"-o", dir / "trace.log", "-e", "signal=none", "-e",
              "trace=openat,read,write,close,rename,unlink"};
    for (const std::string& f : PassFiles()) {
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

// Starts a program in its own process group with stdout and stderr to
// /dev/null; gives its pid.
pid_t Start(const std::string& cwd, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setpgid(0, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(121);
  }
  setpgid(pid, pid);
  return pid;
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

// SIGTERM and SIGINT while the pass has the copy and the macro source open
// (a read of the listing held up 3 s by strace): both go, exit 255.
TEST_F(Faults, SignalDuringThePassRemovesTheTemporaryFiles) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP"}) unlink((dir / f).c_str());
    std::string listing = BigListing(true);
    WriteFile(dir / "listing.in", listing);
    std::vector<std::string> args{kStrace, "-o", "/dev/null", "-e", "trace=read", "-P",
                                  dir / "ERRORS.LST", "-e", "inject=read:delay_enter=3000000:when=2",
                                  ProgramPath(), "/P-", "/O" + Backslashed(dir / "ERRORS.LST"),
                                  "FOO.PAS"};
    std::vector<std::string> env = Env(dir);
    env.push_back("TMP=" + dir.path() + "/");
    pid_t tracer = Start(dir.path(), args, env);
    // The program is strace's only child.
    std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    pid_t program = 0;
    for (int i = 0; i < 2000 && (program == 0 || !Exists(dir / "$TEV$.TMP")); ++i) {
      program = static_cast<pid_t>(atol(ReadFile(children).c_str()));
      usleep(5000);
    }
    ASSERT_TRUE(Exists(dir / "ERRORS.$$$")) << sig;
    ASSERT_TRUE(Exists(dir / "$TEV$.TMP")) << sig;
    kill(program, sig);
    EXPECT_EQ(ExitCodeOf(tracer), 255) << sig;
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$")) << sig;
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP")) << sig;
    EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), listing) << sig;
  }
}
