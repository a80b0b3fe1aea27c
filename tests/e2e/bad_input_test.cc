// Bad input of every kind on the built program: it must end (within the
// timeout), with the exit code and files as they should be, never losing the
// listing, and without a sanitizer report in the sanitizer build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "e2e/harness.h"

using namespace e2e;

namespace {

struct BadCase {
  std::string name;
  std::string listing;                  // what the stand-in compiler prints
  std::vector<std::string> args = {"FOO.PAS"};
  std::map<std::string, std::string> env = {};
  std::vector<int> exitCodes = {1};
  std::function<void(const TempDir&)> prepare = nullptr;
  bool asNobody = false;                // root ignores file modes
};

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string AllBytes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

const std::string kError = "FOO.PAS(12,5) Error: bad\n";

// The lines of a text as the pass reads them: CR, CR LF or LF ends one,
// nothing behind a Ctrl-Z counts.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t end = std::min(text.find('\x1A'), text.size());
  for (size_t at = 0; at < end;) {
    size_t stop = std::min(text.find_first_of("\r\n", at), end);
    lines.push_back(text.substr(at, stop - at));
    at = stop + (stop + 1 < end && text[stop] == '\r' && text[stop + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// Whether line is plain with at most marks marks (byte FFh) put in, and
// nothing else: an FFh of the listing's own must stay where it was.
bool MarkedFrom(const std::string& plain, const std::string& line, size_t marks) {
  if (line.size() < plain.size() || line.size() - plain.size() > marks) return false;
  size_t extra = line.size() - plain.size();
  if (extra == 0) return line == plain;
  for (size_t p = 0; p < line.size(); ++p) {
    if (line[p] != '\xFF') continue;
    std::string less = line.substr(0, p) + line.substr(p + 1);
    if (plain.compare(0, p, less, 0, p) != 0) break;  // the lines part before p
    if (MarkedFrom(plain, less, extra - 1)) return true;
  }
  return false;
}

// Whether copy is the whole listing, line by line, with no more than the
// annotations: marks (byte FFh) before the line and column numbers, a marked
// column 1 behind blanks at the end of an error line, an empty first line.
bool IsAnnotatedCopy(const std::string& listing, const std::string& copy) {
  std::vector<std::string> want = TextLines(listing), got = TextLines(copy);
  if (got.size() == want.size() + 1 && !got.empty() && got[0].empty()) got.erase(got.begin());
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string& plain = want[i];
    std::string line = got[i];
    if (MarkedFrom(plain, line, 2)) continue;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\xFF" "1") != 0) return false;
    line = line.substr(0, line.size() - 2);
    while (line.size() > plain.size() + 1 && line.back() == ' ') line.pop_back();
    if (!MarkedFrom(plain, line, 1)) return false;
  }
  return true;
}

std::vector<BadCase> Cases() {
  std::string bin("\0FOO.PAS(3)\0\0x\n", 15);
  std::string high;
  for (int c = 0x80; c < 0x100; ++c) high += static_cast<char>(c);
  return {
      {"nul bytes", bin + kError},
      {"bytes 80h to FFh", high + "\n" + high + "FOO.PAS(7) " + high + "\n"},
      {"100000-character line", std::string(100000, 'x') + "\n" + kError + std::string(100000, 'y')},
      {"no final line end", "a\nFOO.PAS(9)"},
      {"CR-only line ends", "a\rb\rFOO.PAS(9,2) x\rc"},
      {"Ctrl-Z in the middle", kError + "\x1A" + kError},
      {"1000000 lines", Repeat("a line of compiler chatter\n", 999999) + kError},
      {"FILE of 300 characters", "", {"/P-", std::string(296, 'A') + ".PAS"}, {}, {129}},
      {"FILE of 79 characters", "F.PAS(2) x\n", {}, {}, {0}},
      // Options past $9 are used by no template: refused before anything runs.
      {"200 parameters", kError, [] {
         std::vector<std::string> a = {"/1", "FOO.PAS"};
         for (int i = 0; i < 198; ++i) a.push_back("opt" + std::to_string(i));
         return a;
       }(), {}, {129}},
      {"parameters with every byte", "", {"/P-", "/Q-", "/1", "FOO.PAS", AllBytes()}, {}, {0}},
      {"every byte as FILE", "", {"/P-", "/Q-", AllBytes()}, {}, {0, 129}},
      // The macro source cannot be made in a folder that is not there.
      {"TMP of 300 characters", kError, {"FOO.PAS"}, {{"TMP", "/" + std::string(299, 'T')}}, {129}},
      {"block with every length 255 and count 32767", "", {"/P-", "FOO.PAS"}, {}, {129}},
      // A listing that is there but cannot be read, or a copy that cannot be
      // made, is reported: the listing stays as the compiler left it.
      {"unreadable listing", kError, {"FOO.PAS"}, {}, {129}, nullptr, true},
      // The program cannot make the listing there: reported before the command runs.
      {"listing folder read-only", kError, {"/Oro/ERRORS.LST", "FOO.PAS"}, {}, {129}, nullptr, true},
      // A link in the copy's place is refused, and the disk filling up
      // while the copy is written (its second write fails) is reported.
      {"link in the copy's place", Repeat(kError, 500), {"FOO.PAS"}, {}, {129}},
      {"copy that fails mid-write", Repeat(kError, 3000), {"/P-", "FOO.PAS"}, {}, {129}},
  };
}

}  // namespace

TEST(BadInput, Matrix) {
  for (const BadCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    WriteFile(dir / "listing.in", c.listing);
    std::string compiler = "cat listing.in\n";
    if (c.name == "unreadable listing") compiler += "chmod 000 ERRORS.LST\n";
    WriteScript(dir.Bin() + "/tpc", compiler);
    WriteScript(dir.Bin() + "/grep", "printf '%s\\n' \"$@\" > grep.args\ncat listing.in\n");
    WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src 2>/dev/null; exit 0\n");
    Options o;
    o.cwd = dir.path();
    o.args = c.args;
    o.env = c.env;
    o.timeoutSeconds = 120;
    if (c.name == "FILE of 79 characters") {
      std::string back = dir.path() + "/" + std::string(79 - dir.path().size() - 5, 'F') + ".PAS";
      ASSERT_EQ(back.size(), 79u);
      std::replace(back.begin(), back.end(), '/', '\\');
      o.args = {back};
    }
    if (c.name == "block with every length 255 and count 32767") {
      o.program = CopyProgram(dir);
      std::string image = ReadFile(o.program);
      long b = FindBlock(image);
      ASSERT_GE(b, 0);
      for (long at : {26L, 106L, 186L, 268L, 524L, 780L, 1036L, 1292L, 2466L, 2722L, 2978L, 3234L})
        PatchFile(o.program, b + at, "\xFF");
      for (long row = 0; row < 10; ++row)
        for (long at : {0L, 5L, 70L, 87L}) PatchFile(o.program, b + 1422 + 104 * row + at, "\xFF");
      PatchFile(o.program, b + 1420, std::string("\xFF\x7F", 2));
      Result screen = Invoke(Options{{"/P-", "/S"}, dir.path(), {}, o.program, "", 60});
      EXPECT_EQ(screen.exitCode, 0);
      // Heads 4, ten rows with their match-string lines 20, the pause 1, the
      // file names 4, four macros 8, the QMAC line 1.
      EXPECT_EQ(std::count(screen.out.begin(), screen.out.end(), '\n'), 38) << screen.out;
    }
    if (c.name == "listing folder read-only") mkdir((dir / "ro").c_str(), 0555);
    if (c.name == "link in the copy's place")
      ASSERT_EQ(symlink("/dev/full", (dir / "ERRORS.$$$").c_str()), 0);
    if (c.asNobody && geteuid() == 0) {
      chmod(dir.Bin().c_str(), 0755);
      // A copy in the folder: nobody may not reach the build tree.
      o.args.insert(o.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     o.program.empty() ? CopyProgram(dir) : o.program});
      o.program = "/usr/bin/setpriv";
    }

    if (c.name == "copy that fails mid-write") {
      ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "strace is needed";
      FailNthWrite(o, dir / "ERRORS.$$$", 2, dir / "trace.log");
    }

    Result r = Invoke(o);
    if (c.name == "copy that fails mid-write")
      EXPECT_TRUE(FailedMidWrite(ReadFile(dir / "trace.log"))) << ReadFile(dir / "trace.log");
    EXPECT_NE(r.exitCode, -1) << "killed or timed out";
    EXPECT_NE(std::find(c.exitCodes.begin(), c.exitCodes.end(), r.exitCode), c.exitCodes.end())
        << "exit code " << r.exitCode << "\n" << r.out.substr(0, 2000) << r.err;
    EXPECT_FALSE(Exists(dir / "$TEV$.TMP"));

    // The listing is never lost: with errors found it is their whole annotated
    // copy, else the compiler's own.
    if (Exists(dir / "ERRORS.LST") && c.name != "unreadable listing") {
      std::string listed = ReadFile(dir / "ERRORS.LST");
      if (r.exitCode == 1)
        EXPECT_TRUE(IsAnnotatedCopy(c.listing, listed)) << listed.substr(0, 2000);
      else
        EXPECT_TRUE(listed == c.listing) << listed.substr(0, 2000);
      if (c.name == "1000000 lines") EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1000000);
    }
    if (c.name == "unreadable listing") {
      chmod((dir / "ERRORS.LST").c_str(), 0644);
      EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), c.listing);
      EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
    }
    EXPECT_FALSE(Exists(dir / "ERRORS.$$$") && c.name != "link in the copy's place" &&
                 c.name != "unreadable listing");
    if (c.name == "FILE of 79 characters")
      EXPECT_EQ(r.out.substr(0, 10 + 79), "tpc /q    " + dir.path() + "/" + std::string(79 - dir.path().size() - 5, 'F') + ".PAS");
    // Whatever the parameters hold, nothing but the programs of the table ran.
    const std::set<std::string> known = {"bin", "listing.in", "ERRORS.LST", "ERRORS.MAC", "ERRORS.$$$",
                                         "grep.args", "macro.src", "ro", "zodadudi-copy", "trace.log"};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_TRUE(known.count(entry.path().filename().string())) << "unexpected " << entry.path();
  }
}
