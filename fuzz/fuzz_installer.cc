// The installer's settings parser and block writer: settings it accepts
// round-trip through show and apply to the same block, and so does any block.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "installer/settings.h"

namespace {

// The memset comes first because it clears the markers too; it also gives every byte behind the
// strings a known value.
ConfigBlock Shipped() {
  ConfigBlock b;
  memset(&b, 0, sizeof b);
  b.startMarker.Assign("**TEV 2.08** PATCH AREA>");
  b.endMarker.Assign("<PATCH AREA END");
  return b;
}

// Compares the views, so leftover bytes behind a string's length don't count.
template <uint16_t N>
bool Same(const ShortString<N>& a, const ShortString<N>& b) {
  return StrEqual(a.View(), b.View());
}

bool SameMacro(const MacroTemplate& a, const MacroTemplate& b) {
  return Same(a.line1, b.line1) && Same(a.line2, b.line2);
}

// The count is stored low byte first and read as signed, then held to 0 to kMaxRows: bytes FF FF
// mean -1 and count as 0 rows.
int16_t Count(const ConfigBlock& b) {
  int16_t n = static_cast<int16_t>(b.rowCount[0] | (b.rowCount[1] << 8));
  return n < 0 ? 0 : (n > kMaxRows ? kMaxRows : n);
}

// Equal in every byte that means something.
bool SameSettings(const ConfigBlock& a, const ConfigBlock& b) {
  if (!(Same(a.tempFileName, b.tempFileName) && Same(a.errorListingName, b.errorListingName) &&
        Same(a.macroFileName, b.macroFileName) && Same(a.qmacCommandLine, b.qmacCommandLine)))
    return false;
  // Flags are equal when both are zero or both are not, so 1 matches 255; insertionChar must match
  // exactly.
  if ((a.q != 0) != (b.q != 0) || (a.p != 0) != (b.p != 0) || (a.b != 0) != (b.b != 0) ||
      (a.g != 0) != (b.g != 0) || (a.w != 0) != (b.w != 0) || a.insertionChar != b.insertionChar)
    return false;
  if (!(SameMacro(a.startup, b.startup) && SameMacro(a.jumpToError, b.jumpToError) &&
        SameMacro(a.nextError, b.nextError) && SameMacro(a.prevError, b.prevError)))
    return false;
  if (Count(a) != Count(b)) return false;
  for (int16_t i = 0; i < Count(a); ++i) {
    const ExtensionEntry &x = a.rows[i], &y = b.rows[i];
    if (!(Same(x.extension, y.extension) && Same(x.commandLine, y.commandLine) &&
          Same(x.uniqueString, y.uniqueString) && Same(x.leadInString, y.leadInString)))
      return false;
  }
  return true;
}

// Applies the shown text to a fresh block, so a setting missing from the text can't pass by being
// there already. Showing the result again must give the same text.
void RoundTrip(const ConfigBlock& block) {
  std::string shown = installer::ShowSettings(block, "fuzz");
  ConfigBlock applied = Shipped();
  std::vector<std::string> errors;
  bool ok = installer::ApplySettings(shown, "shown.toml", applied, errors);
  if (!ok) {
    // Printed before the check below, which aborts.
    for (const std::string& e : errors) fprintf(stderr, "%s\n", e.c_str());
    fprintf(stderr, "%s", shown.c_str());
  }
  FUZZ_CHECK(ok);
  FUZZ_CHECK(SameSettings(block, applied));
  FUZZ_CHECK(installer::ShowSettings(applied, "fuzz") == shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Bool()) {
    // Any block, as a hex editor may have left it.
    ConfigBlock block = Shipped();
    std::string bytes = in.Rest();
    // A short input changes only the front of the block and leaves the rest as Shipped made it;
    // bytes beyond the block's size are dropped. The start marker can be overwritten too, but
    // SameSettings doesn't compare markers.
    memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof block));
    RoundTrip(block);
    return 0;
  }
  std::string document = in.Rest();
  ConfigBlock block = Shipped();
  ConfigBlock before = block;
  std::vector<std::string> errors;
  if (!installer::ApplySettings(document, "fuzz.toml", block, errors)) {
    FUZZ_CHECK(!errors.empty());
    // Compares raw bytes, so even a change that SameSettings would ignore fails here.
    FUZZ_CHECK(memcmp(&block, &before, sizeof block) == 0);  // untouched on error
    return 0;
  }
  RoundTrip(block);
  return 0;
}
