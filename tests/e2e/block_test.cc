// The configuration block as it lies in the built program file.
#include <gtest/gtest.h>

#include "config/config.h"
#include "e2e/harness.h"

using namespace e2e;

namespace {

// Reads a length-prefixed string: the byte at offset is the length and the text follows it. The
// unsigned cast keeps lengths from 128 up from turning negative. Nothing is cut to the field's
// size here, so a length byte that is too big runs on into the next field.
std::string At(const std::string& image, long block, size_t offset) {
  unsigned char len = static_cast<unsigned char>(image[static_cast<size_t>(block) + offset]);
  return image.substr(static_cast<size_t>(block) + offset + 1, len);
}

}  // namespace

TEST(Block, MarkersAndShippedFieldsInTheProgramFile) {
  std::string image = ReadFile(ProgramPath());
  long b = FindBlock(image);
  ASSERT_GE(b, 0) << "start marker missing or not unique";
  // The end marker lies behind every other field, so a field that changes size shifts it and fails
  // here.
  EXPECT_EQ(At(image, b, 3492), "<PATCH AREA END");
  EXPECT_EQ(At(image, b, 26), "$TEV$.TMP");
  EXPECT_EQ(At(image, b, 106), ".\\ERRORS.LST");
  EXPECT_EQ(At(image, b, 186), ".\\ERRORS.MAC");
  EXPECT_EQ(At(image, b, 1292), "QMAC $M $T B N");
  EXPECT_EQ(image[b + 266], 1);
  // The row count, low byte first: 0A 00 is 10. The explicit length 2 is needed because a plain
  // literal would stop at the zero byte.
  EXPECT_EQ(image.substr(b + 1420, 2), std::string("\x0A\x00", 2));
  EXPECT_EQ(image.substr(b + 2462, 4), std::string("\x01\x01\x01\x01", 4));
  EXPECT_EQ(static_cast<unsigned char>(image[b + 3490]), 255);
  EXPECT_EQ(At(image, b, 268).size(), 85u);
  // A macro line takes 256 bytes, a length byte and up to 255 of text, so the second line of a
  // pair lies 256 further on.
  EXPECT_EQ(At(image, b, 268 + 256).size(), 123u);
  EXPECT_EQ(At(image, b, 780).substr(0, 3), "@$K");
  EXPECT_EQ(At(image, b, 780 + 256), "");
  EXPECT_EQ(At(image, b, 2466).substr(0, 4), "#f10");
  EXPECT_EQ(At(image, b, 2978).substr(0, 4), "#f9 ");
  const char* rows[][4] = {
      {"ASM", "tasm $F >$O", "** $F", ""},
      {"BAS", "bc  /Z    $F;  >$O", "", ""},
      {"C", "tcc -c -w $F   >$O", "", ""},
      {"FOR", "fl  /c    $F   >$O", "", ""},
      {"MOD", "m2comp $F >$O", "File: $F", ", Line "},
      {"PAS", "tpc /q    $F   >$O", "", ""},
      {"PRG", "dbc.bat   $N    $O", "Line #:", ""},
      {"SLT", "cs        $F   >$O", "", ""},
      {"/1", "grep -o+n+r+ $1 $2 $3 $4 $5 $6 $7 $8 $9  $F  >$O", "", ""},
      {"/2", "make  $N", "", ""},
  };
  for (size_t i = 0; i < 10; ++i) {
    // Rows are 104 bytes apart. For PAS, i = 5, the row starts at 1422 + 520 = 1942 and its
    // command line at 1947. Ten rows end at 2462, where the switch bytes begin.
    size_t row = 1422 + 104 * i;
    EXPECT_EQ(At(image, b, row), rows[i][0]) << i;
    EXPECT_EQ(At(image, b, row + 5), rows[i][1]) << i;
    EXPECT_EQ(At(image, b, row + 70), rows[i][2]) << i;
    EXPECT_EQ(At(image, b, row + 87), rows[i][3]) << i;
  }
}

TEST(Block, PatchingTheProgramChangesWhatItDoes) {
  TempDir dir;
  std::string copy = CopyProgram(dir);
  // Built by count, since an empty literal would hold no byte to write.
  PatchBlock(copy, 2464, std::string(1, '\0'));  // G off
  PatchBlock(copy, 3490, "A");                   // insertion character 65
  PatchBlock(copy, 106, Field("ERR.TXT"));
  Result r = Invoke(Options{{"/?"}, dir.path(), {}, copy});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("/G+ /G-   Default: OFF (-):  Guess"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/Ichar    Default: CHR(  65 ):  Char"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/Ofile    Default: ERR.TXT:  File"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/Q+ /Q-   Default: ON  (+):  Create"), std::string::npos) << r.out;

  // P off: an error no longer waits for a key.
  PatchBlock(copy, 2462, std::string(1, '\0'));
  // /Z is refused as a switch. No /P is given, so the patched default alone decides about the
  // pause.
  r = Invoke(Options{{"/Z"}, dir.path(), {}, copy});
  EXPECT_EQ(r.exitCode, 129);
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
}

TEST(Block, LengthBytesBeyondTheirFieldAreReadClamped) {
  TempDir dir;
  std::string copy = CopyProgram(dir);
  long b = FindBlock(ReadFile(copy));
  ASSERT_GE(b, 0);
  // Listing name length 255 in a field of 79, row count 300.
  PatchFile(copy, b + 106, std::string(1, '\xFF'));
  // 2C 01 is 012Ch, or 300, far beyond the ten rows the block has room for.
  PatchFile(copy, b + 1420, std::string("\x2C\x01", 2));
  Result r = Invoke(Options{{"/S", "/Q-"}, dir.path(), {}, copy});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Invoke(Options{{"/S", "/Q-"}, dir.path()}).out);  // still ten rows
  std::string image = ReadFile(copy);
  // The field is 80 bytes, 106 to 185, so its text can be 79 at most. The expected name is taken
  // from the file, including whatever lies behind the shipped name.
  std::string name79 = image.substr(static_cast<size_t>(b) + 107, 79);
  r = Invoke(Options{{"/?"}, dir.path(), {}, copy});
  EXPECT_NE(r.out.find("/Ofile    Default: " + name79 + ":  File"), std::string::npos) << r.out;
}
