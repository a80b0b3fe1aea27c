// The listing pass end to end: a stand-in compiler prints a prepared listing,
// a stand-in QMAC records its arguments and keeps the macro source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "e2e/ctrl_z.h"
#include "e2e/harness.h"
#include "e2e/macros.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const std::string kY = "\xFF";

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScript(dir.Bin() + "/tpc", "cat listing.in\n");
    WriteScript(dir.Bin() + "/QMAC",
                "printf '%s\\n' \"$@\" > QMAC.args\ncp \"$2\" macro.src 2>/dev/null\n");
  }
  Result Compile(std::vector<std::string> args, const std::string& listing, Options o = Options()) {
    WriteFile(dir / "listing.in", listing);
    o.args = std::move(args);
    o.cwd = dir.path();
    return Invoke(o);
  }
  std::string File() const { return dir.path() + "/FOO.PAS"; }
  std::string Shown() const { return "tpc /q    " + File() + "   >./ERRORS.LST\n\n"; }
  std::string QmacShown(int errors) const {
    return "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n\n" + Closing(errors, 1);
  }
  std::string Macros() const { return ReadFile(dir / "macro.src"); }
  std::string Listed() const { return ReadFile(dir / "ERRORS.LST"); }
  void ExpectTidy() const {
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$"));
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));
  }
  TempDir dir;
};

std::string Errors(int count, int firstLine = 1) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += "FOO.PAS(" + std::to_string(firstLine + i) + "," + std::to_string(i + 1) + ") Error: e\n";
  return s;
}

}  // namespace

TEST_F(Listing, FirstErrorInRowThree) {
  Result r = Compile({"FOO.PAS"}, "Turbo Pascal\n\nFOO.PAS(12): Error 3: Unknown identifier.\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Shown() + QmacShown(1));
  EXPECT_EQ(Macros(), StartupLines(File(), ".\\ERRORS.LST", "3", "12", "") +
                          NextPrevLines("FOO.PAS") + JumpLine("1", "3", "12", ""));
  EXPECT_EQ(Listed(), "Turbo Pascal\r\n\r\nFOO.PAS(" + kY + "12): Error 3: Unknown identifier." +
                          std::string(38, ' ') + kY + "1\r\n");
  EXPECT_EQ(ReadFile(dir / "QMAC.args"), Lines({"./ERRORS.MAC", "$TEV$.TMP", "B", "N"}));
  ExpectTidy();
}

TEST_F(Listing, FifteenErrorsWithTheCopyOff) {
  std::string listing = Errors(15) + "trailer\n";
  Result r = Compile({"/W-", "FOO.PAS"}, listing);
  EXPECT_EQ(r.exitCode, 1);
  std::string expected = StartupLines(File(), ".\\ERRORS.LST", "1", "1", "1");
  for (int i = 1; i <= 10; ++i)
    expected += JumpLine(std::to_string(i % 10), std::to_string(i), std::to_string(i),
                         std::to_string(i));
  EXPECT_EQ(Macros(), expected);
  EXPECT_EQ(Listed(), listing);  // untouched without the copy
  ExpectTidy();
}

TEST_F(Listing, FifteenErrorsWithTheCopyOn) {
  Result r = Compile({"FOO.PAS"}, "head\n" + Errors(15));
  EXPECT_EQ(r.exitCode, 1);
  std::string expected = StartupLines(File(), ".\\ERRORS.LST", "2", "1", "1") + NextPrevLines("FOO.PAS");
  for (int i = 1; i <= 10; ++i)
    expected += JumpLine(std::to_string(i % 10), std::to_string(i + 1), std::to_string(i),
                         std::to_string(i));
  EXPECT_EQ(Macros(), expected);
  std::string copy = "head\r\n";
  for (int i = 1; i <= 15; ++i)
    copy += "FOO.PAS(" + kY + std::to_string(i) + "," + kY + std::to_string(i) + ") Error: e\r\n";
  EXPECT_EQ(Listed(), copy);
  ExpectTidy();
}

TEST_F(Listing, JumpTemplateWithoutDollarKGivesTwelveMacros) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 780, Field("#$K $S/$C"));
  Options o;
  o.program = copy;
  Result r = Compile({"/B-", "/W-", "FOO.PAS"}, Errors(15), o);
  EXPECT_EQ(r.exitCode, 1);
  std::string expected;
  for (int i = 1; i <= 12; ++i)
    expected += "#" + std::to_string(i) + " " + std::to_string(i) + "/" + std::to_string(i) + "\r\n";
  EXPECT_EQ(Macros(), expected);
}

TEST_F(Listing, OnlyJumpMacrosWithBatchAndCopyOff) {
  Result r = Compile({"/B-", "/W-", "FOO.PAS"}, "x\nFOO.PAS(4) Error\nFOO.PAS(9,2) Error\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Macros(), JumpLine("1", "2", "4", "") + JumpLine("2", "3", "9", "2"));
}

TEST_F(Listing, ErrorOnTheFirstListingLine) {
  Compile({"FOO.PAS"}, "FOO.PAS(5,3) Error\nnext\n");
  EXPECT_EQ(Macros(), StartupLines(File(), ".\\ERRORS.LST", "2", "5", "3") +
                          NextPrevLines("FOO.PAS") + JumpLine("1", "2", "5", "3"));
  EXPECT_EQ(Listed(), "\r\nFOO.PAS(" + kY + "5," + kY + "3) Error\r\nnext\r\n");
  Compile({"/W-", "FOO.PAS"}, "FOO.PAS(5,3) Error\nnext\n");
  EXPECT_EQ(Macros(), StartupLines(File(), ".\\ERRORS.LST", "1", "5", "3") +
                          JumpLine("1", "1", "5", "3"));
}

TEST_F(Listing, NothingBehindACtrlZIsRead) {
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Result r = Compile({"FOO.PAS"}, "fine\x1A" "FOO.PAS(5) Error\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Shown() + Closing(0, 0));
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  EXPECT_EQ(Listed(), "fine\x1A" "FOO.PAS(5) Error\n");
  EXPECT_FALSE(Exists(dir / "QMAC.args"));
  ExpectTidy();
}

TEST_F(Listing, EmptyListing) {
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Result r = Compile({"FOO.PAS"}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  EXPECT_EQ(Listed(), "");
  ExpectTidy();
}

TEST_F(Listing, LineEndsOfTheListing) {
  // CR, CR LF and a lone LF end a line; the copy has CR LF throughout.
  Compile({"FOO.PAS"}, "a\rb\r\nc\nFOO.PAS(7) E");
  EXPECT_EQ(Listed(), "a\r\nb\r\nc\r\nFOO.PAS(" + kY + "7) E" + std::string(67, ' ') + kY + "1\r\n");
  EXPECT_NE(Macros().find(JumpLine("1", "4", "7", "")), std::string::npos);
}

namespace {

// The system calls of the program on one file (write and copy_file_range),
// as strace logged them.
std::vector<std::string> CallsOn(const std::string& log) {
  std::vector<std::string> calls;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("write(", 0) == 0 || line.rfind("copy_file_range(", 0) == 0) calls.push_back(line);
  return calls;
}

}  // namespace

// Nothing goes into the copy until the first error line; then the lines in
// front of it come in at once, as copied lines (every line end CR LF): from
// the buffer where they all lie in its first fill, else inside the kernel
// where each of them already ends in CR LF, through the program otherwise.
// A listing without an error line is never copied.
TEST_F(Listing, TheLinesBeforeTheFirstErrorComeIntoTheCopyAtOnce) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "strace is needed";
  auto lines = [](const std::string& end, int count, size_t width) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += std::to_string(i) + std::string(width, 'h') + end;
    return s;
  };
  const std::string error = "FOO.PAS(7,3) Error", marked = "FOO.PAS(" + kY + "7," + kY + "3) Error";
  struct Case {
    std::string name, head, copiedHead;
    int headRows;
    bool inKernel;
  } cases[] = {
      {"CR LF lines, more than two buffers", lines("\r\n", 3000, 30), lines("\r\n", 3000, 30), 3000, true},
      {"LF lines", lines("\n", 3000, 30), lines("\r\n", 3000, 30), 3000, false},
      {"lone CRs", lines("\r", 50, 3), lines("\r\n", 50, 3), 50, false},
      {"one LF among CR LF lines", lines("\r\n", 700, 60) + "odd\n" + lines("\r\n", 700, 60),
       lines("\r\n", 700, 60) + "odd\r\n" + lines("\r\n", 700, 60), 1401, false},
      {"CR LF lines longer than the window", lines("\r\n", 3, 40000), lines("\r\n", 3, 40000), 3, true},
      {"empty lines, in the first fill", "\r\n\r\n", "\r\n\r\n", 2, false},
      {"LF lines in the first fill", lines("\n", 20, 3), lines("\r\n", 20, 3), 20, false},
      {"no line in front", "", "\r\n", 1, false},
  };
  for (const Case& c : cases) {
    for (bool endsTheListing : {false, true}) {
      std::string listing = c.head + error + (endsTheListing ? "" : "\nafter it\n");
      std::string copy = c.copiedHead + marked + "\r\n" + (endsTheListing ? "" : "after it\r\n");
      std::string at = c.name + (endsTheListing ? ", the error last" : "");
      Options o;
      o.program = "/usr/bin/strace";
      o.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";
      Result r = Compile({"-o", dir / "trace.log", "-e", "signal=none", "-e", "trace=write,copy_file_range",
                          "-P", dir / "ERRORS.$$$", ProgramPath(), "/B-", "FOO.PAS"},
                         listing, o);
      EXPECT_EQ(r.exitCode, 1) << at << r.out;
      EXPECT_TRUE(Listed() == copy) << at;
      EXPECT_EQ(Macros(), NextPrevLines("FOO.PAS") + JumpLine("1", std::to_string(c.headRows + 1), "7", "3"))
          << at;
      std::vector<std::string> calls = CallsOn(ReadFile(dir / "trace.log"));
      bool inKernel = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("copy_file_range(", 0) == 0 && call.find(") = -1") == std::string::npos;
      });
      EXPECT_EQ(inKernel, c.inKernel) << at;
      ExpectTidy();
    }
  }
  // Without an error line the copy is made and removed, and nothing is
  // written into it.
  Options o;
  o.program = "/usr/bin/strace";
  o.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";
  std::string clean = lines("\n", 3000, 30) + "FOO.PAS is fine\n";
  // The listing named by its full path, so that strace sees the copy's name.
  std::string listingName = dir / "ERRORS.LST";
  std::replace(listingName.begin(), listingName.end(), '/', '\\');
  Result r = Compile({"-o", dir / "trace.log", "-e", "signal=none", "-e", "trace=openat,write,copy_file_range,unlink",
                      "-P", dir / "ERRORS.$$$", ProgramPath(), "/O" + listingName, "FOO.PAS"},
                     clean, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Listed(), clean);
  std::string log = ReadFile(dir / "trace.log");
  EXPECT_NE(log.find("openat("), std::string::npos) << log;
  EXPECT_NE(log.find("unlink("), std::string::npos) << log;
  EXPECT_TRUE(CallsOn(log).empty()) << log;
  ExpectTidy();
}

TEST_F(Listing, InterpreterGoneBeforeQmac) {
  // The shell stand-in removes itself: the compiler runs, QMAC cannot.
  WriteScript(dir.Bin() + "/onceshell", "rm -f \"$0\"\nexec /bin/sh \"$@\"\n");
  Options o;
  o.env["COMSPEC"] = dir.Bin() + "/onceshell";
  Result r = Compile({"FOO.PAS"}, "FOO.PAS(5) Error\n", o);
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, Shown() + "QMAC ./ERRORS.MAC '$TEV$.TMP' B N\n\n" + Pause());
  EXPECT_EQ(r.err, ErrorText("DOS error on execution of target command line"));
  EXPECT_FALSE(Exists(dir / "QMAC.args"));
  ExpectTidy();
}

// A QMAC command that takes the macro source away itself has done its work.
TEST_F(Listing, QmacThatMovesTheMacroSource) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 1292, Field("mv $T $M"));
  Options o;
  o.program = copy;
  Result r = Compile({"FOO.PAS"}, "FOO.PAS(5) Error\n", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Shown() + "mv '$TEV$.TMP' ./ERRORS.MAC\n\n\n" + Closing(1, 1));
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), StartupLines(File(), ".\\ERRORS.LST", "2", "5", "") +
                                              NextPrevLines("FOO.PAS") + JumpLine("1", "2", "5", ""));
  ExpectTidy();
}

// A copy left by an earlier run goes, also when the command writes no listing.
TEST_F(Listing, StaleCopyGoesWhenTheCommandWritesNoListing) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 1422 + 5 * 104 + 5, Field("tpc $F"));  // row PAS without >$O
  WriteScript(dir.Bin() + "/tpc", "exit 0\n");
  WriteFile(dir / "ERRORS.$$$", "FOO.PAS(99) Error: stale\n");
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Options o;
  o.program = copy;
  o.args = {"FOO.PAS"};
  o.cwd = dir.path();
  Result r = Invoke(o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "tpc " + File() + "\n\n" + Closing(0, 0));
  // The program made the listing before the command ran: it stays empty.
  EXPECT_TRUE(Exists(dir / "ERRORS.LST"));
  EXPECT_EQ(Listed(), "");
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  ExpectTidy();
}

// A macro line or a QMAC command line too long for the host is an error, as
// any other value that does not fit; the listing stays as the compiler left
// it and QMAC does not run.
TEST_F(Listing, MacroAndQmacLinesThatDoNotFit) {
  std::vector<std::string> args = {"FOO.PAS"};
  for (int i = 0; i < 9; ++i) args.push_back(std::string(4000, static_cast<char>('1' + i)));
  struct Case { long offset; std::string field; const char* message; } cases[] = {
      {780, "$1$2$3$4$5$6$7$8$9", "Macro line too long"},   // the jump template
      {268, "$1$2$3$4$5$6$7$8$9", "Macro line too long"},   // the startup template
      {1292, "QMAC $M $T $1$2$3$4$5$6$7$8$9", "Command line too long"},
  };
  for (const Case& c : cases) {
    std::string copy = CopyProgram(dir);
    PatchBlock(copy, c.offset, Field(c.field));
    WriteFile(dir / "ERRORS.MAC", "old macros");
    Options o;
    o.program = copy;
    std::string listing = "x\nFOO.PAS(5) Error\n";
    Result r = Compile(args, listing, o);
    EXPECT_EQ(r.exitCode, 129) << c.message;
    EXPECT_EQ(r.out, Shown() + Pause()) << c.message;
    EXPECT_EQ(r.err, ErrorText(c.message)) << c.message;
    EXPECT_EQ(Listed(), listing) << c.message;
    EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "") << c.message;
    EXPECT_FALSE(Exists(dir / "QMAC.args")) << c.message;
    ExpectTidy();
  }
}

// $X alone is cut to fit the macro line: what follows it stays whole.
TEST_F(Listing, MessageIsCutToFitTheMacroLine) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 780, Field("$X|$1$2$3$4$5$6$7$8"));
  std::vector<std::string> args = {"/B-", "/W-", "FOO.PAS"};
  std::string options;
  for (int i = 0; i < 8; ++i) {
    args.push_back(std::string(4000, static_cast<char>('1' + i)));
    options += args.back();
  }
  Options o;
  o.program = copy;
  std::string message = std::string(1000, 'm') + std::string(1000, 'n');
  Result r = Compile(args, "FOO.PAS(5) " + message + "\n", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Macros(), message.substr(0, 32767 - 1 - 32000) + "|" + options + "\r\n");
}

TEST_F(Listing, CopyThatCannotBeCreated) {
  mkdir((dir / "ERRORS.$$$").c_str(), 0755);
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Result r = Compile({"/P-", "FOO.PAS"}, "FOO.PAS(5) Error\n");
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, Shown());
  EXPECT_EQ(r.err, ErrorText("Cannot create .\\ERRORS.$$$: not a regular file"));
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  EXPECT_EQ(Listed(), "FOO.PAS(5) Error\n");
}

// The disk fills up while the copy is written: its second write fails. The
// failure is reported, the listing stays as the compiler wrote it, the old
// macro file is emptied, and neither working file stays.
TEST_F(Listing, CopyThatFailsMidWriteNeverReplacesTheListing) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "strace is needed";
  std::string listing = Errors(3000);  // a copy of several buffers
  WriteFile(dir / "listing.in", listing);
  WriteFile(dir / "ERRORS.MAC", "old macros");
  Options o;
  o.cwd = dir.path();
  o.args = {"/P-", "FOO.PAS"};
  FailNthWrite(o, dir / "ERRORS.$$$", 2, dir / "trace.log");
  Result r = Invoke(o);
  EXPECT_TRUE(FailedMidWrite(ReadFile(dir / "trace.log"))) << ReadFile(dir / "trace.log");
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out, Shown());
  EXPECT_EQ(r.err, ErrorText("Cannot write .\\ERRORS.$$$: disk full"));
  EXPECT_TRUE(Listed() == listing) << Listed().substr(0, 400);
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  EXPECT_FALSE(Exists(dir / "QMAC.args"));
  ExpectTidy();
}

// A link in the copy's place is never followed: the run is refused and the
// link's target untouched.
TEST_F(Listing, LinkInTheCopysPlaceNeverReplacesTheListing) {
  for (std::string listing : {std::string("FOO.PAS(5) Error\n"), Errors(200) + Errors(3)}) {
    unlink((dir / "ERRORS.$$$").c_str());
    ASSERT_EQ(symlink("/dev/full", (dir / "ERRORS.$$$").c_str()), 0);
    Result r = Compile({"FOO.PAS"}, listing);
    EXPECT_EQ(r.exitCode, 129);
    unlink((dir / "ERRORS.$$$").c_str());
    struct stat st;
    ASSERT_EQ(lstat((dir / "ERRORS.LST").c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)) << "the failing copy took the listing's place";
    EXPECT_EQ(Listed(), listing);
    ExpectTidy();
  }
}

TEST_F(Listing, CountsPastThe16BitRange) {
  std::string listing;
  for (int i = 1; i <= 40000; ++i)
    listing += (i == 33000 || i == 40000) ? "FOO.PAS(" + std::to_string(i) + ") E\n" : "x\n";
  Result r = Compile({"/B-", "FOO.PAS"}, listing);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(Macros().find(JumpLine("1", "33000", "33000", "") + JumpLine("2", "40000", "40000", "")),
            std::string::npos)
      << Macros().substr(0, 400);
  std::string copy;
  for (int i = 1; i <= 40000; ++i) {
    std::string raw = "FOO.PAS(" + std::to_string(i) + ") E";
    copy += (i == 33000 || i == 40000) ? "FOO.PAS(" + kY + std::to_string(i) + ") E" +
                                             std::string(79 - raw.size(), ' ') + kY + "1\r\n"
                                       : "x\r\n";
  }
  std::string listed = Listed();
  size_t differs = std::mismatch(copy.begin(), copy.end(), listed.begin(), listed.end()).first - copy.begin();
  EXPECT_TRUE(listed == copy) << "the copy differs from byte " << differs << " on";
}

TEST_F(Listing, QmacLineGetsTheLastMacroErrorsValues) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 1292, Field("QMAC $M $T $S $K $R"));
  Options o;
  o.program = copy;
  Result r = Compile({"/W-", "FOO.PAS"}, Errors(12, 100), o);
  EXPECT_EQ(r.exitCode, 1);
  // The tenth error is the last with a macro: source line 109, row 10.
  EXPECT_EQ(ReadFile(dir / "QMAC.args"), Lines({"./ERRORS.MAC", "$TEV$.TMP", "109", "0", "10"}));
}

// A closed standard output is an ignored output error: QMAC still runs and
// no temporary file stays. The compiler waits until the reader has gone.
TEST_F(Listing, ClosedStandardOutputIsIgnored) {
  WriteScript(dir.Bin() + "/tpc", "until [ -e gone ]; do sleep 0.01; done\ncat listing.in\n");
  WriteFile(dir / "listing.in", "FOO.PAS(5) Error\n");
  Options o;
  o.program = "/bin/bash";
  o.cwd = dir.path();
  o.env["Z"] = ProgramPath();
  o.args = {"-c", "\"$Z\" FOO.PAS | { head -c 3; : > gone; }; echo \" rc=${PIPESTATUS[0]}\""};
  Result r = Invoke(o);
  EXPECT_EQ(r.out, "tpc rc=1\n");
  EXPECT_EQ(ReadFile(dir / "QMAC.args"), Lines({"./ERRORS.MAC", "$TEV$.TMP", "B", "N"}));
  ExpectTidy();
}

// A CR, or the CR of a CR LF, on the last byte of one of the program's buffer
// fills, each followed by more than a buffer: the error on the next line is
// found, every line reaches the copy as it was, later rows keep their numbers.
TEST_F(Listing, ALineEndOnTheLastByteOfABufferFill) {
  const size_t size = ZODADUDI_POSIX_TEXT_BUFFER;
  const std::string error = "FOO.PAS(12,5): error here";
  const std::string marked = "FOO.PAS(" + kY + "12," + kY + "5): error here";
  struct Case { size_t cr; std::string end; bool oneLine; } cases[] = {
      {size - 1, "\r", false}, {size - 1, "\r\n", false}, {2 * size - 1, "\r", false},
      {2 * size - 1, "\r\n", false},
      {(65000 / size + 1) * size - 1, "\r\n", true},  // the end of a line of 65,000 bytes and more
      {size, "\r\n", false},                          // the control: no fill ends at the CR
  };
  for (const Case& c : cases) {
    // Lines of 99 bytes up to the last one before the CR, which takes the rest.
    std::string head, copy;
    size_t rows = 0;
    while (head.size() + 200 < c.cr && !c.oneLine) {
      head += std::string(97, 'x') + "\r\n";
      ++rows;
    }
    head += std::string(c.cr - head.size(), 'y');
    copy = head + "\r\n" + marked + "\r\n";
    rows += 2;
    std::string listing = head + c.end + error + "\r\n";
    for (size_t i = 0; i < 2 * size / 100; ++i) {
      listing += std::string(98, 'q') + "\r\n";
      copy += std::string(98, 'q') + "\r\n";
    }
    listing += error + "\r\n";
    copy += marked + "\r\n";
    size_t lastRow = rows + 2 * size / 100 + 1;
    ASSERT_EQ(listing[c.cr], '\r');
    std::string at = "CR at " + std::to_string(c.cr) + ", end " + std::to_string(c.end.size()) +
                     (c.oneLine ? ", one line" : "");
    Result r = Compile({"/P-", "/B-", "FOO.PAS"}, listing);
    EXPECT_EQ(r.exitCode, 1) << at;
    EXPECT_TRUE(Listed() == copy) << at;
    EXPECT_EQ(Macros(), NextPrevLines("FOO.PAS") + JumpLine("1", std::to_string(rows), "12", "5") +
                            JumpLine("2", std::to_string(lastRow), "12", "5"))
        << at;
    ExpectTidy();
  }
}

// A Ctrl-Z wherever it falls against the ends of the program's buffer
// fills: inside a line on the last byte of a fill and on the first of the
// next, right behind a CR, a CR LF or an LF that ends a fill, behind a CR
// LF split by a fill end, inside a line longer than a fill and inside one
// longer than the recognition window. Nothing behind it is read: the copy
// ends there, the error lines behind it get no macro.
TEST_F(Listing, NothingBehindACtrlZAtABufferEndIsRead) {
  const size_t size = ZODADUDI_POSIX_TEXT_BUFFER;
  struct Case { size_t z; std::string before; bool oneLine; } cases[] = {
      {size - 1, "a", false}, {size, "a", false},      {size, "\r", false},
      {size, "\r\n", false},  {size + 1, "\r\n", false}, {size, "\n", false},
      {2 * size - 1, "a", true},                       // a line longer than a fill
      {2 * size, "a", true},                           // and than the recognition window
      {(65000 / size + 1) * size, "\r", true},
      {size / 2, "a", false},                          // the control: no fill ends there
  };
  for (const Case& c : cases) {
    std::string behind;
    for (char b : c.before) behind += b == '\r' ? "CR " : b == '\n' ? "LF " : "a ";
    std::string at = "Ctrl-Z at " + std::to_string(c.z) + " behind " + behind + (c.oneLine ? "in one line" : "");
    CtrlZListing l = CtrlZAt(c.z, c.before, size, true, c.oneLine);
    ASSERT_EQ(l.listing[c.z], '\x1A') << at;
    Result r = Compile({"/P-", "/B-", "FOO.PAS"}, l.listing);
    EXPECT_EQ(r.exitCode, 1) << at;
    EXPECT_TRUE(Listed() == l.copy) << at << ": " << Listed().size() << " bytes, not " << l.copy.size();
    EXPECT_EQ(Macros(), NextPrevLines("FOO.PAS") + JumpLine("1", "2", "2", "1")) << at;
    ExpectTidy();
  }
}

// $X, the message behind the numbers: the ")", ":", "," blanks and tabs
// that lead it are dropped, nothing else.
TEST_F(Listing, MessageBehindTheNumbers) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 780, Field("$K[$X]"));
  Options o;
  o.program = copy;
  struct Case { std::string line, message; } cases[] = {
      {"FOO.PAS(3)\tmessage", "message"},
      {"FOO.PAS(3,4):\t message", "message"},
      {"FOO.PAS(3) \t)\t: ,x y", "x y"},
      {"FOO.PAS(3)\t\t", ""},
      {"FOO.PAS(3)-dash", "-dash"},
      {"FOO.PAS(3);semi", ";semi"},
      {"FOO.PAS(3)(paren", "(paren"},
      {"FOO.PAS(3,4)\tafter the column\t", "after the column\t"},
  };
  std::string listing, want;
  int k = 0;
  for (const Case& c : cases) {
    listing += c.line + "\n";
    want += std::to_string(++k) + "[" + c.message + "]\r\n";
  }
  Result r = Compile({"/B-", "/W-", "FOO.PAS"}, listing, o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Macros(), want);
}

// With every error on, more errors than 16 bits count all reach the list,
// each with its number.
TEST_F(Listing, EveryErrorPastThe16BitRange) {
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 780, Field("$K $S"));
  PatchBlock(copy, 3491, "\x02");
  Options o;
  o.program = copy;
  std::string listing, want;
  for (int i = 1; i <= 32800; ++i) {
    listing += "FOO.PAS(" + std::to_string(i) + ") E\n";
    want += std::to_string(i) + " " + std::to_string(i) + "\r\n";
  }
  Result r = Compile({"/B-", "/W-", "FOO.PAS"}, listing, o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Macros() == want) << Macros().size() << " bytes instead of " << want.size();
}

// A row with a lead-in string: the line is the number behind the lead-in,
// whatever digits the file's name and folder hold.
TEST_F(Listing, LeadInRowTakesTheLineBehindTheLeadIn) {
  WriteScript(dir.Bin() + "/m2comp", "cat listing.in\n");
  mkdir((dir / "src2").c_str(), 0755);
  std::string file = dir / "src2/PROG1.MOD";
  WriteFile(file, "");
  Result r = Compile({"/P-", "/B-", "src2/PROG1.MOD"}, "Modula-2\nFile: " + file + ", Line 12, col 3: bad\n");
  EXPECT_EQ(r.exitCode, 1);
  std::string unique = "FILE: " + file;
  for (char& ch : unique) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(Macros(), NextPrevLines(unique) + JumpLine("1", "2", "12", "3"));
}

// Something in the way at the copy's or the macro source's name (another
// user's file, a FIFO, a folder, a link of any kind) is refused and left as
// it was, never written into; the old macro file is emptied and the listing
// stays as the compiler wrote it.
TEST_F(Listing, SomethingInTheWayOfTheCopyOrTheMacroSourceIsLeftAlone) {
  const std::string victim = dir / "victim";
  struct Case { const char* name; std::function<bool(const std::string&)> plant; const char* reason; } cases[] = {
      {"another user's file",
       [&](const std::string& at) {
         WriteFile(at, "theirs");
         return geteuid() == 0 && chown(at.c_str(), 65534, 65534) == 0;
       },
       "in the way"},
      {"a FIFO", [&](const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; }, "not a regular file"},
      {"a folder", [&](const std::string& at) { return mkdir(at.c_str(), 0755) == 0; }, "not a regular file"},
      {"a link", [&](const std::string& at) {
         WriteFile(victim, "precious");
         return symlink(victim.c_str(), at.c_str()) == 0;
       },
       "not a regular file"},
      {"a dangling link", [&](const std::string& at) { return symlink(victim.c_str(), at.c_str()) == 0; },
       "not a regular file"},
      {"a link to a folder", [&](const std::string& at) {
         return mkdir(victim.c_str(), 0755) == 0 && symlink(victim.c_str(), at.c_str()) == 0;
       },
       "not a regular file"},
      {"a link to another user's file", [&](const std::string& at) {
         WriteFile(victim, "precious");
         return geteuid() == 0 && chown(victim.c_str(), 65534, 65534) == 0 &&
                symlink(victim.c_str(), at.c_str()) == 0;
       },
       "not a regular file"},
  };
  struct Name { const char* file; const char* shown; const char* other; } names[] = {
      {"$TEV$.TMP", "$TEV$.TMP", "ERRORS.$$$"}, {"ERRORS.$$$", ".\\ERRORS.$$$", "$TEV$.TMP"}};
  for (const Name& n : names) {
    std::string temp = dir / n.file;
    for (const Case& c : cases) {
      std::string what = std::string(c.name) + " at " + n.file;
      ASSERT_EQ(system(("cd '" + dir.path() + "' && rm -rf '$TEV$.TMP' ERRORS.'$$$' victim").c_str()), 0);
      if (!c.plant(temp)) {
        std::cout << "skipped, needs root: " << what << "\n";
        continue;
      }
      struct stat before;
      ASSERT_EQ(lstat(temp.c_str(), &before), 0);
      WriteFile(dir / "ERRORS.MAC", "old macros");
      Result r = Compile({"/P-", "FOO.PAS"}, "FOO.PAS(5) Error\n");
      EXPECT_EQ(r.exitCode, 129) << what;
      EXPECT_EQ(r.out, Shown()) << what;
      EXPECT_EQ(r.err, ErrorText("Cannot create " + std::string(n.shown) + ": " + c.reason)) << what;
      struct stat after;
      if (lstat(temp.c_str(), &after) != 0) {
        ADD_FAILURE() << what << ": deleted";
        continue;
      }
      EXPECT_EQ(after.st_ino, before.st_ino) << what;
      EXPECT_EQ(after.st_mode, before.st_mode) << what;
      EXPECT_EQ(after.st_uid, before.st_uid) << what;
      if (S_ISREG(after.st_mode)) EXPECT_EQ(ReadFile(temp), "theirs") << what;
      struct stat target;
      bool hasTarget = lstat(victim.c_str(), &target) == 0;
      if (S_ISLNK(after.st_mode) && hasTarget && S_ISREG(target.st_mode))
        EXPECT_EQ(ReadFile(victim), "precious") << what;
      if (S_ISLNK(after.st_mode) && !hasTarget) EXPECT_FALSE(Exists(victim)) << what;
      if (hasTarget && S_ISDIR(target.st_mode))
        EXPECT_EQ(system(("rmdir '" + victim + "'").c_str()), 0) << what << ": written into";
      if (S_ISDIR(after.st_mode)) EXPECT_EQ(rmdir(temp.c_str()), 0) << what << ": written into";
      EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "") << what;
      EXPECT_EQ(Listed(), "FOO.PAS(5) Error\n") << what;
      EXPECT_FALSE(Exists(dir / n.other)) << what;
      EXPECT_FALSE(Exists(dir / "QMAC.args")) << what;
    }
  }
}

// A leftover of the user's own at the copy's or the macro source's name is
// replaced, not written into: a hard link to it elsewhere keeps its bytes.
TEST_F(Listing, ALeftoverOfOursAtAWorkingNameIsReplaced) {
  for (const char* name : {"ERRORS.$$$", "$TEV$.TMP"}) {
    WriteFile(dir / "kept", "kept\n");
    ASSERT_EQ(link((dir / "kept").c_str(), (dir / name).c_str()), 0) << name;
    Result r = Compile({"/P-", "FOO.PAS"}, "FOO.PAS(5) Error\n");
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.err;
    EXPECT_EQ(ReadFile(dir / "kept"), "kept\n") << name;
    EXPECT_EQ(Listed(), "\r\nFOO.PAS(" + kY + "5) Error" + std::string(63, ' ') + kY + "1\r\n") << name;
    EXPECT_NE(Macros().find(JumpLine("1", "2", "5", "")), std::string::npos) << name;
    ExpectTidy();
  }
}
