// Real compilers, through a copy of the program whose block has a row for them.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/harness.h"

using namespace e2e;

namespace {

// The row table's offset in the settings block. Row 6 starts at 1422 + 104 * 5 = 1942.
const long kRows = 1422;
const long kRowSize = 104;

// Rows count from 1, so row 0 would write ahead of the table. The fields start at 0, 5, 70 and 87
// within a row; the last two are emptied so that no match string of the old row stays in force.
void PatchRow(const std::string& program, int row, const std::string& ext, const std::string& cmd) {
  long at = kRows + kRowSize * (row - 1);
  PatchBlock(program, at, Field(ext));
  PatchBlock(program, at + 5, Field(cmd));
  PatchBlock(program, at + 70, Field(""));
  PatchBlock(program, at + 87, Field(""));
}

// (line, column) of every jump macro in a macro source.
std::vector<std::pair<std::string, std::string>> Jumps(const std::string& macros) {
  std::vector<std::pair<std::string, std::string>> out;
  // Return GotoColumn must follow the line number directly, which passes over the earlier GotoLine
  // into the listing. The column may be empty.
  std::regex jump("@[0-9] MacroBegin .*GotoLine \"([0-9]*)\" Return GotoColumn \"([0-9]*)\"");
  for (auto it = std::sregex_iterator(macros.begin(), macros.end(), jump);
       it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2]);
  return out;
}

class RealCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    program = CopyProgram(dir);
    // Keeps the macro source, QMAC's second argument, where the tests can read it after the run.
    WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
  }
  TempDir dir;
  std::string program;
};

}  // namespace

TEST_F(RealCompiler, FreePascal) {
  ASSERT_EQ(system("command -v fpc >/dev/null"), 0) << "Free Pascal (fp-compiler) is needed";
  // Row 6 is the shipped PAS row.
  PatchRow(program, 6, "pas", "fpc $F >$O");
  WriteFile(dir / "foo.pas",
            "program foo;\nvar x: integer;\nbegin\n  x := ;\n  writeln(y);\nend.\n");
  Result r = Invoke(Options{{"foo.pas"}, dir.path(), {}, program});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  auto jumps = Jumps(ReadFile(dir / "macro.src"));
  ASSERT_GE(jumps.size(), 2u) << ReadFile(dir / "macro.src");
  EXPECT_EQ(jumps[0], (std::pair<std::string, std::string>{"4", "8"}));
  EXPECT_EQ(jumps[1], (std::pair<std::string, std::string>{"5", "3"}));
  // The literals are split because \xFF would otherwise take the digit behind it into the escape.
  EXPECT_NE(ReadFile(dir / "ERRORS.LST").find("foo.pas(\xFF" "4,\xFF" "8) Error"), std::string::npos);
}

TEST_F(RealCompiler, Gcc) {
  ASSERT_EQ(system("command -v gcc >/dev/null"), 0) << "gcc is needed";
  // gcc writes its diagnostics to standard error, hence 2>$O.
  PatchRow(program, 3, "c", "gcc -fsyntax-only -fdiagnostics-plain-output $F 2>$O");
  WriteFile(dir / "foo.c", "int main(void) {\n  int x = ;\n\n  return y;\n}\n");
  Result r = Invoke(Options{{"foo.c"}, dir.path(), {}, program});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  auto jumps = Jumps(ReadFile(dir / "macro.src"));
  ASSERT_GE(jumps.size(), 2u) << ReadFile(dir / "macro.src");
  // The colon behind the line number stops the column search.
  EXPECT_EQ(jumps[0], (std::pair<std::string, std::string>{"2", ""}));
  EXPECT_EQ(jumps[1], (std::pair<std::string, std::string>{"4", ""}));
}
