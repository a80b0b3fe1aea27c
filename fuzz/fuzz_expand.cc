// ExpandPlaceholders on random templates and values, into every capacity
// used, against a plain model of the algorithm; and the shell quoting of
// values, which must read back as the value.
#include "commands/commands.h"
#include "config/config.h"
#include "run/run_state.h"
#include "fuzz/fuzz_input.h"
#include "platform/platform.h"
#include "platform/shell_quote.h"
#include "sim/sim.h"

namespace {

// The parameter passes through a 127-byte ShortString and comes back as a std::string, the form
// Model appends.
std::string Param(int16_t index) {
  ShortString<127> p;
  ParamStr(index, p.Ref());
  return sim::S(p);
}

// Builds the whole expansion under a limit of 255 bytes and cuts it to cap only at the end, so the
// value that crosses cap keeps its first part. The template a$$b gives a$b.
std::string Model(const std::string& text, size_t cap) {
  std::string result;
  // With 250 bytes in place, a 10-byte value adds its first 5; from 255 on, nothing more is added.
  auto append = [&](const std::string& v) { result = (result + v).substr(0, 255); };
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      append(std::string(1, text[i++]));
      continue;
    }
    // A lone $ at the end yields nothing: ab$ becomes ab.
    if (i + 1 == text.size()) break;
    char code = UpCase(text[i + 1]);
    i += 2;
    std::string v;
    // Digits count from paramIndex: with paramIndex 2, $1 takes parameter 3. The switch has no
    // case for digits, so v keeps this value; a code that matches nowhere leaves v empty and both
    // characters vanish.
    if (code >= '1' && code <= '9') v = Param(static_cast<int16_t>(g_run.paramIndex + code - '0'));
    switch (code) {
      case '$': v = "$"; break;
      case 'C': v = sim::S(g_run.sourceColumn); break;
      case 'D': v = sim::S(g_run.drive); break;
      case 'E': v = sim::S(g_run.extension); break;
      case 'F': v = sim::S(g_run.fileName); break;
      case 'I': v = std::string(1, static_cast<char>(g_config.insertionChar)); break;
      case 'K': v = sim::S(g_run.errorNumber); break;
      case 'L': v = sim::S(g_run.leadInString); break;
      case 'M': v = sim::S(g_run.macroFileName); break;
      case 'N': v = sim::S(g_run.name); break;
      case 'O': v = sim::S(g_run.errorListingName); break;
      case 'P': v = sim::S(g_run.directory); break;
      case 'R': v = sim::S(g_run.listingRow); break;
      case 'S': v = sim::S(g_run.sourceLine); break;
      case 'T': v = sim::S(g_run.tempFileName); break;
      case 'U': v = sim::S(g_run.uniqueString); break;
      case 'X': v = sim::S(g_run.errorMessage); break;
      // The colon comes only with a column: column 12 gives :12, an empty one gives nothing.
      case 'Y': v = g_run.sourceColumn.Empty() ? "" : ":" + sim::S(g_run.sourceColumn); break;
    }
    append(v);
  }
  return result.substr(0, cap);
}

// Reads a POSIX shell word made of plain bytes, '...' and "'" parts.
bool ReadShellWord(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\'') {
      size_t end = s.find('\'', i + 1);
      // A quote left open is not a whole word.
      if (end == std::string::npos) return false;
      out += s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (s[i] == '"') {
      // Double quotes are accepted only around one single quote, the three bytes that stand for a
      // quote inside the value.
      if (s.compare(i, 3, "\"'\"") != 0) return false;
      out += '\'';
      i += 3;
    } else {
      unsigned char c = static_cast<unsigned char>(s[i]);
      bool plain = c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(s[i]) ||
                   std::string("_-./,:=+@%^").find(s[i]) != std::string::npos;
      if (!plain) return false;  // the shell would act on it
      out += s[i++];
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sim::Reset();
  sim::M().commandTail = in.Str(200);
  // The range is 0 to 5, so $9 can ask for a parameter as high as 14.
  g_run.paramIndex = static_cast<int16_t>(in.Byte() % 6);
  g_run.fileName.Assign(View(in.Str(79)));
  g_run.name.Assign(View(in.Str(8)));
  g_run.extension.Assign(View(in.Str(4)));
  g_run.directory.Assign(View(in.Str(67)));
  g_run.drive.Assign(View(in.Str(1)));
  g_run.uniqueString.Assign(View(in.Str(255)));
  g_run.leadInString.Assign(View(in.Str(255)));
  g_run.sourceLine.Assign(View(in.Str(5)));
  g_run.errorNumber.Assign(View(in.Str(2)));
  g_config.insertionChar = in.Byte();
  bool fileName = in.Bool();
  // What the command line holds before the value: a word starts there or not.
  const char* const kBefore[4] = {"", "x ", "-o", "CC="};
  std::string before = kBefore[in.Byte() % 4];
  std::string value = in.Str(255);
  std::string text = in.Rest().substr(0, 255);

  ShortString<127> command;
  command.Assign(View(text));
  // The model starts from what the 127-byte string kept, since text can be up to 255 bytes long.
  std::string template_ = sim::S(command);
  ExpandPlaceholders(command.Ref(), ExpandFor::Command);
  FUZZ_CHECK(command.len <= 127);
  FUZZ_CHECK(sim::S(command) == Model(template_, 127));

  ShortString<255> line;
  line.Assign(View(text));
  ExpandPlaceholders(line.Ref(), ExpandFor::Text);
  FUZZ_CHECK(line.len <= 255);
  // Here text itself can be the template: it was cut to 255 bytes, the capacity of line.
  FUZZ_CHECK(sim::S(line) == Model(text, 255));

  ShortString<255> quoted;
  quoted.Assign(View(before));
  AppendShellValue(quoted.Ref(), View(value), fileName);
  FUZZ_CHECK(quoted.len <= 255);
  std::string mapped = value, word;
  if (fileName)
    for (char& c : mapped)
      if (c == '\\') c = '/';
  // A relative file name that starts a word and could pass for an option
  // or an assignment gets "./" in front.
  bool startsWord = before.empty() || before.back() == ' ';
  // After "x " the file name -a\b is expected as ./-a/b, and a=b as ./a=b. After CC= no word
  // starts, so a=b stays as it is.
  if (fileName && startsWord && !mapped.empty() && mapped[0] != '/' &&
      (mapped[0] == '-' || mapped.find('=') != std::string::npos))
    mapped = "./" + mapped;
  // A full string may have lost its end, even in the middle of a quoted part, so only shorter
  // results are read back.
  if (quoted.len < 255) {  // not cut
    FUZZ_CHECK(sim::S(quoted).compare(0, before.size(), before) == 0);
    FUZZ_CHECK(ReadShellWord(sim::S(quoted).substr(before.size()), word));
    FUZZ_CHECK(word == mapped);
  }
  return 0;
}
