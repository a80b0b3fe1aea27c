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

namespace {

// The reading rules, plainly: the text ends at a Ctrl-Z; a line ends at a CR
// or a CR LF; a lone LF is a character of the line.
Lines ModelLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  Lines lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\r', i);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(i, end - i));
    i = end + 1;
    if (end < text.size() && i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Whole lines as the pass reads them: a window (as a view where it can be),
// then the rest of a longer line copied behind it. The file reads through a
// buffer of the given size: its own, or one given as the pass memory.
Lines ReadWhole(const std::string& bytes, uint16_t bufferSize, bool asView) {
  sim::Reset();
  sim::M().files["C:\\SRC\\L.TXT"] = bytes;
  std::vector<char> memory(bufferSize);
  TextFile in, rest;
  if (bufferSize != kTextBufferSize) TextUseBuffer(in, memory.data(), bufferSize);
  TextOpenRead(in, Sv("L.TXT"));
  TextCreate(rest, Sv("REST.TXT"));
  Lines lines;
  ShortString<255> window;
  while (!TextEof(in)) {
    std::string line;
    if (asView) {
      line = S(TextReadLineView(in, window.Ref()));
    } else {
      TextReadLine(in, window.Ref());
      line = S(window);
    }
    TextCopyRestOfLine(in, &rest);
    TextClose(rest);
    line += sim::M().files["C:\\SRC\\REST.TXT"];
    TextCreate(rest, Sv("REST.TXT"));
    lines.push_back(line);
    EXPECT_EQ(IoStatus(), 0);
  }
  TextClose(in);
  TextClose(rest);
  return lines;
}

}  // namespace

// A CR, or the CR of a CR LF, on the last byte of a buffer fill: the line
// before it, the lines after it and their count must all stay as they are,
// for every buffer size the DOS program reads with.
TEST(TextFile, ALineEndOnTheLastByteOfABufferFill) {
  const std::string error = "FOO.PAS(12,5): error here";
  std::string tail;
  while (tail.size() < 3u * kPassBufferSize) tail += std::string(98, 'q') + "\r\n" + error + "\r\n";
  for (uint16_t size : {kTextBufferSize, kPassBufferSize}) {
    for (std::string end : {"\r", "\r\n"}) {
      for (size_t fills : {1, 2}) {
        // Short lines up to the one whose CR is the fill's last byte.
        size_t cr = fills * size - 1;
        std::string head;
        while (head.size() + 40 < cr) head += "x\nshort line\r\n";
        head += std::string(cr - head.size(), 'y');
        std::string listing = head + end + error + "\r\n" + tail;
        ASSERT_EQ(listing[cr], '\r');
        for (bool asView : {false, true})
          EXPECT_EQ(ReadWhole(listing, size, asView), ModelLines(listing))
              << "buffer " << size << ", CR at " << cr << ", end " << end.size() << ", view " << asView;
      }
      // A line of 65,000 bytes and more whose CR ends a fill.
      size_t cr = (65000 / size + 1) * size - 1;
      std::string listing = std::string(cr, 'L') + end + error + "\r\n" + tail;
      for (bool asView : {false, true})
        EXPECT_EQ(ReadWhole(listing, size, asView), ModelLines(listing))
            << "long line, buffer " << size << ", end " << end.size() << ", view " << asView;
    }
  }
}

// A Ctrl-Z right after a CR that ends a fill, and at the first byte of the
// next fill: nothing behind it is read.
TEST(TextFile, ACtrlZAtABufferEnd) {
  for (uint16_t size : {kTextBufferSize, kPassBufferSize}) {
    for (std::string z : {std::string("\r\x1A"), std::string("\r\n\x1A"), std::string("a\x1A")}) {
      std::string listing = std::string(size - 1, 'h') + z + "after\r\nmore\r\n" + std::string(size, 'm');
      for (bool asView : {false, true})
        EXPECT_EQ(ReadWhole(listing, size, asView), ModelLines(listing)) << size << " " << z.size();
    }
  }
}
