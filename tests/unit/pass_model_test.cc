// The listing pass against a plain model of it, on random listings: lines
// read one by one by the reading rules, each tested with MatchLine, the copy
// written line by line as the annotated copy is specified, one macro line
// an error. The pass under test reads through buffers of every size the
// simulated machine gives, passes lines over in bulk, copies the head of
// the listing at its first error through the system or through memory, and
// writes nothing into the copy of a listing without an error line.
#include <gtest/gtest.h>

#include <random>

#include "config/config.h"
#include "driver/driver.h"
#include "listing/listing.h"
#include "platform/text_file.h"
#include "sim/sim.h"

namespace {

const char* kListingName = "C:\\SRC\\ERRORS.LST";
const char* kCopyName = "C:\\SRC\\ERRORS.$$$";
const char kMark = '\xFF';

struct Outcome {
  int exitCode;
  std::string listing;  // what stands under the listing's name afterwards
  std::string macros;   // the macro source QMAC saw; empty when it did not run
};

// The lines of the text, as the pass reads them: a Ctrl-Z ends the text; a
// line ends at a CR (an LF behind it belongs to it) and, with lfEnds, at a
// lone LF.
std::vector<std::string> ModelLines(const std::string& bytes, bool lfEnds) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || (lfEnds && c == '\n')) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The copy of an error line: insertion characters in front of the numbers,
// a trailer without a column; positions from the 255 bytes recognition saw.
std::string Annotated(const std::string& line, const LineMatch& m) {
  std::string window = line.substr(0, cap::kListingLine);
  size_t lineStart = m.lineEnd - m.lineDigits.Length();
  std::string out = window.substr(0, lineStart - 1) + kMark + sim::S(m.lineDigits);
  size_t written = m.lineEnd - 1;
  if (m.hasColumn) {
    size_t columnStart = m.columnEnd - m.columnDigits.Length();
    out += window.substr(written, columnStart - 1 - written) + kMark + sim::S(m.columnDigits);
    written = m.columnEnd - 1;
  }
  out += line.substr(written);
  if (!m.hasColumn) {
    if (line.size() <= cap::kListingLine && window.size() + 2 <= 80) out += std::string(79 - window.size(), ' ');
    out += kMark;
    out += '1';
  }
  return out + "\r\n";
}

// The pass as specified, line by line, with the match strings the run left.
Outcome Model(const std::string& listing, bool copyOn, bool everyError, bool lfEnds) {
  const int maxErrors = everyError ? 1 << 30 : 12;
  int errors = 0, row = 0;
  bool written = false;
  std::string copy, macros;
  for (const std::string& line : ModelLines(listing, lfEnds)) {
    if (!copyOn && errors >= maxErrors) break;
    ++row;
    LineMatch m;
    std::string window = line.substr(0, cap::kListingLine);
    if (!MatchLine(StrView{window.data(), static_cast<uint16_t>(window.size())}, m)) {
      copy += line + "\r\n";
      written = true;
      continue;
    }
    ++errors;
    if (copyOn && errors == 1 && !written) {
      copy += "\r\n";
      ++row;
    }
    copy += Annotated(line, m);
    if (errors > maxErrors) continue;
    macros += "J" + std::to_string(errors) + " " + std::to_string(row) + " " + sim::S(m.lineDigits) + " " +
              sim::S(m.columnDigits) + "\r\n";
  }
  if (errors == 0) return Outcome{0, listing, ""};
  return Outcome{1, copyOn ? copy : listing, macros};
}

// Listing lines of every kind the pass must tell apart.
std::string RandomLine(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string digits = std::to_string(1 + pick(99999));
  switch (pick(14)) {
    case 0: return "";
    case 1: return "x";
    case 2: return "FOO.PAS(" + digits + "," + std::to_string(1 + pick(80)) + ") Error: e";
    case 3: return "foo.pas(" + digits + "): Error 3: Unknown identifier.";
    case 4: return "Compiling UNIT" + digits + ".PAS";
    case 5: return "UNIT" + digits + ".PAS(" + digits + ",5) Hint: foo.pa s";
    case 6: return "In file included from FOO.PAS";  // the name, no number
    case 7: return std::string(240 + pick(40), 'L') + "FOO.PAS(" + digits + ")";  // around the window's end
    case 8: return std::string(200 + pick(1200), 'w');
    case 9: return "FOO.PAS:" + digits + ":" + std::to_string(pick(9)) + ": gnu";
    case 10: return "a\nFOO.PAS(" + digits + ") with a line feed in front";
    case 11: return "xFOO.PAS(" + digits + ")" + std::string(pick(90), ' ');
    default: return "Compiling unit " + digits + ": a line of ordinary compiler chatter that we copy";
  }
}

std::string RandomListing(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Mostly one line end, as compilers write; sometimes mixed.
  const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  int style = pick(4);
  int errorsEvery = 1 + pick(3) * 40;
  size_t lines = static_cast<size_t>(pick(4) == 0 ? pick(5) : pick(600));
  std::string listing;
  for (size_t i = 0; i < lines; ++i) {
    std::string line = RandomLine(rng);
    // Most lines plain chatter, so that long runs are passed over.
    if (pick(errorsEvery) != 0 && line.find("FOO") != std::string::npos) line = "Linking FOO.EXE";
    listing += line;
    if (i + 1 < lines || pick(2) == 0) listing += style == 3 ? ends[pick(5)] : ends[style];
  }
  if (pick(12) == 0 && !listing.empty()) listing.insert(static_cast<size_t>(pick(static_cast<int>(listing.size()))), "\x1A");
  return listing;
}

class PassModel : public ::testing::Test {
 protected:
  Outcome Run(const std::string& listing, const std::string& tail) {
    sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
    sim::M().files["C:\\SRC\\FOO.PAS"] = "program foo;";
    std::string macros;
    sim::M().onExecute = [&](const sim::Execution& e) -> uint16_t {
      if (e.tail.rfind("/Ctpc", 0) == 0) sim::M().files[kListingName] = listing;
      if (e.tail.rfind("/CQMAC", 0) == 0) macros = sim::M().files["C:\\SRC\\$TEV$.TMP"];
      return 0;
    };
    // One jump macro line an error; no other macro lines.
    g_config.jumpToError.line1.Assign("J$K $R $S $C");
    g_config.jumpToError.line2.Clear();
    for (MacroTemplate* t : {&g_config.nextError, &g_config.prevError}) {
      t->line1.Clear();
      t->line2.Clear();
    }
    sim::M().commandTail = tail;
    int code = ::Run();
    EXPECT_FALSE(sim::M().files.count(kCopyName)) << "the copy stayed";
    EXPECT_FALSE(sim::M().files.count("C:\\SRC\\$TEV$.TMP")) << "the macro source stayed";
    return Outcome{code, sim::M().files[kListingName], macros};
  }
};

}  // namespace

TEST_F(PassModel, RandomListingsAgreeWithTheModel) {
  std::mt19937 rng(20240601);
  const size_t limits[] = {0, 1500, 3000, 9000, 1 << 20};
  const size_t copyParts[] = {0, 1, 700, 1 << 20};
  int withErrors = 0, clean = 0, systemCopied = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string listing = RandomListing(rng);
    bool copyOn = rng() % 4 != 0;
    bool everyError = rng() % 4 == 0;
    bool lfEnds = rng() % 2 == 0;
    bool gnu = rng() % 5 == 0;
    sim::Reset();
    sim::M().passMemoryLimit = limits[rng() % 5];
    sim::M().systemCopyPart = copyParts[rng() % 4];
    sim::M().loneLineFeed = lfEnds;
    g_config.extensionFlags = static_cast<uint8_t>((everyError ? kFlagEveryError : 0) | (gnu ? kFlagGnuPositions : 0));
    Outcome got = Run(listing, std::string(copyOn ? "/W+" : "/W-") + " /B- /P- FOO.PAS");
    Outcome want = Model(listing, copyOn, everyError, lfEnds);
    std::string at = "round " + std::to_string(round) + ", copy " + std::to_string(copyOn) + ", lone LF " +
                     std::to_string(lfEnds) + ", memory " + std::to_string(sim::M().passMemoryLimit) +
                     ", system copy " + std::to_string(sim::M().systemCopyPart);
    ASSERT_EQ(got.exitCode, want.exitCode) << at;
    ASSERT_TRUE(got.listing == want.listing) << at << "\nlisting:\n" << listing;
    ASSERT_EQ(got.macros, want.macros) << at;
    if (want.exitCode == 0) {
      ++clean;
      EXPECT_EQ(sim::M().bytesWritten[kCopyName], 0u) << at << ": a listing without errors was copied";
    } else {
      ++withErrors;
    }
    systemCopied += sim::M().systemCopies != 0;
  }
  // The random listings reach both ends and the copy through the system.
  EXPECT_GT(withErrors, 300);
  EXPECT_GT(clean, 100);
  EXPECT_GT(systemCopied, 20);
}

// Heads of lone line ends, each of which grows by a byte in the copy: the
// copy made in place catches up with the bytes not taken yet, again and
// again.
TEST_F(PassModel, HeadsThatGrowInTheCopy) {
  const std::string heads[] = {std::string(20000, '\n'), std::string(20000, '\r'), "\r\n\n\r\r\n\r"};
  for (const std::string& unit : heads) {
    std::string head;
    while (head.size() < 20000) head += unit;
    for (size_t memory : {size_t(0), size_t(1) << 20}) {
      sim::Reset();
      sim::M().passMemoryLimit = memory;
      sim::M().loneLineFeed = true;
      std::string listing = head + "FOO.PAS(3,4) Error\n" + head;
      Outcome got = Run(listing, "/B- /P- FOO.PAS");
      Outcome want = Model(listing, true, false, true);
      EXPECT_EQ(got.exitCode, 1);
      EXPECT_TRUE(got.listing == want.listing) << unit.size() << " " << memory;
      EXPECT_EQ(got.macros, want.macros);
    }
  }
}

// The pass buffers are the largest the memory gives, whole sectors each, up
// to the build's size; too little for more than its own gives the file's own.
TEST_F(PassModel, PassBuffersAreTheLargestTheMemoryGives) {
  std::string listing;
  while (listing.size() < 4u * kPassBufferSize) listing += "Compiling unit 000001: chatter\r\n";
  listing += "FOO.PAS(3) Error\r\n";
  struct Case { size_t memory, read; } cases[] = {
      {0, kTextBufferSize}, {1500, kTextBufferSize}, {2048, 1024}, {9000, 4096},
      {2 * kPassBufferSize - 1, kPassBufferSize - 512}, {2 * kPassBufferSize, kPassBufferSize},
      {1 << 20, kPassBufferSize}};
  for (const Case& c : cases) {
    sim::Reset();
    sim::M().passMemoryLimit = c.memory;
    Outcome got = Run(listing, "/W- /B- /P- FOO.PAS");
    EXPECT_EQ(got.exitCode, 1) << c.memory;
    EXPECT_EQ(sim::M().largestRead, c.read) << c.memory;
    EXPECT_TRUE(sim::M().passMemory.empty()) << c.memory;
  }
}
