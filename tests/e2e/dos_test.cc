// ZODADUDI.COM in DOSBox: one headless DOSBox run carries out every case of
// this file in a folder of its own, with stand-in TPC and QMAC programs and
// ZCMD.COM as COMSPEC; the checks then read the files it left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>

#include "e2e/harness.h"
#include "e2e/macros.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const std::string kBuild = ZODADUDI_BUILD_DIR;

struct DosCase {
  std::string folder;                         // C:\FOLDER, the current folder of the run
  std::vector<std::string> before;            // batch lines before the run
  std::string command;                        // output goes to OUT.TXT
  std::vector<std::string> after;             // batch lines after the exit code is taken
  std::map<std::string, std::string> files;   // put into the folder first
};

const std::string kListing = "Turbo Pascal\r\n\r\nFOO.PAS(12): Error 3: Unknown identifier.\r\n";

// Lines past the 255 bytes that recognition sees: one plain, one with an
// error whose trailer must follow the whole line.
std::string LongLine(char c) { return std::string(400, c); }
std::string LongListing() {
  return LongLine('a') + "\r\nFOO.PAS(7): " + LongLine('b') + "\r\n";
}

// GNU-style positions and more errors than the jump macros of old could take.
std::string GnuListing() {
  std::string l = "FOO.PAS: In function 'read_v2':\r\n";
  for (int i = 1; i <= 13; ++i) l += "FOO.PAS:" + std::to_string(i) + ":" + std::to_string(i + 1) + ": e" + std::to_string(i) + "\r\n";
  return l + "foo.pas(20) Fatal: stop\r\n";
}

// A listing whose line end (CR, or CR LF) has its CR on byte cr, the last of
// a buffer fill, followed by more than a buffer; and the copy it must give,
// with the listing rows of its two errors.
struct BufferEnd {
  std::string listing, copy;
  int firstRow, secondRow;
};
BufferEnd AtBufferEnd(size_t cr, const std::string& end) {
  const std::string error = "FOO.PAS(12,5): error here";
  const std::string marked = "FOO.PAS(\xFF" "12,\xFF" "5): error here";
  std::string head;
  int rows = 0;
  while (head.size() + 200 < cr) {
    head += std::string(97, 'x') + "\r\n";
    ++rows;
  }
  head += std::string(cr - head.size(), 'y');
  BufferEnd b{head + end + error + "\r\n", head + "\r\n" + marked + "\r\n", rows + 2, rows + 2};
  for (size_t i = 0; i < 2 * ZODADUDI_PASS_BUFFER / 100; ++i) {
    b.listing += std::string(98, 'q') + "\r\n";
    b.copy += std::string(98, 'q') + "\r\n";
    ++b.secondRow;
  }
  b.listing += error + "\r\n";
  b.copy += marked + "\r\n";
  ++b.secondRow;
  return b;
}

// Lines of 256 bytes whose CRs end every sector, their LFs starting the
// next: each buffer fill that is whole sectors ends on a CR, whatever the
// size the pass picked, and an error line follows. Every line but the first
// is an error, short enough to be read in place.
BufferEnd AtEverySectorEnd(int lines) {
  const std::string error = "FOO.PAS(12,5): error here" + std::string(229, 'e');
  const std::string marked = "FOO.PAS(\xFF" "12,\xFF" "5): error here" + std::string(229, 'e');
  BufferEnd b{std::string(255, 'y') + "\r\n", std::string(255, 'y') + "\r\n", 2, 3};
  for (int i = 2; i <= lines; ++i) {
    b.listing += error + "\r\n";
    b.copy += marked + "\r\n";
  }
  return b;
}

// ZODADUDI.COM's block while it runs (image, globals and stack), in
// paragraphs, as its link map gives it.
size_t ProgramParagraphs() {
  std::string map = ReadFile(kBuild + "/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map");
  size_t at = map.find("__stack_top = ");
  size_t line = map.rfind('\n', at) + 1;
  return (std::stoul(map.substr(line, at - line), nullptr, 16) + 15) / 16;
}
// Each pass buffer in DOSBox, where nothing lies behind the program: half
// the room up to the segment's end, in whole sectors, at most the build's.
size_t PassFill() {
  size_t half = (0x0FFF - ProgramParagraphs()) * 16 / 2;
  return half >= ZODADUDI_PASS_BUFFER ? ZODADUDI_PASS_BUFFER : half / 512 * 512;
}
const size_t kOwnFill = ZODADUDI_DOS_TEXT_BUFFER;

// Lines in front of the first error that the copy takes in at once: more
// than two pass buffers of them, CR LF ended or not, and lines after it.
struct Head {
  std::string listing, copy;
};
Head WithHead(const std::string& end, int lines) {
  Head h;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "UNIT" + std::to_string(i) + ".PAS(3) Note: a line of chatter in front";
    h.listing += line + end;
    h.copy += line + "\r\n";
  }
  h.listing += "FOO.PAS(9,4) Error here\r\nafter it\r\n";
  h.copy += "FOO.PAS(\xFF" "9,\xFF" "4) Error here\r\nafter it\r\n";
  return h;
}
const int kHeadLines = 700;
// HOG's kilobytes that leave the program's block less than two sectors
// behind it (too little for pass buffers larger than its own), and that
// leave it 16 KB (pass buffers of some KB, less than in PassFill).
size_t TightKb() { return (ProgramParagraphs() + 2 + 63) / 64; }
size_t RoomyKb() { return TightKb() + 16; }

std::vector<DosCase> Cases() {
  std::map<std::string, std::string> source = {{"FOO.PAS", "program foo;\r\n"}, {"LISTING.IN", kListing}};
  return {
      {"USAGE", {}, "C:\\ZODADUDI.COM", {}, {}},
      {"DEFQ", {}, "C:\\ZODADUDI.COM /S /Q-", {}, {}},
      {"DEFFILE", {"C:\\BIN\\KEYS.COM x"}, "C:\\ZODADUDI.COM /S FOO.PAS", {}, {}},
      {"BADSW", {"C:\\BIN\\KEYS.COM abc"}, "C:\\ZODADUDI.COM /Z", {"C:\\BIN\\KEYS.COM"}, {}},
      {"RUN", {}, "C:\\ZODADUDI.COM FOO", {}, source},
      {"TMPRUN", {"MD C:\\TEMP", "SET TMP=C:\\TEMP"}, "C:\\ZODADUDI.COM FOO.PAS", {"SET TMP="}, source},
      {"NOERR", {}, "C:\\ZODADUDI.COM FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", "fine\r\n"}, {"ERRORS.MAC", "old macros"}}},
      {"NOSHELL", {"SET COMSPEC=C:\\NONE.COM"}, "C:\\ZODADUDI.COM /P- FOO.PAS",
       {"SET COMSPEC=C:\\ZCMD.COM"}, source},
      {"PATCHED", {}, "C:\\ZP.COM FOO.PAS", {}, source},
      {"PATCHDEF", {}, "C:\\ZP.COM /S /Q-", {}, {}},
      {"GNU", {}, "C:\\ZG.COM FOO.PAS", {}, {{"FOO.PAS", ""}, {"LISTING.IN", GnuListing()}}},
      {"CTRLZ", {}, "C:\\ZODADUDI.COM /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", "chatter\r\nFOO.PAS(3,4) x\r\nFOO.PAS(5)\x1A" "FOO.PAS(6) after\r\n"}}},
      {"GNUDEF", {}, "C:\\ZG.COM /S /Q-", {}, {}},
      {"LONGLINE", {}, "C:\\ZODADUDI.COM FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", LongListing()}}},
      // The pass memory's buffers; the program's own when too little room is
      // left behind it (HOG leaves the children a block of 20 KB below it);
      // smaller pass buffers when less room is left.
      {"BUFCR", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(PassFill() - 1, "\r").listing}}},
      {"BUFCRLF", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(2 * PassFill() - 1, "\r\n").listing}}},
      {"OWNCRLF", {}, "C:\\BIN\\HOG.COM " + std::to_string(TightKb()) + ",20 C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(kOwnFill - 1, "\r\n").listing}}},
      {"HEADCRLF", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", WithHead("\r\n", kHeadLines).listing}}},
      {"HEADCR", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", WithHead("\r", kHeadLines).listing}}},
      {"MIDCRLF", {}, "C:\\BIN\\HOG.COM " + std::to_string(RoomyKb()) + " C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtEverySectorEnd(100).listing}}},
  };
}

class Dos : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    drive_ = std::make_unique<TempDir>();
    const TempDir& c = *drive_;
    mkdir((c / "BIN").c_str(), 0755);
    for (std::string com : {"ZODADUDI.COM", "ZCMD.COM"})
      WriteFile(c / com, ReadFile(kBuild + "/" + com));
    for (std::string com : {"TPC.COM", "QMAC.COM", "KEYS.COM", "HOG.COM"})
      WriteFile(c / ("BIN/" + com), ReadFile(kBuild + "/" + com));
    // A copy with installed settings.
    WriteFile(c / "ZP.TOML",
              "insertion_character = 42\n[[extensions]]\nextension = \"PAS\"\n"
              "command = \"tpc /x $F >$O\"\nunique = \"\"\nlead_in = \"\"\n");
    Options o;
    o.program = kBuild + "/zodadudi-install";
    o.args = {"apply", c / "ZODADUDI.COM", c / "ZP.TOML", "--output", c / "ZP.COM"};
    installed_ = Invoke(o);
    // Both extension flags, and an error list for a template.
    WriteFile(c / "ZG.TOML",
              "gnu_positions = true\nevery_error = true\n[flags]\nB = false\nW = false\n"
              "[macros.jump_to_error]\nline1 = \"$K $F:$S$Y: $X\"\nline2 = \"\"\n");
    o.args = {"apply", c / "ZODADUDI.COM", c / "ZG.TOML", "--output", c / "ZG.COM"};
    installedGnu_ = Invoke(o);

    std::string batch = "mount c " + c.path() + "\nc:\nSET COMSPEC=C:\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\n";
    for (const DosCase& k : Cases()) {
      mkdir((c / k.folder).c_str(), 0755);
      for (const auto& f : k.files) WriteFile(c / (k.folder + "/" + f.first), f.second);
      batch += "CD \\" + k.folder + "\n";
      for (const std::string& l : k.before) batch += l + "\n";
      batch += k.command + " > OUT.TXT\n";
      for (int level : {1, 2, 129, 130})
        batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO yes> R" + std::to_string(level) + ".TXT\n";
      for (const std::string& l : k.after) batch += l + "\n";
    }
    batch += "exit\n";
    WriteFile(c / "dosbox.conf",
              "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\n" + batch);
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 120 dosbox -conf '" +
                      (c / "dosbox.conf") + "' -exit >'" + (c / "dosbox.log") + "' 2>&1";
    dosboxStatus_ = system(cmd.c_str());
  }
  static void TearDownTestSuite() { drive_.reset(); }

 protected:
  void SetUp() override {
    ASSERT_EQ(system("command -v dosbox >/dev/null"), 0) << "DOSBox (package dosbox) is needed";
    ASSERT_EQ(dosboxStatus_, 0) << ReadFile(*drive_ / "dosbox.log");
  }
  static std::string File(const std::string& folder, const std::string& name) {
    return ReadFile(*drive_ / (folder + "/" + name));
  }
  static bool Has(const std::string& folder, const std::string& name) {
    return Exists(*drive_ / (folder + "/" + name));
  }
  // The exit code as IF ERRORLEVEL saw it: 0, 1, 2 (2..128), 129 or 130 (130..255).
  static int ExitCode(const std::string& folder) {
    int code = 0;
    for (int level : {1, 2, 129, 130})
      if (!File(folder, "R" + std::to_string(level) + ".TXT").empty()) code = level;
    return code;
  }
  static std::unique_ptr<TempDir> drive_;
  static int dosboxStatus_;
  static Result installed_;
  static Result installedGnu_;
};

std::unique_ptr<TempDir> Dos::drive_;
int Dos::dosboxStatus_ = -1;
Result Dos::installed_;
Result Dos::installedGnu_;

}  // namespace

TEST_F(Dos, BlockLiesAtTheSameOffsetsAsInThePosixProgram) {
  std::string com = ReadFile(kBuild + "/ZODADUDI.COM"), posix = ReadFile(ProgramPath());
  long a = FindBlock(com), b = FindBlock(posix);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(com.substr(a, 3508), posix.substr(b, 3508));
}

TEST_F(Dos, InstallerShowsAndPatchesTheDosProgram) {
  ASSERT_EQ(installed_.exitCode, 0) << installed_.err;
  Options o;
  o.program = kBuild + "/zodadudi-install";
  o.args = {"show", kBuild + "/ZODADUDI.COM"};
  std::string dosShown = Invoke(o).out;
  o.args = {"show", ProgramPath()};
  std::string posixShown = Invoke(o).out;
  EXPECT_EQ(dosShown.substr(dosShown.find('\n')), posixShown.substr(posixShown.find('\n')));
}

TEST_F(Dos, UsageAndDefaultsScreens) {
  EXPECT_EQ(File("USAGE", "OUT.TXT"), CrLf(UsageScreen()));
  EXPECT_EQ(ExitCode("USAGE"), 0);
  EXPECT_EQ(File("DEFQ", "OUT.TXT"), CrLf(DefaultsScreen("", false)));
  EXPECT_EQ(File("DEFFILE", "OUT.TXT"),
            CrLf(DefaultsScreen("C:\\DEFFILE", true, ".\\ERRORS.LST", "$TEV$.TMP", ".\\ERRORS.MAC",
                                "QMAC .\\ERRORS.MAC $TEV$.TMP B N", true)));
  EXPECT_EQ(ExitCode("DEFFILE"), 0);
}

TEST_F(Dos, ErrorPausesAndDiscardsTypedAheadKeys) {
  EXPECT_EQ(File("BADSW", "OUT.TXT"),
            CrLf(ErrorLine("Unrecognized command switch \"Z\"", true) + UsageScreen()));
  EXPECT_EQ(ExitCode("BADSW"), 129);
  EXPECT_EQ(File("BADSW", "KEYLEFT.TXT"), "none");
}

TEST_F(Dos, CompileRunWithAGuessedExtension) {
  const std::string k = "RUN";
  EXPECT_EQ(File(k, "OUT.TXT"),
            "tpc /q    C:\\RUN\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
            "QMAC .\\ERRORS.MAC $TEV$.TMP B N\r\n\r\n\r\nZODADUDI:  Macro file created for QEdit\r\n");
  EXPECT_EQ(ExitCode(k), 1);
  EXPECT_NE(File(k, "TPC.ARG").find("C:\\RUN\\FOO.PAS"), std::string::npos) << File(k, "TPC.ARG");
  EXPECT_EQ(File(k, "QMAC.ARG"), " .\\ERRORS.MAC $TEV$.TMP B N");
  EXPECT_EQ(File(k, "MACRO.SRC"), StartupLines("C:\\RUN\\FOO.PAS", ".\\ERRORS.LST", "3", "12", "") +
                                      NextPrevLines("FOO.PAS") + JumpLine("1", "3", "12", ""));
  EXPECT_EQ(File(k, "ERRORS.LST"), "Turbo Pascal\r\n\r\nFOO.PAS(\xFF" "12): Error 3: Unknown identifier." +
                                       std::string(38, ' ') + "\xFF" "1\r\n");
  EXPECT_FALSE(Has(k, "ERRORS.$$$"));
  EXPECT_FALSE(Has(k, "$TEV$.TMP"));
}

TEST_F(Dos, TheChildHasRoomToRun) {
  int freeKb = std::atoi(File("RUN", "MEM.TXT").c_str());
  EXPECT_GE(freeKb, 500) << "free conventional memory seen by the compiler, in KB";
}

TEST_F(Dos, TmpHoldsTheMacroSource) {
  EXPECT_EQ(File("TMPRUN", "QMAC.ARG"), " .\\ERRORS.MAC C:\\TEMP\\$TEV$.TMP B N");
  EXPECT_NE(File("TMPRUN", "MACRO.SRC").find("@1 MacroBegin"), std::string::npos);
  EXPECT_FALSE(Exists(*drive_ / "TEMP/$TEV$.TMP"));
  EXPECT_EQ(ExitCode("TMPRUN"), 1);
}

TEST_F(Dos, NoErrorLineEmptiesTheMacroFile) {
  EXPECT_EQ(ExitCode("NOERR"), 0);
  EXPECT_EQ(File("NOERR", "ERRORS.MAC"), "");
  EXPECT_EQ(File("NOERR", "ERRORS.LST"), "fine\r\n");
  EXPECT_FALSE(Has("NOERR", "QMAC.ARG"));
}

TEST_F(Dos, ExtensionFlagsAfterTheInstaller) {
  ASSERT_EQ(installedGnu_.exitCode, 0) << installedGnu_.err;
  EXPECT_EQ(ExitCode("GNU"), 1);
  std::string want;
  for (int i = 1; i <= 13; ++i)
    want += std::to_string(i) + " C:\\GNU\\FOO.PAS:" + std::to_string(i) + ":" +
            std::to_string(i + 1) + ": e" + std::to_string(i) + "\r\n";
  want += "14 C:\\GNU\\FOO.PAS:20: Fatal: stop\r\n";
  EXPECT_EQ(File("GNU", "MACRO.SRC"), want);
  std::string screen = File("GNUDEF", "OUT.TXT");
  std::string tail = "QEdit macro creation is disabled\r\nExtensions in force: GNU positions, every error\r\n";
  ASSERT_GE(screen.size(), tail.size());
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
}

// A Ctrl-Z ends the text, also inside a line; nothing behind it is read.
TEST_F(Dos, CtrlZEndsTheListing) {
  EXPECT_EQ(ExitCode("CTRLZ"), 1);
  EXPECT_EQ(File("CTRLZ", "ERRORS.LST"),
            "chatter\r\nFOO.PAS(\xFF" "3,\xFF" "4) x\r\nFOO.PAS(\xFF" "5)" + std::string(69, ' ') +
                "\xFF" "1\r\n");
  std::string macros = File("CTRLZ", "MACRO.SRC");
  EXPECT_NE(macros.find("@2 MacroBegin"), std::string::npos) << macros;
  EXPECT_EQ(macros.find("@3 MacroBegin"), std::string::npos) << macros;
}

TEST_F(Dos, LongListingLinesAreCopiedWhole) {
  EXPECT_EQ(ExitCode("LONGLINE"), 1);
  EXPECT_EQ(File("LONGLINE", "ERRORS.LST"),
            LongLine('a') + "\r\nFOO.PAS(\xFF" "7): " + LongLine('b') + "\xFF" "1\r\n");
  EXPECT_NE(File("LONGLINE", "MACRO.SRC").find("@1 MacroBegin NextWindow BegLine GotoLine \"2\""),
            std::string::npos);
}

TEST_F(Dos, InterpreterThatCannotBeStarted) {
  EXPECT_EQ(File("NOSHELL", "OUT.TXT"),
            "tpc /q    C:\\NOSHELL\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
            "ZODADUDI Error:  DOS error on execution of target command line\r\n\a");
  EXPECT_EQ(ExitCode("NOSHELL"), 129);
  EXPECT_FALSE(Has("NOSHELL", "TPC.ARG"));
}

TEST_F(Dos, InstalledSettingsAreObeyed) {
  EXPECT_NE(File("PATCHED", "TPC.ARG").find("/x"), std::string::npos) << File("PATCHED", "TPC.ARG");
  EXPECT_NE(File("PATCHED", "ERRORS.LST").find("FOO.PAS(*12): Error 3"), std::string::npos);
  EXPECT_EQ(ExitCode("PATCHED"), 1);
  EXPECT_EQ(File("PATCHDEF", "OUT.TXT"),
            CrLf("ZODADUDI Defaults:\n\nExtension   Command Line\n" + std::string(9, '\xC4') + "   " +
                 std::string(64, '\xC4') + "\n   PAS      tpc /x $F >$O\n\nQEdit macro creation is disabled\n"));
}

// The lines in front of the first error come into the copy at once: read
// again from the listing's start, raw or with each lone CR made a CR LF;
// the listing is then read on behind the error line.
TEST_F(Dos, TheLinesBeforeTheFirstErrorComeIntoTheCopy) {
  for (std::string folder : {"HEADCRLF", "HEADCR"}) {
    Head h = WithHead(folder == "HEADCR" ? "\r" : "\r\n", kHeadLines);
    EXPECT_EQ(ExitCode(folder), 1) << folder;
    EXPECT_TRUE(File(folder, "ERRORS.LST") == h.copy) << folder;
    EXPECT_NE(File(folder, "MACRO.SRC").find(JumpLine("1", std::to_string(kHeadLines + 1), "9", "4")),
              std::string::npos)
        << folder << File(folder, "MACRO.SRC");
  }
}

// A CR or CR LF on the last byte of a buffer fill, with the pass memory's
// buffers, with the program's own when no room for larger ones is left, and
// with smaller pass buffers when less room is left.
TEST_F(Dos, ALineEndOnTheLastByteOfABufferFill) {
  struct Case { std::string folder; BufferEnd b; } cases[] = {
      {"BUFCR", AtBufferEnd(PassFill() - 1, "\r")}, {"BUFCRLF", AtBufferEnd(2 * PassFill() - 1, "\r\n")},
      {"OWNCRLF", AtBufferEnd(kOwnFill - 1, "\r\n")}, {"MIDCRLF", AtEverySectorEnd(100)}};
  for (const Case& c : cases) {
    const BufferEnd& b = c.b;
    EXPECT_EQ(ExitCode(c.folder), 1) << c.folder;
    EXPECT_TRUE(File(c.folder, "ERRORS.LST") == b.copy) << c.folder;
    std::string macros = File(c.folder, "MACRO.SRC");
    EXPECT_NE(macros.find(JumpLine("1", std::to_string(b.firstRow), "12", "5")), std::string::npos)
        << c.folder << macros;
    EXPECT_NE(macros.find(JumpLine("2", std::to_string(b.secondRow), "12", "5")),
              std::string::npos)
        << c.folder << macros;
  }
  // The compiler ran in the room HOG left it.
  for (std::string folder : {"OWNCRLF", "MIDCRLF"})
    EXPECT_FALSE(File(folder, "MEM.TXT").empty()) << folder << ": the compiler did not run";
}
