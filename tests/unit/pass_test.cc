// Whole compile runs on the simulated DOS machine, with DOS names.
#include <gtest/gtest.h>

#include "config/config.h"
#include "platform/text_file.h"
#include "driver/driver.h"
#include "sim/sim.h"

namespace {

const char* kListingName = "C:\\SRC\\ERRORS.LST";

class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
    sim::M().files["C:\\SRC\\FOO.PAS"] = "program foo;";
    sim::M().onExecute = [this](const sim::Execution& e) -> uint16_t {
      if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
      if (e.tail.rfind("/CQMAC", 0) == 0) macroSource = sim::M().files["C:\\SRC\\$TEV$.TMP"];
      return 0;
    };
  }
  uint16_t RunWith(const char* tail) {
    sim::M().commandTail = tail;
    return ::Run();
  }
  std::string listing;
  std::string macroSource;
};

}  // namespace

TEST_F(Pass, FirstErrorInRowThreeOfTheListing) {
  listing = "Turbo Pascal\r\n\r\nFOO.PAS(12): Error 3: Unknown identifier.\r\n";
  EXPECT_EQ(RunWith("FOO"), 1);
  std::string y = "\xFF";
  std::string expected =
      "250 MacroBegin OneWindow EditFile \"C:\\SRC\\FOO.PAS\" Return HorizontalWindow EditFile "
      "\".\\ERRORS.LST\" Return &\r\n"
      "BegLine GotoLine \"3\" Return MakeCtrOfScreen PrevWindow BegLine GotoLine \"12\" Return "
      "GotoColumn \"\" Return MakeCtrOfScreen\r\n"
      "#f10 MacroBegin NextWindow EndLine Find \"FOO.PAS\" Return \"I\" Return BegLine Find \"" + y +
      "\" Return \"I\" Return &\r\n"
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen\r\n"
      "#f9  MacroBegin NextWindow BegLine Find \"FOO.PAS\" Return \"IB\" Return BegLine Find \"" + y +
      "\" Return \"I\" Return &\r\n"
      "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "
      "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return "
      "MakeCtrOfScreen\r\n"
      "@1 MacroBegin NextWindow BegLine GotoLine \"3\" Return MakeCtrOfScreen PrevWindow BegLine "
      "GotoLine \"12\" Return GotoColumn \"\" Return MakeCtrOfScreen\r\n";
  EXPECT_EQ(macroSource, expected);
  EXPECT_EQ(sim::M().files[kListingName],
            "Turbo Pascal\r\n\r\nFOO.PAS(" + y + "12): Error 3: Unknown identifier." +
                std::string(38, ' ') + y + "1\r\n");
  EXPECT_EQ(sim::M().executions.at(1).tail, "/CQMAC .\\ERRORS.MAC $TEV$.TMP B N");
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP"));
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  EXPECT_EQ(sim::M().console,
            "tpc /q    C:\\SRC\\FOO.PAS   >.\\ERRORS.LST\r\n\r\n"
            "QMAC .\\ERRORS.MAC $TEV$.TMP B N\r\n\r\n"
            "\r\nZODADUDI:  Macro file created for QEdit\r\n");
}

TEST_F(Pass, NoErrorLineLeavesAnEmptyMacroFile) {
  listing = "No errors\r\n";
  sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
  EXPECT_EQ(RunWith("FOO.PAS"), 0);
  EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "");
  EXPECT_EQ(sim::M().files[kListingName], listing);
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  EXPECT_EQ(sim::M().executions.size(), 1u);
}

// Failures of the pass are reported and end the run with 129: the listing
// stays as the compiler left it, QMAC never runs on an incomplete macro
// source, no temporary file stays and the old macro file is emptied.
TEST_F(Pass, FailuresOfThePassAreReportedAndLoseNothing) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "FOO.PAS(" + std::to_string(i + 1) + "): error line\r\n";
  std::string one = "FOO.PAS(1): x\r\n", two = "FOO.PAS(1): x\r\nFOO.PAS(2): y\r\n";
  // what: create, write, close, delete or read (the listing, from a byte on);
  // code: the planted DOS error code, 0 for the call's usual one.
  struct Case { const char* what; std::string file; uint16_t code; std::string listing; const char* message; } cases[] = {
      {"create", "ERRORS.$$$", 0, one, "Cannot create .\\ERRORS.$$$: access denied"},
      {"create", "$TEV$.TMP", 0, two, "Cannot create $TEV$.TMP: access denied"},
      {"create", "$TEV$.TMP", 4, two, "Cannot create $TEV$.TMP: too many open files"},
      {"write", "ERRORS.$$$", 0, many, "Cannot write .\\ERRORS.$$$: disk full"},
      {"write", "$TEV$.TMP", 0, many, "Cannot write $TEV$.TMP: disk full"},
      {"write", "ERRORS.$$$", 19, one, "Cannot write .\\ERRORS.$$$: write-protected"},
      {"write", "$TEV$.TMP", 83, one, "Cannot write $TEV$.TMP: DOS error 83"},
      {"close", "ERRORS.$$$", 0, one, "Cannot close .\\ERRORS.$$$: invalid handle"},
      {"close", "$TEV$.TMP", 0, two, "Cannot close $TEV$.TMP: invalid handle"},
      {"close", "ERRORS.LST", 0, one, "Cannot close .\\ERRORS.LST: invalid handle"},
      {"close", "ERRORS.LST", 0, "no errors\r\n", "Cannot close .\\ERRORS.LST: invalid handle"},
      {"close", "ERRORS.$$$", 0, "no errors\r\n", "Cannot close .\\ERRORS.$$$: invalid handle"},
      {"read", "ERRORS.LST", 0, one, "Cannot read .\\ERRORS.LST: read fault"},
      {"read", "ERRORS.LST", 21, many, "Cannot read .\\ERRORS.LST: drive not ready"},
      // The DOS replace: listing to NAME.$$B, the copy to the listing's name.
      {"delete", "ERRORS.$$B", 0, one, "Cannot delete .\\ERRORS.$$B: access denied"},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.what) + " " + c.file + " " + std::to_string(c.code);
    SetUp();
    listing = c.listing;
    sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
    sim::M().failCode = c.code;
    std::string what = c.what, file = "C:\\SRC\\" + c.file;
    if (what == "create") sim::M().failCreate.insert(file);
    if (what == "write") sim::M().failWrite.insert(file);
    if (what == "close") sim::M().failClose.insert(file);
    if (what == "delete") sim::M().failDelete.insert(file);
    if (what == "read") sim::M().failReadAfter = c.code == 0 ? 0 : 100;
    EXPECT_EQ(RunWith("/P- FOO.PAS"), 129) << name;
    EXPECT_NE(sim::M().console.find(std::string("ZODADUDI Error:  ") + c.message + "\r\n\a"),
              std::string::npos) << name << "\n" << sim::M().console;
    EXPECT_EQ(sim::M().executions.size(), 1u) << name;  // no QMAC
    EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "") << name;
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP")) << name;
    if (what == "delete") {
      // The listing is already the complete copy; the backup named is left.
      EXPECT_EQ(sim::M().files[kListingName].substr(0, 11), "\r\nFOO.PAS(\xFF") << name;
      EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.$$B"], c.listing) << name;
      continue;
    }
    EXPECT_EQ(sim::M().files[kListingName], c.listing) << name;
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$")) << name;
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$B")) << name;
  }
}

// A copy that cannot be created, a listing that cannot be opened: the old
// macro file is emptied all the same, and the failure named.
TEST_F(Pass, OldMacroFileEmptiedWhenTheListingOrCopyCannotBeOpened) {
  for (bool listingFails : {false, true}) {
    SetUp();
    listing = "FOO.PAS(1): x\r\n";
    sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
    sim::M().failCreate.insert("C:\\SRC\\ERRORS.$$$");
    // A listing that is there but will not open: the compiler writes it, and
    // the open is refused with "access denied".
    if (listingFails) {
      sim::M().onExecute = [this](const sim::Execution&) -> uint16_t {
        sim::M().files[kListingName] = listing;
        sim::M().failOpen.insert(kListingName);
        return 0;
      };
    }
    EXPECT_EQ(RunWith("/P- FOO.PAS"), 129);
    EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "") << listingFails;
    const char* message = listingFails ? "Cannot read .\\ERRORS.LST: access denied"
                                       : "Cannot create .\\ERRORS.$$$: access denied";
    EXPECT_NE(sim::M().console.find(message), std::string::npos) << sim::M().console;
    EXPECT_EQ(sim::M().files[kListingName], listing);
  }
}

// A value of /I past 2147483647, of any length, leaves the character as it is.
TEST_F(Pass, InsertionCharacterPastTheRangeIsLeftAlone) {
  struct Case { const char* value; std::string mark; } cases[] = {
      {"/I65", "A"},                  // a control: the switch works
      {"/I2147483457", "A"},          // 7FFFFF41h: in range, its low byte
      {"/I2147483713", "\xFF"},      // 80000041h
      {"/I4294967296", "\xFF"},      // 2^32 would wrap to 0
      {"/I4294967297", "\xFF"},      // ... and to 1
      {"/I4294967361", "\xFF"},      // ... and to 65
      {"/I99999999999999999999", "\xFF"},
  };
  for (const Case& c : cases) {
    SetUp();
    listing = "FOO.PAS(12): x\r\n";
    EXPECT_EQ(RunWith((std::string(c.value) + " /P- FOO.PAS").c_str()), 1) << c.value;
    EXPECT_EQ(sim::M().files[kListingName].substr(0, 12), "\r\nFOO.PAS(" + c.mark + "1") << c.value;
  }
}

TEST_F(Pass, NoRowForTheExtension) {
  g_config.p = 0;
  sim::M().files["C:\\SRC\\FOO.XYZ"] = "";
  EXPECT_EQ(RunWith("foo.xyz"), 129);
  EXPECT_EQ(sim::M().console,
            "ZODADUDI Error:  No matching command line found for extension \"XYZ\"\r\n\a");
  EXPECT_TRUE(sim::M().executions.empty());
}

TEST_F(Pass, PauseAfterAnErrorDiscardsTypedAheadKeys) {
  sim::M().keys = {'a', 'b'};
  EXPECT_EQ(RunWith("/Z"), 129);
  EXPECT_TRUE(sim::M().keys.empty());
  EXPECT_FALSE(sim::M().waitedWithoutKey);
  std::string pause =
      "ZODADUDI Error:  Unrecognized command switch \"Z\"\r\n\a\r\nPress any key to continue "
      "\r                         \r\r\nZODADUDI:  Tevrunner";
  EXPECT_EQ(sim::M().console.substr(0, pause.size()), pause);
}

// A listing of an earlier run is removed before the command runs: a command
// that writes none leaves no errors to find, and no old macros.
TEST_F(Pass, NoStaleListingIsRead) {
  sim::M().files[kListingName] = "FOO.PAS(99): Error 1: fixed long ago\r\n";
  sim::M().files["C:\\SRC\\ERRORS.MAC"] = "old macros";
  sim::M().onExecute = [](const sim::Execution&) -> uint16_t { return 0; };
  EXPECT_EQ(RunWith("FOO.PAS"), 0);
  EXPECT_FALSE(sim::M().files.count(kListingName));
  EXPECT_EQ(sim::M().files["C:\\SRC\\ERRORS.MAC"], "");
  // A listing name that is a folder is refused before anything runs.
  sim::M().directories.insert(kListingName);
  EXPECT_EQ(RunWith("/P- FOO.PAS"), 129);
  EXPECT_NE(sim::M().console.find(
                "ZODADUDI Error:  Cannot read .\\ERRORS.LST: not a regular file\r\n\a"),
            std::string::npos);
  EXPECT_EQ(sim::M().executions.size(), 1u);
}

// Every error gets its jump template, $K in decimal; $X is the message after
// the numbers and $Y the column with its colon.
TEST_F(Pass, EveryErrorWithMessageAndColumn) {
  g_config.extensionFlags = kFlagGnuPositions | kFlagEveryError;
  g_config.b = 0;
  g_config.w = 0;
  g_config.jumpToError.line1.Assign("$K $F:$S$Y: $X");
  g_config.jumpToError.line2.Clear();
  std::string expected;
  for (int i = 1; i <= 15; ++i) {
    std::string n = std::to_string(i);
    bool column = i % 2 == 0;
    listing += "foo.pas(" + n + (column ? "," + n : "") + ") Error: number " + n + "\r\n";
    expected += n + " C:\\SRC\\FOO.PAS:" + n + (column ? ":" + n : "") + ": Error: number " + n +
                "\r\n";
  }
  listing += "FOO.PAS: In function x:\r\nfoo.pas:3:,: ): trailing\r\n";
  expected += "16 C:\\SRC\\FOO.PAS:3: trailing\r\n";  // the whole run of ) : , and blanks goes
  EXPECT_EQ(RunWith("FOO.PAS"), 1);
  EXPECT_EQ(macroSource, expected);
}

// /1 to /9 select the row of that special extension, /9 too; the FILE's own
// extension does not count.
TEST_F(Pass, SpecialSwitchesSelectTheirRows) {
  for (char digit : {'1', '5', '9'}) {
    SetUp();
    g_config.rows[9].extension.Assign((std::string("/") + digit).c_str());
    g_config.rows[9].commandLine.Assign((std::string("row") + digit + " $F").c_str());
    std::string tail = std::string("/Q- /") + digit + " FOO.PAS";
    EXPECT_EQ(RunWith(tail.c_str()), 0) << digit;
    ASSERT_EQ(sim::M().executions.size(), 1u) << digit;
    std::string expected = std::string("/Crow") + digit + " C:\\SRC\\FOO.PAS";
    EXPECT_EQ(sim::M().executions[0].tail.substr(0, expected.size()), expected) << digit;
  }
}

// With memory of its own (DOS) the pass reads and writes through larger
// buffers: the same copy and macro source, and the memory is given back
// before QMAC runs.
TEST_F(Pass, PassMemoryIsGivenBackBeforeQmac) {
  // Several fills of either buffer.
  for (int i = 1; i <= 3000; ++i)
    listing += (i % 7 == 0 ? "FOO.PAS(" + std::to_string(i) + ",3) Error\r\n" : "a line of chatter\r\n");
  EXPECT_EQ(RunWith("FOO.PAS"), 1);
  std::string plainCopy = sim::M().files[kListingName], plainMacros = macroSource;
  EXPECT_EQ(sim::M().passMemoryTakes, 0);

  std::string saved = listing;
  SetUp();
  listing = saved;
  sim::M().passMemoryLimit = 1 << 20;
  EXPECT_EQ(RunWith("FOO.PAS"), 1);
  EXPECT_EQ(sim::M().passMemoryTakes, 1);
  EXPECT_FALSE(sim::M().executedWithPassMemory);
  EXPECT_TRUE(sim::M().passMemory.empty());
  EXPECT_EQ(sim::M().files[kListingName], plainCopy);
  EXPECT_EQ(macroSource, plainMacros);
}

// A CR or CR LF on the last byte of a listing buffer's fill, with the own
// buffer and with the pass memory: the error on the next line is found, the
// copy holds the listing's lines, and the row numbers stay right.
TEST_F(Pass, ALineEndOnTheLastByteOfABufferFill) {
  const std::string error = "FOO.PAS(12,5): error here";
  const std::string marked = "FOO.PAS(\xFF" "12,\xFF" "5): error here";
  for (uint16_t size : {kTextBufferSize, kPassBufferSize}) {
    for (std::string end : {"\r", "\r\n"}) {
      SetUp();
      if (size == kPassBufferSize) sim::M().passMemoryLimit = 2 * kPassBufferSize;
      std::string head = "chatter\r\n";
      head += std::string(size - 1 - head.size(), 'x');  // its CR ends the fill
      listing = head + end + error + "\r\n";
      std::string copy = head + "\r\n" + marked + "\r\n";
      for (int i = 0; i < 3 * size / 100; ++i) {
        listing += std::string(98, 'q') + "\r\n";
        copy += std::string(98, 'q') + "\r\n";
      }
      listing += error + "\r\n";
      copy += marked + "\r\n";
      int lastRow = 3 + 3 * size / 100 + 1;
      std::string at = "size " + std::to_string(size) + ", end " + std::to_string(end.size());
      EXPECT_EQ(RunWith("/P- FOO.PAS"), 1) << at;
      EXPECT_EQ(sim::M().passMemoryTakes, size == kPassBufferSize ? 1 : 0) << at;
      EXPECT_EQ(sim::M().files[kListingName], copy) << at;
      EXPECT_NE(macroSource.find("@1 MacroBegin NextWindow BegLine GotoLine \"3\" "), std::string::npos)
          << at << macroSource;
      EXPECT_NE(macroSource.find("@2 MacroBegin NextWindow BegLine GotoLine \"" +
                                 std::to_string(lastRow) + "\" "),
                std::string::npos)
          << at << macroSource;
    }
  }
}

// The working names as DOS stores them (8.3): the copy is never the listing,
// and the backup of the replace is never a file that was there before, be it
// the user's, a leftover, the listing or the copy under another spelling.
TEST_F(Pass, CopyAndBackupNeverMeetAnotherFile) {
  std::string y = "\xFF";
  std::string annotated = "\r\nFOO.PAS(" + y + "12): x" + std::string(65, ' ') + y + "1\r\n";
  std::map<std::string, std::string> allLetters;
  for (char c = 'B'; c <= 'Z'; ++c) allLetters[std::string("ERRORS.$$") + c] = "left";
  struct Case {
    const char* tail;
    const char* listingName;  // as the compiler's redirection names it
    std::map<std::string, std::string> before;
  } cases[] = {
      {"/P- /OE.$$$X FOO.PAS", "E.$$$X", {}},
      {"/P- FOO.PAS", "ERRORS.LST", {{"ERRORS.$$B", "mine"}}},
      {"/P- FOO.PAS", "ERRORS.LST", {{"ERRORS.$$B", "left"}, {"ERRORS.$$C", "left"}}},
      {"/P- /OX.$$B FOO.PAS", "X.$$B", {}},
      {"/P- /OX.$$BAK FOO.PAS", "X.$$BAK", {{"X.$$C", "mine"}}},
      {"/P- /OE.$$$ FOO.PAS", "E.$$$", {{"E.$$B", "mine"}}},
      {"/P- FOO.PAS", "ERRORS.LST", allLetters},
  };
  for (const Case& c : cases) {
    SetUp();
    listing = "FOO.PAS(12): x\r\n";
    std::string listingName = sim::FullName(c.listingName);
    sim::M().onExecute = [&](const sim::Execution& e) -> uint16_t {
      if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[listingName] = listing;
      return 0;
    };
    std::map<std::string, std::string> expected = {{"C:\\SRC\\FOO.PAS", "program foo;"},
                                                   {listingName, annotated}};
    for (const auto& f : c.before) {
      sim::M().files["C:\\SRC\\" + f.first] = f.second;
      expected["C:\\SRC\\" + f.first] = f.second;
    }
    EXPECT_EQ(RunWith(c.tail), 1) << c.tail << "\n" << sim::M().console;
    EXPECT_EQ(sim::M().files, expected) << c.tail;
  }
}

// A QMAC that takes the macro source away itself (mv $T $M) has done its
// work: no failure.
TEST_F(Pass, MacroSourceGoneAfterQmacIsNoFailure) {
  listing = "FOO.PAS(12): x\r\n";
  sim::M().onExecute = [this](const sim::Execution& e) -> uint16_t {
    if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
    if (e.tail.rfind("/CQMAC", 0) == 0) {
      sim::M().files["C:\\SRC\\ERRORS.MAC"] = sim::M().files["C:\\SRC\\$TEV$.TMP"];
      sim::M().files.erase("C:\\SRC\\$TEV$.TMP");
    }
    return 0;
  };
  EXPECT_EQ(RunWith("/P- FOO.PAS"), 1);
  std::string done = "\r\nZODADUDI:  Macro file created for QEdit\r\n";
  EXPECT_EQ(sim::M().console.substr(sim::M().console.size() - done.size()), done)
      << sim::M().console;
  EXPECT_NE(sim::M().files["C:\\SRC\\ERRORS.MAC"].find("@1 MacroBegin"), std::string::npos);
}

// A copy left by an earlier run goes also when the command writes no listing.
TEST_F(Pass, StaleCopyGoesWhenTheCommandWritesNoListing) {
  sim::M().files["C:\\SRC\\ERRORS.$$$"] = "FOO.PAS(99): stale\r\n";
  sim::M().onExecute = [](const sim::Execution&) -> uint16_t { return 0; };
  EXPECT_EQ(RunWith("/P- FOO.PAS"), 0) << sim::M().console;
  EXPECT_FALSE(sim::M().files.count("C:\\SRC\\ERRORS.$$$"));
  EXPECT_FALSE(sim::M().files.count(kListingName));
}

// The source name as the default unique string stands as it is; a row's own
// template is expanded (once: the values it takes are not expanded again).
TEST_F(Pass, SourceNameWithADollarIsFound) {
  struct Case { const char* file; const char* unique; const char* line; } cases[] = {
      {"COST$1.PAS", "", "COST$1.PAS(3) x"},
      {"A$B.PAS", "", "a$b.pas(3) x"},
      {"A$$B.PAS", "", "A$$B.PAS(3) x"},
      {"COST$1.PAS", "<$N>", "<COST$1> 3 x"},
  };
  for (const Case& c : cases) {
    SetUp();
    sim::M().files[std::string("C:\\SRC\\") + c.file] = "";
    g_config.rows[5].uniqueString.Assign(c.unique);
    listing = std::string(c.line) + "\r\n";
    EXPECT_EQ(RunWith((std::string("/P- ") + c.file).c_str()), 1) << c.file << " " << c.unique;
    EXPECT_NE(macroSource.find("@1 MacroBegin NextWindow BegLine GotoLine \"2\" Return "
                               "MakeCtrOfScreen PrevWindow BegLine GotoLine \"3\""),
              std::string::npos)
        << c.file << " " << c.unique << "\n" << macroSource;
  }
}

// No stale macro file: a run with Q on that stops with exit 129 before its
// listing pass, or whose QMAC cannot be started, empties the old macro file;
// it makes none where none was, and with Q off leaves it alone.
TEST_F(Pass, StoppedRunsLeaveNoStaleMacroFile) {
  const std::string macro = "C:\\SRC\\ERRORS.MAC";
  struct Case { const char* name; const char* tail; const char* message; bool stopsWithQOff; } cases[] = {
      {"unknown extension", "/P- FOO.XYZ", "No matching command line found for extension \"XYZ\"", true},
      {"listing name a folder", "/P- FOO.PAS", "Cannot read .\\ERRORS.LST: not a regular file", false},
      {"old listing that cannot be deleted", "/P- FOO.PAS", "Cannot delete .\\ERRORS.LST: access denied", false},
      {"compiler that cannot be started", "/P- FOO.PAS", "DOS error on execution of target command line", true},
      {"QMAC that cannot be started", "/P- FOO.PAS", "DOS error on execution of target command line", false},
  };
  for (const Case& c : cases) {
    for (int variant = 0; variant < 3; ++variant) {
      bool before = variant != 1, qOn = variant != 2;
      if (!qOn && !c.stopsWithQOff) continue;
      std::string what = std::string(c.name) + (before ? ", old macro file" : ", none") + (qOn ? "" : ", Q off");
      SetUp();
      listing = "FOO.PAS(1): x\r\n";
      std::string name = c.name;
      if (name == "listing name a folder") sim::M().directories.insert(kListingName);
      if (name == "old listing that cannot be deleted") {
        sim::M().files[kListingName] = "FOO.PAS(9): old\r\n";
        sim::M().failDelete.insert(kListingName);
      }
      std::string refused = name == "compiler that cannot be started" ? "/Ctpc" : "/CQMAC";
      if (name.find("cannot be started") != std::string::npos) {
        sim::M().onExecute = [this, refused](const sim::Execution& e) -> uint16_t {
          if (e.tail.rfind(refused, 0) == 0) return 2;
          if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
          return 0;
        };
      }
      if (before) sim::M().files[macro] = "old macros";
      std::string tail = std::string(qOn ? "" : "/Q- ") + c.tail;
      EXPECT_EQ(RunWith(tail.c_str()), 129) << what;
      EXPECT_NE(sim::M().console.find(std::string("ZODADUDI Error:  ") + c.message + "\r\n\a"),
                std::string::npos) << what << "\n" << sim::M().console;
      if (before)
        EXPECT_EQ(sim::M().files[macro], qOn ? "" : "old macros") << what;
      else
        EXPECT_EQ(sim::M().files.count(macro), 0u) << what;
      EXPECT_EQ(sim::M().files.count("C:\\SRC\\$TEV$.TMP"), 0u) << what;
    }
  }
}

// A file at the macro source's name that this run did not make is never
// deleted: not when it refuses the create, not when the pass fails first.
TEST_F(Pass, AMacroSourceNameThisRunDidNotMakeIsLeftAlone) {
  const std::string temp = "C:\\SRC\\$TEV$.TMP";
  for (bool createFails : {true, false}) {
    SetUp();
    listing = "FOO.PAS(1): x\r\n";
    sim::M().files[temp] = "theirs";
    if (createFails)
      sim::M().failCreate.insert(temp);
    else
      sim::M().failReadAfter = 0;  // the listing's first read fails
    EXPECT_EQ(RunWith("/P- FOO.PAS"), 129) << createFails;
    const char* message = createFails ? "Cannot create $TEV$.TMP: access denied"
                                      : "Cannot read .\\ERRORS.LST: read fault";
    EXPECT_NE(sim::M().console.find(message), std::string::npos) << sim::M().console;
    EXPECT_EQ(sim::M().files[temp], "theirs") << createFails;
    EXPECT_EQ(sim::M().executions.size(), 1u);  // no QMAC
  }
}

// Emptying the macro file makes none where none was.
TEST_F(Pass, NoErrorLineMakesNoMacroFileWhereNoneWas) {
  listing = "No errors\r\n";
  EXPECT_EQ(RunWith("FOO.PAS"), 0);
  EXPECT_EQ(sim::M().files.count("C:\\SRC\\ERRORS.MAC"), 0u);
}
