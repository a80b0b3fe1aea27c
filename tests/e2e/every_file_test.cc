// The errors of every file a build names, through presets/posix.toml and the
// real gcc, clang, g++, gfortran, fpc and make: a table of builds with the entries of
// the error list each must give, and listing lines that must give none.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "e2e/harness.h"

using namespace e2e;

namespace {

struct Build {
  const char* name;
  std::vector<std::string> tools;
  std::map<std::string, std::string> files;  // relative to the folder
  std::vector<std::string> args;
  // errors.err exactly; "@" stands for the build's folder.
  std::string list;
  // Lines of the listing that are there and give no entry.
  std::vector<std::string> noEntry;
};

std::string Expand(const std::string& text, const std::string& dir) {
  std::string out;
  for (char c : text) out += c == '@' ? dir : std::string(1, c);
  return out;
}

const char* kDefsH = "struct s { int a; };\nint bad = ;\n";
const char* kMainC = "#include \"defs.h\"\nint main(void) { return y; }\n";
const char* kShapes =
    "unit shapes;\ninterface\nfunction Area(w, h: integer): integer;\nimplementation\n"
    "function Area(w, h: integer): integer;\nbegin\n  Area := w * ;\nend;\nend.\n";
const char* kProg = "program prog;\nuses shapes;\nbegin\n  writeln(Area(2, 3));\nend.\n";
const char* kUndeclared = "int f(void) {\n  return missing;\n}\n";
const char* kNoValue = "int g(void) {\n  int a = ;\n  return a;\n}\n";
const char* kFine = "int fine(void) { return 0; }\n";
const char* kEachOnce =
    "note: each undeclared identifier is reported only once for each function it appears in\n";

std::vector<Build> Builds() {
  return {
      {"header error reached from m.c (gcc)", {"gcc"},
       {{"m.c", kMainC}, {"defs.h", kDefsH}}, {"m.c"},
       "@/defs.h:2:11: error: expected expression before ';' token\n",
       {"In file included from @/m.c:1:"}},
      {"header error reached from m.c (clang)", {"clang", "make"},
       {{"m.c", kMainC}, {"defs.h", kDefsH}, {"Makefile", "all:\n\tclang -fsyntax-only m.c\n"}},
       {"/1", "m.c"},
       "@/defs.h:2:11: error: expected expression\n"
       "@/m.c:2:25: error: use of undeclared identifier 'y'\n",
       {"In file included from m.c:1:"}},
      {"make -k over three files", {"gcc", "make"},
       {{"one.c", kUndeclared}, {"two.c", kNoValue}, {"three.c", "int h(void) { return 1 + ; }\n"},
        {"Makefile", "all: one.o two.o three.o\n%.o: %.c\n\tgcc -c $< -o $@\n"}},
       {"/1", "two.c", "-k"},
       "@/one.c:2:10: error: 'missing' undeclared (first use in this function)\n"
       "@/one.c:2:10: " + std::string(kEachOnce) +
       "@/two.c:2:11: error: expected expression before ';' token\n"
       "@/three.c:1:26: error: expected expression before ';' token\n",
       {"make: *** [Makefile:3: one.o] Error 1", "one.c: In function 'f':"}},
      // x.c in the top folder is fine: the error is sub's x.c.
      {"make -C sub", {"gcc", "make"},
       {{"x.c", kFine}, {"sub/x.c", kUndeclared}, {"Makefile", "all:\n\t$(MAKE) -C sub\n"},
        {"sub/Makefile", "x.o: x.c\n\tgcc -c x.c\n"}},
       {"/1", "x.c"},
       "@/sub/x.c:2:10: error: 'missing' undeclared (first use in this function)\n"
       "@/sub/x.c:2:10: " + std::string(kEachOnce),
       {"make[1]: Entering directory '@/sub'", "make[1]: Leaving directory '@/sub'"}},
      {"src/util.c and tests/util.c in one build", {"gcc", "make"},
       {{"src/util.c", kUndeclared}, {"tests/util.c", kNoValue},
        {"Makefile", "all:\n\t-gcc -fsyntax-only src/util.c\n\t-gcc -fsyntax-only tests/util.c\n"}},
       {"/1", "src/util.c"},
       "@/src/util.c:2:10: error: 'missing' undeclared (first use in this function)\n"
       "@/src/util.c:2:10: " + std::string(kEachOnce) +
       "@/tests/util.c:2:11: error: expected expression before ';' token\n",
       {}},
      {"a.c beside data.c", {"gcc", "make"},
       {{"a.c", kUndeclared}, {"data.c", "int d(void) {\n\n  return 1 + ;\n}\n"},
        {"Makefile", "all:\n\t-gcc -fsyntax-only a.c\n\t-gcc -fsyntax-only data.c\n"}},
       {"/1", "a.c"},
       "@/a.c:2:10: error: 'missing' undeclared (first use in this function)\n"
       "@/a.c:2:10: " + std::string(kEachOnce) +
       "@/data.c:3:14: error: expected expression before ';' token\n",
       {}},
      // gfortran's plain output puts the message on the line of the position.
      {"gfortran", {"gfortran"},
       {{"f.f90", "program p\n  integer :: i\n  i = \nend program p\n"}}, {"f.f90"},
       "@/f.f90:3:6: Error: Invalid character in name at (1)\n", {}},
      {"a Pascal unit in a -Fu folder", {"fpc"},
       {{"prog.pas", kProg}, {"u/shapes.pas", kShapes}}, {"prog.pas", "-Fuu"},
       "@/u/shapes.pas:7:15: Error: Illegal expression\n",
       {"Compiling ./u/shapes.pas",
        "shapes.pas(10) Fatal: There were 1 errors compiling module, stopping"}},
  };
}

class EveryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    posix = dir / "zodadudi-posix";
    ASSERT_EQ(Install({"apply", ProgramPath(), ZODADUDI_SOURCE_DIR + std::string("/presets/posix.toml"),
                       "--output", posix}),
              0);
  }
  int Install(const std::vector<std::string>& args) {
    Options o{args, dir.path(), {}, ZODADUDI_INSTALLER};
    Result r = Invoke(o);
    EXPECT_EQ(r.err, "");
    return r.exitCode;
  }
  // A fresh folder for a build, its files written.
  std::string Folder(const std::string& name, const std::map<std::string, std::string>& files) {
    std::string folder = dir / name;
    for (const auto& f : files) {
      std::string path = folder + "/" + f.first;
      EXPECT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
      WriteFile(path, f.second);
    }
    return folder;
  }
  Result Run(const std::string& cwd, const std::vector<std::string>& args) {
    return Invoke(Options{args, cwd, {}, posix});
  }
  TempDir dir;
  std::string posix;
};

}  // namespace

TEST_F(EveryFile, BuildsGiveTheEntriesOfEveryFile) {
  int n = 0;
  for (const Build& b : Builds()) {
    for (const std::string& tool : b.tools)
      ASSERT_EQ(system(("command -v " + tool + " >/dev/null").c_str()), 0) << tool << " is needed";
    std::string folder = Folder("b" + std::to_string(++n), b.files);
    Result r = Run(folder, b.args);
    EXPECT_EQ(r.exitCode, 1) << b.name << "\n" << r.out << r.err;
    EXPECT_EQ(ReadFile(folder + "/errors.err"), kListHeader + Expand(b.list, folder)) << b.name;
    // The run ends with the count of the entries and of the files they name.
    std::istringstream entries(b.list);
    std::set<std::string> files;
    int count = 0;
    for (std::string entry; std::getline(entries, entry); ++count) files.insert(entry.substr(0, entry.find(':')));
    std::string closing = "ZODADUDI:  " + std::to_string(count) + (count == 1 ? " error" : " errors") + " in " +
                          std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") +
                          ": ./errors.err\n";
    ASSERT_GE(r.out.size(), closing.size()) << b.name;
    EXPECT_EQ(r.out.substr(r.out.size() - closing.size()), closing) << b.name;
    std::string listing = ReadFile(folder + "/errors.lst");
    for (const std::string& line : b.noEntry)
      EXPECT_NE(("\n" + listing).find("\n" + Expand(line, folder) + "\n"), std::string::npos)
          << b.name << ": no line " << line << " in\n" << listing;
  }
}

// With every file off, make's run over a.c and data.c gives a.c's entries
// only: the name a.c inside data.c counts no more.
TEST_F(EveryFile, WithTheFlagOffOnlyFilesEntries) {
  ASSERT_EQ(system("command -v gcc >/dev/null && command -v make >/dev/null"), 0);
  WriteFile(dir / "off.toml", "every_file = false\n");
  ASSERT_EQ(Install({"apply", posix, dir / "off.toml"}), 0);
  const Build b = Builds()[5];
  ASSERT_EQ(std::string(b.name), "a.c beside data.c");
  std::string folder = Folder("off", b.files);
  Result r = Run(folder, b.args);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadFile(folder + "/errors.err"),
            kListHeader + folder + "/a.c:2:10: error: 'missing' undeclared (first use in this function)\n" +
                folder + "/a.c:2:10: " + kEachOnce);
  EXPECT_NE(ReadFile(folder + "/errors.lst").find("\ndata.c:3:14: error"), std::string::npos);
}

// A C++ template error inside a system header: every line of g++ that
// begins with a file and a position is an entry under that file's name,
// the "required from here" line in FILE among them; the include chain is none.
TEST_F(EveryFile, TemplateErrorInASystemHeader) {
  ASSERT_EQ(system("command -v g++ >/dev/null"), 0) << "g++ is needed";
  std::string folder = Folder("cpp", {{"t.cpp", "#include <algorithm>\n#include <list>\n\nint main() {\n"
                                                "  std::list<int> l;\n  std::sort(l.begin(), l.end());\n}\n"}});
  Result r = Run(folder, {"t.cpp"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string listing = ReadFile(folder + "/errors.lst");
  // The entries g++'s own lines call for: an absolute name, the line, the
  // column, the message after the blanks.
  std::string wanted = kListHeader;
  std::regex position("^(/[^:]+):([0-9]+):([0-9]+): +(.*)$");
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, position)) wanted += m[1].str() + ":" + m[2].str() + ":" + m[3].str() + ": " + m[4].str() + "\n";
  }
  std::string list = ReadFile(folder + "/errors.err");
  EXPECT_EQ(list, wanted);
  EXPECT_NE(list.find("\n" + folder + "/t.cpp:6:12: required from here\n"), std::string::npos) << list;
  EXPECT_NE(list.find("/bits/stl_algo.h:"), std::string::npos) << list;
  EXPECT_NE(list.find(": error: no match for 'operator-'"), std::string::npos) << list;
  EXPECT_NE(listing.find("                 from " + folder + "/t.cpp:1:\n"), std::string::npos) << listing;
  EXPECT_EQ(list.find("t.cpp:1:"), std::string::npos) << list;
}
