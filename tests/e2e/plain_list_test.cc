// The plain list on the POSIX program: the macro source with LF line ends,
// and with no QMAC command line it is renamed over the macro file; no
// process is started for it. COMSPEC is a stand-in shell that notes each
// start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const std::string kY = "\xFF";

class PlainList : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScript(dir.Bin() + "/tpc", "cat listing.in\n");
    WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\nprintf 'compiled' > \"$1\"\n");
    WriteScript(dir.Bin() + "/logsh", "printf '%s\\n' \"$*\" >> \"$STARTS\"\nexec /bin/sh \"$@\"\n");
    WriteFile(dir / "FOO.PAS", "");
    WriteFile(dir / "listing.in", "Turbo Pascal\nFOO.PAS(12,5): Error: x\nFOO.PAS(14): Fatal: y\n");
    program = Installed(Settings(""));
  }
  // The plain list, one short line per error, $T among them: where the macro
  // source lies.
  static std::string Settings(const std::string& qmac) {
    return "plain_list = true\nqmac_command = \"" + qmac + "\"\n"
           "[flags]\nB = false\n"
           "[macros.jump_to_error]\nline1 = \"$K $S$Y: $X ($T)\"\nline2 = \"\"\n"
           "[macros.next_error]\nline1 = \"\"\nline2 = \"\"\n"
           "[macros.prev_error]\nline1 = \"\"\nline2 = \"\"\n";
  }
  // A copy of the program with settings installed.
  std::string Installed(const std::string& settings) {
    std::string copy = dir / ("zodadudi" + std::to_string(++copies));
    WriteFile(dir / "settings.toml", settings);
    Options o;
    o.program = ZODADUDI_INSTALLER;
    o.args = {"apply", ProgramPath(), dir / "settings.toml", "--output", copy};
    Result r = Invoke(o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return copy;
  }
  Result Compile(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    Options o;
    o.args = std::move(args);
    o.cwd = dir.path();
    o.program = program;
    env["COMSPEC"] = dir.Bin() + "/logsh";
    env["STARTS"] = dir / "starts.log";
    o.env = env;
    return Invoke(o);
  }
  std::string Shown() const { return "tpc /q    " + dir / "FOO.PAS" + "   >./ERRORS.LST\n\n"; }
  // The starts of the interpreter, one line each.
  int Starts() const {
    std::string log = Exists(dir / "starts.log") ? ReadFile(dir / "starts.log") : "";
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  static std::string List(const std::string& source) {
    return "1 12:5: Error: x (" + source + ")\n2 14: Fatal: y (" + source + ")\n";
  }
  std::string Annotated() const {
    return "Turbo Pascal\r\nFOO.PAS(" + kY + "12," + kY + "5): Error: x\r\nFOO.PAS(" + kY + "14): Fatal: y" +
           std::string(58, ' ') + kY + "1\r\n";
  }
  TempDir dir;
  std::string program;
  int copies = 0;
};

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// No process makes the list: it is the macro source, renamed over the macro
// file, made in that file's folder; the old file's bytes stay with its other
// names.
TEST_F(PlainList, ListTakesTheMacroFilesPlaceWithNoProcess) {
  mkdir((dir / "sub").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string macroFile, source;  // as the run names them
  } cases[] = {
      {{"FOO.PAS"}, {}, ".\\ERRORS.MAC", ".\\$TEV$.TMP"},
      // TMP's folder does not exist: nothing is made there.
      {{"FOO.PAS"}, {{"TMP", dir / "none"}}, ".\\ERRORS.MAC", ".\\$TEV$.TMP"},
      {{"/Msub/list.err", "FOO.PAS"}, {{"TMP", dir / "none"}}, "sub/list.err", "sub/$TEV$.TMP"},
  };
  for (const Case& c : cases) {
    std::string macroFile = dir / c.macroFile;
    for (char& ch : macroFile)
      if (ch == '\\') ch = '/';
    WriteFile(macroFile, "old macros");
    unlink((dir / "kept").c_str());
    ASSERT_EQ(link(macroFile.c_str(), (dir / "kept").c_str()), 0);
    unlink((dir / "starts.log").c_str());
    Result r = Compile(c.args, c.env);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, Shown() + "\n" + Closing(2, 1, c.macroFile));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(macroFile), List(c.source));
    EXPECT_EQ(ReadFile(dir / "kept"), "old macros");
    EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), Annotated());
    EXPECT_EQ(Starts(), 1);  // the compile command only
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
    EXPECT_FALSE(Exists(dir / "sub/$TEV$.TMP"));
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
  }
}

// A QMAC command line runs as always, on a macro source with LF line ends.
TEST_F(PlainList, QmacRunsWhenItHasACommandLine) {
  program = Installed(Settings("QMAC $M $T"));
  Result r = Compile({"FOO.PAS"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, Shown() + "QMAC ./ERRORS.MAC '$TEV$.TMP'\n\n\n" + Closing(2, 1));
  EXPECT_EQ(ReadFile(dir / "macro.src"), List("$TEV$.TMP"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "compiled");
  EXPECT_EQ(Starts(), 2);
  EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
}

// Anything but a regular file of the user's own that the compiler leaves at
// the macro file's name is refused at the rename and left as it was: a
// folder, a link to a file, a dangling link, another user's file.
TEST_F(PlainList, WhatTheCommandLeavesAtTheMacroFilesNameStays) {
  WriteFile(dir / "target.txt", "precious");
  struct Case { const char* what; std::string make; const char* reason; } cases[] = {
      {"folder", "mkdir ERRORS.MAC && echo kept > ERRORS.MAC/keep.txt", "not a regular file"},
      {"link", "ln -s target.txt ERRORS.MAC", "not a regular file"},
      {"dangling link", "ln -s nowhere ERRORS.MAC", "not a regular file"},
      {"another user's file", "echo theirs > ERRORS.MAC && chown 54321 ERRORS.MAC", "in the way"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;  // chown needs root
    WriteScript(dir.Bin() + "/tpc", "cat listing.in\n" + c.make + "\n");
    Result r = Compile({"/P-", "FOO.PAS"});
    EXPECT_EQ(r.exitCode, 129) << c.what;
    EXPECT_EQ(r.out, Shown()) << c.what;
    EXPECT_EQ(r.err, ErrorText(std::string("Cannot replace .\\ERRORS.MAC: ") + c.reason)) << c.what;
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP")) << c.what;
    EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), Annotated()) << c.what;
    if (std::string(c.what) == "folder") {
      EXPECT_EQ(ReadFile(dir / "ERRORS.MAC/keep.txt"), "kept\n");
      ASSERT_EQ(system(("rm -r '" + dir / "ERRORS.MAC" + "'").c_str()), 0);
    } else if (std::string(c.what) == "another user's file") {
      EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "theirs\n");
      unlink((dir / "ERRORS.MAC").c_str());
    } else {
      EXPECT_TRUE(IsLink(dir / "ERRORS.MAC")) << c.what;
      unlink((dir / "ERRORS.MAC").c_str());
    }
  }
  EXPECT_EQ(ReadFile(dir / "target.txt"), "precious");
  EXPECT_FALSE(Exists(dir / "nowhere"));
}

TEST_F(PlainList, DefaultsScreenNamesIt) {
  Result r = Compile({"/S"}, {{"TMP", "/var/tmp"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Temp  file: .\\$TEV$.TMP\n"), std::string::npos) << r.out;
  std::string tail = "QMAC command line: \nExtensions in force: plain list\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(Starts(), 0);
}
