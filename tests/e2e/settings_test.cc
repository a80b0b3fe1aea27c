// The settings files of the POSIX program: the system file beside its
// folder, then the user's file, each over what came before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

const std::string kInstaller = ZODADUDI_INSTALLER;

// A program laid out as installed: PREFIX/bin/zodadudi with the shipped
// block and PREFIX/share/zodadudi/settings.toml; the user's file lies in the
// temp folder, XDG_CONFIG_HOME of every run.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(system(("mkdir -p '" + dir / "prefix/bin' '" + dir / "prefix/share/zodadudi' '" +
                      dir / "zodadudi'").c_str()), 0);
    program = dir / "prefix/bin/zodadudi";
    WriteFile(program, ReadFile(ProgramPath()));
    chmod(program.c_str(), 0755);
    system_ = dir / "prefix/share/zodadudi/settings.toml";
    user_ = dir / "zodadudi/settings.toml";
    // mycc writes its arguments and an error line in FILE; ran tells it ran.
    WriteScript(dir.Bin() + "/mycc", "echo \"$*\" >ran\necho \"$1:7: bad\"\n");
    WriteScript(dir.Bin() + "/QMAC", "cp \"$2\" macro.src\n");
    WriteFile(dir / "foo.xy", "");
  }
  Result Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return Invoke(Options{std::move(args), dir.path(), std::move(env), program});
  }
  void System(const std::string& text) { WriteFile(system_, text); }
  void User(const std::string& text) { WriteFile(user_, text); }
  TempDir dir;
  std::string program, system_, user_;
};

const char* kRow = "[[extensions]]\nextension = \"xy\"\ncommand = \"mycc $F >$O\"\n";

}  // namespace

// Each file changes only the keys it names; extensions replaces the table.
TEST_F(SettingsFiles, EachFileOverTheOneBefore) {
  struct Case {
    std::string system, user, macroFile, jump;
  } cases[] = {
      // The system file's row and names, the block's jump template.
      {std::string("macro_file = \"sys.mac\"\n[flags]\nP = false\nB = false\nW = false\n") + kRow, "", "sys.mac",
       "@1 MacroBegin NextWindow"},
      // The user's macro file over the system's; the system's row stays.
      {std::string("macro_file = \"sys.mac\"\n[flags]\nP = false\nB = false\nW = false\n") + kRow,
       "macro_file = \"user.mac\"\n[macros.jump_to_error]\nline1 = \"jump $S\"\n", "user.mac", "jump 7"},
      // Without a system file the user's file goes over the block.
      {"", std::string("[flags]\nP = false\nB = false\nW = false\n") + kRow, "./ERRORS.MAC",
       "@1 MacroBegin NextWindow"},
  };
  for (const Case& c : cases) {
    unlink(system_.c_str());
    unlink(user_.c_str());
    if (!c.system.empty()) System(c.system);
    if (!c.user.empty()) User(c.user);
    unlink((dir / "macro.src").c_str());
    Result r = Run({"foo.xy"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir / "ran"), dir / "foo.xy\n");
    EXPECT_NE(r.out.find("QMAC " + c.macroFile + " "), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "macro.src").find(c.jump), 0u) << ReadFile(dir / "macro.src");
  }

  // The user's table replaces the system's whole, and extensions = [] empties it.
  System(std::string("[flags]\nP = false\nB = false\nW = false\n") + kRow);
  for (std::string user : {"[[extensions]]\nextension = \"zz\"\ncommand = \"mycc $F >$O\"\n",
                           "extensions = []\n"}) {
    User(user);
    Result r = Run({"foo.xy"});
    EXPECT_EQ(r.exitCode, 129) << user;
    EXPECT_EQ(r.err, ErrorText("No matching command line found for extension \"xy\"")) << user;
  }
}

// $ZODADUDI_SETTINGS, else XDG_CONFIG_HOME (absolute), else HOME/.config;
// none without them.
TEST_F(SettingsFiles, WhichUserFileIsRead) {
  ASSERT_EQ(system(("mkdir -p '" + dir / "home/.config/zodadudi' '" + dir / "xdg/zodadudi'").c_str()), 0);
  std::string named = dir / "named.toml", xdg = dir / "xdg/zodadudi/settings.toml",
              home = dir / "home/.config/zodadudi/settings.toml";
  WriteFile(named, "macro_file = \"named.mac\"\n");
  WriteFile(xdg, "macro_file = \"xdg.mac\"\n");
  WriteFile(home, "macro_file = \"home.mac\"\n");
  User("macro_file = \"cwd.mac\"\n");
  struct Case {
    std::map<std::string, std::string> env;
    std::string macroFile;
  } cases[] = {
      {{{"ZODADUDI_SETTINGS", named}, {"HOME", dir / "home"}}, "named.mac"},
      {{{"ZODADUDI_SETTINGS", ""}, {"HOME", dir / "home"}}, ".\\ERRORS.MAC"},
      {{}, "cwd.mac"},
      {{{"XDG_CONFIG_HOME", dir / "xdg"}, {"HOME", dir / "home"}}, "xdg.mac"},
      {{{"XDG_CONFIG_HOME", kUnset}, {"HOME", dir / "home"}}, "home.mac"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", dir / "home"}}, "home.mac"},
      {{{"XDG_CONFIG_HOME", "xdg"}, {"HOME", dir / "home"}}, "home.mac"},
      {{{"XDG_CONFIG_HOME", kUnset}}, ".\\ERRORS.MAC"},
      {{{"XDG_CONFIG_HOME", dir / "none"}, {"HOME", dir / "home"}}, ".\\ERRORS.MAC"},
  };
  for (const Case& c : cases) {
    Result r = Run({"/S"}, c.env);
    EXPECT_NE(r.out.find("Macro file: " + c.macroFile + "\n"), std::string::npos) << c.macroFile << r.out;
    EXPECT_EQ(r.exitCode, 0);
  }
  // A file named on purpose must be there.
  Result r = Run({"/S"}, {{"ZODADUDI_SETTINGS", dir / "missing.toml"}});
  EXPECT_EQ(r.out, Pause());
  EXPECT_EQ(r.err, ErrorText("Cannot read " + dir / "missing.toml" + ": No such file or directory"));
  EXPECT_EQ(r.exitCode, 129);
}

// A bad file stops the run before anything runs, naming the file, the line,
// the key and the reason; every problem of it is named.
TEST_F(SettingsFiles, BadFilesAreRefusedBeforeAnythingRuns) {
  std::string longCommand = std::string(32768, 'c');
  std::string rows;
  for (int i = 0; i < 65; ++i) rows += "[[extensions]]\n";
  struct Case {
    bool inSystem;
    std::string text, message;
  } cases[] = {
      {false, "[flags]\nQ = \"yes\"\n", ":2: flags.Q: must be true or false"},
      {false, "colour = 1\n[flags]\nP = 2\n", ":1: colour: unknown key\n" + user_ + ":3: flags.P: must be true or false"},
      {false, "qmac_command = \"x\n", ":1: "},
      {false, "[[extensions]]\ncommand = \"" + longCommand + "\"\n",
       ":2: extensions[1].command: is 32768 characters long; the limit is 32767"},
      {false, "temp_file = \"" + std::string(4096, 't') + "\"\n",
       ":1: temp_file: is 4096 characters long; the limit is 4095"},
      {false, rows, ":1: extensions: has 65 rows; the limit is 64"},
      {true, "[macros.startup]\nline3 = \"\"\n", ":2: macros.startup.line3: unknown key"},
  };
  for (const Case& c : cases) {
    unlink(system_.c_str());
    unlink(user_.c_str());
    unlink((dir / "ran").c_str());
    if (c.inSystem)
      System(c.text);
    else
      User(c.text);
    for (std::vector<std::string> args : {std::vector<std::string>{"/P-", "foo.xy"},
                                          std::vector<std::string>{"/S"}, std::vector<std::string>{}}) {
      Result r = Run(args);
      EXPECT_EQ(r.exitCode, 129) << c.message;
      std::string name = c.inSystem ? system_ : user_;
      EXPECT_EQ(r.err.rfind("ZODADUDI Error:  " + name + c.message, 0), 0u) << r.err;
      EXPECT_EQ(r.out.find("ZODADUDI Defaults"), std::string::npos);
      EXPECT_FALSE(Exists(dir / "ran"));
    }
    // --help and --version still answer: they tell how to mend the file.
    Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0) << c.message << help.err;
    EXPECT_EQ(help.out, PosixUsageScreen()) << c.message;
    Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0) << c.message << version.err;
    EXPECT_EQ(version.out.rfind("zodadudi ", 0), 0u) << c.message << version.out;
  }

  // A file that another user could have changed is not read.
  unlink(system_.c_str());
  User(kRow);
  chmod(user_.c_str(), 0666);
  Result r = Run({"/P-", "foo.xy"});
  EXPECT_EQ(r.err, ErrorText("Settings file not read: " + user_ + " is writable by every user"));
  EXPECT_FALSE(Exists(dir / "ran"));
}

// The files take the POSIX sizes: long command lines, extensions, match
// strings and macro lines, and more rows than the block holds.
TEST_F(SettingsFiles, PosixSizesAndManyRows) {
  std::string rows = "[flags]\nP = false\nW = false\nB = false\n[macros.jump_to_error]\nline1 = \"" +
                     std::string(1000, 'j') + " $S\"\nline2 = \"\"\n";
  for (int i = 1; i < 64; ++i)
    rows += "[[extensions]]\nextension = \"e" + std::to_string(i) + "\"\ncommand = \"false\"\n";
  std::string ext = "extension_" + std::string(100, 'x');
  // The line of the listing names FILE after a lead-in of 300 bytes.
  std::string leadIn = std::string(300, 'L');
  rows += "[[extensions]]\nextension = \"" + ext + "\"\ncommand = \"mycc $F " + std::string(300, ' ') +
          ">$O; echo 'at " + leadIn + "12' >>$O\"\nunique = \"at\"\nlead_in = \"" + leadIn + "\"\n";
  User(rows);
  WriteFile(dir / ("foo." + ext), "");
  Result r = Run({"foo." + ext});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(ReadFile(dir / "ran"), dir / ("foo." + ext) + "\n");
  EXPECT_EQ(ReadFile(dir / "macro.src"), std::string(1000, 'j') + " 12\r\n");
  // The name is guessed from the 64th row.
  unlink((dir / "ran").c_str());
  r = Run({"foo"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_TRUE(Exists(dir / "ran"));
}

// /S names the files in force, the system file first.
TEST_F(SettingsFiles, DefaultsScreenNamesTheFiles) {
  System("[flags]\nQ = false\n");
  User("extensions = []\n");
  Result r = Run({"/S"});
  EXPECT_EQ(r.out, "ZODADUDI Defaults:\n\nExtension   Command Line\n" + std::string(9, '\xC4') + "   " +
                       std::string(64, '\xC4') + "\n\nQEdit macro creation is disabled\nSettings file: " +
                       system_ + "\nSettings file: " + user_ + "\n");
}

// zodadudi-install show of a program writes the block and the system file,
// as the program has them; kept as the user's file it changes nothing.
TEST_F(SettingsFiles, ShowWritesTheSettingsInForce) {
  std::string rows = "[flags]\nQ = false\n";
  for (int i = 1; i <= 12; ++i)
    rows += "[[extensions]]\nextension = \"e" + std::to_string(i) + "\"\ncommand = \"" +
            std::string(70, 'c') + "\"\n";
  System(rows);
  Options o{{"show", program}, dir.path(), {}, kInstaller};
  Result shown = Invoke(o);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("# ZODADUDI settings installed in " + program + " and " + system_ + "\n", 0), 0u)
      << shown.out;
  EXPECT_NE(shown.out.find("\nQ = false  #"), std::string::npos);
  EXPECT_NE(shown.out.find("extension = \"e12\"\ncommand = \"" + std::string(70, 'c') + "\"\n"),
            std::string::npos);
  EXPECT_NE(shown.out.find("# The extension table, at most 64 rows"), std::string::npos);
  std::string before = Run({"/S"}).out;
  User(shown.out);
  Result after = Run({"/S"});
  EXPECT_EQ(after.out, before + "Settings file: " + user_ + "\n");

  // The DOS form is the block alone; a bad system file is named.
  o.args = {"show", program, "--dos"};
  EXPECT_EQ(Invoke(o).out.find("e12"), std::string::npos);
  System("[flags]\nQ = 1\n");
  o.args = {"show", program};
  Result bad = Invoke(o);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "zodadudi-install: " + system_ + ":2: flags.Q: must be true or false\n");
}
