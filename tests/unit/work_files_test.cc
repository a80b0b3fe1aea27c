/*
 * Checks the names that SetUpWorkFiles leaves in g_run for the temporary, listing, macro and copy
 * files. Each scenario resets the simulated machine, sets TMP, configured names or overrides, runs
 * the setup and compares the results. The last test passes its overrides through ParseCommandLine,
 * which has to run before the setup.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "cmdline/cmdline.h"
#include "run/work_files.h"
#include "run/run_state.h"
#include "sim/sim.h"

using sim::S;

namespace {

struct Names {
  std::string temp, listing, macro, copy;
  bool operator==(const Names& o) const {
    return temp == o.temp && listing == o.listing && macro == o.macro && copy == o.copy;
  }
};
// gtest prints both sides of a failed EXPECT_EQ through this operator.
std::ostream& operator<<(std::ostream& os, const Names& n) {
  return os << n.temp << " | " << n.listing << " | " << n.macro << " | " << n.copy;
}

Names Current() {
  return Names{S(g_run.tempFileName), S(g_run.errorListingName), S(g_run.macroFileName),
               S(g_run.copyFileName)};
}

}  // namespace

TEST(WorkFiles, TmpHandling) {
  struct Case { const char* tmp; Names names; } cases[] = {
      {nullptr, {"$TEV$.TMP", ".\\ERRORS.LST", ".\\ERRORS.MAC", ".\\ERRORS.$$$"}},
      {"C:\\TEMP", {"C:\\TEMP\\$TEV$.TMP", ".\\ERRORS.LST", ".\\ERRORS.MAC", ".\\ERRORS.$$$"}},
      {"D:", {"D:$TEV$.TMP", ".\\ERRORS.LST", ".\\ERRORS.MAC", ".\\ERRORS.$$$"}},
      {"C:\\", {"C:\\$TEV$.TMP", ".\\ERRORS.LST", ".\\ERRORS.MAC", ".\\ERRORS.$$$"}},
      {"c:\\tmp", {"c:\\tmp\\$TEV$.TMP", ".\\ERRORS.LST", ".\\ERRORS.MAC", ".\\ERRORS.$$$"}},
  };
  for (const Case& c : cases) {
    sim::Reset();
    if (c.tmp) sim::M().env["TMP"] = c.tmp;
    SetUpWorkFiles();
    EXPECT_EQ(Current(), c.names) << (c.tmp ? c.tmp : "unset");
  }
}

TEST(WorkFiles, OverridesGoIntoTmpOnce) {
  sim::Reset();
  sim::M().env["TMP"] = "C:\\TEMP";
  g_config.errorListingName.Assign("ERRORS.LST");
  SetUpWorkFiles();
  EXPECT_EQ(S(g_run.errorListingName), "C:\\TEMP\\ERRORS.LST");
  EXPECT_EQ(S(g_config.errorListingName), "ERRORS.LST");  // the block keeps its own
  // A bare name goes under TMP, while one with a drive stays as given. The copy name follows the
  // listing, so errs.lst yields errs.$$$.
  g_run.outputOverride.Assign("errs.lst");
  g_run.macroOverride.Assign("A:x.mac");
  SetUpWorkFiles();  // the second call of a compile run
  EXPECT_EQ(Current(), (Names{"C:\\TEMP\\$TEV$.TMP", "C:\\TEMP\\errs.lst", "A:x.mac",
                              "C:\\TEMP\\errs.$$$"}));
}

TEST(WorkFiles, NamesAreCutAt79) {
  sim::Reset();
  std::string tmp = "C:\\" + std::string(70, 'T');
  sim::M().env["TMP"] = tmp;
  SetUpWorkFiles();
  // The directory has 73 characters and the suffix 10, so the cut at 79 drops exactly ".TMP".
  EXPECT_EQ(S(g_run.tempFileName), (tmp + "\\$TEV$.TMP").substr(0, 79));
  // TMP itself is cut to 79 before the separator is added.
  sim::Reset();
  sim::M().env["TMP"] = "C:\\" + std::string(200, 'U');
  SetUpWorkFiles();
  // The cut directory already fills all 79 characters, leaving no room for the file name.
  EXPECT_EQ(S(g_run.tempFileName), ("C:\\" + std::string(200, 'U')).substr(0, 79));
}

// /O and /M values are kept up to the 79 characters of a DOS name, and cut
// behind them.
TEST(WorkFiles, OverridesOfTheFullCapacity) {
  for (size_t len : {78u, 79u, 80u, 81u}) {
    for (char letter : {'O', 'M'}) {
      std::string tail = letter == 'O' ? "\\ERRORS.LST" : "\\ERRORS.MAC";
      // Both tails have 11 characters, so length 80 means 66 D's, and the cut drops the last
      // letter of the extension.
      std::string name = "C:\\" + std::string(len - 3 - tail.size(), 'D') + tail;
      sim::Reset();
      sim::M().files["C:\\SRC\\FOO.PAS"] = "";
      sim::M().commandTail = std::string("/") + letter + name + " FOO.PAS";
      ParseCommandLine();
      SetUpWorkFiles();
      std::string label = std::string("/") + letter + " of " + std::to_string(len);
      ASSERT_EQ(name.size(), len) << label;
      EXPECT_EQ(S(letter == 'O' ? g_run.errorListingName : g_run.macroFileName), name.substr(0, 79)) << label;
    }
  }
}
