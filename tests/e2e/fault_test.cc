// The built program under faults: system calls of its own made to fail with
// strace's inject=, on the pass's files, each occurrence in turn. The
// children (the shell, the compiler, QMAC) are not traced.
#include <gtest/gtest.h>

#include <unistd.h>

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
    WriteScript(dir.Bin() + "/tpc", "cat listing.in\n");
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
    for (const char* f : {"ERRORS.LST", "ERRORS.$$$", "$TEV$.TMP", "macro.src"})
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
    o.args.push_back(ProgramPath());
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
};

}  // namespace

// Every open, read, write, close, rename and unlink of the listing, the copy,
// the macro source and the macro file fails once, in turn. After each run the
// listing is the compiler's output or the whole copy, the failure is reported
// with exit 129, QMAC never sees an incomplete macro source, and no temporary
// file stays but one whose own delete failed, as the message says.
TEST_F(Faults, EveryCallOnThePassFilesFailsInTurn) {
  const Scenario scenarios[] = {
      {"errors", {"/P-", "FOO.PAS"}, BigListing(true)},
      {"no errors", {"/P-", "FOO.PAS"}, BigListing(false)},
      {"errors, copy off", {"/P-", "/W-", "FOO.PAS"}, BigListing(true)},
  };
  int runs = 0;
  std::map<std::string, int> perCall;
  for (const Scenario& s : scenarios) {
    Run clean = Traced(s, "");
    ASSERT_EQ(clean.result.exitCode, s.listing.find("Error") != std::string::npos ? 1 : 0) << s.name;
    std::string copy = ReadFile(dir / "ERRORS.LST");
    std::string macros = ReadFile(dir / "macro.src");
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
        what += ": " + r.injected + "\n" + r.result.out;
        EXPECT_EQ(r.result.exitCode, 129) << what;
        EXPECT_NE(r.result.out.find(std::string("ZODADUDI Error:  Cannot ")), std::string::npos)
            << what;
        EXPECT_NE(r.result.out.find(std::string(": ") + f.reason + "\n"), std::string::npos) << what;
        std::string listing = ReadFile(dir / "ERRORS.LST");
        EXPECT_TRUE(listing == s.listing || listing == copy) << what;
        if (Exists(dir / "macro.src")) EXPECT_EQ(ReadFile(dir / "macro.src"), macros) << what;
        for (const char* temp : {"ERRORS.$$$", "$TEV$.TMP"}) {
          bool itsDelete = std::string(f.call) == "unlink" &&
                           r.injected.find(dir / temp) != std::string::npos;
          if (!Exists(dir / temp)) continue;
          EXPECT_TRUE(itsDelete) << temp << " left: " << what;
          // The copy is named as the listing's folder was given.
          std::string shown = temp[0] == '$' ? dir / temp : Backslashed(dir / temp);
          EXPECT_NE(r.result.out.find("Cannot delete " + shown + ": "), std::string::npos) << what;
        }
        // The old macro file never stays, unless its own create failed.
        std::string macroFile = ReadFile(dir / "ERRORS.MAC");
        bool itsOpen = std::string(f.call) == "openat" &&
                       r.injected.find(dir / "ERRORS.MAC") != std::string::npos;
        if (!itsOpen) EXPECT_NE(macroFile, "old macros") << what;
      }
    }
  }
  std::ostringstream table;
  for (const auto& kv : perCall) table << " " << kv.first << " " << kv.second;
  RecordProperty("runs", runs);
  std::cout << "fault table: " << runs << " runs:" << table.str() << "\n";
  EXPECT_GT(runs, 0);
}
