/*
 * Checks how `$` placeholders in a template turn into the names and parameters of a run. The
 * fixture fills g_run and the simulated command tail before each test, and Expand rewrites a
 * template in place inside a 127-character string. The tests compare the exact text, spaces and
 * cuts included.
 */
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "config/config.h"
#include "run/run_state.h"
#include "run/work_files.h"
#include "sim/sim.h"

using sim::S;

namespace {

std::string Expand(const std::string& text) {
  ShortString<127> s;
  s.Assign(StrView{text.data(), static_cast<uint16_t>(text.size())});
  ExpandPlaceholders(s.Ref(), ExpandFor::Command);
  return S(s);
}

class Placeholders : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // $1 counts from the parameter after paramIndex: FOO.PAS is the second, so $1 gives -x and $3
    // is empty. $2 gives a$1b unchanged, because inserted text is not expanded again.
    sim::M().commandTail = "/Q FOO.PAS -x a$1b";
    g_run.paramIndex = 2;
    g_run.fileName.Assign("C:\\SRC\\FOO.PAS");
    g_run.drive.Assign("C");
    g_run.directory.Assign("\\SRC");
    g_run.name.Assign("FOO");
    g_run.extension.Assign("PAS");
    SetUpWorkFiles();
  }
};

}  // namespace

TEST_F(Placeholders, Table) {
  struct Case { const char* tmpl, *result; } cases[] = {
      {"tpc /q    $F   >$O", "tpc /q    C:\\SRC\\FOO.PAS   >.\\ERRORS.LST"},
      {"$$", "$"},
      {"100$", "100"},
      {"$x", ""},
      {"$0", ""},
      {"$$F", "$F"},
      {"$f", "C:\\SRC\\FOO.PAS"},
      {"make  $N", "make  FOO"},
      {"$D:$P\\$N.$E", "C:\\SRC\\FOO.PAS"},
      {"$M $T", ".\\ERRORS.MAC $TEV$.TMP"},
      {"[$1][$2][$3][$9]", "[-x][a$1b][][]"},
      {"[$K$S$C$R$U$L$G]", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.tmpl), c.result) << c.tmpl;
  g_config.insertionChar = '~';
  EXPECT_EQ(Expand("<$i>"), "<~>");
}

TEST_F(Placeholders, ResultIsCutToTheCallersCapacity) {
  g_run.fileName.Assign(std::string(79, 'F').c_str());
  // 79 + 1 + 47 characters make 127, so the second name loses its last 32.
  EXPECT_EQ(Expand("$F $F"), (std::string(79, 'F') + " " + std::string(79, 'F')).substr(0, 127));
  ShortString<255> line;
  line.Assign("$F$F$F$F");
  ExpandPlaceholders(line.Ref(), ExpandFor::Text);
  EXPECT_EQ(S(line), std::string(255, 'F'));
}

TEST_F(Placeholders, ShippedSpecialRowKeepsItsSpacesWithFileLast) {
  sim::M().commandTail = "/1 FOO.PAS";
  EXPECT_EQ(Expand(S(Row(9).commandLine)),
            "grep -o+n+r+           C:\\SRC\\FOO.PAS  >.\\ERRORS.LST");
}
