/*
 * Holds the one settings block with its shipped values and answers requests for the text settings.
 * With ZODADUDI_POSIX_SIZES each accessor first asks g_textSettings and falls back to the block
 * only when that is null; the choice is made for the whole set, so an empty text in it stays empty
 * and does not bring back the block's. Flags such as q and g have no place in TextSettings and are
 * read from g_config in either case. Without that macro only RowCount is needed here, as config.h
 * reads the fields in place.
 */
#include "config/config.h"

namespace {

template <size_t A, size_t B, size_t C, size_t D>
constexpr ExtensionEntry MakeRow(const char (&ext)[A], const char (&cmd)[B],
                                 const char (&unique)[C], const char (&leadIn)[D]) {
  ExtensionEntry e{};
  e.extension = MakeShort<4>(ext);
  e.commandLine = MakeShort<64>(cmd);
  e.uniqueString = MakeShort<16>(unique);
  e.leadInString = MakeShort<16>(leadIn);
  return e;
}

// Shared by nextError and prevError, whose first lines differ in their key and in the search
// options "I" and "IB". Being a macro, it reaches MakeShort as a literal; its 181 characters have
// to stay within 255.
#define NEXT_PREV_LINE2                                                                   \
  "CursorRight MarkWord Copy PrevWindow GotoLine Paste Return NextWindow RepeatFind "   \
  "CursorRight MarkWord Copy BegLine MakeCtrOfScreen PrevWindow GotoColumn Paste Return " \
  "MakeCtrOfScreen"

constexpr ConfigBlock ShippedBlock() {
  // Zeroes everything first, so members not set below, such as jumpToError.line2 and
  // extensionFlags, start empty or at 0.
  ConfigBlock c{};
  // The text fills all 24 bytes of its field, as the end marker fills its 15.
  c.startMarker = MakeShort<24>("**TEV 2.08** PATCH AREA>");
  c.tempFileName = MakeShort<79>("$TEV$.TMP");
  c.errorListingName = MakeShort<79>(".\\ERRORS.LST");
  c.macroFileName = MakeShort<79>(".\\ERRORS.MAC");
  c.q = 1;
  c.startup.line1 = MakeShort<255>(
      "250 MacroBegin OneWindow EditFile \"$F\" Return HorizontalWindow EditFile \"$O\" Return &");
  c.startup.line2 = MakeShort<255>(
      "BegLine GotoLine \"$R\" Return MakeCtrOfScreen PrevWindow BegLine GotoLine \"$S\" Return "
      "GotoColumn \"$C\" Return MakeCtrOfScreen");
  c.jumpToError.line1 = MakeShort<255>(
      "@$K MacroBegin NextWindow BegLine GotoLine \"$R\" Return MakeCtrOfScreen PrevWindow "
      "BegLine GotoLine \"$S\" Return GotoColumn \"$C\" Return MakeCtrOfScreen");
  c.qmacCommandLine = MakeShort<127>("QMAC $M $T B N");
  // Low byte of the count; the high byte stays 0. Rows beyond the count are not seen by the
  // lookups, so it has to grow with the rows, up to kMaxRows.
  c.rowCount[0] = 10;
  // Row order matters: when both X.ASM and X.PAS exist, GuessExtension finds ASM first for the
  // name "X". FindExtensionEntry instead lets the last equal row win.
  c.rows[0] = MakeRow("ASM", "tasm $F >$O", "** $F", "");
  c.rows[1] = MakeRow("BAS", "bc  /Z    $F;  >$O", "", "");
  c.rows[2] = MakeRow("C", "tcc -c -w $F   >$O", "", "");
  c.rows[3] = MakeRow("FOR", "fl  /c    $F   >$O", "", "");
  c.rows[4] = MakeRow("MOD", "m2comp $F >$O", "File: $F", ", Line ");
  c.rows[5] = MakeRow("PAS", "tpc /q    $F   >$O", "", "");
  c.rows[6] = MakeRow("PRG", "dbc.bat   $N    $O", "Line #:", "");
  c.rows[7] = MakeRow("SLT", "cs        $F   >$O", "", "");
  // Chosen by switch 1, not by a file's extension; $1 to $9 take the parameters behind FILE.
  c.rows[8] = MakeRow("/1", "grep -o+n+r+ $1 $2 $3 $4 $5 $6 $7 $8 $9  $F  >$O", "", "");
  c.rows[9] = MakeRow("/2", "make  $N", "", "");
  c.p = 1;
  c.b = 1;
  c.g = 1;
  c.w = 1;
  c.nextError.line1 = MakeShort<255>(
      "#f10 MacroBegin NextWindow EndLine Find \"$U\" Return \"I\" Return BegLine Find \"$I\" "
      "Return \"I\" Return &");
  c.nextError.line2 = MakeShort<255>(NEXT_PREV_LINE2);
  c.prevError.line1 = MakeShort<255>(
      "#f9  MacroBegin NextWindow BegLine Find \"$U\" Return \"IB\" Return BegLine Find \"$I\" "
      "Return \"I\" Return &");
  c.prevError.line2 = MakeShort<255>(NEXT_PREV_LINE2);
  c.insertionChar = 255;
  c.endMarker = MakeShort<15>("<PATCH AREA END");
  return c;
}

// The bytes may have been patched to any value, so the count is clamped to keep Row within the
// array: FF FF reads as -1 and gives 0, 0B 00 reads as 11 and gives 10.
int16_t BlockRowCount() {
  int16_t n = static_cast<int16_t>(g_config.rowCount[0] | (g_config.rowCount[1] << 8));
  if (n < 0) return 0;
  if (n > kMaxRows) return kMaxRows;
  return n;
}

}  // namespace

// Constant-initialised, writable and with external linkage, so that the
// compiler keeps one copy in the data section and folds none of its fields:
// the installer patches these bytes in the program file.
__attribute__((used)) ConfigBlock g_config = ShippedBlock();

#if defined(ZODADUDI_POSIX_SIZES)

namespace {

const TextSettings* g_textSettings = nullptr;

// The result points into the field and copies nothing, so the field must outlive it; the length is
// the one at the time of the call.
template <uint16_t N>
SettingText Text(const ShortString<N>& field) {
  return SettingText{field.chars, field.Length()};
}

}  // namespace

// Keeps only the pointer: the settings and their texts have to live as long as they are in force.
void UseTextSettings(const TextSettings* settings) { g_textSettings = settings; }
const TextSettings* TextSettingsInForce() { return g_textSettings; }

SettingText Name(NameSetting which) {
  // The enum's value is the index, so the order of NameSetting and of names must agree; Macro
  // relies on the same for MacroSetting.
  if (g_textSettings != nullptr) return g_textSettings->names[static_cast<uint8_t>(which)];
  if (which == NameSetting::TempFile) return Text(g_config.tempFileName);
  if (which == NameSetting::ErrorListing) return Text(g_config.errorListingName);
  return Text(g_config.macroFileName);
}

SettingText QmacCommandLine() {
  if (g_textSettings != nullptr) return g_textSettings->qmacCommandLine;
  return Text(g_config.qmacCommandLine);
}

MacroText Macro(MacroSetting which) {
  if (g_textSettings != nullptr) return g_textSettings->macros[static_cast<uint8_t>(which)];
  const MacroTemplate& t = which == MacroSetting::Startup       ? g_config.startup
                           : which == MacroSetting::JumpToError ? g_config.jumpToError
                           : which == MacroSetting::NextError   ? g_config.nextError
                                                                : g_config.prevError;
  return MacroText{Text(t.line1), Text(t.line2)};
}

// index counts from 1 and is not checked, so callers have to stay within 1..RowCount().
RowText Row(int16_t index) {
  if (g_textSettings != nullptr) return g_textSettings->rows[index - 1];
  const ExtensionEntry& e = g_config.rows[index - 1];
  return RowText{Text(e.extension), Text(e.commandLine), Text(e.uniqueString),
                 Text(e.leadInString)};
}

int16_t RowCount() {
  // Not clamped to the block's 10 rows, since this table has room for cap::kRows.
  if (g_textSettings != nullptr) return g_textSettings->rowCount;
  return BlockRowCount();
}

#else

int16_t RowCount() { return BlockRowCount(); }

#endif
