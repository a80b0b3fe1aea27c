// ZODADUDI.COM in DOSBox: headless DOSBox runs carry out the cases of this
// file, each in a folder of its own, with stand-in TPC and QMAC programs and
// ZCMD.COM as COMSPEC: every case with swapping off and again with it on, and
// the cases of swapping alone; the checks then read the files they left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "e2e/ctrl_z.h"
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
// a buffer fill, followed by more than a buffer; and the copy it must give,
// with the listing rows of its two errors. The line that the CR ends is seen
// whole, or with longLine one line runs up to it, longer than the
// recognition window.
struct BufferEnd {
  std::string listing, copy;
  int firstRow, secondRow;
};
BufferEnd AtBufferEnd(size_t cr, const std::string& end, bool longLine = false) {
  const std::string error = "FOO.PAS(12,5): error here";
  const std::string marked = "FOO.PAS(\xFF" "12,\xFF" "5): error here";
  std::string head;
  int rows = 0;
  while (!longLine && head.size() + 200 < cr) {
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

const size_t kOwnFill = ZODADUDI_DOS_TEXT_BUFFER;
size_t PassFill();
size_t TightKb();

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

// A Ctrl-Z against the ends of the pass memory's buffer fills and, under
// HOG, of the program's own: on the last byte of a fill and on the first of
// the next inside a line, behind a CR that ends a fill, behind a CR LF split
// by a fill end.
struct CtrlZCase {
  std::string folder;
  size_t z;
  std::string before;
  bool own;  // the program's own buffers
};
const std::vector<CtrlZCase>& CtrlZCases() {
  static const std::vector<CtrlZCase> cases = {
      {"ZPEND", PassFill() - 1, "a", false}, {"ZPNEXT", PassFill(), "a", false},
      {"ZPCR", PassFill(), "\r", false},    {"ZPCRLF", PassFill() + 1, "\r\n", false},
      {"ZOEND", kOwnFill - 1, "a", true},   {"ZONEXT", kOwnFill, "a", true},
      {"ZOCRLF", kOwnFill + 1, "\r\n", true},
  };
  return cases;
}
CtrlZListing CtrlZListingOf(const CtrlZCase& c) {
  return CtrlZAt(c.z, c.before, c.own ? kOwnFill : PassFill(), false);
}

std::map<std::string, std::string> WithFile(std::map<std::string, std::string> files,
                                            const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

// The memory block ZODADUDI.COM keeps while a child runs unswapped, from its
// link map: the end of its stack.
unsigned long KeptBytes() {
  std::string map = ReadFile(kBuild + "/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map");
  size_t at = map.find("__stack_top = ");
  size_t start = map.rfind("0x", at);
  if (at == std::string::npos || start == std::string::npos) return 0;
  return std::stoul(map.substr(start, at - start), nullptr, 16);
}
unsigned long KeptKb() { return (KeptBytes() + 1023) / 1024; }

// Each pass buffer in DOSBox, where nothing lies behind the program: half
// the room up to the segment's end, in whole sectors, at most the build's.
size_t ProgramParagraphs() { return (KeptBytes() + 15) / 16; }
size_t PassFill() {
  size_t half = (0x0FFF - ProgramParagraphs()) * 16 / 2;
  return half >= ZODADUDI_PASS_BUFFER ? ZODADUDI_PASS_BUFFER : half / 512 * 512;
}
// HOG's kilobytes that leave the program's block less than two sectors
// behind it (too little for pass buffers larger than its own), and that
// leave it 16 KB (pass buffers of some KB, less than in PassFill).
size_t TightKb() { return (ProgramParagraphs() + 2 + 63) / 64; }
size_t RoomyKb() { return TightKb() + 16; }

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
  std::vector<DosCase> cases = {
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
      {"BUFLONG", {}, "C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(PassFill() - 1, "\r\n", true).listing}}},
      {"OWNLONG", {}, "C:\\BIN\\HOG.COM " + std::to_string(TightKb()) + ",20 C:\\ZODADUDI.COM /P- /B- FOO.PAS", {},
       {{"FOO.PAS", ""}, {"LISTING.IN", AtBufferEnd(kOwnFill - 1, "\r", true).listing}}},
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
  for (const CtrlZCase& c : CtrlZCases()) {
    std::string run = "C:\\ZODADUDI.COM /P- /B- FOO.PAS";
    if (c.own) run = "C:\\BIN\\HOG.COM " + std::to_string(TightKb()) + ",20 " + run;
    cases.push_back({c.folder, {}, run, {}, {{"FOO.PAS", ""}, {"LISTING.IN", CtrlZListingOf(c).listing}}});
  }
  return cases;
}

// Copies of the program that a session installs from its C:\ZODADUDI.COM:
// the file's name and the settings applied.
struct Install {
  std::string name, settings;
};

// Installed settings; GNU positions, every error and an error list for a
// template; every file too and $G; the plain list: on every drive.
const std::vector<Install> kCopies = {
    {"ZP.COM",
     "insertion_character = 42\n[[extensions]]\nextension = \"PAS\"\n"
     "command = \"tpc /x $F >$O\"\nunique = \"\"\nlead_in = \"\"\n"},
    {"ZG.COM",
     "gnu_positions = true\nevery_error = true\n[flags]\nB = false\nW = false\n"
     "[macros.jump_to_error]\nline1 = \"$K $F:$S$Y: $X\"\nline2 = \"\"\n"},
    {"ZE.COM",
     "gnu_positions = true\nevery_error = true\nevery_file = true\n[flags]\nB = false\n"
     "W = false\n[macros.jump_to_error]\nline1 = \"$K $G:$S$Y: $X\"\nline2 = \"\"\n"},
    // The plain list with no QMAC command line; one short line per error.
    {"ZL.COM",
     "plain_list = true\nqmac_command = \"\"\n[flags]\nB = false\n"
     "[macros.jump_to_error]\nline1 = \"$K $S $T\"\nline2 = \"\"\n"
     "[macros.next_error]\nline1 = \"\"\nline2 = \"\"\n"
     "[macros.prev_error]\nline1 = \"\"\nline2 = \"\"\n"},
};

int Sh(const std::string& cmd) { return system(cmd.c_str()); }

// A drive C: with the programs, the stand-ins and the cases' folders, and a
// FAT floppy image as A:; all cases carried out by one headless DOSBox run of
// C:\RUN.BAT. The exit code is taken as IF ERRORLEVEL sees it.
struct Session {
  std::unique_ptr<TempDir> drive = std::make_unique<TempDir>();
  std::vector<Result> installs;
  std::vector<DosCase> cases;
  std::string failure = "not run";
  bool prepared = false;

  std::string Floppy() const { return *drive / "A.IMG"; }
  // program goes to C:\ZODADUDI.COM; conf is put in front of the config's
  // [autoexec], mounts into it before the cases.
  void Prepare(const std::string& program, const std::vector<Install>& copies, const std::vector<DosCase>& all,
               const std::string& conf = "", const std::string& mounts = "") {
    cases = all;
    const TempDir& c = *drive;
    mkdir((c / "BIN").c_str(), 0755);
    WriteFile(c / "ZODADUDI.COM", ReadFile(program));
    WriteFile(c / "ZCMD.COM", ReadFile(kBuild + "/ZCMD.COM"));
    for (std::string com : {"TPC.COM", "QMAC.COM", "KEYS.COM", "HOG.COM", "HOOK.COM"})
      WriteFile(c / ("BIN/" + com), ReadFile(kBuild + "/" + com));
    WriteFile(c / "BIN/M2COMP.COM", ReadFile(kBuild + "/TPC.COM"));
    for (const Install& copy : copies) {
      WriteFile(c / "COPY.TOML", copy.settings);
      Options o;
      o.program = kBuild + "/zodadudi-install";
      o.args = {"apply", c / "ZODADUDI.COM", c / "COPY.TOML", "--output", c / copy.name};
      installs.push_back(Invoke(o));
    }
    // DOSBox's autoexec holds only a few KB: the run is a batch file of its own.
    std::string batch = "SET COMSPEC=C:\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\n";
    prepared = Sh("mformat -C -f 1440 -i '" + Floppy() + "' ::") == 0;
    batch += "imgmount a " + Floppy() + " -t floppy\n";
    for (const DosCase& k : cases) {
      mkdir((c / k.folder).c_str(), 0755);
      std::string here;  // where the case's own files go
      if (k.floppy) {
        here = "C:\\" + k.folder + "\\";
        prepared = prepared && ToFloppy(k);
        batch += DosMark(k.folder) + "\nA:\nCD \\" + k.folder + "\n";
      } else {
        for (const auto& f : k.files) WriteFile(c / (k.folder + "/" + f.first), f.second);
        for (const std::string& d : k.folders) mkdir((c / (k.folder + "/" + d)).c_str(), 0755);
        for (const auto& l : k.links)
          prepared = symlink(l.second.c_str(), (c / (k.folder + "/" + l.first)).c_str()) == 0 && prepared;
        batch += DosMark(k.folder) + "\nCD \\" + k.folder + "\n";
      }
      for (const std::string& l : k.before) batch += l + "\n";
      batch += k.command + " > " + here + "OUT.TXT\n";
      for (int level : {1, 2, 129, 130, 255})
        batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO yes> " + here + "R" + std::to_string(level) +
                 ".TXT\n";
      for (const std::string& l : k.after) batch += l + "\n";
      if (k.floppy) batch += "C:\n";
    }
    batch += DosMark("END") + "\nexit\n";
    WriteFile(c / "RUN.BAT", CrLf(batch));
    WriteFile(c / "dosbox.conf", "[sdl]\noutput=surface\n[cpu]\ncycles=max\n" + conf + "[autoexec]\nmount c " +
                                     c.path() + "\n" + mounts + "c:\nC:\\RUN.BAT\nexit\n");
  }
  void Start() {
    const TempDir& c = *drive;
    failure = RunDosBox(c.path(), c / "dosbox.conf", c / "dosbox.log");
    // What the floppy cases left, beside their OUT.TXT.
    for (const DosCase& k : cases)
      if (k.floppy)
        prepared = Sh("mcopy -s -n -i '" + Floppy() + "' '::/" + k.folder + "/*' '" + (c / k.folder) + "/'") == 0 &&
                   prepared;
  }
  // Puts a case's folder and files on the floppy image.
  bool ToFloppy(const DosCase& k) const {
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
  std::string FloppyAttributes(const std::string& name) const {
    std::string out = *drive / "attributes.txt";
    Sh("mattrib -i '" + Floppy() + "' '::/" + name + "' >'" + out + "' 2>&1");
    std::string line = ReadFile(out);
    return line.substr(0, line.find("::/"));
  }

  std::string File(const std::string& folder, const std::string& name) const {
    return ReadFile(*drive / (folder + "/" + name));
  }
  bool Has(const std::string& folder, const std::string& name) const {
    return Exists(*drive / (folder + "/" + name));
  }
  // The exit code: 0, 1, 2 (2..128), 129, 130 (130..254) or 255.
  int ExitCode(const std::string& folder) const {
    int code = 0;
    for (int level : {1, 2, 129, 130, 255})
      if (!File(folder, "R" + std::to_string(level) + ".TXT").empty()) code = level;
    return code;
  }
  // Every regular file of a folder by name, with its bytes.
  std::map<std::string, std::string> Files(const std::string& folder) const {
    std::map<std::string, std::string> files;
    DIR* dir = opendir((*drive / folder).c_str());
    if (dir == nullptr) return files;
    while (dirent* e = readdir(dir))
      if (e->d_type == DT_REG) files[e->d_name] = File(folder, e->d_name);
    closedir(dir);
    return files;
  }
  // The largest block that TPC could allocate, in bytes.
  long FreeBytes(const std::string& folder) const { return std::atol(File(folder, "PARAS.TXT").c_str()) * 16; }
};

// A copy of the program with swapping on, in folder.
std::string SwappingCopy(const TempDir& folder) {
  WriteFile(folder / "SWAP.TOML", "swap = true\n");
  Options o;
  o.program = kBuild + "/zodadudi-install";
  o.args = {"apply", kBuild + "/ZODADUDI.COM", folder / "SWAP.TOML", "--output", folder / "ZS.COM"};
  Result r = Invoke(o);
  return r.exitCode == 0 ? folder / "ZS.COM" : "";
}

// TPC started through ZCMD as the program starts it, without the program.
const DosCase kDirect = {"DIRECT", {}, "C:\\ZCMD.COM /C C:\\BIN\\TPC.COM", {}, {{"LISTING.IN", "x\r\n"}}};

// The swap file cannot go to TMP: a read-only drive (D:, a CD-ROM), a full
// one (B:, a floppy with 20 KB free). The macro source is given a folder,
// so that only the swap file goes there. TMPOK swaps into the current folder,
// TAKEN too, where a file has the swap file's first name.
const std::map<std::string, std::string> kSwapSource = {{"FOO.PAS", "program foo;\r\n"},
                                                        {"LISTING.IN", kListing}};
std::vector<DosCase> UnswappableCases() {
  return {
      {"TMPOK", {}, "C:\\ZT.COM FOO.PAS", {}, kSwapSource},
      {"TMPCD", {"SET TMP=D:\\"}, "C:\\ZT.COM FOO.PAS", {"SET TMP="}, kSwapSource},
      {"TMPFULL", {"SET TMP=B:\\"}, "C:\\ZT.COM FOO.PAS", {"SET TMP="}, kSwapSource},
      {"TAKEN", {}, "C:\\ZT.COM FOO.PAS", {}, WithFile(kSwapSource, "ZODADUDI.$$S", "mine")},
  };
}
const Install kFolderedTemp = {"ZT.COM", "temp_file = \".\\\\$TEV$.TMP\"\n"};

// A break while the memory goes out (W) or comes back (R), a disk error
// while it goes out (C): HOOK.COM raises them; CRITREF gives the memory
// that TPC finds without the program afterwards. Then children that stay
// resident, so that the block cannot grow back: the compile command (ZR),
// QMAC (ZQ), and the compile command with Q off; and one that deletes the
// swap file (ZD).
std::vector<DosCase> ResidentCases() {
  std::map<std::string, std::string> old = {{"FOO.PAS", "program foo;\r\n"}, {"LISTING.IN", kListing},
                                            {"ERRORS.MAC", "old macros"}, {"$TEV$.TMP", "left over"}};
  return {
      {"BRKOUT", {"C:\\BIN\\HOOK.COM W"}, "C:\\ZODADUDI.COM FOO.PAS", {}, old},
      {"BRKIN", {"C:\\BIN\\HOOK.COM R"}, "C:\\ZODADUDI.COM FOO.PAS", {}, old},
      {"CRITOUT", {"C:\\BIN\\HOOK.COM C"}, "C:\\ZODADUDI.COM FOO.PAS", {}, kSwapSource},
      {"CRITREF", {}, kDirect.command, {}, kDirect.files},
      {"STAYCC", {}, "C:\\ZR.COM FOO.PAS", {}, old},
      {"STAYQ", {}, "C:\\ZQ.COM FOO.PAS", {}, old},
      {"STAYNOQ", {}, "C:\\ZR.COM /Q- FOO.PAS", {}, old},
      {"GONE", {}, "C:\\ZD.COM FOO.PAS", {}, kSwapSource},
  };
}
const std::vector<Install> kStayingCopies = {
    {"ZR.COM", "[[extensions]]\nextension = \"PAS\"\ncommand = \"hook $F >$O\"\nunique = \"\"\nlead_in = \"\"\n"},
    {"ZQ.COM", "qmac_command = \"HOOK $M $T\"\n"},
    {"ZD.COM", "[[extensions]]\nextension = \"PAS\"\ncommand = \"del ZODADUDI.$$$$S\"\nunique = \"\"\nlead_in = \"\"\n"},
};

class Dos : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    std::vector<DosCase> cases = Cases();
    cases.push_back(kDirect);
    plain_ = new Session;
    plain_->Prepare(kBuild + "/ZODADUDI.COM", kCopies, cases);
    for (std::string k : {"ARCH", "HIDDEN"}) oldListingAttributes_[k] = plain_->FloppyAttributes(k + "/ERRORS.LST");
    plain_->Start();
    installed_ = plain_->installs[0];
    installedGnu_ = plain_->installs[1];
    installedEvery_ = plain_->installs[2];
    installedPlain_ = plain_->installs[3];

    // Every case again with swapping on, with DOSBox's XMS there (the
    // swap file is used all the same; the other session has none).
    swapped_ = new Session;
    swapped_->Prepare(SwappingCopy(*swapped_->drive), kCopies, cases);
    swapped_->Start();

    // The cases of swapping alone, in a session of their own, since children
    // stay resident there: first those where the swap file cannot go to
    // TMP (DOSBox 0.74 spoils a second FAT image written after the first:
    // this session writes none on A:).
    alone_ = new Session;
    const TempDir& d = *alone_->drive;
    std::vector<Install> copies = kStayingCopies;
    copies.push_back(kFolderedTemp);
    for (Install& copy : copies) copy.settings = "swap = true\n" + copy.settings;
    cases = UnswappableCases();
    for (const DosCase& k : ResidentCases()) cases.push_back(k);
    mkdir((d / "CDROM").c_str(), 0755);
    full_ = d / "FULL.IMG";
    std::string fill = d / "FILL.BIN";
    fullMade_ = Sh("mformat -C -f 1440 -i '" + full_ + "' :: && free=$(mdir -i '" + full_ +
                   "' :: | sed -n 's/bytes free//p' | tr -cd 0-9) && head -c $((free - 20480)) /dev/zero >'" +
                   fill + "' && mcopy -i '" + full_ + "' '" + fill + "' ::FILL.BIN") == 0;
    alone_->Prepare(SwappingCopy(d), copies, cases, "[dos]\nxms=false\n",
                    "mount d " + (d / "CDROM") + " -t cdrom\nimgmount b " + full_ + " -t floppy\n");
    alone_->Start();
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete swapped_;
    delete alone_;
  }

 protected:
  void SetUp() override {
    ASSERT_EQ(system("command -v dosbox >/dev/null"), 0) << "DOSBox (package dosbox) is needed";
    for (const Session* s : {plain_, swapped_, alone_}) {
      ASSERT_EQ(s->failure, "") << ReadFile(*s->drive / "dosbox.log");
      ASSERT_TRUE(s->prepared) << "the drives could not be prepared; the floppy image needs mtools (package mtools)";
      for (const Result& r : s->installs) ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }
  static std::string File(const std::string& folder, const std::string& name) { return plain_->File(folder, name); }
  static bool Has(const std::string& folder, const std::string& name) { return plain_->Has(folder, name); }
  static int ExitCode(const std::string& folder) { return plain_->ExitCode(folder); }
  static Session* plain_;
  static Session* swapped_;
  static Session* alone_;
  static std::string full_;
  static bool fullMade_;
  static std::map<std::string, std::string> oldListingAttributes_;
  static Result installed_;
  static Result installedGnu_;
  static Result installedEvery_;
  static Result installedPlain_;
};

Session* Dos::plain_;
Session* Dos::swapped_;
Session* Dos::alone_;
std::string Dos::full_;
bool Dos::fullMade_ = false;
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
  EXPECT_FALSE(Exists(*plain_->drive / "TEMP/$TEV$.TMP"));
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
// buffers, with the program's own when no room for larger ones is left, and
// with smaller pass buffers when less room is left.
TEST_F(Dos, ALineEndOnTheLastByteOfABufferFill) {
  struct Case { std::string folder; BufferEnd b; } cases[] = {
      {"BUFCR", AtBufferEnd(PassFill() - 1, "\r")}, {"BUFCRLF", AtBufferEnd(2 * PassFill() - 1, "\r\n")},
      {"OWNCRLF", AtBufferEnd(kOwnFill - 1, "\r\n")}, {"MIDCRLF", AtEverySectorEnd(100)},
      {"BUFLONG", AtBufferEnd(PassFill() - 1, "\r\n", true)}, {"OWNLONG", AtBufferEnd(kOwnFill - 1, "\r", true)}};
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
  for (std::string folder : {"OWNCRLF", "MIDCRLF", "OWNLONG"})
    EXPECT_FALSE(File(folder, "MEM.TXT").empty()) << folder << ": the compiler did not run";
}

// Nothing behind a Ctrl-Z is read, wherever it falls against a buffer end:
// the copy ends there, the error lines behind it get no macro.
TEST_F(Dos, NothingBehindACtrlZAtABufferEndIsRead) {
  for (const CtrlZCase& c : CtrlZCases()) {
    CtrlZListing l = CtrlZListingOf(c);
    ASSERT_EQ(l.listing[c.z], '\x1A') << c.folder;
    EXPECT_EQ(ExitCode(c.folder), 1) << c.folder << "\n" << File(c.folder, "OUT.TXT");
    EXPECT_TRUE(File(c.folder, "ERRORS.LST") == l.copy) << c.folder;
    EXPECT_EQ(File(c.folder, "MACRO.SRC"), NextPrevLines("FOO.PAS") + JumpLine("1", "2", "2", "1")) << c.folder;
    EXPECT_FALSE(File(c.folder, "MEM.TXT").empty()) << c.folder << ": the compiler did not run";
  }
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

// What the program keeps while a child runs, as the largest block the child
// can allocate shows it against TPC started the same way without the
// program: all of its block unswapped, at most 4 KB swapped out.
TEST_F(Dos, SwappedOutTheProgramKeepsAtMost4KB) {
  ASSERT_TRUE(plain_->Has("DIRECT", "PARAS.TXT")) << plain_->File("DIRECT", "OUT.TXT");
  long direct = plain_->FreeBytes("DIRECT");
  EXPECT_EQ(swapped_->FreeBytes("DIRECT"), direct);
  long keptUnswapped = direct - plain_->FreeBytes("RUN");
  long keptSwapped = direct - swapped_->FreeBytes("RUN");
  EXPECT_GE(keptUnswapped, static_cast<long>(KeptBytes())) << "bytes kept unswapped";
  EXPECT_GT(keptSwapped, 0) << "bytes kept swapped out";
  EXPECT_LE(keptSwapped, 4096) << "bytes kept swapped out";
}

// A screen as it is with swapping on: the defaults screen names it last.
static std::string WithSwapNamed(const std::string& screen) {
  if (screen.find("ZODADUDI Defaults:") == std::string::npos || screen.size() < 2) return screen;
  size_t last = screen.rfind("\r\n", screen.size() - 3);
  last = last == std::string::npos ? 0 : last + 2;
  if (screen.compare(last, 21, "Extensions in force: ") == 0)
    return screen.substr(0, screen.size() - 2) + ", swap\r\n";
  return screen + "Extensions in force: swap\r\n";
}

// Swapped out, every case of the table leaves the same bytes in every file,
// on the screen (where the defaults screen names swapping) and in the exit
// code, no swap file, and the child finds the same Ctrl-C and disk-error
// handlers (VECTORS.TXT).
TEST_F(Dos, SwappingChangesNoByteOfAnyRun) {
  std::vector<std::string> folders = {"TEMP"};
  for (const DosCase& k : Cases()) folders.push_back(k.folder);
  for (const std::string& folder : folders) {
    std::map<std::string, std::string> plain = plain_->Files(folder), swapped = swapped_->Files(folder);
    for (auto* files : {&plain, &swapped}) {
      files->erase("MEM.TXT");
      files->erase("PARAS.TXT");
    }
    if (plain.count("OUT.TXT") != 0) plain["OUT.TXT"] = WithSwapNamed(plain["OUT.TXT"]);
    std::string names, swappedNames;
    for (const auto& f : plain) names += f.first + " ";
    for (const auto& f : swapped) swappedNames += f.first + " ";
    EXPECT_EQ(swappedNames, names) << folder;
    for (const auto& f : plain)
      EXPECT_TRUE(swapped[f.first] == f.second) << folder << "\\" << f.first << ":\n" << swapped[f.first];
  }
  EXPECT_TRUE(swapped_->Has("RUN", "VECTORS.TXT"));
  std::string gnu = swapped_->File("GNUDEF", "OUT.TXT");
  EXPECT_NE(gnu.find("\r\nExtensions in force: GNU positions, every error, swap\r\n"), std::string::npos) << gnu;
  // The runs did swap: the compiler had the memory.
  EXPECT_GT(swapped_->FreeBytes("RUN"), plain_->FreeBytes("RUN"));
  EXPECT_GT(swapped_->FreeBytes("TMPRUN"), plain_->FreeBytes("TMPRUN"));
}

// The swap files anywhere under a folder of the host, by path.
void SwapFilesUnder(const std::string& path, std::vector<std::string>& found) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (e->d_type == DT_DIR && name != "." && name != "..") SwapFilesUnder(path + "/" + name, found);
    if (e->d_type == DT_REG && name.rfind("ZODADUDI.$$", 0) == 0) found.push_back(path + "/" + name);
  }
  closedir(dir);
}

// No swap file stays anywhere on the drives but the one of TAKEN's that the
// run did not make.
TEST_F(Dos, NoSwapFileIsLeftBehind) {
  for (const Session* s : {swapped_, alone_}) {
    std::vector<std::string> found;
    SwapFilesUnder(s->drive->path(), found);
    for (const std::string& f : found)
      EXPECT_TRUE(f == *s->drive / "TAKEN/ZODADUDI.$$S" && ReadFile(f) == "mine") << f;
  }
}

// Where TMP cannot take the swap file, the run goes on unswapped with the
// same results and no word of it, and leaves no swap file.
TEST_F(Dos, NoSwapFileMeansNoSwapping) {
  ASSERT_TRUE(fullMade_) << "mtools (package mtools) is needed";
  std::map<std::string, std::string> swapped = alone_->Files("TMPOK");
  ASSERT_EQ(alone_->ExitCode("TMPOK"), 1) << swapped["OUT.TXT"];
  EXPECT_EQ(swapped["QMAC.ARG"], " .\\ERRORS.MAC .\\$TEV$.TMP B N");
  long unswapped = plain_->FreeBytes("RUN");
  EXPECT_GT(alone_->FreeBytes("TMPOK"), unswapped);
  for (std::string folder : {"TMPCD", "TMPFULL"}) {
    std::map<std::string, std::string> files = alone_->Files(folder);
    EXPECT_LT(std::atol(files["PARAS.TXT"].c_str()) * 16, unswapped + 1024) << folder << ": swapped";
    for (const std::string& name : {"MEM.TXT", "PARAS.TXT", "R1.TXT"}) files.erase(name);
    std::map<std::string, std::string> want;
    for (const auto& f : swapped)
      if (f.first != "MEM.TXT" && f.first != "PARAS.TXT" && f.first != "R1.TXT") {
        std::string bytes = f.second;
        for (size_t at; (at = bytes.find("TMPOK")) != std::string::npos;) bytes.replace(at, 5, folder);
        want[f.first] = bytes;
      }
    EXPECT_TRUE(files == want) << folder << ":\n" << files["OUT.TXT"];
    EXPECT_EQ(alone_->ExitCode(folder), 1) << folder;
  }
  EXPECT_TRUE(alone_->Files("CDROM").empty());
  // A file that is there is never the swap file: the next name is.
  EXPECT_EQ(alone_->ExitCode("TAKEN"), 1);
  EXPECT_EQ(alone_->File("TAKEN", "ZODADUDI.$$S"), "mine");
  EXPECT_FALSE(alone_->Has("TAKEN", "ZODADUDI.$$T"));
  EXPECT_GT(alone_->FreeBytes("TAKEN"), unswapped);
  std::string cmd = "mdir -b -i '" + full_ + "' :: >'" + (*alone_->drive / "FLOPPY.TXT") + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  EXPECT_EQ(ReadFile(*alone_->drive / "FLOPPY.TXT"), "::/FILL.BIN\n");
}

// A break while the memory goes out or comes back ends the run with 255
// and no swap file; a disk error there fails the write, and the run goes on
// unswapped.
TEST_F(Dos, TheResidentPartOwnsBreakAndDiskErrorsWhileSwapping) {
  const Session& s = *alone_;
  EXPECT_EQ(s.ExitCode("BRKOUT"), 255);
  EXPECT_EQ(s.File("BRKOUT", "OUT.TXT"), "tpc /q    C:\\BRKOUT\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n");
  EXPECT_FALSE(s.Has("BRKOUT", "TPC.ARG"));
  EXPECT_EQ(s.ExitCode("BRKIN"), 255);
  EXPECT_EQ(s.File("BRKIN", "OUT.TXT"), "tpc /q    C:\\BRKIN\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n");
  EXPECT_TRUE(s.Has("BRKIN", "TPC.ARG"));
  for (std::string folder : {"BRKOUT", "BRKIN"}) {
    EXPECT_EQ(s.File(folder, "ERRORS.MAC"), "old macros") << folder;
    EXPECT_FALSE(s.Has(folder, "ZODADUDI.$$S")) << folder;
  }
  EXPECT_EQ(s.ExitCode("CRITOUT"), 1);
  EXPECT_EQ(s.File("CRITOUT", "OUT.TXT"),
            "tpc /q    C:\\CRITOUT\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
            "QMAC .\\ERRORS.MAC $TEV$.TMP B N\r\n\r\n\r\nZODADUDI:  Macro file created for QEdit\r\n");
  EXPECT_NE(s.File("CRITOUT", "MACRO.SRC").find("@1 MacroBegin"), std::string::npos);
  EXPECT_GE(s.FreeBytes("CRITREF") - s.FreeBytes("CRITOUT"), static_cast<long>(KeptBytes())) << "swapped";
  std::map<std::string, std::string> files = s.Files("CRITOUT");
  EXPECT_EQ(files.count("ZODADUDI.$$S"), 0u);
}

// A child that stays resident keeps the program from getting its memory
// back, one that deletes the swap file from reading it back: the resident
// part's message without a pause, no swap file, no macro source, no stale
// macro file, exit code 129; with Q off no macro file is touched.
TEST_F(Dos, AResidentChildEndsTheRunWithAMessage) {
  const Session& s = *alone_;
  const std::string lost = "ZODADUDI Error:  Cannot get the program back from the swap file\r\n\a";
  struct Case { std::string folder, out, macros, macroSource; } cases[] = {
      {"STAYCC", "hook C:\\STAYCC\\FOO.PAS >.\\ERRORS.LST\r\n\r\n" + lost, "", ""},
      {"STAYQ", "tpc /q    C:\\STAYQ\\FOO.PAS   >.\\ERRORS.LST\r\n\r\nHOOK .\\ERRORS.MAC $TEV$.TMP\r\n\r\n" + lost,
       "", ""},
      {"STAYNOQ", "hook C:\\STAYNOQ\\FOO.PAS >.\\ERRORS.LST\r\n\r\n" + lost, "old macros", "left over"},
      {"GONE", "del ZODADUDI.$$S\r\n\r\n" + lost, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.File(c.folder, "OUT.TXT"), c.out) << c.folder;
    EXPECT_EQ(s.ExitCode(c.folder), 129) << c.folder;
    std::map<std::string, std::string> files = s.Files(c.folder);
    EXPECT_EQ(files.count("ZODADUDI.$$S"), 0u) << c.folder;
    EXPECT_EQ(files["ERRORS.MAC"], c.macros) << c.folder;
    EXPECT_EQ(files.count("$TEV$.TMP"), c.macroSource.empty() ? 0u : 1u) << c.folder;
    if (!c.macroSource.empty()) EXPECT_EQ(files["$TEV$.TMP"], c.macroSource) << c.folder;
  }
  // QMAC had the macro source before it stayed.
  EXPECT_TRUE(s.Has("STAYQ", "TPC.ARG"));
  // A macro file is emptied, none is made.
  EXPECT_FALSE(s.Has("GONE", "ERRORS.MAC"));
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
  EXPECT_FALSE(Exists(*plain_->drive / "NONE"));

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
