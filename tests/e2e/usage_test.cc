// Switches and the usage screen, on the built program.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

// One run of the program. The settings are those the usage screen must show afterwards, on rows
// that end in an error too.
struct Case {
  std::vector<std::string> args;
  std::string error;  // the message on standard error, or empty
  Settings settings;
  int exitCode;
};

// Starts from a default Settings, so a row names only what its switches change. The parameter is a
// plain function pointer, so a lambda passed here cannot capture anything.
Settings With(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

// Takes the letter as the message prints it, not as it was typed: /z is reported as Z, and a bare
// / or - as a blank.
std::string Unrecognized(const std::string& letter) {
  return ErrorText("Unrecognized command switch \"" + letter + "\"");
}

}  // namespace

TEST(Usage, SwitchesAndTheUsageScreen) {
  // Switches are expected to act from left to right. /Q- before /B ends with the defaults, /B
  // before /Q- leaves q false, and /Bx clears b without restoring q. The first bad switch ends the
  // reading: /Q- then /Z shows q false, /Z then /Q- does not. A number behind /I is cut to its low
  // byte, so /I300 gives 300 - 256 = 44, while /I12x and /I2147483648 leave the default.
  const Case cases[] = {
      {{}, "", Settings(), 0},
      {{"?"}, "", Settings(), 0},
      {{"/h"}, "", Settings(), 0},
      {{"/?"}, "", Settings(), 0},
      {{"-H"}, "", Settings(), 0},
      {{"/G-", "/?"}, "", With([](Settings& s) { s.g = false; }), 0},
      {{"/G-", "/G", "/?"}, "", Settings(), 0},
      {{"/Gx", "/?"}, "", With([](Settings& s) { s.g = false; }), 0},
      {{"/n-", "/?"}, "", With([](Settings& s) { s.g = false; }), 0},
      {{"/B-", "/Q-", "/B", "/?"}, "", Settings(), 0},
      {{"/B", "/Q-", "/?"}, "", With([](Settings& s) { s.q = false; }), 0},
      {{"/Q-", "/B", "/?"}, "", Settings(), 0},
      {{"/Bx", "/?"}, "", With([](Settings& s) { s.b = false; }), 0},
      {{"/Q-", "/Bx", "/?"}, "", With([](Settings& s) { s.b = false; s.q = false; }), 0},
      {{"/W-", "/P-", "/?"}, "", With([](Settings& s) { s.w = false; s.p = false; }), 0},
      {{"/W+", "/Q+", "/?"}, "", Settings(), 0},
      {{"/I65", "/?"}, "", With([](Settings& s) { s.insertion = 65; }), 0},
      {{"/I300", "/?"}, "", With([](Settings& s) { s.insertion = 44; }), 0},
      {{"/I0", "/?"}, "", With([](Settings& s) { s.insertion = 0; }), 0},
      {{"/I~", "/?"}, "", With([](Settings& s) { s.insertion = '~'; }), 0},
      {{"/I+5", "/?"}, "", With([](Settings& s) { s.insertion = '+'; }), 0},
      {{"/I$", "/?"}, "", With([](Settings& s) { s.insertion = '$'; }), 0},
      {{"/I7", "/?"}, "", With([](Settings& s) { s.insertion = 7; }), 0},
      {{"/I12x", "/?"}, "", Settings(), 0},
      {{"/I2147483648", "/?"}, "", Settings(), 0},
      {{"/I99999999999999999999", "/?"}, "", Settings(), 0},
      {{"/I2147483647", "/?"}, "", Settings(), 0},
      {{"/I00065", "/?"}, "", With([](Settings& s) { s.insertion = 65; }), 0},
      {{"/Ofoo.lst", "/Mx.mac", "/?"}, "", Settings(), 0},
      {{"/I"}, ErrorText("Insertion character missing on /I switch"), Settings(), 129},
      {{"/O"}, ErrorText("File name missing on /O or /M switch"), Settings(), 129},
      {{"-m", "FOO.PAS"}, ErrorText("File name missing on /O or /M switch"), Settings(), 129},
      {{"/"}, Unrecognized(" "), Settings(), 129},
      {{"-"}, Unrecognized(" "), Settings(), 129},
      {{"/z"}, Unrecognized("Z"), Settings(), 129},
      {{"/0"}, Unrecognized("0"), Settings(), 129},
      {{"/Q-", "/Z"}, Unrecognized("Z"), With([](Settings& s) { s.q = false; }), 129},
      {{"/P-", "/Z"}, Unrecognized("Z"), With([](Settings& s) { s.p = false; }), 129},
      {{"/Z", "/Q-"}, Unrecognized("Z"), Settings(), 129},
      {{"/S", "/?"}, "", Settings(), 0},
      {{"/?", "/S"}, "", Settings(), 0},
      {{"/Q-"}, ErrorText("File name missing"), With([](Settings& s) { s.q = false; }), 129},
      {{"/P-", "/W-"}, ErrorText("File name missing"),
       With([](Settings& s) { s.p = false; s.w = false; }), 129},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    Result r = Invoke(Options{c.args, dir.path()});
    // The error line goes to standard error; the pause (P on) and the
    // screen stay on standard output.
    bool pause = !c.error.empty() && c.settings.p;
    // On an error row the pause comes before the screen: /z expects Pause() and then the screen,
    // /P- /Z the screen alone.
    EXPECT_EQ(r.out, (pause ? Pause() : "") + PosixUsageScreen(c.settings)) << shown;
    EXPECT_EQ(r.err, c.error) << shown;
    EXPECT_EQ(r.exitCode, c.exitCode) << shown;
  }
}

TEST(Usage, TmpMovesABareListingNameOnly) {
  TempDir dir;
  Result r = Invoke(Options{{"/?"}, dir.path(), {{"TMP", "/var/tmp"}}});
  EXPECT_EQ(r.out, PosixUsageScreen());
  std::string copy = CopyProgram(dir);
  // The run above shows that TMP leaves the program's usual listing name alone. This copy gets a
  // name without a directory, and only then is the TMP directory put in front, joined with a
  // backslash.
  PatchBlock(copy, 106, Field("ERRORS.LST"));
  r = Invoke(Options{{"/?"}, dir.path(), {{"TMP", "/var/tmp"}}, copy});
  Settings s;
  s.listing = "/var/tmp\\ERRORS.LST";
  EXPECT_EQ(r.out, PosixUsageScreen(s));
}

TEST(Usage, EachArgumentIsOneParameterAndEmptyOnesAreSkipped) {
  TempDir dir;
  Result r = Invoke(Options{{"/G-", "", "/?"}, dir.path()});
  Settings s;
  s.g = false;
  EXPECT_EQ(r.out, PosixUsageScreen(s));
  EXPECT_EQ(r.exitCode, 0);
  // A tab inside an argument does not split it: "/?" is part of /G's value.
  s.p = false;
  // With /? swallowed, nothing asks for the screen and no file is named, so the run ends as an
  // error with 129. /P- keeps the pause out of the expected output.
  r = Invoke(Options{{"/P-", "/G-\t/?"}, dir.path()});
  EXPECT_EQ(r.out, PosixUsageScreen(s));
  EXPECT_EQ(r.err, ErrorText("File name missing"));
  EXPECT_EQ(r.exitCode, 129);
}
