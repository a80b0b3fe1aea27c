/*
 * Checks how names become full DOS paths and how a path splits into folder, name and extension.
 * Expansion takes its current folders from the simulated machine.
 */
#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "sim/sim.h"

using sim::S;

TEST(DosPath, Expansion) {
  sim::Reset();
  // C and D get folders of their own; E has none, so e:z starts at its root. Steps above the root
  // stay there.
  sim::M().currentDir['C'] = "\\SRC\\SUB";
  sim::M().currentDir['D'] = "\\WORK";
  struct Case { const char* name; const char* full; } cases[] = {
      {"..\\X.C", "C:\\SRC\\X.C"},
      {"foo.pas", "C:\\SRC\\SUB\\FOO.PAS"},
      {".\\FOO", "C:\\SRC\\SUB\\FOO"},
      {"\\..\\..\\A", "C:\\A"},
      {"..\\..\\..\\..", "C:\\"},
      {"d:x.c", "D:\\WORK\\X.C"},
      {"D:\\x\\\\y.c", "D:\\X\\Y.C"},
      {"e:z", "E:\\Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::Expanded(c.name), c.full) << c.name;
}

TEST(DosPath, Split) {
  // Unlike expansion, splitting keeps the case. Name and extension are cut to 8 and 4 characters,
  // the dot included, and the extension begins at the first dot behind the folder: A.B.C gives A
  // and .B.C.
  struct Case { const char* path, *dir, *name, *ext; } cases[] = {
      {".\\ERRORS.LST", ".\\", "ERRORS", ".LST"},
      {"C:\\SRC\\FOO.PAS", "C:\\SRC\\", "FOO", ".PAS"},
      {"D:$TEV$.TMP", "D:", "$TEV$", ".TMP"},
      {"errs.lst", "", "errs", ".lst"},
      {"C:\\MY.DIR\\FOO", "C:\\MY.DIR\\", "FOO", ""},
      {"C:\\LONGNAMEXX.PASCAL", "C:\\", "LONGNAME", ".PAS"},
      {"C:\\A.B.C", "C:\\", "A", ".B.C"},
  };
  for (const Case& c : cases) {
    ShortString<67> dir;
    ShortString<8> name;
    ShortString<4> ext;
    SplitPath(Sv(c.path), dir.Ref(), name.Ref(), ext.Ref());
    EXPECT_EQ(S(dir), c.dir) << c.path;
    EXPECT_EQ(S(name), c.name) << c.path;
    EXPECT_EQ(S(ext), c.ext) << c.path;
  }
}
