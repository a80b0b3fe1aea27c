// The POSIX program with the host's names and sizes: the program set up by
// presets/posix.toml on real gcc and fpc, and stand-ins for long listings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "e2e/harness.h"

using namespace e2e;

namespace {

// The line numbers of the error list, one "file:line[:col]: message" a line.
std::vector<std::string> JumpLines(const std::string& list) {
  std::vector<std::string> lines;
  std::regex entry("^.*?:([0-9]+)(:[0-9]+)?: .*$");
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    std::smatch m;
    if (std::regex_match(line, m, entry)) lines.push_back(m[1]);
    at = end + 1;
  }
  return lines;
}

void MakeDirs(const std::string& path) {
  ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
}

class HostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    posix = PosixProgram(dir);
    ASSERT_FALSE(posix.empty());
  }
  Result Run(const std::string& cwd, std::vector<std::string> args,
             std::map<std::string, std::string> env = {}) {
    return Invoke(Options{std::move(args), cwd, std::move(env), posix});
  }
  TempDir dir;
  std::string posix;
};

const char* kBrokenC = "int main(void) {\n  int a = 1;\n\n\n\n\n\n  return a +;\n}\n";  // line 8

}  // namespace

// Long names, dotted names, blanks and upper case: the errors of the right
// line are found with real gcc, and the command ran whole.
TEST_F(HostNames, GccOnOrdinaryNames) {
  ASSERT_EQ(system("command -v gcc >/dev/null"), 0) << "gcc is needed";
  std::string deep = dir.path();
  while (deep.size() < 190) deep += "/folder.with.dots";
  MakeDirs(deep);
  MakeDirs(dir / "src/billing/include");
  struct Case { std::string cwd, file; std::vector<std::string> options; } cases[] = {
      {dir.path(), "tokenizer.c", {}},
      {dir.path(), "app.v2.c", {}},
      {dir.path(), "lex.yy.c", {}},
      {dir.path(), "parser.tab.c", {}},
      {dir.path(), "my prog.c", {}},
      {dir.path(), "PROG.C", {}},
      {deep, "a_source_file_with_a_long_name.c", {}},
      // The row takes four options ($1 to $4).
      {dir.path(), "src/billing/invoice.c",
       {"-Wall", "-Wextra", "-Wshadow", "-Isrc/billing/include"}},
  };
  for (const Case& c : cases) {
    WriteFile(c.cwd + "/" + c.file, kBrokenC);
    // A listing left by an earlier run names an error that is fixed.
    WriteFile(c.cwd + "/errors.lst", c.file + ":2:3: error: STALE\n");
    std::vector<std::string> args{c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Run(c.cwd, args);
    EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.out;
    EXPECT_EQ(JumpLines(ReadFile(c.cwd + "/errors.err")), std::vector<std::string>{"8"}) << c.file;
    EXPECT_EQ(ReadFile(c.cwd + "/errors.lst").find("STALE"), std::string::npos) << c.file;
  }
  // The long command line reached the shell whole, redirection included:
  // without the define, line 2 is an error too.
  std::string name(200, 'W');
  WriteFile(dir / "src/billing/invoice.c", "#ifndef " + name + "\n#error cut\n#endif\n" + kBrokenC);
  Result r = Run(dir.path(), {"src/billing/invoice.c", "-Wall", "-Wextra", "-Isrc/billing/include", "-D" + name});
  // The row takes nine options: the five not given leave their blanks.
  std::string shown = "gcc -fsyntax-only -Wall -Wextra -Isrc/billing/include -D" + name +
                      std::string(5, ' ') + " " + dir.path() + "/src/billing/invoice.c 2>./errors.lst\n";
  EXPECT_EQ(r.out.substr(0, shown.size()), shown);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(JumpLines(ReadFile(dir / "errors.err")), std::vector<std::string>{"11"});
}

TEST_F(HostNames, FreePascalAndTheGuess) {
  ASSERT_EQ(system("command -v fpc >/dev/null"), 0) << "Free Pascal (fp-compiler) is needed";
  WriteFile(dir / "calculator.pas", "program calculator;\nbegin\n  writeln(y);\nend.\n");
  Result r = Run(dir.path(), {"calculator"});  // the guess finds calculator.pas
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // Line 3 is the error; fpc's closing "Fatal" names the last line.
  EXPECT_EQ(JumpLines(ReadFile(dir / "errors.err")), (std::vector<std::string>{"3", "5"}));
  WriteFile(dir / "PROG.PAS", "program prog;\nbegin\n  writeln(z);\nend.\n");
  r = Run(dir.path(), {"PROG.PAS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(JumpLines(ReadFile(dir / "errors.err")), (std::vector<std::string>{"3", "5"}));
}

// The shipped rows are upper case; the guess finds hello.pas, and $F keeps
// the file's own spelling.
TEST_F(HostNames, ShippedRowsGuessLowerCaseFiles) {
  WriteScript(dir.Bin() + "/tpc", "printf '%s\\n' \"$@\" > tpc.args\n");
  WriteFile(dir / "hello.pas", "");
  Result r = Invoke(Options{{"/Q-", "hello"}, dir.path()});
  EXPECT_EQ(r.out, "tpc /q    " + dir.path() + "/hello.pas   >./ERRORS.LST\n\n");
  EXPECT_EQ(r.exitCode, 0);
  // ".hidden" has no extension; the folder's dots do not count.
  MakeDirs(dir / "v1.2");
  WriteFile(dir / "v1.2/.hidden.c", "");
  r = Invoke(Options{{"/Q-", "/P-", "v1.2/.hidden"}, dir.path()});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ZODADUDI Error:  No matching command line found for extension \"\"\n\a");
  r = Invoke(Options{{"/Q-", "/P-", "/S", "v1.2/.hidden.c"}, dir.path()});
  EXPECT_NE(r.out.find("tcc -c -w " + dir.path() + "/v1.2/.hidden.c   >./ERRORS.LST"),
            std::string::npos);
}

// A name holding a $ is found in the listing: the source name, the default
// unique string, is taken as it is. On POSIX a colon is part of a name, not
// a drive.
TEST_F(HostNames, DollarsAndColonsInNames) {
  WriteScript(dir.Bin() + "/tpc", "cat listing.in\n");
  WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
  for (std::string name : {"a$b.pas", "cost$1.pas", "x$$y.pas"}) {
    WriteFile(dir / name, "");
    WriteFile(dir / "listing.in", "chatter\n" + name + "(7) Error: x\n");
    Result r = Invoke(Options{{"/P-", "/B-", "/W-", name}, dir.path()});
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.out;
    EXPECT_EQ(ReadFile(dir / "macro.src"),
              "@1 MacroBegin NextWindow BegLine GotoLine \"2\" Return MakeCtrOfScreen PrevWindow "
              "BegLine GotoLine \"7\" Return GotoColumn \"\" Return MakeCtrOfScreen\r\n")
        << name;
  }
  WriteScript(dir.Bin() + "/make", "printf '%s\\n' \"$@\" > make.args\n");
  Result r = Invoke(Options{{"/Q-", "/2", "x:y.PAS"}, dir.path()});
  EXPECT_EQ(r.out, "make  x:y\n\n");
  EXPECT_EQ(ReadFile(dir / "make.args"), "x:y\n");
  r = Invoke(Options{{"/Q-", "/P-", "/S", "a:b:c.pas"}, dir.path()});
  EXPECT_NE(r.out.find("tpc /q    " + dir.path() + "/a:b:c.pas   >./ERRORS.LST\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("make  a:b:c\n"), std::string::npos) << r.out;
}

// Long lines reach the annotated listing whole, the trailer at their end;
// rows and options past the DOS sizes stay whole.
TEST_F(HostNames, LongLinesRowsAndOptions) {
  std::string message = "foo.c:12: error: " + std::string(600, 'm');
  std::string filler;
  for (int i = 0; i < 100003; ++i) filler += "x\n";
  WriteFile(dir / "listing.txt", message + "\n" + filler + "foo.c:7:1: error: late\n");
  WriteScript(dir.Bin() + "/gcc", "cat listing.txt >&2\nprintf '%s\\n' \"$@\" > gcc.args\n");
  WriteFile(dir / "foo.c", "");
  std::string option(300, 'O');
  // The annotated copy, as W gives it, over the preset.
  WriteFile(dir / "w.toml", "[flags]\nW = true\n[macros.jump_to_error]\nline1 = \"$F:$S$Y: $R\"\n");
  std::string cmd = std::string("'") + ZODADUDI_INSTALLER + "' apply '" + posix + "' '" +
                    (dir / "w.toml") + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  Result r = Run(dir.path(), {"foo.c", option});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string copy = ReadFile(dir / "errors.lst");
  std::string y = "\xFF";
  EXPECT_EQ(copy.substr(0, 2 + message.size() + 3),
            "\r\n" + message.substr(0, 6) + y + "12" + message.substr(8) + y + "1");
  // The listing rows: the copy's first line is the empty one in front of an error.
  EXPECT_EQ(ReadFile(dir / "errors.err"), kListHeader + dir / "foo.c:12: 2\n" + dir / "foo.c:7:1: 100006\n");
  EXPECT_EQ(copy.find("foo.c:\xFF" "7:\xFF" "1: error: late"), 2 + message.size() + 3 + 2 + 100003 * 3);
  EXPECT_EQ(ReadFile(dir / "gcc.args"), Lines({"-fsyntax-only", option, dir / "foo.c"}));
}

// nasm removes its output on failure: the row gives it a name of ours, which
// goes afterwards, so no file outside the run is written or removed.
TEST_F(HostNames, NasmWritesOnlyItsOwnFiles) {
  ASSERT_EQ(system("command -v nasm >/dev/null"), 0) << "nasm is needed";
  WriteFile(dir / "prog.asm", "section .text\nglobal _start\n_start:\n  movv ebx, 2\n");
  struct stat before, after;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  Result r = Run(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadFile(dir / "errors.err"), kListHeader + dir / "prog.asm:4: error: parser: instruction expected\n");
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_FALSE(Exists(dir / "errors.tmp.o"));
  EXPECT_FALSE(Exists(dir / "errors.tmp"));
}
