#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "sim/sim.h"

using sim::S;

namespace {

std::vector<std::string> ReadAll(const std::string& bytes) {
  sim::Reset();
  sim::M().files["C:\\SRC\\L.TXT"] = bytes;
  TextFile f;
  TextOpenRead(f, Sv("L.TXT"));
  EXPECT_EQ(IoStatus(), 0);
  std::vector<std::string> lines;
  while (!TextEof(f)) {
    ShortString<255> line;
    TextReadLine(f, line.Ref());
    TextCopyRestOfLine(f, nullptr);
    EXPECT_EQ(IoStatus(), 0);
    lines.push_back(S(line));
  }
  TextClose(f);
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TextFile, LineEndsOnDos) {
  EXPECT_EQ(ReadAll(""), Lines{});
  EXPECT_EQ(ReadAll("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadAll("a\rb"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadAll("a\r\r\nb"), (Lines{"a", "", "b"}));
  // A line feed on its own is a character of the line on DOS.
  EXPECT_EQ(ReadAll("a\nb\r\n\nc"), (Lines{"a\nb", "\nc"}));
}

TEST(TextFile, CtrlZEndsTheText) {
  EXPECT_EQ(ReadAll("a\r\nb\x1A" "c\r\nd"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadAll("\x1A" "abc"), Lines{});
  EXPECT_EQ(ReadAll(std::string("x\0y", 3)), Lines{std::string("x\0y", 3)});
}

TEST(TextFile, LongLinesAreCutAndTheirRestSkipped) {
  std::string longLine(1300, 'x');
  longLine[254] = 'E';
  Lines lines = ReadAll(longLine + "\r\nnext");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[0].back(), 'E');
  EXPECT_EQ(lines[1], "next");
}

// The part past the window goes whole to a copy; a line of exactly the
// window's length has no rest.
TEST(TextFile, TheRestOfALongLineIsCopiedWhole) {
  struct Case { size_t length; std::string end; } cases[] = {
      {255, "\r\n"}, {256, "\r\n"}, {1300, "\r"}, {40000, "\x1A"}, {16384 * 2 + 7, "\r\n"}};
  for (const Case& c : cases) {
    sim::Reset();
    std::string line;
    for (size_t i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    sim::M().files["C:\\SRC\\L.TXT"] = line + c.end + "next\r\n";
    TextFile in, out;
    TextOpenRead(in, Sv("L.TXT"));
    TextCreate(out, Sv("C.TXT"));
    ShortString<255> window;
    TextReadLine(in, window.Ref());
    EXPECT_EQ(in.midLine, c.length > 255) << c.length;
    TextWrite(out, window.View());
    TextCopyRestOfLine(in, &out);
    TextClose(out);
    EXPECT_EQ(sim::M().files["C:\\SRC\\C.TXT"], line) << c.length;
    TextReadLine(in, window.Ref());
    EXPECT_EQ(S(window), c.end == "\x1A" ? "" : "next") << c.length;
    EXPECT_EQ(IoStatus(), 0);
  }
}

TEST(TextFile, FailuresAreLatchedUntilTheStatusTest) {
  sim::Reset();
  sim::M().files["C:\\SRC\\L.TXT"] = "line\r\n";
  TextFile missing, present, out;
  TextOpenRead(missing, Sv("NONE.TXT"));
  // Latched: the next operations do nothing.
  TextOpenRead(present, Sv("L.TXT"));
  EXPECT_FALSE(TextEof(present));
  ShortString<255> line;
  line.Assign("stale");
  TextReadLine(present, line.Ref());
  EXPECT_EQ(S(line), "");
  EXPECT_NE(IoStatus(), 0);
  EXPECT_EQ(IoStatus(), 0);
  // Cleared: the same open now works.
  TextOpenRead(present, Sv("L.TXT"));
  TextReadLine(present, line.Ref());
  EXPECT_EQ(S(line), "line");
  EXPECT_TRUE(TextEof(present));
  EXPECT_EQ(IoStatus(), 0);

  sim::M().failCreate.insert("C:\\SRC\\OUT.TXT");
  TextCreate(out, Sv("OUT.TXT"));
  EXPECT_NE(IoStatus(), 0);
}

TEST(TextFile, WritesAreBufferedAndEndInCrLf) {
  sim::Reset();
  TextFile out;
  TextCreate(out, Sv("OUT.TXT"));
  std::string big(2000, 'a');
  TextWrite(out, StrView{big.data(), static_cast<uint16_t>(big.size())});
  TextLineEnd(out);
  EXPECT_LT(sim::M().files["C:\\SRC\\OUT.TXT"].size(), big.size());
  EXPECT_TRUE(TextClose(out));
  EXPECT_EQ(sim::M().files["C:\\SRC\\OUT.TXT"], big + "\r\n");
  EXPECT_EQ(IoStatus(), 0);
}

TEST(TextFile, AFailedWriteIsLatchedAndReportedByClose) {
  sim::Reset();
  sim::M().failWrite.insert("C:\\SRC\\OUT.TXT");
  TextFile out;
  TextCreate(out, Sv("OUT.TXT"));
  TextWrite(out, Sv("short"));
  EXPECT_EQ(IoStatus(), 0);  // still in the buffer
  EXPECT_FALSE(TextClose(out));
  std::string big(kTextBufferSize + 100, 'b');
  TextCreate(out, Sv("OUT.TXT"));
  TextWrite(out, StrView{big.data(), static_cast<uint16_t>(big.size())});
  EXPECT_NE(IoStatus(), 0);
  EXPECT_FALSE(TextClose(out));
}
