// The POSIX program in folders that others can write and that hold links,
// and two runs at once in one folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "e2e/harness.h"
#include "e2e/macros.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const uid_t kNobody = 65534;

// Something a test puts at one of the program's names.
enum class Thing {
  LinkToAFile, DanglingLink, OtherUsersFile, Fifo, Folder,
  // Links to every other kind of target.
  LinkToAFolder, LinkToAFifo, LinkToALink, LinkToItself, LinkToAnotherUsersFile
};
const Thing kEveryThing[] = {Thing::LinkToAFile,   Thing::DanglingLink, Thing::OtherUsersFile,
                             Thing::Fifo,          Thing::Folder,       Thing::LinkToAFolder,
                             Thing::LinkToAFifo,   Thing::LinkToALink,  Thing::LinkToItself,
                             Thing::LinkToAnotherUsersFile};

bool IsLink(Thing t) { return t != Thing::OtherUsersFile && t != Thing::Fifo && t != Thing::Folder; }

const char* NameOf(Thing t) {
  switch (t) {
    case Thing::LinkToAFile: return "a link to a file";
    case Thing::DanglingLink: return "a dangling link";
    case Thing::OtherUsersFile: return "another user's file";
    case Thing::Fifo: return "a FIFO";
    case Thing::Folder: return "a folder";
    case Thing::LinkToAFolder: return "a link to a folder";
    case Thing::LinkToAFifo: return "a link to a FIFO";
    case Thing::LinkToALink: return "a link to a link to a file";
    case Thing::LinkToItself: return "a link to itself";
    case Thing::LinkToAnotherUsersFile: return "a link to another user's file";
  }
  return "";
}

// The bytes of the file a link leads to.
const char* const kPrecious = "precious\n\x1A\r\n\xFF";

// Puts thing at path; false when this user cannot (another user's file
// needs root). A link leads to victim (through victim.link for a link to a
// link).
bool Plant(Thing thing, const std::string& path, const std::string& victim) {
  switch (thing) {
    case Thing::LinkToAFolder:
      return mkdir(victim.c_str(), 0755) == 0 && symlink(victim.c_str(), path.c_str()) == 0;
    case Thing::LinkToAFifo:
      return mkfifo(victim.c_str(), 0644) == 0 && symlink(victim.c_str(), path.c_str()) == 0;
    case Thing::LinkToALink:
      WriteFile(victim, kPrecious);
      return symlink(victim.c_str(), (victim + ".link").c_str()) == 0 &&
             symlink((victim + ".link").c_str(), path.c_str()) == 0;
    case Thing::LinkToItself:
      return symlink(path.c_str(), path.c_str()) == 0;
    case Thing::LinkToAnotherUsersFile:
      WriteFile(victim, kPrecious);
      return geteuid() == 0 && chown(victim.c_str(), kNobody, kNobody) == 0 &&
             symlink(victim.c_str(), path.c_str()) == 0;
    case Thing::LinkToAFile:
      WriteFile(victim, kPrecious);
      return symlink(victim.c_str(), path.c_str()) == 0;
    case Thing::DanglingLink:
      return symlink(victim.c_str(), path.c_str()) == 0;
    case Thing::OtherUsersFile:
      WriteFile(path, "theirs\n");
      return geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) == 0;
    case Thing::Fifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Thing::Folder:
      return mkdir(path.c_str(), 0755) == 0;
  }
  return false;
}

// The thing is still there as it was put, and nothing was written through
// it: a link's target is as it was, byte for byte.
void ExpectUntouched(Thing thing, const std::string& path, const std::string& victim) {
  struct stat st, target;
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path << " is gone";
  if (IsLink(thing)) {
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::vector<char> to(4096);
    ssize_t n = readlink(path.c_str(), to.data(), to.size());
    std::string leadsTo = thing == Thing::LinkToItself ? path
                          : thing == Thing::LinkToALink ? victim + ".link" : victim;
    EXPECT_EQ(std::string(to.data(), n > 0 ? static_cast<size_t>(n) : 0), leadsTo);
  }
  bool hasTarget = lstat(victim.c_str(), &target) == 0;
  switch (thing) {
    case Thing::LinkToAFile:
    case Thing::LinkToALink:
    case Thing::LinkToAnotherUsersFile:
      ASSERT_TRUE(hasTarget && S_ISREG(target.st_mode)) << victim;
      EXPECT_EQ(ReadFile(victim), kPrecious);
      EXPECT_EQ(target.st_uid, thing == Thing::LinkToAnotherUsersFile ? kNobody : geteuid());
      break;
    case Thing::DanglingLink:
    case Thing::LinkToItself:
      EXPECT_FALSE(hasTarget) << victim;
      break;
    case Thing::OtherUsersFile:
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(ReadFile(path), "theirs\n");
      break;
    case Thing::Fifo:
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
      break;
    case Thing::Folder:
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(rmdir(path.c_str()), 0) << "written into";
      break;
    case Thing::LinkToAFolder:
      ASSERT_TRUE(hasTarget && S_ISDIR(target.st_mode)) << victim;
      EXPECT_EQ(rmdir(victim.c_str()), 0) << "written into";
      break;
    case Thing::LinkToAFifo:
      EXPECT_TRUE(hasTarget && S_ISFIFO(target.st_mode)) << victim;
      break;
  }
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Polls until done() holds, for at most 30 s; the test fails when it never does.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    usleep(10 * 1000);
  }
  return done();
}

// A run started in the background, stdin from /dev/null, stdout and stderr
// into out.
pid_t StartRun(const std::string& cwd, const std::vector<std::string>& args, const std::string& out,
               const std::vector<std::string>& env) {
  return StartInBackground(cwd, args, env, out, out);
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    posix = PosixProgram(dir);
    ASSERT_FALSE(posix.empty());
    // A stand-in gcc: its arguments kept, one error on its error stream.
    WriteScript(dir.Bin() + "/gcc",
                "printf '%s\\n' \"$@\" > gcc.args\necho \"$2:3:7: error: oops\" >&2\n");
    WriteFile(dir / "foo.c", "");
  }
  Result RunPosix(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return Invoke(Options{std::move(args), dir.path(), std::move(env), posix, "", 20});
  }
  std::vector<std::string> Env() const {
    return {"PATH=" + dir.Bin() + ":/usr/bin:/bin", "COMSPEC=/bin/sh"};
  }
  // The preset's list: its header line, then one line an error.
  std::string ErrorList() const { return "-*- mode: compilation -*-\n" + dir / "foo.c:3:7: error: oops\n"; }
  TempDir dir;
  std::string posix;
};

}  // namespace

// A link (dangling or not), another user's file, a FIFO or a folder at the
// listing's or the macro file's name: refused before anything runs, and
// left as it was; nothing is written through a link.
TEST_F(SharedFolder, OnlyOwnRegularFilesAtTheListingAndMacroFileNames) {
  struct Name { const char* file; const char* verb; } names[] = {
      {"errors.lst", "read"}, {"errors.err", "create"}};
  for (const Name& name : names) {
    for (Thing thing : kEveryThing) {
      std::string what = std::string(NameOf(thing)) + " at " + name.file;
      SCOPED_TRACE(what);
      std::string path = dir / name.file, victim = dir / "victim";
      ASSERT_EQ(system(("cd '" + dir.path() + "' && rm -rf errors.* victim victim.link gcc.args").c_str()), 0);
      if (!Plant(thing, path, victim)) {
        std::cout << "skipped, needs root: " << what << "\n";
        continue;
      }
      Result r = RunPosix({"foo.c"});
      std::string reason = thing == Thing::OtherUsersFile ? "in the way" : "not a regular file";
      std::string verb = thing == Thing::OtherUsersFile ? "create" : name.verb;
      EXPECT_EQ(r.err, ErrorText("Cannot " + verb + " ./" + name.file + ": " + reason)) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.exitCode, 129) << what;
      EXPECT_FALSE(Exists(dir / "gcc.args")) << what << ": the command ran";
      ExpectUntouched(thing, path, victim);
    }
  }
}

// Something put at the macro file's name while the compiler runs, after the
// check before it, is refused there too and left as it was: the preset's
// plain list does not rename over it, a QMAC's macro file is made with
// O_EXCL, so QMAC never writes through it.
TEST_F(SharedFolder, SomethingPutAtTheMacroFileNameDuringTheRunIsRefused) {
  // The preset with a QMAC that writes the macro file.
  WriteFile(dir / "qmac.toml", "plain_list = false\nqmac_command = \"tr -d '\\\\r' <$T >$M\"\n");
  std::string withQmac = dir / "zodadudi-qmac";
  ASSERT_EQ(system(("'" + std::string(ZODADUDI_INSTALLER) + "' apply '" + posix + "' '" + (dir / "qmac.toml") +
                    "' --output '" + withQmac + "'").c_str()), 0);
  WriteScript(dir.Bin() + "/gcc",
              "echo \"$2:3:7: error: oops\" >&2\n: > started\nread x < gate\n");
  const std::string shown = "gcc -fsyntax-only" + std::string(10, ' ') + dir / "foo.c 2>./errors.lst\n\n";
  for (bool plainList : {true, false}) {
    for (Thing thing : kEveryThing) {
      SCOPED_TRACE(std::string(NameOf(thing)) + (plainList ? ", plain list" : ", QMAC"));
      std::string path = dir / "errors.err", victim = dir / "victim";
      ASSERT_EQ(system(("cd '" + dir.path() + "' && rm -rf errors.* victim victim.link started gate").c_str()), 0);
      ASSERT_EQ(mkfifo((dir / "gate").c_str(), 0644), 0);
      pid_t run = StartRun(dir.path(), {plainList ? posix : withQmac, "foo.c"}, dir / "run.out", Env());
      ASSERT_TRUE(WaitFor([&] { return Exists(dir / "started"); }));
      bool planted = Plant(thing, path, victim);
      int gate = open((dir / "gate").c_str(), O_WRONLY);
      ASSERT_GE(gate, 0);
      ASSERT_EQ(write(gate, "\n", 1), 1);
      close(gate);
      int code = ExitCodeWithin30s(run);
      if (!planted) {
        std::cout << "skipped, needs root: " << NameOf(thing) << "\n";
        continue;
      }
      EXPECT_EQ(code, 129);
      std::string reason = thing == Thing::OtherUsersFile ? "in the way" : "not a regular file";
      EXPECT_EQ(ReadFile(dir / "run.out"),
                shown + ErrorText(plainList ? "Cannot replace ./errors.err: " + reason
                                            : "Cannot create ./errors.err: in the way"));
      EXPECT_FALSE(Exists(dir / "errors.tmp"));
      ExpectUntouched(thing, path, victim);
    }
  }
}

// The program makes the listing and the macro file anew before the command
// and QMAC write them: a hard link elsewhere keeps its bytes, and a row that
// writes no listing leaves an empty one of ours (no errors).
TEST_F(SharedFolder, TheProgramMakesTheListingAndTheMacroFileItself) {
  for (bool errors : {true, false}) {
    if (!errors) WriteScript(dir.Bin() + "/gcc", "printf '%s\\n' \"$@\" > gcc.args\n");
    WriteFile(dir / "notes", "my notes\n");
    WriteFile(dir / "kept", "kept\n");
    unlink((dir / "errors.err").c_str());
    unlink((dir / "errors.lst").c_str());
    ASSERT_EQ(link((dir / "notes").c_str(), (dir / "errors.err").c_str()), 0);
    ASSERT_EQ(link((dir / "kept").c_str(), (dir / "errors.lst").c_str()), 0);
    Result r = RunPosix({"foo.c"});
    EXPECT_EQ(r.exitCode, errors ? 1 : 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "errors.err"), errors ? ErrorList() : "");
    EXPECT_EQ(ReadFile(dir / "notes"), "my notes\n") << errors;
    EXPECT_EQ(ReadFile(dir / "kept"), "kept\n") << errors;
    EXPECT_NE(InodeOf(dir / "errors.err"), InodeOf(dir / "notes"));
  }
  // The shipped /2 row, make $N, writes no listing.
  WriteScript(dir.Bin() + "/make", "printf '%s\\n' \"$@\" > make.args\n");
  unlink((dir / "ERRORS.LST").c_str());
  Result r = Invoke(Options{{"/2", "foo.c"}, dir.path()});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(ReadFile(dir / "make.args"), "foo\n");
  ASSERT_TRUE(Exists(dir / "ERRORS.LST"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), "");
}

// A file-name value that starts a word and begins with '-' or holds '='
// gets "./" in front, so that no program takes it for an option or an
// assignment; other values and absolute names stay as they are.
TEST_F(SharedFolder, FileNamesAreNeverOptionsOrAssignments) {
  WriteScript(dir.Bin() + "/make", "printf '%s\\n' \"$@\" > make.args\n");
  WriteScript(dir.Bin() + "/grep", "printf '%s\\n' \"$@\" > grep.args\n");
  struct Case { std::vector<std::string> args; std::string shown; std::string got; } cases[] = {
      {{"/2", "./--eval=$(shell touch PWNED).c"}, "make  './--eval=$(shell touch PWNED)'",
       "./--eval=$(shell touch PWNED)"},
      {{"/2", "CC=$(shell touch X).c"}, "make  './CC=$(shell touch X)'", "./CC=$(shell touch X)"},
      {{"/2", "./-x.c"}, "make  ./-x", "./-x"},
      {{"/2", "a=b.c"}, "make  ./a=b", "./a=b"},
      {{"/2", "plain-name.c"}, "make  plain-name", "plain-name"},
      {{"/2", "name-=.c"}, "make  ./name-=", "./name-="},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"/Q-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Invoke(Options{args, dir.path()});
    EXPECT_EQ(r.out, c.shown + "\n\n") << c.args.back();
    EXPECT_EQ(ReadFile(dir / "make.args"), c.got + "\n") << c.args.back();
  }
  // $F is absolute and stays; an option is no file name; $O after '>' gets
  // "./" as well, naming the same file.
  Result r = Invoke(Options{{"/1", "/O-e=.lst", "./-x.c", "-i"}, dir.path()});
  EXPECT_EQ(r.out, "grep -o+n+r+ -i          " + dir.path() + "/-x.c  >./-e=.lst\n\n" + Closing(0, 0));
  EXPECT_EQ(ReadFile(dir / "grep.args"), Lines({"-o+n+r+", "-i", dir.path() + "/-x.c"}));
  EXPECT_TRUE(Exists(dir / "-e=.lst"));
}

// The real make: a file named as an assignment or an --eval option does not
// make it run a command.
TEST_F(SharedFolder, RealMakeRunsNoCommandFromAFileName) {
  ASSERT_EQ(system("command -v make >/dev/null"), 0) << "make is needed";
  WriteFile(dir / "Makefile", "all:\n\t@echo built $(CC)\n");
  for (std::string file : {"CC=$(shell touch X).c", "./--eval=$(shell touch PWNED).c"}) {
    Result r = Invoke(Options{{"/Q-", "/2", file}, dir.path()});
    EXPECT_NE(r.out.find("built"), std::string::npos) << file << "\n" << r.out;
  }
  EXPECT_FALSE(Exists(dir / "X"));
  EXPECT_FALSE(Exists(dir / "PWNED"));
}

// COMSPEC is an absolute path or a name searched on PATH; a drive or a
// relative folder would run a program of the current folder.
TEST_F(SharedFolder, ComspecIsAnAbsolutePathOrANameOnPath) {
  WriteScript(dir.Bin() + "/tpc", "printf '%s\\n' \"$@\" > tpc.args\n");
  mkdir((dir / "C:").c_str(), 0755);
  mkdir((dir / "tools").c_str(), 0755);
  WriteScript(dir / "C:/COMMAND.COM", ": > planted\n");
  WriteScript(dir / "tools/sh", ": > planted\n");
  for (std::string comspec : {"C:\\COMMAND.COM", "tools/sh", "tools\\sh", "./sh"}) {
    Result r = Invoke(Options{{"/P-", "FOO.PAS"}, dir.path(), {{"COMSPEC", comspec}}});
    EXPECT_EQ(r.err, ErrorText("COMSPEC is no absolute path or name on PATH: " + comspec));
    EXPECT_EQ(r.out, "") << comspec;
    EXPECT_EQ(r.exitCode, 129) << comspec;
    EXPECT_FALSE(Exists(dir / "planted")) << comspec;
    EXPECT_FALSE(Exists(dir / "tpc.args")) << comspec;
  }
  // A bare name is searched on PATH, never taken from the current folder.
  WriteScript(dir / "sh", ": > planted\n");
  Result r = Invoke(Options{{"FOO.PAS"}, dir.path(), {{"COMSPEC", "sh"}}});
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/FOO.PAS   >./ERRORS.LST\n\n" + Closing(0, 0));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "tpc.args"), Lines({"/q", dir.path() + "/FOO.PAS"}));
  EXPECT_FALSE(Exists(dir / "planted"));
}

// A second run in the folder waits until the first has ended, saying so
// once, and then goes on; its compiler never runs beside the first one's.
TEST_F(SharedFolder, ASecondRunWaitsForTheFirst) {
  ASSERT_EQ(mkfifo((dir / "gate").c_str(), 0644), 0);
  // The first compiler holds until the test opens the gate.
  WriteScript(dir.Bin() + "/gcc",
              "echo start >> starts\n"
              "if [ -p gate ]; then read x < gate; rm -f gate; fi\n"
              "echo \"$2:3:7: error: oops\" >&2\n");
  pid_t first = StartRun(dir.path(), {posix, "foo.c"}, dir / "first.out", Env());
  ASSERT_TRUE(WaitFor([&] { return ReadFile(dir / "starts") == "start\n"; }));
  pid_t second = StartRun(dir.path(), {posix, "foo.c"}, dir / "second.out", Env());
  std::string waiting = "ZODADUDI:  Waiting for another run in this folder\n";
  EXPECT_TRUE(WaitFor([&] { return ReadFile(dir / "second.out") == waiting; }))
      << ReadFile(dir / "second.out");
  EXPECT_EQ(ReadFile(dir / "starts"), "start\n");
  int gate = open((dir / "gate").c_str(), O_WRONLY);
  ASSERT_GE(gate, 0);
  ASSERT_EQ(write(gate, "\n", 1), 1);
  close(gate);
  EXPECT_EQ(ExitCodeOf(first), 1);
  EXPECT_EQ(ExitCodeOf(second), 1);
  // The row's nine options, none given, leave their blanks.
  std::string shown = "gcc -fsyntax-only" + std::string(10, ' ') + dir / "foo.c 2>./errors.lst\n\n\n" +
                      Closing(1, 1, "./errors.err");
  EXPECT_EQ(ReadFile(dir / "first.out"), shown);
  EXPECT_EQ(ReadFile(dir / "second.out"), waiting + shown);
  EXPECT_EQ(ReadFile(dir / "starts"), "start\nstart\n");
  EXPECT_EQ(ReadFile(dir / "errors.err"), ErrorList());
}

// Two runs started together, many times, on one source and on two: each
// run's output, its macro source and the listing are as if it ran alone.
TEST_F(SharedFolder, TwoRunsStartedTogetherNeverMix) {
  WriteFile(dir / "FOO.PAS", "");
  WriteFile(dir / "BAR.PAS", "");
  // The listing names the source, so that each run's errors are its own.
  WriteScript(dir.Bin() + "/tpc",
              "n=$(basename \"$2\" .PAS)\n"
              "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"chatter $i of $n\"; done\n"
              "echo \"$n.PAS(12,5) Error: in $n\"\n");
  // QMAC keeps each macro source it is given, one file a run.
  WriteScript(dir.Bin() + "/QMAC",
              "cp \"$2\" \"macro.$$\"\nhead -n 1 \"$2\" > \"$1\"\n");
  auto expectedMacros = [&](const std::string& n) {
    return StartupLines(dir / (n + ".PAS"), ".\\ERRORS.LST", "13", "12", "5") +
           NextPrevLines(n + ".PAS") + JumpLine("1", "13", "12", "5");
  };
  auto expectedListing = [&](const std::string& n) {
    std::string l;
    for (int i = 1; i <= 12; ++i) l += "chatter " + std::to_string(i) + " of " + n + "\r\n";
    return l + n + ".PAS(\xFF" "12,\xFF" "5) Error: in " + n + "\r\n";
  };
  auto expectedOut = [&](const std::string& n) {
    return "tpc /q    " + dir / (n + ".PAS") + "   >./ERRORS.LST\n\n" +
           "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n\n" + Closing(1, 1);
  };
  std::string waiting = "ZODADUDI:  Waiting for another run in this folder\n";
  int waited = 0;
  for (bool twoSources : {false, true}) {
    for (int trial = 0; trial < 100; ++trial) {
      std::string what = std::string(twoSources ? "two sources" : "one source") + ", trial " +
                         std::to_string(trial);
      ASSERT_EQ(system(("cd '" + dir.path() + "' && rm -f macro.* ERRORS.*").c_str()), 0);
      std::string names[2] = {"FOO", twoSources ? "BAR" : "FOO"};
      pid_t a = StartRun(dir.path(), {ProgramPath(), "/P-", names[0] + ".PAS"}, dir / "a.out", Env());
      pid_t b = StartRun(dir.path(), {ProgramPath(), "/P-", names[1] + ".PAS"}, dir / "b.out", Env());
      EXPECT_EQ(ExitCodeOf(a), 1) << what;
      EXPECT_EQ(ExitCodeOf(b), 1) << what;
      std::string outs[2] = {ReadFile(dir / "a.out"), ReadFile(dir / "b.out")};
      int waits = 0;
      for (int i = 0; i < 2; ++i) {
        bool w = outs[i].rfind(waiting, 0) == 0;
        waits += w;
        EXPECT_EQ(outs[i].substr(w ? waiting.size() : 0), expectedOut(names[i])) << what;
      }
      EXPECT_LE(waits, 1) << what;
      waited += waits;
      // One macro source a run, each the one of its own source.
      std::multiset<std::string> got, want{expectedMacros(names[0]), expectedMacros(names[1])};
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("macro.", 0) == 0) got.insert(ReadFile(e.path()));
      EXPECT_EQ(got, want) << what;
      // The listing is the annotated copy of one run's listing, annotated once.
      std::string listing = ReadFile(dir / "ERRORS.LST");
      EXPECT_TRUE(listing == expectedListing(names[0]) || listing == expectedListing(names[1]))
          << what << "\n" << listing;
      EXPECT_FALSE(Exists(dir / "ERRORS.$$$")) << what;
      EXPECT_FALSE(Exists(dir / "$TEV$.TMP")) << what;
      if (HasFailure()) break;
    }
  }
  std::cout << "two runs at once: " << waited << " of 200 trials waited\n";
}

// A run that dies holding the lock leaves nothing that blocks the next run,
// even while its compiler still runs; no lock file is left in the folder.
TEST_F(SharedFolder, ALockLeftByADeadRunNeverBlocks) {
  ASSERT_EQ(mkfifo((dir / "gate").c_str(), 0644), 0);
  // The compiler kills the program that started it (its shell's parent),
  // then holds until the test opens the gate.
  WriteScript(dir.Bin() + "/gcc",
              "kill -KILL $(awk '{print $4}' /proc/$PPID/stat)\n"
              ": > killed\n"
              "if [ -p gate ]; then read x < gate; rm -f gate; fi\n");
  pid_t first = StartRun(dir.path(), {posix, "foo.c"}, dir / "first.out", Env());
  EXPECT_EQ(ExitCodeOf(first), -1);
  ASSERT_TRUE(WaitFor([&] { return Exists(dir / "killed"); }));
  // A new file under the name: the first compiler's shell still reads the old one.
  WriteScript(dir.Bin() + "/gcc.new", "echo \"$2:3:7: error: oops\" >&2\n");
  ASSERT_EQ(rename((dir.Bin() + "/gcc.new").c_str(), (dir.Bin() + "/gcc").c_str()), 0);
  Result r = RunPosix({"foo.c"});
  int gate = open((dir / "gate").c_str(), O_WRONLY);
  ASSERT_GE(gate, 0);
  ASSERT_EQ(write(gate, "\n", 1), 1);
  close(gate);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(r.out.find("Waiting"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "errors.err"), ErrorList());
  ASSERT_TRUE(WaitFor([&] { return !Exists(dir / "gate"); }));
  const std::set<std::string> known = {"bin",        "zodadudi-posix", "foo.c",     "errors.lst",
                                       "errors.err", "first.out",      "killed"};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(known.count(entry.path().filename().string())) << "left: " << entry.path();
}

// Past the file size limit (ulimit -f) a write fails: reported, exit 129,
// the listing as the compiler left it, no working file left behind.
TEST_F(SharedFolder, AWritePastTheFileSizeLimitFails) {
  ASSERT_EQ(system("command -v prlimit >/dev/null"), 0) << "prlimit (util-linux) is needed";
  // 2,000 error lines of 24 bytes: in the copy each is padded to 79 columns.
  std::string listing;
  for (int i = 1; i <= 2000; ++i) listing += "FOO.PAS(" + std::to_string(10000 + i) + ") Error: e\n";
  ASSERT_LT(listing.size(), 65536u);
  WriteFile(dir / "listing.in", listing);
  WriteScript(dir.Bin() + "/tpc", "cat listing.in\n");
  WriteScript(dir.Bin() + "/QMAC", ": > qmac.ran\n");
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Options o{{"--fsize=65536", "--", ProgramPath(), "/P-", "FOO.PAS"}, dir.path()};
  o.program = "/usr/bin/prlimit";
  Result r = Invoke(o);
  EXPECT_EQ(r.exitCode, 129) << r.out;
  EXPECT_EQ(r.err, ErrorText("Cannot write .\\ERRORS.$$$: disk full"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), listing);
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
  EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
  EXPECT_FALSE(Exists(dir / "qmac.ran"));
}

// A listing that the command left as a dangling link is there but cannot be
// read: a failure, not "no errors" (the check follows no link).
TEST_F(SharedFolder, ADanglingLinkLeftAsTheListingIsReported) {
  WriteScript(dir.Bin() + "/gcc", "rm -f errors.lst\nln -s nowhere errors.lst\n");
  WriteFile(dir / "errors.err", "old\n");
  Result r = RunPosix({"foo.c"});
  EXPECT_EQ(r.exitCode, 129) << r.out;
  EXPECT_EQ(r.err, ErrorText("Cannot read ./errors.lst: file not found"));
  EXPECT_EQ(ReadFile(dir / "errors.err"), "");
  EXPECT_FALSE(Exists(dir / "nowhere"));
}
