// zodadudi-install on copies of the built program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "e2e/settings_cases.h"

using namespace e2e;

namespace {

const std::string kInstaller = ZODADUDI_INSTALLER;
const std::string kSource = ZODADUDI_SOURCE_DIR;

// Runs the installer through Invoke with the temp folder as current folder; args start with the
// verb, show or apply.
Result Install(const TempDir& dir, std::vector<std::string> args) {
  Options o;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.program = kInstaller;
  return Invoke(o);
}

// show's text for a string field: the escapes of every byte.
std::string Quoted(const std::string& bytes) {
  std::string s = "\"";
  // The bytes are taken as unsigned: as a signed char, FFh would be negative, pass the test for
  // control bytes and print as more than four hex digits.
  for (unsigned char c : bytes) {
    if (c == '"') s += "\\\"";
    else if (c == '\\') s += "\\\\";
    else if (c == '\t') s += "\\t";
    else if (c == '\n') s += "\\n";
    else if (c == '\r') s += "\\r";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04X", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search goes on one byte after each hit, so overlapping occurrences count separately: "aa"
  // is in "aaa" twice.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The installer with its standard output a pipe whose reader has gone.
Result ToClosedPipe(const TempDir& dir, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return Result();
  // Closed before the fork, so that no process holds a read end and the installer's first write to
  // the pipe already fails.
  close(fds[0]);
  std::string err = dir / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored SIGPIPE would be inherited through exec. With the default action, an installer
    // that does not deal with the signal itself is killed by it, which shows as exit code -1 and
    // not as an ordinary failure.
    signal(SIGPIPE, SIG_DFL);
    dup2(fds[1], 1);
    // Errors go to a file, so the parent can simply wait for the child and read them afterwards,
    // with no second pipe to drain.
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(kInstaller.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kInstaller.c_str(), argv.data());
    _exit(121);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(err);
  return r;
}

// Each test gets a new folder and its own copy of the program. Apply patches that copy in place,
// so the settings of several calls in one test add up, and a test that needs the shipped bytes has
// to read them before its first Apply.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    program = CopyProgram(dir);
    // A mode unlike the 0755 CopyProgram gives, so that a patched file created with a default mode
    // would be noticed.
    chmod(program.c_str(), 0751);
  }
  Result Apply(const std::string& settings) {
    WriteFile(dir / "settings.toml", settings);
    return Install(dir, {"apply", program, dir / "settings.toml"});
  }
  Result RunPatched(std::vector<std::string> args) {
    return Invoke(Options{std::move(args), dir.path(), {}, program});
  }
  TempDir dir;
  std::string program;
};

}  // namespace

TEST_F(Installer, ShowApplyShowRoundTrips) {
  std::string before = ReadFile(program);
  Result shown = Install(dir, {"show", program});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // What show printed is applied unedited: the program must come out byte for byte the same, its
  // mode included.
  Result applied = Apply(shown.out);
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(ReadFile(program), before);
  EXPECT_EQ(Install(dir, {"show", program}).out, shown.out);
  struct stat st;
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  // A changed block round-trips too, bytes 80h..FFh and control bytes included.
  ASSERT_EQ(Apply("qmac_command = \"Q\\u00FF\\u0001\\t\\\"x\\\\\"\nextensions = []\n").exitCode, 0);
  std::string changed = ReadFile(program);
  Result again = Install(dir, {"show", program});
  EXPECT_NE(again.out.find("qmac_command = \"Q\\u00FF\\u0001\\t\\\"x\\\\\""), std::string::npos);
  ASSERT_EQ(Apply(again.out).exitCode, 0);
  EXPECT_EQ(ReadFile(program), changed);
  long b = FindBlock(changed);
  // The command field lies 1292 bytes into the block. The seven characters Q, FFh, 01h, tab,
  // quote, x and backslash follow a length byte of 7, eight bytes together.
  EXPECT_EQ(changed.substr(b + 1292, 8), Field(std::string("Q\xFF\x01\t\"x\\")));
}

TEST_F(Installer, AppliedSettingsChangeWhatTheProgramDoes) {
  ASSERT_EQ(Apply("extensions = []\n").exitCode, 0);
  EXPECT_EQ(RunPatched({"/S", "/Q-"}).out,
            "ZODADUDI Defaults:\n\nExtension   Command Line\n" + std::string(9, '\xC4') + "   " +
                std::string(64, '\xC4') + "\n\nQEdit macro creation is disabled\n");

  WriteScript(dir.Bin() + "/mycc", "echo \"FOO.XY:7:3 bad\"\n");
  WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
  Result r = Apply(
      "[flags]\nB = false\nW = false\nP = false\n"
      "[macros.jump_to_error]\nline1 = \"jump $K to $S\"\n"
      "[[extensions]]\nextension = \"XY\"\ncommand = \"mycc $F >$O\"\nunique = \"\"\nlead_in = \"\"\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunPatched({"FOO.XY"});
  EXPECT_EQ(r.exitCode, 1);
  // The 7 in place of $S is the line number from the compiler's message, so both the new row and
  // the new macro line were used.
  EXPECT_EQ(ReadFile(dir / "macro.src"), "jump 1 to 7\r\n");
  Settings s;
  // The expected usage screen is built from the same three flags the settings switched off, so it
  // has to show their new defaults.
  s.b = s.w = s.p = false;
  EXPECT_EQ(RunPatched({"/?"}).out, PosixUsageScreen(s));
}

TEST_F(Installer, BadSettingsAreRefusedAndNothingIsWritten) {
  std::string before = ReadFile(program);
  // The cases share one program file. That works because a refused file changes nothing, which the
  // comparison at the end of each round confirms.
  for (const BadSettings& c : BadSettingsCases()) {
    Result r = Apply(c.settings);
    EXPECT_NE(r.exitCode, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(program), before) << c.message;
  }
  // Every problem is named, not only the first.
  Result r = Apply("colour = 1\n[flags]\nQ = 2\n");
  EXPECT_NE(r.err.find("colour: unknown key"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("flags.Q: must be true or false"), std::string::npos) << r.err;
}

TEST_F(Installer, ProgramsWithoutOneWholeBlockAreRefused) {
  std::string image = ReadFile(program);
  long b = FindBlock(image);
  ASSERT_GE(b, 0);
  WriteFile(dir / "settings.toml", "[flags]\nQ = false\n");
  // A block is 3508 bytes long: the end marker's field starts at 3492 and takes a length byte and
  // 15 characters. Appending those 3508 bytes gives an image with two start markers.
  std::string noStart = image, twice = image + image.substr(b, 3508), noEnd = image;
  // b is the offset of the length byte, so b + 3 is the T of "**TEV"; one wrong letter is enough
  // for the marker not to be found.
  noStart[b + 3] = 'X';
  // The byte at 3492 is the end marker's length, so the one after it is the marker's first
  // character.
  noEnd[b + 3492 + 1] = 'X';
  struct Case { std::string name, image, message; } cases[] = {
      {"nostart", noStart, "the start marker \"**TEV 2.08** PATCH AREA>\" is not in the file"},
      {"twice", twice, "occurs more than once"},
      {"noend", noEnd, "is not 3492 bytes behind the start marker"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.image);
    for (std::string verb : {"show", "apply"}) {
      std::vector<std::string> args = {verb, dir / c.name};
      if (verb == "apply") args.push_back(dir / "settings.toml");
      Result r = Install(dir, args);
      EXPECT_EQ(r.exitCode, 1) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // apply has no --output here and would write to this very file, so the comparison shows that
      // the refusal came before any write.
      EXPECT_EQ(ReadFile(dir / c.name), c.image);
    }
  }
}

TEST_F(Installer, OutputCopyLeavesTheProgramAlone) {
  std::string before = ReadFile(program);
  WriteFile(dir / "settings.toml", "insertion_character = 42\n");
  Result r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "patched"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(program), before);
  std::string patched = ReadFile(dir / "patched");
  long b = FindBlock(patched);
  EXPECT_EQ(patched[b + 3490], 42);
  // The insertion character is the single byte at 3490. With its old value put back, the copy must
  // equal the program, which proves that no other byte differs.
  patched[b + 3490] = before[b + 3490];
  EXPECT_EQ(patched, before);  // nothing else of the file changed

  // A target that cannot be replaced: nothing is left behind, nothing changed.
  mkdir((dir / "adir").c_str(), 0755);
  // The target is an existing folder, which a file cannot replace; the next call names a folder
  // that does not exist.
  r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "adir"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot replace"), std::string::npos) << r.err;
  r = Install(dir, {"apply", program, dir / "settings.toml", "--output", dir / "none/x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(program), before);
  // ls -A lists names that start with a dot, as the installer's temporary copy does. grep must
  // find none, so the command must not end with 0.
  EXPECT_EQ(system(("ls -A " + dir.path() + " | grep -q zodadudi-install").c_str()) == 0, false);
}

TEST_F(Installer, PosixPresetCompilesTheExamples) {
  Result r = Install(dir, {"apply", program, kSource + "/presets/posix.toml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The examples are copied beside the program's output, so the listings and error lists land in
  // the temp folder and not in the source tree.
  for (std::string f : {"hello.pas", "hello.c"}) WriteFile(dir / f, ReadFile(kSource + "/examples/" + f));

  // The error list: one GNU-style line per error, the listing as fpc wrote it.
  r = RunPatched({"hello.pas"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadFile(dir / "errors.err"),
            kListHeader + dir / "hello.pas:7:12: Error: Illegal expression\n" + dir / "hello.pas:8:3: Fatal: "
            "Syntax error, \";\" expected but \"identifier WRITELN\" found\n");
  // The annotated copy of a listing marks its places with FFh; none here means the listing was
  // left as the compiler wrote it.
  EXPECT_EQ(ReadFile(dir / "errors.lst").find('\xFF'), std::string::npos);
  EXPECT_FALSE(Exists(dir / "errors.tmp"));

  r = RunPatched({"hello"});  // the extension is guessed: pas comes first
  EXPECT_EQ(r.exitCode, 1);
  r = RunPatched({"hello.c"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string list = ReadFile(dir / "errors.err");
  // Just the start of the list is compared: position and kind of error are fixed, the rest of
  // gcc's wording is left open.
  EXPECT_EQ(list.rfind(kListHeader + dir / "hello.c:5:3: error: expected ", 0), 0u) << list;
}

TEST_F(Installer, ExtensionFlagKeysSetTheirBitsOnly) {
  long b = FindBlock(ReadFile(program));
  PatchFile(program, b + 3491, "\x80");  // a bit no key names stays as it is
  // The order matters, since each case starts from the flags the one before left. From 80h,
  // gnu_positions adds 1 (81h) and every_error 2 (83h); a file with neither key keeps 83h, and
  // switching gnu_positions off leaves 82h. every_file is 4, plain_list 8 and swap 10h.
  struct Case { std::string settings; char flags; std::string shown; } cases[] = {
      {"gnu_positions = true\n", '\x81', "gnu_positions = true  #"},
      {"every_error = true\n", '\x83', "every_error = true  #"},
      {"# neither key: both kept\n", '\x83', "gnu_positions = true  #"},
      {"gnu_positions = false\n", '\x82', "gnu_positions = false  #"},
      {"every_error = false\ngnu_positions = false\n", '\x80', "every_error = false  #"},
      {"every_file = true\n", '\x84', "every_file = true  #"},
      {"every_file = true\ngnu_positions = true\n", '\x85', "gnu_positions = true  #"},
      {"every_file = false\n", '\x81', "every_file = false  #"},
      {"swap = true\n", '\x91', "swap = true  #"},
      {"swap = true\ngnu_positions = false\n", '\x90', "gnu_positions = false  #"},
      {"swap = false\n", '\x80', "swap = false  #"},
      {"plain_list = true\n", '\x88', "plain_list = true  #"},
      {"plain_list = true\nevery_error = true\n", '\x8A', "every_error = true  #"},
      {"plain_list = false\n", '\x82', "plain_list = false  #"},
  };
  for (const Case& c : cases) {
    Result r = Apply(c.settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(program)[b + 3491], c.flags) << c.settings;
    EXPECT_NE(Install(dir, {"show", program}).out.find("\n" + c.shown), std::string::npos) << c.settings;
  }
}

TEST_F(Installer, TakesDosText) {
  long b = FindBlock(ReadFile(program));
  // CR LF, a raw byte in a string and in a comment, and text after a Ctrl-Z.
  Result r = Apply("# Gr\x94\xE1" "e\r\nqmac_command = \"Q \xFF\xE9\\u00E9\"\r\n\x1A" "garbage = \"");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Two raw bytes and one escape are stored alike, one byte each: Q, blank, FFh, E9h, E9h. With
  // the length byte 5 in front that makes six.
  EXPECT_EQ(ReadFile(program).substr(b + 1292, 6), Field("Q \xFF\xE9\xE9"));
  Result shown = Install(dir, {"show", program, "--dos"});
  EXPECT_NE(shown.out.find("\r\nqmac_command = \"Q \\u00FF\\u00E9\\u00E9\"  # at most 127\r\n"),
            std::string::npos);
  EXPECT_NE(shown.out.find("# Apply an edited copy with: ZODAINST APPLY PROGRAM FILE [NEW]\r\n"),
            std::string::npos);
  // With CR LF throughout, an empty line reads LF CR LF, so two LFs in a row would betray a bare
  // one.
  EXPECT_EQ(shown.out.find("\n\n"), std::string::npos);  // every line end is CR LF
}

TEST_F(Installer, ARowGivenStartsEmpty) {
  // Taken before Apply, which changes the program in place. The expected text is this one with its
  // rows exchanged, so settings outside the row table must show as shipped.
  std::string shipped = Install(dir, {"show", program}).out;
  Result r = Apply(kOneRowSettings);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Install(dir, {"show", program}).out, WithRows(shipped, kOneRowShown));
}

TEST_F(Installer, TakesAByteOrderMarkAndCommentLinesOfAnyLength) {
  long b = FindBlock(ReadFile(program));
  for (const LineCase& c : LineCases()) {
    Result r = Apply(c.settings);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    // An exit code of 0 alone would not tell whether the settings were taken; the stored insertion
    // character does. The cast matches the char read from the file, which may be negative for
    // values above 7Fh.
    EXPECT_EQ(ReadFile(program)[b + 3490], static_cast<char>(c.insertion)) << c.name;
  }
}
// Every byte a string can hold is shown so that the text applies again:
// control bytes and DEL as \\u00XX, bytes 80h..FFh too.
TEST_F(Installer, ShowEscapesEveryByteSoThatItAppliesAgain) {
  std::string all, escaped;
  // 1 to 255 gives 255 characters, the most a length byte can count. Zero does not fit in any more
  // and is tried in line2.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  for (unsigned char c : all) {
    char buf[8];
    snprintf(buf, sizeof buf, "\\u%04X", c);
    escaped += buf;
  }
  Result r = Apply("[macros.startup]\nline1 = \"" + escaped + "\"\nline2 = \"\\u0000\\u007F\\u007E\\u0080\\u001F\\u0020\"\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string changed = ReadFile(program);
  long b = FindBlock(changed);
  // line1 starts at 268 and fills 256 bytes, the length byte and 255 characters, so line2 follows
  // at 524.
  EXPECT_EQ(changed.substr(b + 268, 256), Field(all));
  // The explicit length 6 is needed because the text begins with a zero byte, at which a plain
  // literal would end.
  EXPECT_EQ(changed.substr(b + 268 + 256, 7), Field(std::string("\0\x7F~\x80\x1F ", 6)));
  Result shown = Install(dir, {"show", program});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("\nline1 = " + Quoted(all) + "\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nline2 = \"\\u0000\\u007F~\\u0080\\u001F \"\n"), std::string::npos) << shown.out;
  // CopyProgram uses the same name again, so this resets the file program names to the built
  // bytes. The patched state survives in changed, and applying the shown text has to reproduce it.
  std::string fresh = CopyProgram(dir);
  WriteFile(dir / "shown.toml", shown.out);
  r = Install(dir, {"apply", fresh, dir / "shown.toml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(ReadFile(fresh) == changed);
}

// Tables of no row, one row and ten rows go through show and apply whole.
TEST_F(Installer, RowTablesRoundTrip) {
  for (int rows : {0, 1, 10}) {
    // An empty table has to be asked for: a key that is not given leaves the stored value alone,
    // so empty settings would keep the shipped rows.
    std::string settings = rows == 0 ? "extensions = []\n" : "";
    for (int i = 1; i <= rows; ++i)
      settings += "[[extensions]]\nextension = \"E" + std::to_string(i) + "\"\ncommand = \"cc" +
                  std::to_string(i) + " $F >$O\"\nunique = \"u\"\nlead_in = \"l\"\n";
    Result r = Apply(settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string changed = ReadFile(program);
    // The row count is stored at 1420 in two bytes, low byte first: ten rows give 0Ah 00h.
    EXPECT_EQ(changed.substr(FindBlock(changed) + 1420, 2), std::string(1, static_cast<char>(rows)) + '\0');
    Result shown = Install(dir, {"show", program});
    EXPECT_EQ(Count(shown.out, "\n[[extensions]]\n"), static_cast<size_t>(rows)) << rows;
    EXPECT_EQ(Count(shown.out, "\nextensions = []"), rows == 0 ? 1u : 0u) << rows;
    std::string fresh = CopyProgram(dir);
    WriteFile(dir / "shown.toml", shown.out);
    ASSERT_EQ(Install(dir, {"apply", fresh, dir / "shown.toml"}).exitCode, 0) << rows;
    EXPECT_TRUE(ReadFile(fresh) == changed) << rows;
  }
}

// A stored row count outside 0..10 shows as the rows the program uses:
// 256 (low byte 0) as ten, a negative one as none.
TEST_F(Installer, RowCountsOutsideTheFormatShowAsTheProgramReadsThem) {
  // Must run before the next line: CopyProgram writes to the path program already names, so the
  // patch to a count of zero changes program as well.
  std::string tenRows = Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, program}).out;
  std::string copy = CopyProgram(dir);
  PatchBlock(copy, 1420, std::string(2, '\0'));
  std::string noRows = Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, copy}).out;
  // Read as signed 16-bit numbers, low byte first, the counts are 10, 11, 256, 32767, -32768 and
  // -1.
  struct Case { std::string stored; size_t rows; } cases[] = {
      {std::string("\x0A\x00", 2), 10}, {std::string("\x0B\x00", 2), 10}, {std::string("\x00\x01", 2), 10},
      {std::string("\xFF\x7F", 2), 10}, {std::string("\x00\x80", 2), 0},  {std::string("\xFF\xFF", 2), 0},
  };
  for (const Case& c : cases) {
    PatchBlock(program, 1420, c.stored);
    // The label shows the count unsigned, high byte times 256 plus low byte, so -1 appears as
    // 65535.
    std::string label = std::to_string(static_cast<unsigned char>(c.stored[1]) * 256 + static_cast<unsigned char>(c.stored[0]));
    Result shown = Install(dir, {"show", program});
    EXPECT_EQ(Count(shown.out, "\n[[extensions]]\n"), c.rows) << label;
    EXPECT_EQ(Count(shown.out, "\nextensions = []"), c.rows == 0 ? 1u : 0u) << label;
    // The program's own /S listing is the measure: it must show the same table for the stored
    // count as the installer does.
    EXPECT_EQ(Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, program}).out, c.rows == 0 ? noRows : tenRows) << label;
  }
}

// A program cut inside its block is refused with the end marker's message.
TEST_F(Installer, ProgramCutInsideItsBlock) {
  std::string image = ReadFile(program);
  long b = FindBlock(image);
  ASSERT_GE(b, 0);
  WriteFile(dir / "settings.toml", "insertion_character = 7\n");
  // The lengths lie around the block's edges. 25 keeps just the start marker, its length byte and
  // 24 characters; 3492 stops right before the end marker and 3507 lacks its last byte. 3508 is
  // the whole block, which is accepted although nothing follows it.
  for (long cut : {25L, 100L, 3491L, 3492L, 3500L, 3507L, 3508L}) {
    std::string cutImage = image.substr(0, static_cast<size_t>(b + cut));
    WriteFile(dir / "cut", cutImage);
    for (std::string verb : {"show", "apply"}) {
      std::vector<std::string> args = {verb, dir / "cut"};
      if (verb == "apply") args.push_back(dir / "settings.toml");
      Result r = Install(dir, args);
      std::string label = verb + " of the block cut at " + std::to_string(cut);
      if (cut == 3508) {
        EXPECT_EQ(r.exitCode, 0) << label << r.err;
        continue;
      }
      EXPECT_EQ(r.exitCode, 1) << label;
      EXPECT_EQ(r.err, "zodadudi-install: " + dir / "cut" +
                           ": the end marker \"<PATCH AREA END\" is not 3492 bytes behind the start marker\n")
          << label;
      EXPECT_TRUE(ReadFile(dir / "cut") == cutImage) << label;
    }
  }
}

// show to a full disk or to a pipe nobody reads says so and ends with 1.
TEST_F(Installer, ShowThatCannotWriteFails) {
  Options o;
  o.program = "/bin/sh";
  o.cwd = dir.path();
  // The paths reach the shell as variables and are expanded inside quotes, so no character in them
  // can change the command.
  o.env["I"] = kInstaller;
  o.env["P"] = program;
  // Writes to /dev/full fail with ENOSPC; the shell is there to do the redirection, as Invoke
  // would connect a pipe.
  o.args = {"-c", "\"$I\" show \"$P\" >/dev/full"};
  Result r = Invoke(o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zodadudi-install: cannot write the settings: No space left on device\n");
  r = ToClosedPipe(dir, {"show", program});
  EXPECT_EQ(r.exitCode, 1) << "-1: ended by a signal";
  EXPECT_EQ(r.err, "zodadudi-install: cannot write the settings: Broken pipe\n");
}

// A patched copy whose close fails (EIO, as from a disk that fails late)
// is not put in the program's place: the program stays, nothing is left.
TEST_F(Installer, FailedCloseOfThePatchedCopyLeavesTheProgram) {
  const char* strace = "/usr/bin/strace";
  if (access(strace, X_OK) != 0) GTEST_SKIP() << "no strace";
  std::string before = ReadFile(program);
  WriteFile(dir / "settings.toml", "insertion_character = 7\n");
  // Runs apply under strace, with or without an injected failure. Both kinds of run trace the same
  // calls, so a close counted in the first log has the same number in the second run.
  auto traced = [&](const std::string& inject) {
    Options o;
    o.program = strace;
    o.cwd = dir.path();
    o.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";  // LeakSanitizer cannot work under ptrace
    o.args = {"-o", dir / "trace.log", "-e", "signal=none", "-e", "trace=openat,close"};
    if (!inject.empty()) o.args.insert(o.args.end(), {"-e", inject});
    o.args.insert(o.args.end(), {kInstaller, "apply", program, dir / "settings.toml"});
    return Invoke(o);
  };
  // The copy's descriptor and the number of its close among all closes.
  auto copyClose = [&](int* fd) {
    std::istringstream log(ReadFile(dir / "trace.log"));
    std::regex open("openat\\(.*\\.zodadudi-install-[^\"]*\".*\\) = ([0-9]+)"), closing("close\\(([0-9]+)\\)");
    int closes = 0, copyFd = -1;
    for (std::string line; std::getline(log, line);) {
      std::smatch m;
      // Descriptor numbers are reused. copyFd stays -1 until the copy is opened, so earlier closes
      // of the same number are counted but not taken for the copy's.
      if (std::regex_search(line, m, open)) copyFd = std::stoi(m[1]);
      if (!std::regex_search(line, m, closing)) continue;
      ++closes;
      if (std::stoi(m[1]) == copyFd) {
        *fd = copyFd;
        return closes;
      }
    }
    // 0 says that no close of the copy was found; counting starts at 1, so the caller can tell.
    return 0;
  };
  // A run without a failure, to learn which close is the copy's. It really patches the program, so
  // bytes and mode are put back before the second run.
  ASSERT_EQ(traced("").exitCode, 0);
  int fd = -1;
  int nth = copyClose(&fd);
  ASSERT_GT(nth, 0) << ReadFile(dir / "trace.log");
  WriteFile(program, before);
  chmod(program.c_str(), 0751);
  Result r = traced("inject=close:error=EIO:when=" + std::to_string(nth));
  std::string log = ReadFile(dir / "trace.log");
  // Confirms that the failure hit the copy's descriptor; had the number of closes shifted between
  // the runs, the checks below would be about another file.
  EXPECT_TRUE(std::regex_search(log, std::regex("close\\(" + std::to_string(fd) + "\\) += -1 EIO .*\\(INJECTED\\)")))
      << log;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zodadudi-install: " + program + ": cannot close: Input/output error\n");
  // Compared inside EXPECT_TRUE, so a mismatch does not print two whole program images.
  EXPECT_TRUE(ReadFile(program) == before);
  EXPECT_NE(system(("ls -A '" + dir.path() + "' | grep -q zodadudi-install-").c_str()), 0)
      << "the patched copy was left";
}
