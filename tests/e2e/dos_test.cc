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
  // The folder lies on A:, a FAT floppy image, instead of C: (OUT.TXT and
  // the exit code still go to C:\FOLDER); names made folders there, or given
  // mattrib's attributes ("+h").
  bool floppy = false;
  std::map<std::string, std::string> attributes = {};
  std::vector<std::string> folders = {};      // made in the folder, on C: or A:
  std::map<std::string, std::string> links = {};  // on C:, name and the host file it leads to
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

// Error lines of other files, one in a folder make entered, and lines that
// name no file: not at the start, missing, found only by an 8.3 cut.
std::string EveryFileListing() {
  return "Turbo Pascal\r\n"
         "In file included from FOO.PAS(1)\r\n"
         "UNIT1.PAS(7,3) Error: x\r\n"
         "SUB/B.PAS(5) Warning: y\r\n"
         "make: Entering directory `C:/EVERY/SUB'\r\n"
         "B.PAS(6) Note: in sub\r\n"
         "make: Leaving directory `C:/EVERY/SUB'\r\n"
         "LONGNAMEXY.PAS(2) Error: cut\r\n"
         "MISSING.PAS(4) Error: z\r\n"
         "FOO.PAS(12) Fatal: stop\r\n";
}

// A listing whose line end (CR, or CR LF) has its CR on byte cr, the last of
// a buffer fill, followed by more than a buffer; and the copy it must give.
struct BufferEnd {
  std::string listing, copy;
  int lastRow;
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
  BufferEnd b{head + end + error + "\r\n", head + "\r\n" + marked + "\r\n", rows + 2};
  for (size_t i = 0; i < 2 * ZODADUDI_PASS_BUFFER / 100; ++i) {
    b.listing += std::string(98, 'q') + "\r\n";
    b.copy += std::string(98, 'q') + "\r\n";
    ++b.lastRow;
  }
  b.listing += error + "\r\n";
  b.copy += marked + "\r\n";
  ++b.lastRow;
  return b;
}
const size_t kPassFill = ZODADUDI_PASS_BUFFER, kOwnFill = ZODADUDI_DOS_TEXT_BUFFER;

std::map<std::string, std::string> WithFile(std::map<std::string, std::string> files,
                                            const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

// The memory block ZODADUDI.COM keeps while a child runs, in KB, from its
// link map: the end of its stack.
unsigned long KeptKb() {
  std::string map = ReadFile(kBuild + "/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map");
  size_t at = map.find("__stack_top = ");
  size_t start = map.rfind("0x", at);
  if (at == std::string::npos || start == std::string::npos) return 0;
  return (std::stoul(map.substr(start, at - start), nullptr, 16) + 1023) / 1024;
}

// A lone LF is text on DOS, also right behind a CR LF; only CR ends a line.
const std::string kLoneLf = "head\r\nchatter\nFOO.PAS(3) x\r\nFOO.PAS(5,2)\nmore\r\nok\r\n\nFOO.PAS(7) y\r\n";

// A listing whose copy fills the pass memory's buffer: its first write is a
// whole buffer.
std::string BigListing() {
  std::string l = kListing;
  for (int i = 0; i < 100; ++i) l += std::string(98, 'q') + "\r\n";
  return l;
}

// Working names of exactly 79 characters, the DOS capacity, in FOLDER.
std::string Name79(const std::string& folder, const std::string& name) {
  std::string tail = "..\\" + folder + "\\" + name, dots;
  while (dots.size() + tail.size() < 79) dots += ".\\";
  return dots + tail;
}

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
      {"EVERY", {"MD SUB", "ECHO x> SUB\\B.PAS"}, "C:\\ZE.COM FOO.PAS", {},
       {{"FOO.PAS", ""}, {"UNIT1.PAS", ""}, {"LONGNAME.PAS", ""}, {"LISTING.IN", EveryFileListing()}}},
      {"EVERYW", {}, "C:\\ZE.COM /W+ FOO.PAS", {},
       {{"FOO.PAS", ""}, {"UNIT1.PAS", ""}, {"LISTING.IN", "UNIT1.PAS(7,3) Error: x\r\nFOO.PAS(2)\r\n"}}},
      {"EVERYDEF", {}, "C:\\ZE.COM /S /Q-", {}, {}},
      // The pass memory's buffers, then the program's own when little memory
      // is left for the pass (HOG leaves the program the block it keeps and
      // 10 KB: room for the compiler, too little for the pass's 16 KB).
      {"BUFCR", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(kPassFill - 1, "\r").listing}}},
      {"BUFCRLF", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(2 * kPassFill - 1, "\r\n").listing}}},
      {"OWNCRLF", {}, "C:\\BIN\\HOG.COM " + std::to_string(KeptKb() + 10) + " C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(kOwnFill - 1, "\r\n").listing}}},
      // DOS keeps E.$$$ of E.$$$X: the copy's usual name is the listing.
      {"LONGEXT", {}, "C:\\ZODADUDI.COM /P- /OE.$$$X FOO.PAS", {}, source},
      {"USERBAK", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {}, WithFile(source, "ERRORS.$$B", "mine")},
      {"LSTBAK", {}, "C:\\ZODADUDI.COM /P- /OX.$$B FOO.PAS", {}, source},
      // No keyboard behind standard input: the pauses do not wait.
      {"NULIN", {}, "C:\\ZODADUDI.COM /S FOO.PAS <NUL", {}, {}},
      {"FILEIN", {}, "C:\\ZODADUDI.COM /Z <EMPTY.TXT", {}, {{"EMPTY.TXT", ""}}},
      {"LONELF", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {}, {{"FOO.PAS", ""}, {"LISTING.IN", kLoneLf}}},
      // Only TMP is TMP: not TMPX, TMPDIR or TM, wherever they stand.
      {"TMPX", {"SET TMP=", "SET TMPX=C:\\TEMPX", "SET TMPDIR=C:\\TEMPD", "SET TM=C:\\TM"},
       "C:\\ZODADUDI.COM /P- FOO.PAS", {"SET TMPX=", "SET TMPDIR=", "SET TM="}, source},
      {"TMPLAST", {"SET TMPDIR=C:\\TEMPD", "SET TMP=C:\\TMPLAST\\T"}, "C:\\ZODADUDI.COM /P- FOO.PAS",
       {"SET TMP=", "SET TMPDIR="}, source, false, {}, {"T"}},
      // Names of the full 79 characters are kept whole.
      {"O79", {}, "C:\\ZODADUDI.COM /O" + Name79("O79", "ERRORS.LST") + " FOO.PAS", {}, source},
      {"M79", {}, "C:\\ZODADUDI.COM /M" + Name79("M79", "ERRORS.MAC") + " FOO.PAS", {}, source},
      // A lead-in row: the digits of the file's name are not the line.
      {"MODROW", {}, "C:\\ZODADUDI.COM /P- PROG1.MOD", {},
       {{"PROG1.MOD", ""}, {"LISTING.IN", "Modula-2\r\nFile: C:\\MODROW\\PROG1.MOD, Line 12, col 3: bad\r\n"}}},
      // What stands at the listing's or the copy's name, on a host folder
      // and on a FAT disk, where every file DOS wrote has the archive bit.
      {"LSTDIR", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {}, {{"FOO.PAS", ""}}, false, {}, {"ERRORS.LST"}},
      {"FATDIR", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {}, {{"FOO.PAS", ""}}, true, {}, {"ERRORS.LST"}},
      {"COPYDIR", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {}, {{"FOO.PAS", ""}, {"LISTING.IN", kListing}},
       false, {}, {"ERRORS.$$$"}},
      // A disk that takes no byte: the host's /dev/full answers every write
      // with ENOSPC. (DOSBox's own FAT disks lose data once full.)
      {"DEVFULL", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", BigListing()}, {"ERRORS.MAC", "old"}}, false, {}, {},
       {{"ERRORS.$$$", "/dev/full"}}},
      {"ARCH", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", kListing}, {"ERRORS.LST", "old listing\r\n"}}, true},
      {"HIDDEN", {}, "C:\\ZODADUDI.COM /P- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", kListing}, {"ERRORS.LST", "old listing\r\n"}}, true,
       {{"ERRORS.LST", "+h +s"}}},
      // Runs that stop before their pass, and one without error lines and
      // without a macro file before.
      {"NOROW", {}, "C:\\ZODADUDI.COM /P- FOO.XYZ", {}, {{"ERRORS.MAC", "old macros"}}},
      {"NOSHELLM", {"SET COMSPEC=C:\\NONE.COM"}, "C:\\ZODADUDI.COM /P- FOO.PAS",
       {"SET COMSPEC=C:\\ZCMD.COM"}, {{"FOO.PAS", ""}, {"LISTING.IN", kListing}, {"ERRORS.MAC", "old macros"}}},
      {"NOMAC", {}, "C:\\ZODADUDI.COM FOO.PAS", {}, {{"FOO.PAS", ""}, {"LISTING.IN", "fine\r\n"}}},
      // The plain list: no QMAC, the list renamed over the old macro file the
      // backup way; TMP names no folder, and nothing is made there.
      {"PLAIN", {"SET TMP=C:\\NONE"}, "C:\\ZL.COM /P- FOO.PAS", {"SET TMP="},
       WithFile(WithFile(source, "ERRORS.MAC", "old macros"), "$TEV$.TMB", "mine")},
      {"PLAINDIR", {"MD LIST.DIR", "ECHO kept> LIST.DIR\\KEEP.TXT"}, "C:\\ZL.COM /P- /MLIST.DIR FOO.PAS", {},
       source},
      {"PLAINDEF", {}, "C:\\ZL.COM /S /Q-", {}, {}},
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
    WriteFile(c / "BIN/M2COMP.COM", ReadFile(kBuild + "/TPC.COM"));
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
    // Every file too, and $G in the template.
    WriteFile(c / "ZE.TOML",
              "gnu_positions = true\nevery_error = true\nevery_file = true\n[flags]\nB = false\n"
              "W = false\n[macros.jump_to_error]\nline1 = \"$K $G:$S$Y: $X\"\nline2 = \"\"\n");
    o.args = {"apply", c / "ZODADUDI.COM", c / "ZE.TOML", "--output", c / "ZE.COM"};
    installedEvery_ = Invoke(o);
    // The plain list with no QMAC command line; one short line per error.
    WriteFile(c / "ZL.TOML",
              "plain_list = true\nqmac_command = \"\"\n[flags]\nB = false\n"
              "[macros.jump_to_error]\nline1 = \"$K $S $T\"\nline2 = \"\"\n"
              "[macros.next_error]\nline1 = \"\"\nline2 = \"\"\n"
              "[macros.prev_error]\nline1 = \"\"\nline2 = \"\"\n");
    o.args = {"apply", c / "ZODADUDI.COM", c / "ZL.TOML", "--output", c / "ZL.COM"};
    installedPlain_ = Invoke(o);

    // DOSBox's autoexec holds only a few KB: the run is a batch file of its own.
    std::string batch = "SET COMSPEC=C:\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\n";
    prepared_ = Sh("mformat -C -f 1440 -i '" + Floppy() + "' ::") == 0;
    batch += "imgmount a " + Floppy() + " -t floppy\n";
    for (const DosCase& k : Cases()) {
      mkdir((c / k.folder).c_str(), 0755);
      std::string here;  // where the case's own files go
      if (k.floppy) {
        here = "C:\\" + k.folder + "\\";
        prepared_ = prepared_ && ToFloppy(k);
        batch += DosMark(k.folder) + "\nA:\nCD \\" + k.folder + "\n";
      } else {
        for (const auto& f : k.files) WriteFile(c / (k.folder + "/" + f.first), f.second);
        for (const std::string& d : k.folders) mkdir((c / (k.folder + "/" + d)).c_str(), 0755);
        for (const auto& l : k.links)
          prepared_ = symlink(l.second.c_str(), (c / (k.folder + "/" + l.first)).c_str()) == 0 && prepared_;
        batch += DosMark(k.folder) + "\nCD \\" + k.folder + "\n";
      }
      for (const std::string& l : k.before) batch += l + "\n";
      batch += k.command + " > " + here + "OUT.TXT\n";
      for (int level : {1, 2, 129, 130})
        batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO yes> " + here + "R" + std::to_string(level) +
                 ".TXT\n";
      for (const std::string& l : k.after) batch += l + "\n";
      if (k.floppy) batch += "C:\n";
    }
    batch += DosMark("END") + "\nexit\n";
    WriteFile(c / "RUN.BAT", CrLf(batch));
    WriteFile(c / "dosbox.conf", "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c " + c.path() +
                                     "\nc:\nC:\\RUN.BAT\nexit\n");
    for (std::string k : {"ARCH", "HIDDEN"}) oldListingAttributes_[k] = FloppyAttributes(k + "/ERRORS.LST");
    dosboxFailure_ = RunDosBox(c.path(), c / "dosbox.conf", c / "dosbox.log");
    // What the floppy cases left, beside their OUT.TXT.
    for (const DosCase& k : Cases())
      if (k.floppy)
        prepared_ = Sh("mcopy -s -n -i '" + Floppy() + "' '::/" + k.folder + "/*' '" + (c / k.folder) + "/'") == 0 &&
                      prepared_;
  }
  static void TearDownTestSuite() { drive_.reset(); }

  static int Sh(const std::string& cmd) { return system(cmd.c_str()); }
  static std::string Floppy() { return *drive_ / "A.IMG"; }
  // Puts a case's folder and files on the floppy image.
  static bool ToFloppy(const DosCase& k) {
    std::string img = "-i '" + Floppy() + "' ";
    std::string at = "::/" + k.folder;
    if (Sh("mmd " + img + at) != 0) return false;
    TempDir staging;
    for (const auto& f : k.files) {
      WriteFile(staging / f.first, f.second);
      if (Sh("mcopy " + img + "'" + (staging / f.first) + "' " + at + "/") != 0) return false;
    }
    for (const std::string& d : k.folders)
      if (Sh("mmd " + img + at + "/" + d) != 0) return false;
    for (const auto& a : k.attributes)
      if (Sh("mattrib " + img + a.second + " " + at + "/" + a.first) != 0) return false;
    return true;
  }
  // mattrib's view of an entry on the floppy image ("A" the archive bit).
  static std::string FloppyAttributes(const std::string& name) {
    std::string out = *drive_ / "attributes.txt";
    Sh("mattrib -i '" + Floppy() + "' '::/" + name + "' >'" + out + "' 2>&1");
    std::string line = ReadFile(out);
    return line.substr(0, line.find("::/"));
  }

 protected:
  void SetUp() override {
    ASSERT_EQ(system("command -v dosbox >/dev/null"), 0) << "DOSBox (package dosbox) is needed";
    ASSERT_EQ(dosboxFailure_, "") << ReadFile(*drive_ / "dosbox.log");
    ASSERT_TRUE(prepared_) << "the drives could not be prepared; the floppy image needs mtools (package mtools)";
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
  static std::string dosboxFailure_;
  static bool prepared_;
  static std::map<std::string, std::string> oldListingAttributes_;
  static Result installed_;
  static Result installedGnu_;
  static Result installedEvery_;
  static Result installedPlain_;
};

std::unique_ptr<TempDir> Dos::drive_;
std::string Dos::dosboxFailure_;
bool Dos::prepared_ = false;
std::map<std::string, std::string> Dos::oldListingAttributes_;
Result Dos::installed_;
Result Dos::installedGnu_;
Result Dos::installedEvery_;
Result Dos::installedPlain_;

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

// Every file: the error lines of other files get jump macros naming them
// ($G), relative names from the folder make entered, '/' as '\\'; a name
// that DOS finds only by its 8.3 cut names no file. The copy marks them all.
TEST_F(Dos, EveryFileNamesTheFileOfEachError) {
  ASSERT_EQ(installedEvery_.exitCode, 0) << installedEvery_.err;
  EXPECT_EQ(ExitCode("EVERY"), 1);
  EXPECT_EQ(File("EVERY", "MACRO.SRC"),
            "1 C:\\EVERY\\UNIT1.PAS:7:3: Error: x\r\n"
            "2 C:\\EVERY\\SUB\\B.PAS:5: Warning: y\r\n"
            "3 C:\\EVERY\\SUB\\B.PAS:6: Note: in sub\r\n"
            "4 C:\\EVERY\\FOO.PAS:12: Fatal: stop\r\n");
  EXPECT_EQ(File("EVERY", "ERRORS.LST"), EveryFileListing());
  EXPECT_EQ(ExitCode("EVERYW"), 1);
  EXPECT_EQ(File("EVERYW", "ERRORS.LST"),
            "\r\nUNIT1.PAS(\xFF" "7,\xFF" "3) Error: x\r\nFOO.PAS(\xFF" "2)" + std::string(69, ' ') + "\xFF" "1\r\n");
  std::string macros = File("EVERYW", "MACRO.SRC");
  EXPECT_NE(macros.find("\r\n1 C:\\EVERYW\\UNIT1.PAS:7:3: Error: x\r\n2 C:\\EVERYW\\FOO.PAS:2: \r\n"),
            std::string::npos) << macros;
  std::string screen = File("EVERYDEF", "OUT.TXT");
  std::string tail = "QEdit macro creation is disabled\r\nExtensions in force: GNU positions, every error, every file\r\n";
  ASSERT_GE(screen.size(), tail.size());
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
}

// A CR or CR LF on the last byte of a buffer fill, with the pass memory's
// buffers and, when the program cannot have that memory, with its own.
TEST_F(Dos, ALineEndOnTheLastByteOfABufferFill) {
  struct Case { std::string folder; size_t cr; std::string end; } cases[] = {
      {"BUFCR", kPassFill - 1, "\r"}, {"BUFCRLF", 2 * kPassFill - 1, "\r\n"},
      {"OWNCRLF", kOwnFill - 1, "\r\n"}};
  for (const Case& c : cases) {
    BufferEnd b = AtBufferEnd(c.cr, c.end);
    EXPECT_EQ(ExitCode(c.folder), 1) << c.folder;
    EXPECT_TRUE(File(c.folder, "ERRORS.LST") == b.copy) << c.folder;
    std::string macros = File(c.folder, "MACRO.SRC");
    EXPECT_NE(macros.find(JumpLine("1", std::to_string(b.lastRow - 2 * kPassFill / 100 - 1), "12", "5")),
              std::string::npos) << c.folder << macros;
    EXPECT_NE(macros.find(JumpLine("2", std::to_string(b.lastRow), "12", "5")), std::string::npos)
        << c.folder << macros;
  }
  // Too little memory was left for the pass memory's 16 KB.
  std::string seen = File("OWNCRLF", "MEM.TXT");
  ASSERT_FALSE(seen.empty()) << "the compiler did not run";
  int freeKb = std::atoi(seen.c_str());
  EXPECT_LT(freeKb, 16) << freeKb << " KB: free memory seen by the compiler under HOG, in KB";
}

// The working names as DOS stores them: the copy is never the listing, and
// the backup of the replace is never a file that was there before.
TEST_F(Dos, CopyAndBackupNeverMeetAnotherFile) {
  std::string annotated = "Turbo Pascal\r\n\r\nFOO.PAS(\xFF" "12): Error 3: Unknown identifier." +
                          std::string(38, ' ') + "\xFF" "1\r\n";
  struct Case { const char* folder; const char* listing; std::vector<std::string> gone; } cases[] = {
      {"LONGEXT", "E.$$$", {"E.$$C", "E.$$B"}},
      {"USERBAK", "ERRORS.LST", {"ERRORS.$$$", "ERRORS.$$C"}},
      {"LSTBAK", "X.$$B", {"X.$$$", "X.$$C"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExitCode(c.folder), 1) << c.folder << "\n" << File(c.folder, "OUT.TXT");
    EXPECT_EQ(File(c.folder, c.listing), annotated) << c.folder;
    EXPECT_NE(File(c.folder, "MACRO.SRC").find("@1 MacroBegin"), std::string::npos) << c.folder;
    for (const std::string& name : c.gone) EXPECT_FALSE(Has(c.folder, name)) << c.folder << " " << name;
    EXPECT_FALSE(Has(c.folder, "$TEV$.TMP")) << c.folder;
  }
  EXPECT_EQ(File("USERBAK", "ERRORS.$$B"), "mine");
}

TEST_F(Dos, PausesDoNotWaitWithoutAKeyboard) {
  EXPECT_EQ(File("NULIN", "OUT.TXT"),
            CrLf(DefaultsScreen("C:\\NULIN", true, ".\\ERRORS.LST", "$TEV$.TMP", ".\\ERRORS.MAC",
                                "QMAC .\\ERRORS.MAC $TEV$.TMP B N", true)));
  EXPECT_EQ(ExitCode("NULIN"), 0);
  EXPECT_EQ(File("FILEIN", "OUT.TXT"),
            CrLf(ErrorLine("Unrecognized command switch \"Z\"", true) + UsageScreen()));
  EXPECT_EQ(ExitCode("FILEIN"), 129);
}

// A lone LF does not end a line on DOS: the rows and the copy show it.
TEST_F(Dos, ALoneLineFeedIsText) {
  EXPECT_EQ(ExitCode("LONELF"), 1);
  const std::string y = "\xFF";
  EXPECT_EQ(File("LONELF", "ERRORS.LST"),
            "head\r\nchatter\nFOO.PAS(" + y + "3) x" + std::string(59, ' ') + y + "1\r\nFOO.PAS(" + y + "5," +
                y + "2)\nmore\r\nok\r\n\nFOO.PAS(" + y + "7) y" + std::string(66, ' ') + y + "1\r\n");
  EXPECT_EQ(File("LONELF", "MACRO.SRC"), StartupLines("C:\\LONELF\\FOO.PAS", ".\\ERRORS.LST", "2", "3", "") +
                                             NextPrevLines("FOO.PAS") + JumpLine("1", "2", "3", "") +
                                             JumpLine("2", "3", "5", "2") + JumpLine("3", "5", "7", ""));
}

TEST_F(Dos, OnlyTmpNamesTheTemporaryFolder) {
  EXPECT_EQ(File("TMPX", "QMAC.ARG"), " .\\ERRORS.MAC $TEV$.TMP B N");
  EXPECT_EQ(ExitCode("TMPX"), 1);
  EXPECT_EQ(File("TMPLAST", "QMAC.ARG"), " .\\ERRORS.MAC C:\\TMPLAST\\T\\$TEV$.TMP B N");
  EXPECT_EQ(ExitCode("TMPLAST"), 1);
}

// /O and /M values of 79 characters, the DOS capacity, are used whole.
TEST_F(Dos, WorkingNamesOfTheFullCapacity) {
  std::string listing = Name79("O79", "ERRORS.LST"), macros = Name79("M79", "ERRORS.MAC");
  ASSERT_EQ(listing.size(), 79u);
  ASSERT_EQ(macros.size(), 79u);
  EXPECT_EQ(File("O79", "OUT.TXT"), "tpc /q    C:\\O79\\FOO.PAS   >" + listing +
                                        "\r\n\r\nQMAC .\\ERRORS.MAC $TEV$.TMP B N\r\n\r\n\r\n"
                                        "ZODADUDI:  Macro file created for QEdit\r\n");
  EXPECT_EQ(ExitCode("O79"), 1);
  EXPECT_EQ(File("O79", "ERRORS.LST"), "Turbo Pascal\r\n\r\nFOO.PAS(\xFF" "12): Error 3: Unknown identifier." +
                                           std::string(38, ' ') + "\xFF" "1\r\n");
  EXPECT_EQ(File("O79", "MACRO.SRC"), StartupLines("C:\\O79\\FOO.PAS", listing, "3", "12", "") +
                                          NextPrevLines("FOO.PAS") + JumpLine("1", "3", "12", ""));
  EXPECT_EQ(File("M79", "QMAC.ARG"), " " + macros + " $TEV$.TMP B N");
  EXPECT_EQ(ExitCode("M79"), 1);
}

TEST_F(Dos, LeadInRowTakesTheLineBehindTheLeadIn) {
  EXPECT_EQ(ExitCode("MODROW"), 1);
  EXPECT_EQ(File("MODROW", "TPC.ARG"), " C:\\MODROW\\PROG1.MOD");
  EXPECT_EQ(File("MODROW", "MACRO.SRC"),
            StartupLines("C:\\MODROW\\PROG1.MOD", ".\\ERRORS.LST", "2", "12", "3") +
                NextPrevLines("FILE: C:\\MODROW\\PROG1.MOD") + JumpLine("1", "2", "12", "3"));
}

// What stands in the way of the run's own files, and a disk that is full:
// the run stops with the reason, the listing as the compiler left it.
TEST_F(Dos, FilesInTheWayAndAFullDisk) {
  struct Case { std::string folder, out, listing; } cases[] = {
      {"LSTDIR", "ZODADUDI Error:  Cannot read .\\ERRORS.LST: not a regular file\r\n\a", ""},
      {"FATDIR", "ZODADUDI Error:  Cannot read .\\ERRORS.LST: not a regular file\r\n\a", ""},
      // DOSBox gives its own reason for the folder (file not found).
      {"COPYDIR", "tpc /q    C:\\COPYDIR\\FOO.PAS   >.\\ERRORS.LST\r\n\r\nZODADUDI Error:  Cannot create .\\ERRORS.$$$: ",
       kListing},
      {"DEVFULL", "tpc /q    C:\\DEVFULL\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
                  "ZODADUDI Error:  Cannot write .\\ERRORS.$$$: disk full\r\n\a", BigListing()},
  };
  for (const Case& c : cases) {
    std::string out = File(c.folder, "OUT.TXT");
    if (c.folder == "COPYDIR")
      EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.folder;
    else
      EXPECT_EQ(out, c.out) << c.folder;
    EXPECT_EQ(ExitCode(c.folder), 129) << c.folder;
    EXPECT_EQ(Has(c.folder, "TPC.ARG"), !c.listing.empty()) << c.folder;
    if (!c.listing.empty()) EXPECT_TRUE(File(c.folder, "ERRORS.LST") == c.listing) << c.folder;
    EXPECT_FALSE(Has(c.folder, "$TEV$.TMP")) << c.folder;
    EXPECT_FALSE(Has(c.folder, "QMAC.ARG")) << c.folder;
  }
  EXPECT_EQ(File("DEVFULL", "ERRORS.MAC"), "");
  EXPECT_FALSE(Has("DEVFULL", "ERRORS.$$$"));
}

// An old listing on a FAT disk carries the archive bit, and may be hidden:
// it is a regular file all the same, deleted and replaced by the run's copy.
TEST_F(Dos, OldListingOnAFatDisk) {
  EXPECT_NE(oldListingAttributes_["ARCH"].find('A'), std::string::npos) << oldListingAttributes_["ARCH"];
  EXPECT_NE(oldListingAttributes_["HIDDEN"].find('H'), std::string::npos) << oldListingAttributes_["HIDDEN"];
  for (std::string k : {"ARCH", "HIDDEN"}) {
    EXPECT_EQ(ExitCode(k), 1) << k << File(k, "OUT.TXT");
    EXPECT_EQ(File(k, "ERRORS.LST"), "Turbo Pascal\r\n\r\nFOO.PAS(\xFF" "12): Error 3: Unknown identifier." +
                                         std::string(38, ' ') + "\xFF" "1\r\n") << k;
    EXPECT_EQ(File(k, "MACRO.SRC"), StartupLines("A:\\" + k + "\\FOO.PAS", ".\\ERRORS.LST", "3", "12", "") +
                                        NextPrevLines("FOO.PAS") + JumpLine("1", "3", "12", "")) << k;
    EXPECT_FALSE(Has(k, "ERRORS.$$$")) << k;
    EXPECT_FALSE(Has(k, "ERRORS.$$B")) << k;
  }
}

// No stale macro file after a run that stopped before its pass; none is
// made where none was.
TEST_F(Dos, StoppedRunsLeaveNoStaleMacroFile) {
  EXPECT_EQ(File("NOROW", "OUT.TXT"),
            "ZODADUDI Error:  No matching command line found for extension \"XYZ\"\r\n\a");
  EXPECT_EQ(ExitCode("NOROW"), 129);
  EXPECT_TRUE(Has("NOROW", "ERRORS.MAC"));
  EXPECT_EQ(File("NOROW", "ERRORS.MAC"), "");
  EXPECT_EQ(ExitCode("NOSHELLM"), 129);
  EXPECT_TRUE(Has("NOSHELLM", "ERRORS.MAC"));
  EXPECT_EQ(File("NOSHELLM", "ERRORS.MAC"), "");
  EXPECT_EQ(ExitCode("NOMAC"), 0);
  EXPECT_FALSE(Has("NOMAC", "ERRORS.MAC"));
}

// The plain list: the macro source becomes the macro file with CR LF line
// ends, no QMAC line is shown and no QMAC started; a folder at the macro
// file's name is refused and left as it was.
TEST_F(Dos, PlainListTakesTheMacroFilesPlace) {
  ASSERT_EQ(installedPlain_.exitCode, 0) << installedPlain_.err;
  EXPECT_EQ(File("PLAIN", "OUT.TXT"), "tpc /q    C:\\PLAIN\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
                                      "\r\nZODADUDI:  Macro file created for QEdit\r\n");
  EXPECT_EQ(ExitCode("PLAIN"), 1);
  EXPECT_EQ(File("PLAIN", "ERRORS.MAC"), "1 12 .\\$TEV$.TMP\r\n");
  EXPECT_EQ(File("PLAIN", "$TEV$.TMB"), "mine");
  EXPECT_FALSE(Has("PLAIN", "QMAC.ARG"));
  for (std::string gone : {"$TEV$.TMP", "$TEV$.TMC", "ERRORS.$$$"}) EXPECT_FALSE(Has("PLAIN", gone)) << gone;
  EXPECT_FALSE(Exists(*drive_ / "NONE"));

  EXPECT_EQ(File("PLAINDIR", "OUT.TXT"), "tpc /q    C:\\PLAINDIR\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
                                         "ZODADUDI Error:  Cannot replace LIST.DIR: not a regular file\r\n\a");
  EXPECT_EQ(ExitCode("PLAINDIR"), 129);
  EXPECT_EQ(File("PLAINDIR", "LIST.DIR/KEEP.TXT"), "kept\r\n");
  EXPECT_FALSE(Has("PLAINDIR", "$TEV$.TMP"));
  EXPECT_FALSE(Has("PLAINDIR", "QMAC.ARG"));

  std::string screen = File("PLAINDEF", "OUT.TXT");
  std::string tail = "QEdit macro creation is disabled\r\nExtensions in force: plain list\r\n";
  ASSERT_GE(screen.size(), tail.size());
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
}
