// ZODAINST.COM and the DOS package in DOSBox. The package is unpacked into a
// DOSBox drive; one headless DOSBox run then shows, edits and applies the
// settings and compiles with them, applies every settings file of the cross
// cases, and tries writes that must fail. The checks read what it left, and
// compare each cross case with zodadudi-install given the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "e2e/harness.h"
#include "e2e/settings_cases.h"

using namespace e2e;

namespace {

const std::string kBuild = ZODADUDI_BUILD_DIR;
const std::string kSource = ZODADUDI_SOURCE_DIR;
const std::string kCmake = ZODADUDI_CMAKE;
const std::string kInstaller = kBuild + "/zodadudi-install";

const std::string kListing = "Turbo Pascal\r\n\r\nFOO.PAS(12): Error 3: Unknown identifier.\r\n";

Result Host(std::vector<std::string> args) {
  Options o;
  o.program = kInstaller;
  o.args = std::move(args);
  return Invoke(o);
}

// Returns the raw status of system(), not an exit code. Callers that look at it compare it with 0,
// which means the command ran and succeeded.
int Sh(const std::string& cmd) { return system(cmd.c_str()); }

// Gives back standard output only; a failed popen yields an empty string. A caller that needs the
// exit status has the shell print it, as the fsck check does with echo $?.
std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Puts a CR before every LF without looking at what stands there already, so the input must have
// bare LF line ends; CR LF text would come out as CR CR LF.
std::string CrLfAll(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A settings file for both installers. fromDos names a file the DOSBox run
// writes first (copied into the case's folder before ZODAINST reads it).
struct Cross {
  std::string name;
  std::string settings;
  std::string fromDos;
};

// A settings file whose show is longer than 4 KB.
std::string BigSettings() {
  // Each string is 255 six-character escapes, 1530 characters in the file, and there are eight of
  // them, two for each of four macros.
  std::string line, s;
  for (int i = 0; i < 255; ++i) line += "\\u00FF";
  for (std::string m : {"startup", "jump_to_error", "next_error", "prev_error"})
    s += "[macros." + m + "]\nline1 = \"" + line + "\"\nline2 = \"" + line + "\"\n";
  return s;
}

// Program files with the block at an offset of our choosing.
struct Placed {
  std::string folder, image;
};
// The start marker is 24 bytes long, so at offset 1000 it ends exactly with the first 1024 bytes
// read, and at 1001 its last byte falls into the next read. The offsets around 2000 do the same
// for the second read, and 3001 for the third.
std::vector<Placed> PlacedBlocks(const std::string& block) {
  std::vector<Placed> out;
  // ZODAINST reads 1024 bytes, then 1000 behind the 24 it keeps.
  for (size_t at : {0, 1, 998, 999, 1000, 1001, 1023, 1024, 1999, 2000, 2001, 3001})
    out.push_back({"OFF" + std::to_string(at), std::string(at, 'p') + block + "tail"});
  // The first 20 bytes of the block are the marker cut short. The true block follows at 990 + 20 =
  // 1010, so a search has to drop the false start and then find a marker that crosses the
  // 1024-byte mark.
  out.push_back({"PARTIAL", std::string(990, 'p') + block.substr(0, 20) + block + "tail"});
  out.push_back({"ATEND", std::string(1001, 'p') + block});
  return out;
}

struct LongLine {
  std::string folder, settings;
};
std::vector<LongLine> LongLines() {
  // The key takes 23 characters, so 4073 or 4074 blanks fill the line to 4096 or 4097. The bad
  // value on the second line of LINE4097 shows whether line counting goes on behind the refused
  // line.
  std::string key = "insertion_character = 7";
  return {{"LINE4096", key + std::string(4096 - key.size(), ' ') + "\n"},
          {"LINE4097", key + std::string(4097 - key.size(), ' ') + "\ninsertion_character = 300\n"}};
}

// One DOSBox run serves all the tests of this fixture. SetUpTestSuite lays out a drive with a
// folder for each case, queues the commands in one batch file and runs it once; the tests then
// read what it left and compare it with the host installer or with fixed texts. The state is
// static because it must outlive the single test objects. A new DOS case needs a part in the
// set-up as well as a check in a test.
class Zodainst : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    drive_ = std::make_unique<TempDir>();
    const TempDir& c = *drive_;
    std::string pkg = c / "PKG";
    mkdir(pkg.c_str(), 0755);
    unpacked_ = Sh("cd '" + pkg + "' && '" + kCmake + "' -E tar xf '" + kBuild + "/ZODADUDI.ZIP'");
    mkdir((c / "BIN").c_str(), 0755);
    for (std::string com : {"TPC.COM", "QMAC.COM", "SUBST.COM", "ERRTO.COM"})
      WriteFile(c / ("BIN/" + com), ReadFile(kBuild + "/" + com));
    // Read before the DOS run, because the batch installs changed settings into PKG\ZODADUDI.COM.
    // This copy stays as unpacked and is what the other cases start from and are compared with.
    shipped_ = ReadFile(pkg + "/ZODADUDI.COM");
    // DOSBox's autoexec holds only a few KB: the run is a batch file of its own.
    std::string batch = "SET COMSPEC=C:\\PKG\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\n";

    // Show, edit, apply, compile, all inside DOS.
    WriteFile(pkg + "/FOO.PAS", "program foo;\r\n");
    WriteFile(pkg + "/LISTING.IN", kListing);
    // The lines come in pairs, the text to find and its replacement. The first of a pair must
    // match the output of SHOW to the blank, or the edit the compile test looks for does not
    // happen.
    WriteFile(pkg + "/SUBST.IN",
              "insertion_character = 255  # 0 to 255, written before line and column numbers\r\n"
              "insertion_character = 42  # 0 to 255, written before line and column numbers\r\n"
              "command = \"tpc /q    $F   >$O\"\r\n"
              "command = \"tpc /new $F >$O\"\r\n");
    // Levels follows each installer call directly, before another program can replace its exit
    // code. This part has to stay ahead of the cross cases, some of which copy SHOWN.TXT and
    // EDITED.TXT from here.
    batch += DosMark("PKG") + "\nCD \\PKG\nZODAINST SHOW ZODADUDI.COM >SHOWN.TXT\n" + Levels("SHOW") +
             "COPY SHOWN.TXT EDITED.TXT\nC:\\BIN\\SUBST EDITED.TXT\n"
             "ZODAINST APPLY ZODADUDI.COM EDITED.TXT >APPLY.TXT\n" + Levels("APPLY") +
             "ZODADUDI FOO.PAS >RUN.TXT\nVER >VER.TXT\n";

    // The cross cases: each applied to a fresh copy of the shipped program.
    int n = 0;
    // The folder number is the only link between a case and its results. The tests call CrossCases
    // again and count the same way, so the list must come out in the same order each time.
    for (const Cross& k : CrossCases()) {
      std::string folder = "X" + std::to_string(++n);
      mkdir((c / folder).c_str(), 0755);
      WriteFile(c / (folder + "/ZODADUDI.COM"), shipped_);
      batch += DosMark(folder) + "\nCD \\" + folder + "\n";
      if (k.fromDos.empty())
        WriteFile(c / (folder + "/S.TXT"), k.settings);
      else
        batch += "COPY " + k.fromDos + " S.TXT\n";
      batch += "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT >OUT.TXT\n" + Levels("R");
    }

    // One row given, then shown in DOS.
    mkdir((c / "ONEROW").c_str(), 0755);
    WriteFile(c / "ONEROW/ZODADUDI.COM", shipped_);
    WriteFile(c / "ONEROW/S.TXT", CrLfAll(kOneRowSettings));
    batch += "CD \\ONEROW\nC:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT >OUT.TXT\n"
             "C:\\PKG\\ZODAINST SHOW ZODADUDI.COM >SHOWN.TXT\n";

    // Writes that fail, on a floppy image A: and on C:.
    imagesMade_ = MakeImages();
    batch += "imgmount a " + Image('A') + " -t floppy\n";
    // Sets up one folder and queues one command in it, with standard output in OUT.TXT and the
    // exit code in R1.TXT and R2.TXT. It also serves runs that must succeed, such as NEWCOPY and
    // SHOWOK.
    auto fail = [&](const std::string& folder, std::map<std::string, std::string> files, const std::string& command) {
      mkdir((c / folder).c_str(), 0755);
      for (const auto& f : files) WriteFile(c / (folder + "/" + f.first), f.second);
      batch += DosMark(folder) + "\nCD \\" + folder + "\n" + command + " >OUT.TXT\n" + Levels("R");
    };
    std::string settings = "insertion_character = 7\n";
    // Three broken programs: one byte changed inside the start marker, a second block added at the
    // end, and a file cut 100 bytes into the block, before the end marker.
    std::string noBlock = shipped_, twice = shipped_ + shipped_.substr(FindBlock(shipped_), 3508);
    noBlock[FindBlock(shipped_) + 5] = 'x';
    std::string endless = shipped_.substr(0, FindBlock(shipped_) + 100);
    fail("RDONLY", {}, "C:\\PKG\\ZODAINST APPLY A:\\RO.COM A:\\S.TXT");
    fail("FULL", {}, "C:\\PKG\\ZODAINST APPLY A:\\ZODADUDI.COM A:\\S.TXT");
    // A foreign file already has the name the installer wants for its backup. The run must refuse
    // and leave that file's content alone; TEMP does the same for the working copy.
    fail("BACKUP", {{"ZODADUDI.COM", shipped_}, {"S.TXT", settings}, {"ZODADUDI.$$B", "mine"}},
         "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("TEMP", {{"ZODADUDI.COM", shipped_}, {"S.TXT", settings}, {"ZODADUDI.$$T", "mine"}},
         "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("NOPROG", {{"S.TXT", settings}}, "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("NOSET", {{"ZODADUDI.COM", shipped_}}, "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("NOBLOCK", {{"ZODADUDI.COM", noBlock}, {"S.TXT", settings}}, "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("TWICE", {{"ZODADUDI.COM", twice}, {"S.TXT", settings}}, "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("NOEND", {{"ZODADUDI.COM", endless}, {"S.TXT", settings}}, "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");
    fail("NEWCOPY", {{"ZODADUDI.COM", shipped_}, {"S.TXT", settings}},
         "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT NEW.COM");
    fail("USAGE", {}, "C:\\PKG\\ZODAINST APPLY");

    // SHOW: the settings alone on standard output, whatever goes wrong.
    const std::string show = "C:\\BIN\\ERRTO ERR.TXT C:\\PKG\\ZODAINST.COM SHOW ";
    // ERRTO catches standard error in ERR.TXT while fail sends standard output to OUT.TXT, so the
    // test can check the two apart.
    fail("SHOWOK", {{"ZODADUDI.COM", shipped_}}, show + "ZODADUDI.COM");
    fail("SHOWNOB", {{"ZODADUDI.COM", noBlock}}, show + "ZODADUDI.COM");
    fail("SHOWNOP", {}, show + "ZODADUDI.COM");
    // A full disk: the host's /dev/full answers every write with ENOSPC,
    // once DOSBox's 4 KB of buffer are full; the settings of BIG.COM are more.
    mkdir((c / "SHOWFULL").c_str(), 0755);
    WriteFile(c / "BIG.TOML", BigSettings());
    Host({"apply", pkg + "/ZODADUDI.COM", c / "BIG.TOML", "--output", c / "SHOWFULL/BIG.COM"});
    fullLinked_ = symlink("/dev/full", (c / "SHOWFULL/FULL.TXT").c_str()) == 0;
    // Queued by hand and not through fail, because standard output has to go to FULL.TXT, the link
    // to /dev/full. This folder therefore gets no OUT.TXT, and the SHOW test skips that check for
    // it.
    batch += DosMark("SHOWFULL") + "\nCD \\SHOWFULL\n" + show + "BIG.COM >FULL.TXT\n" + Levels("R");

    // The block wherever it lies: at the start, at odd offsets, at the ends
    // of ZODAINST's read buffers, behind a marker cut short, at the end.
    std::string block = shipped_.substr(FindBlock(shipped_), 3508);
    for (const Placed& p : PlacedBlocks(block))
      fail(p.folder, {{"P.COM", p.image}, {"S.TXT", settings}}, "C:\\PKG\\ZODAINST APPLY P.COM S.TXT");

    // Lines up to the line buffer's 4,096 characters, and one past it.
    for (const LongLine& l : LongLines()) fail(l.folder, {{"ZODADUDI.COM", shipped_}, {"S.TXT", l.settings}},
                                               "C:\\PKG\\ZODAINST APPLY ZODADUDI.COM S.TXT");

    batch += DosMark("END") + "\nexit\n";
    WriteFile(c / "RUN.BAT", CrLfAll(batch));
    WriteFile(c / "dosbox.conf", "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c " + c.path() +
                                     "\nc:\nC:\\RUN.BAT\nexit\n");
    dosboxFailure_ = RunDosBox(c.path(), c / "dosbox.conf", c / "dosbox.log");
  }
  static void TearDownTestSuite() { drive_.reset(); }

  // Called by the set-up and again by three tests. The list ends with the bad settings, once as
  // they are and once with CR LF, and the refusal test counts back from the end to find them, so
  // new cases belong before those.
  static std::vector<Cross> CrossCases() {
    TempDir d;
    std::string copy = d / "Z.COM";
    WriteFile(copy, ReadFile(kBuild + "/ZODADUDI.COM"));
    std::string lf = Host({"show", copy}).out;
    // Some string literals are split behind a hex escape because \x takes as many hex digits as
    // follow: joined, \x1A and colour would read as one escape \x1Ac.
    std::vector<Cross> cases = {
        {"show", lf, ""},
        {"show --dos", Host({"show", copy, "--dos"}).out, ""},
        {"ZODAINST SHOW", "", "C:\\PKG\\SHOWN.TXT"},
        {"edited in DOS", "", "C:\\PKG\\EDITED.TXT"},
        {"show, CR LF and Ctrl-Z", CrLfAll(lf) + "\x1A", ""},
        {"Ctrl-Z, then anything", "insertion_character = 9\n\x1A" "colour = 'x\n", ""},
        {"posix preset", ReadFile(kSource + "/presets/posix.toml"), ""},
        {"raw bytes", "# Gr\x94\xE1" "e \xFF\nqmac_command = \"Q \xFF\xE9\x80\"\n", ""},
        {"flag keys", "gnu_positions = true\nevery_error = true\nevery_file = true\nplain_list = true\nswap = true\n", ""},
        {"a few keys", "[flags]\nQ = false\n[macros.next_error]\nline2 = \"x\"\n[[extensions]]\nextension = \"PAS\"\n", ""},
        {"no rows", "extensions = []\n", ""},
        {"blanks in headers", "[ macros . startup ]\nline1=\"a\"  # c\n\t[flags]  # f\n  W = false\n", ""},
        {"integers", "insertion_character = +7\n", ""},
        {"zero", "insertion_character = 0\n", ""},
        {"escapes", "qmac_command = \"\\b\\f\\n\\r\\t\\\"\\\\\\u00e9\\U000000E9\\u0000\"\n", ""},
        {"tables later", "[macros.startup]\nline1 = \"s\"\n[macros]\n[macros.prev_error]\nline1 = \"p\"\n", ""},
        {"last line without a line end", "insertion_character = 9", ""},
        {"CR LF, the last line without its end", "[flags]\r\nQ = false\r\ninsertion_character = 9", ""},
        {"Ctrl-Z right behind the last line", "insertion_character = 9\x1A", ""},
        {"tabs in a comment and a string", "#\ta\tb\nqmac_command = \"a\tb\"\t# c\n", ""},
    };
    // The show of changed blocks.
    for (std::string settings : {std::string("qmac_command = \"Q\\u00FF\\u0001\\t\\\"x\\\\\"\nextensions = []\n"),
                                 ReadFile(kSource + "/presets/posix.toml"),
                                 std::string("gnu_positions = true\n[macros.jump_to_error]\nline2 = \"\\u0080\"\n")}) {
      WriteFile(d / "s.toml", settings);
      WriteFile(copy, ReadFile(kBuild + "/ZODADUDI.COM"));
      Host({"apply", copy, d / "s.toml"});
      cases.push_back({"show after " + settings.substr(0, 20), Host({"show", copy}).out, ""});
      cases.push_back({"show --dos after " + settings.substr(0, 20), Host({"show", copy, "--dos"}).out, ""});
    }
    cases.push_back({"one row", kOneRowSettings, ""});
    for (const LineCase& l : LineCases()) cases.push_back({"lines: " + l.name, l.settings, ""});
    for (const BadSettings& b : BadSettingsCases()) cases.push_back({"bad: " + b.message, b.settings, ""});
    for (const BadSettings& b : BadSettingsCases())
      cases.push_back({"bad, CR LF: " + b.message, CrLfAll(b.settings) + "\x1A", ""});
    return cases;
  }

 protected:
  // Runs before each test, though the DOSBox run is over by then. The tools are checked first, so
  // a machine without them gets the name of the package and not just a later failure.
  void SetUp() override {
    ASSERT_EQ(system("command -v dosbox >/dev/null"), 0) << "DOSBox (package dosbox) is needed";
    ASSERT_EQ(system("command -v mformat >/dev/null && command -v fsck.fat >/dev/null"), 0)
        << "mtools and dosfstools are needed for the floppy image";
    ASSERT_EQ(unpacked_, 0) << "cannot unpack " << kBuild << "/ZODADUDI.ZIP";
    ASSERT_EQ(dosboxFailure_, "") << ReadFile(*drive_ / "dosbox.log");
  }
  static std::string File(const std::string& folder, const std::string& name) {
    return ReadFile(*drive_ / (folder + "/" + name));
  }
  // IF ERRORLEVEL n is true for n and anything above it, so exit code 1 writes only the first file
  // and exit code 2 writes both.
  static std::string Levels(const std::string& prefix) {
    return "IF ERRORLEVEL 1 ECHO yes> " + prefix + "1.TXT\nIF ERRORLEVEL 2 ECHO yes> " + prefix + "2.TXT\n";
  }
  // The exit code as IF ERRORLEVEL saw it: 0, 1 or 2 (2 and above).
  static int ExitCode(const std::string& folder, const std::string& prefix = "R") {
    // Goes through the levels upwards and keeps the last one whose file has text in it. With both
    // files there the result is 2, with neither it is 0; this relies on an absent file reading as
    // empty.
    int code = 0;
    for (int level : {1, 2})
      if (!File(folder, prefix + std::to_string(level) + ".TXT").empty()) code = level;
    return code;
  }
  // The files of a folder, by name.
  static std::string Listing(const std::string& folder) {
    // Leaves out the marker files R1.TXT and R2.TXT, which depend on the exit code. Each name is
    // followed by a blank, the last one too, which is why the expected strings end in one.
    return Capture("cd '" + (*drive_ / folder) + "' && ls | grep -v '^R[12].TXT$' | tr '\\n' ' '");
  }
  static std::string Image(char drive) { return *drive_ / (std::string(1, drive) + ".IMG"); }
  static std::string FromImage(char drive, const std::string& name) {
    std::string out = *drive_ / "fromimage";
    unlink(out.c_str());
    Sh("mcopy -n -i '" + Image(drive) + "' ::/" + name + " '" + out + "' 2>/dev/null");
    return Exists(out) ? ReadFile(out) : std::string("(missing)");
  }
  // One floppy image, A:, with a read-only copy of the program (RO.COM) and
  // too little room left for another copy. (DOSBox 0.74 with two floppy
  // images mounted lost track of the second one's free clusters.)
  static bool MakeImages() {
    const TempDir& c = *drive_;
    WriteFile(c / "S.TXT", "insertion_character = 7\r\n");
    WriteFile(c / "ZODADUDI.COM", shipped_);
    WriteFile(c / "RO.COM", shipped_);
    std::string a = Image('A');
    if (Sh("mformat -C -f 1440 -i '" + a + "' :: && mcopy -i '" + a + "' '" + (c / "ZODADUDI.COM") + "' '" +
           (c / "RO.COM") + "' '" + (c / "S.TXT") + "' ::/ && mattrib -i '" + a + "' +r ::/RO.COM") != 0)
      return false;
    std::string free = Capture("mdir -i '" + a + "' :: | grep 'bytes free' | tr -dc 0-9");
    // The filler leaves about half a program free. With 1,000,000 bytes free and a program of
    // 60,000 it would be 970,000 bytes long and leave some 30,000. Space goes in whole clusters,
    // so the real rest is measured again below.
    long room = std::atol(free.c_str()) - static_cast<long>(shipped_.size()) / 2;
    if (room <= 0) return false;
    WriteFile(c / "FILLER.BIN", std::string(static_cast<size_t>(room), 'f'));
    if (Sh("mcopy -i '" + a + "' '" + (c / "FILLER.BIN") + "' ::/") != 0) return false;
    std::string left = Capture("mdir -i '" + a + "' :: | grep 'bytes free' | tr -dc 0-9");
    return std::atol(left.c_str()) < static_cast<long>(shipped_.size());
  }

  static std::unique_ptr<TempDir> drive_;
  static std::string shipped_;
  static int unpacked_;
  static std::string dosboxFailure_;
  static bool imagesMade_, fullLinked_;
};

std::unique_ptr<TempDir> Zodainst::drive_;
std::string Zodainst::shipped_;
int Zodainst::unpacked_ = -1;
std::string Zodainst::dosboxFailure_;
bool Zodainst::imagesMade_ = false;
bool Zodainst::fullLinked_ = false;

}  // namespace

TEST_F(Zodainst, PackageHoldsTheProgramsTheSettingsAndTheManual) {
  std::string listed = Capture("'" + kCmake + "' -E tar tf '" + kBuild + "/ZODADUDI.ZIP'");
  EXPECT_EQ(listed,
            "ZODADUDI.COM\nZODAINST.COM\nZCMD.COM\nSETTINGS.TXT\nZODADUDI.TXT\nAPPINFO/ZODADUDI.LSM\n");
  EXPECT_TRUE(shipped_ == ReadFile(kBuild + "/ZODADUDI.COM"));
  for (std::string com : {"ZODAINST.COM", "ZCMD.COM"})
    EXPECT_TRUE(File("PKG", com) == ReadFile(kBuild + "/" + com)) << com;
  // SETTINGS.TXT is exactly what ZODAINST SHOW prints in DOS.
  EXPECT_EQ(ExitCode("PKG", "SHOW"), 0);
  EXPECT_EQ(File("PKG", "SETTINGS.TXT"), File("PKG", "SHOWN.TXT"));
  EXPECT_EQ(File("PKG", "SHOWN.TXT").substr(0, 48), "# ZODADUDI settings installed in ZODADUDI.COM\r\n#");
  for (std::string text : {"SETTINGS.TXT", "ZODADUDI.TXT", "APPINFO/ZODADUDI.LSM"}) {
    std::string t = File("PKG", text);
    ASSERT_FALSE(t.empty()) << text;
    size_t start = 0, lines = 0;
    // start is the first character of the current line. For a line ab CR LF at the top, i is 3 at
    // the LF and i - 1 - start is 2, the length without its line end. ASSERT_GT stops at a line of
    // a bare LF, where that subtraction would wrap below zero.
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\n') continue;
      ++lines;
      ASSERT_GT(i, start) << text << ": LF without CR at line " << lines;
      EXPECT_EQ(t[i - 1], '\r') << text << ": LF without CR at line " << lines;
      if (text == "ZODADUDI.TXT") EXPECT_LE(i - 1 - start, 80u) << text << " line " << lines;
      start = i + 1;
    }
    EXPECT_EQ(start, t.size()) << text << " ends without a line end";
  }
  std::string lsm = File("PKG", "APPINFO/ZODADUDI.LSM");
  EXPECT_EQ(lsm.substr(0, 8), "Begin3\r\n");
  EXPECT_EQ(lsm.substr(lsm.size() - 5), "End\r\n");
  EXPECT_NE(lsm.find("\r\nTitle:          ZODADUDI\r\n"), std::string::npos);
  std::string manual = File("PKG", "ZODADUDI.TXT");
  for (std::string needle : {"80386", "DOS 3.1", "ZODAINST APPLY", "SET COMSPEC=C:\\ZCMD.COM", "TEV.EXE"})
    EXPECT_NE(manual.find(needle), std::string::npos) << needle;
}

TEST_F(Zodainst, ShowEditApplyThenCompileWithTheNewSettings) {
  EXPECT_EQ(File("PKG", "APPLY.TXT"), "ZODAINST:  Settings installed in ZODADUDI.COM\r\n");
  EXPECT_EQ(ExitCode("PKG", "APPLY"), 0);
  std::string edited = File("PKG", "EDITED.TXT");
  EXPECT_NE(edited.find("\r\ninsertion_character = 42  #"), std::string::npos) << "SUBST did not edit";
  EXPECT_NE(File("PKG", "TPC.ARG").find("/new C:\\PKG\\FOO.PAS"), std::string::npos) << File("PKG", "TPC.ARG");
  // 42 is the code of the asterisk, which stands before the line number and before the column
  // number. The text up to the full stop is 42 characters long; 38 blanks fill it to 80, and the
  // column part starts behind that.
  EXPECT_EQ(File("PKG", "ERRORS.LST"), "Turbo Pascal\r\n\r\nFOO.PAS(*12): Error 3: Unknown identifier." +
                                           std::string(38, ' ') + "*1\r\n");
  EXPECT_EQ(File("PKG", "RUN.TXT").substr(0, 32), "tpc /new C:\\PKG\\FOO.PAS >.\\ERROR");
  // The installed program shows the edited text back.
  Result shown = Host({"show", *drive_ / "PKG/ZODADUDI.COM", "--dos"});
  // The first line names the program file, and the host was given another path to it, so both
  // texts are compared from their first line end on.
  EXPECT_EQ(shown.out.substr(shown.out.find('\n')), edited.substr(edited.find('\n')));
}

TEST_F(Zodainst, BothInstallersTakeAndRefuseTheSameFiles) {
  TempDir host;
  int n = 0;
  for (const Cross& k : CrossCases()) {
    std::string folder = "X" + std::to_string(++n);
    std::string settings = k.fromDos.empty() ? k.settings : File(folder, "S.TXT");
    ASSERT_FALSE(settings.empty()) << k.name;
    std::string program = host / "ZODADUDI.COM";
    WriteFile(program, shipped_);
    WriteFile(host / "settings.toml", settings);
    Result r = Host({"apply", program, host / "settings.toml"});
    int dos = ExitCode(folder);
    std::string out = File(folder, "OUT.TXT");
    // No list says which files are good: the host's exit code decides, and ZODAINST has to agree
    // with it, down to the same program bytes or, on a refusal, an unchanged program.
    if (r.exitCode == 0) {
      EXPECT_EQ(dos, 0) << k.name << "\n" << out;
      EXPECT_EQ(out, "ZODAINST:  Settings installed in ZODADUDI.COM\r\n") << k.name;
      EXPECT_TRUE(File(folder, "ZODADUDI.COM") == ReadFile(program)) << k.name << ": the program files differ";
    } else {
      EXPECT_EQ(dos, 1) << k.name << "\n" << out;
      EXPECT_EQ(r.exitCode, 1) << k.name << "\n" << r.err;
      EXPECT_TRUE(File(folder, "ZODADUDI.COM") == shipped_) << k.name << ": ZODAINST changed the program";
      EXPECT_TRUE(ReadFile(program) == shipped_) << k.name;
      EXPECT_EQ(out.substr(out.size() - 28), "ZODAINST:  Nothing written\r\n") << k.name;
    }
    EXPECT_EQ(Listing(folder), "OUT.TXT S.TXT ZODADUDI.COM ") << k.name;
  }
}

TEST_F(Zodainst, ARowGivenStartsEmpty) {
  EXPECT_EQ(File("ONEROW", "OUT.TXT"), "ZODAINST:  Settings installed in ZODADUDI.COM\r\n");
  EXPECT_EQ(File("ONEROW", "SHOWN.TXT"), WithRows(File("PKG", "SHOWN.TXT"), CrLfAll(kOneRowShown)));
}

TEST_F(Zodainst, TakesAByteOrderMarkAndCommentLinesOfAnyLength) {
  std::vector<Cross> all = CrossCases();
  for (const LineCase& l : LineCases()) {
    // The line cases lie in the middle of the list, so the folder number is found by name: index i
    // belongs to folder X(i + 1).
    size_t i = 0;
    while (i < all.size() && all[i].name != "lines: " + l.name) ++i;
    ASSERT_LT(i, all.size()) << l.name;
    std::string folder = "X" + std::to_string(i + 1);
    EXPECT_EQ(ExitCode(folder), 0) << l.name << "\n" << File(folder, "OUT.TXT");
    std::string program = File(folder, "ZODADUDI.COM");
    long b = FindBlock(program);
    ASSERT_GE(b, 0) << l.name;
    // The insertion character is one byte, 3490 bytes into the block. The cast brings values above
    // 127 to the same sign as the char read from the file.
    EXPECT_EQ(program[b + 3490], static_cast<char>(l.insertion)) << l.name;
  }
}

TEST_F(Zodainst, RefusalsNameTheLineTheKeyAndTheReasonAsTheHostDoes) {
  std::vector<Cross> all = CrossCases();
  std::vector<BadSettings> bad = BadSettingsCases();
  // Each bad case was run twice, with a first round as given and a second in CR LF. With 60 cases
  // and 20 bad ones, first is 20 and the folders are X21 to X60; i % bad.size() gives both runs of
  // a case the same message.
  size_t first = all.size() - 2 * bad.size();
  for (size_t i = 0; i < 2 * bad.size(); ++i) {
    const std::string& host = bad[i % bad.size()].message;
    std::string out = File("X" + std::to_string(first + i + 1), "OUT.TXT");
    // "settings.toml:3: key: reason" reads "S.TXT line 3: key: reason" in DOS;
    // where the TOML library words a syntax error, only the line is compared.
    std::string want = host;
    // 14 is the length of the file name with its colon. For settings.toml:3: key: reason the next
    // colon is at 15, so 3 is cut out and the text from 16 on is kept.
    if (want.compare(0, 14, "settings.toml:") == 0) {
      size_t colon = want.find(':', 14);
      want = "S.TXT line " + want.substr(14, colon - 14) + ":" + want.substr(colon + 1);
    } else {
      want = ": " + want;
    }
    EXPECT_NE(out.find(want), std::string::npos) << "want: " << want << "\ngot:\n" << out;
    EXPECT_EQ(out.substr(0, 17), "ZODAINST Error:  ") << out;
  }
}

TEST_F(Zodainst, FailedWritesLeaveTheOriginalWhole) {
  ASSERT_TRUE(imagesMade_) << "floppy images need mtools (package mtools)";
  // Code 2 stands for a file that could not be opened, created or written, code 1 for a program or
  // command line that is refused. Only the start of the output is compared, so more may follow it.
  struct Case { std::string folder, message; int code; } cases[] = {
      {"RDONLY", "ZODAINST Error:  Cannot write A:\\RO.COM: the file is read-only\r\n", 2},
      {"FULL", "ZODAINST Error:  Cannot write A:\\ZODADUDI.$$T: disk full\r\n", 2},
      {"BACKUP", "ZODAINST Error:  Cannot create ZODADUDI.$$B: a file of that name is in the way\r\n", 2},
      {"TEMP", "ZODAINST Error:  Cannot create ZODADUDI.$$T: a file of that name is in the way\r\n", 2},
      {"NOPROG", "ZODAINST Error:  Cannot open ZODADUDI.COM: file not found\r\n", 2},
      {"NOSET", "ZODAINST Error:  Cannot open S.TXT: file not found\r\n", 2},
      {"NOBLOCK", "ZODAINST Error:  ZODADUDI.COM: no configuration block: the start marker "
                  "**TEV 2.08** PATCH AREA> is not in the file\r\n", 1},
      {"TWICE", "ZODAINST Error:  ZODADUDI.COM: the start marker **TEV 2.08** PATCH AREA> occurs more than once\r\n", 1},
      {"NOEND", "ZODAINST Error:  ZODADUDI.COM: the end marker <PATCH AREA END is not 3492 bytes behind the start marker\r\n", 1},
      {"USAGE", "ZODAINST:  The installer of ZODADUDI.COM\r\n", 1},
      {"NEWCOPY", "ZODAINST:  Settings installed in NEW.COM\r\n", 0},
  };
  for (const Case& c : cases) {
    std::string out = File(c.folder, "OUT.TXT");
    EXPECT_EQ(out.substr(0, c.message.size()), c.message) << c.folder;
    EXPECT_EQ(ExitCode(c.folder), c.code) << c.folder << "\n" << out;
  }
  // Nothing changed and nothing left behind.
  EXPECT_TRUE(FromImage('A', "RO.COM") == shipped_) << "the read-only program changed";
  EXPECT_TRUE(FromImage('A', "ZODADUDI.COM") == shipped_) << "the program on the full disk changed";
  EXPECT_EQ(Capture("mdir -b -i '" + Image('A') + "' ::/ | tr '\\n' ' '"),
            "::/ZODADUDI.COM ::/RO.COM ::/S.TXT ::/FILLER.BIN ");
  // fsck.fat ends with 0 only when it finds no errors, so this also catches clusters lost by the
  // aborted write, which the directory listing cannot show.
  EXPECT_EQ(Capture("fsck.fat -n '" + Image('A') + "' >/dev/null 2>&1; echo $?"), "0\n");
  EXPECT_EQ(File("BACKUP", "ZODADUDI.$$B"), "mine");
  EXPECT_EQ(File("TEMP", "ZODADUDI.$$T"), "mine");
  for (std::string f : {"BACKUP", "TEMP", "NOSET"}) EXPECT_TRUE(File(f, "ZODADUDI.COM") == shipped_) << f;
  EXPECT_EQ(Listing("BACKUP"), "OUT.TXT S.TXT ZODADUDI.$$B ZODADUDI.COM ");
  EXPECT_EQ(Listing("TEMP"), "OUT.TXT S.TXT ZODADUDI.$$T ZODADUDI.COM ");
  // APPLY with NEW.COM leaves the program alone and writes what the host does.
  EXPECT_TRUE(File("NEWCOPY", "ZODADUDI.COM") == shipped_);
  TempDir host;
  WriteFile(host / "P.COM", shipped_);
  WriteFile(host / "s.toml", "insertion_character = 7\n");
  ASSERT_EQ(Host({"apply", host / "P.COM", host / "s.toml", "--output", host / "NEW.COM"}).exitCode, 0);
  EXPECT_TRUE(File("NEWCOPY", "NEW.COM") == ReadFile(host / "NEW.COM"));
  EXPECT_EQ(Listing("NEWCOPY"), "NEW.COM OUT.TXT S.TXT ZODADUDI.COM ");
}

// SHOW writes the settings and nothing else to standard output; what goes
// wrong goes to standard error, with exit 1 for a program it refuses and 2
// for a failure.
TEST_F(Zodainst, ShowWritesOnlyTheSettingsToStandardOutput) {
  ASSERT_TRUE(fullLinked_);
  Options o;
  o.program = kInstaller;
  // Runs inside the folder and names the program without a path, as the DOS run did, because the
  // name appears in the first line of the settings.
  o.cwd = *drive_ / "SHOWOK";
  o.args = {"show", "ZODADUDI.COM", "--dos"};
  std::string settings = Invoke(o).out;
  ASSERT_FALSE(settings.empty());
  struct Case { std::string folder, out, err; int code; } cases[] = {
      {"SHOWOK", settings, "", 0},
      {"SHOWNOB", "", "ZODAINST Error:  ZODADUDI.COM: no configuration block: the start marker "
                      "**TEV 2.08** PATCH AREA> is not in the file\r\n", 1},
      {"SHOWNOP", "", "ZODAINST Error:  Cannot open ZODADUDI.COM: file not found\r\n", 2},
      {"SHOWFULL", "", "ZODAINST Error:  Cannot write the settings: disk full or write error\r\n", 2},
  };
  for (const Case& c : cases) {
    if (c.folder != "SHOWFULL") EXPECT_EQ(File(c.folder, "OUT.TXT"), c.out) << c.folder;
    EXPECT_EQ(File(c.folder, "ERR.TXT"), c.err) << c.folder;
    EXPECT_EQ(ExitCode(c.folder), c.code) << c.folder;
  }
}

TEST_F(Zodainst, FindsTheBlockWhereverItLies) {
  // Cutting the block from the same shipped_ as the set-up makes PlacedBlocks return the very
  // images the DOS run was given.
  std::string block = shipped_.substr(FindBlock(shipped_), 3508);
  TempDir host;
  for (const Placed& p : PlacedBlocks(block)) {
    WriteFile(host / "P.COM", p.image);
    WriteFile(host / "s.toml", "insertion_character = 7\n");
    ASSERT_EQ(Host({"apply", host / "P.COM", host / "s.toml"}).exitCode, 0) << p.folder;
    EXPECT_EQ(File(p.folder, "OUT.TXT"), "ZODAINST:  Settings installed in P.COM\r\n") << p.folder;
    EXPECT_EQ(ExitCode(p.folder), 0) << p.folder;
    EXPECT_TRUE(File(p.folder, "P.COM") == ReadFile(host / "P.COM")) << p.folder;
  }
}

// The line buffer takes 4,096 characters; a longer line is refused as a
// whole, and the lines behind it keep their numbers.
TEST_F(Zodainst, LinesUpToTheLineBuffer) {
  TempDir host;
  WriteFile(host / "ZODADUDI.COM", shipped_);
  WriteFile(host / "s.toml", LongLines()[0].settings);
  ASSERT_EQ(Host({"apply", host / "ZODADUDI.COM", host / "s.toml"}).exitCode, 0);
  EXPECT_EQ(ExitCode("LINE4096"), 0) << File("LINE4096", "OUT.TXT");
  EXPECT_TRUE(File("LINE4096", "ZODADUDI.COM") == ReadFile(host / "ZODADUDI.COM"));
  EXPECT_EQ(File("LINE4097", "OUT.TXT"),
            "ZODAINST Error:  S.TXT line 1: the line is longer than 4096 characters\r\n"
            "ZODAINST Error:  S.TXT line 2: insertion_character: is 300; the limit is 0 to 255\r\n"
            "ZODAINST:  Nothing written\r\n");
  EXPECT_EQ(ExitCode("LINE4097"), 1);
  EXPECT_TRUE(File("LINE4097", "ZODADUDI.COM") == shipped_);
}
