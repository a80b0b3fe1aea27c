// The rows of the shipped POSIX setup against Debian's real compilers: the
// program of the build tree, bin/zodadudi, with its system settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

#include "e2e/harness.h"

using namespace e2e;

namespace {

const std::string kPosix = std::string(ZODADUDI_BUILD_DIR) + "/bin/zodadudi";

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != "bin") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

struct Language {
  std::string tool;  // on PATH, from Debian
  std::string file;
  std::string source;
  std::vector<std::string> switches;  // before FILE
  std::string list;                   // errors.err, DIR standing for the folder
};

std::string Expand(std::string text, const std::string& dir) {
  for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
    text.replace(at, 3, dir);
  return text;
}

const Language kLanguages[] = {
    {"gfortran", "orbit.f", "      PROGRAM ORBIT\n      INTEGER I\n      I = 1 +\n      END\n", {},
     "DIR/orbit.f:3:72: Error: Syntax error in expression at (1)\n"},
    // A module file would go into the folder: it goes to a name of ours.
    {"gfortran", "orbit.for",
     "      MODULE ORB\n      INTEGER K\n      END MODULE ORB\n      PROGRAM P\n      USE ORB\n"
     "      INTEGER J\n      I = 1 +\n      END\n",
     {},
     "DIR/orbit.for:7:72: Error: Syntax error in expression at (1)\n"},
    {"gfortran", "warn.f", "      PROGRAM P\n      INTEGER A(3)\n      A(5) = 1\n      END\n", {},
     "DIR/warn.f:3:8: Warning: Array reference at (1) is out of bounds (5 > 3) in dimension 1\n"},
    {"clang", "shapes.c", "int area(int w) {\n  int x = ;\n  return w;\n}\n", {"/2"},
     "DIR/shapes.c:2:11: error: expected expression\n"},
    {"clang", "warn.c", "int f(int a) {\n  if (a) return 1;\n}\n", {"/2"},
     "DIR/warn.c:3:1: warning: non-void function does not return a value in all control paths "
     "[-Wreturn-type]\n"},
    {"clang++", "shapes.cpp", "int f(int a) {\n  if (a) return 1;\n}\nauto g() { return 1 }\n", {"/3"},
     "DIR/shapes.cpp:3:1: warning: non-void function does not return a value in all control paths "
     "[-Wreturn-type]\nDIR/shapes.cpp:4:20: error: expected ';' after return statement\n"},
    {"rustc", "main.rs", "fn main() {\n    let x: i32 = \"a\";\n}\n", {},
     "DIR/main.rs:2:18: error[E0308]: mismatched types\n"},
    {"rustc", "warn.rs", "fn main() {\n    let x = 5;\n}\n", {},
     "DIR/warn.rs:2:9: warning: unused variable: `x`\n"},
    {"go", "main.go", "package main\n\nfunc main() {\n\tx := 1\n}\n", {},
     "DIR/main.go:4:2: x declared but not used\n"},
    {"go", "vet.go", "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Printf(\"%d\\n\", \"s\")\n}\n", {},
     "DIR/vet.go:6:2: fmt.Printf format %d has arg \"s\" of wrong type string\n"},
    {"python3", "tool.py", "import os\n\n\ndef f():\n    print(\n\nf()\n", {}, "DIR/tool.py:5: \n"},
    {"tsc", "app.ts", "let x: number = \"a\";\nconsole.log(x);\n", {},
     "DIR/app.ts:1:5: error TS2322: Type 'string' is not assignable to type 'number'.\n"},
};

}  // namespace

// An error (or a warning) in FILE becomes its line of the error list, and
// the folder holds nothing but the source, the listing and the list.
TEST(Languages, RealCompilersThroughTheSystemSettings) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.file);
    ASSERT_EQ(system(("PATH=/usr/bin:/bin command -v " + l.tool + " >/dev/null").c_str()), 0)
        << l.tool << " is needed (see .ci/run)";
    TempDir dir;
    WriteFile(dir / l.file, l.source);
    std::vector<std::string> args = l.switches;
    args.push_back(l.file);
    // go keeps its build cache below HOME.
    Result r = Invoke(Options{args, dir.path(), {{"HOME", dir.path()}}, kPosix});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err << ReadFile(dir / "errors.lst");
    EXPECT_EQ(ReadFile(dir / "errors.err"), kListHeader + Expand(l.list, dir.path())) << ReadFile(dir / "errors.lst");
    std::vector<std::string> left = Entries(dir.path());
    left.erase(std::remove(left.begin(), left.end(), ".cache"), left.end());
    std::vector<std::string> want = {"errors.err", "errors.lst", l.file};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
  }
}
