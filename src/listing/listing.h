// Reading the error listing: error line recognition, the annotated copy and
// the macro build.
#ifndef ZODADUDI_LISTING_LISTING_H
#define ZODADUDI_LISTING_LISTING_H

#include <stdint.h>

#include "base/capacities.h"
#include "config/config.h"
#include "platform/text_file.h"
#include "base/short_string.h"

// Where the numbers of an error line stand. Positions are 1-based; an end
// position is the first character after the digits.
struct LineMatch {
  ShortString<cap::kLineDigits> lineDigits;
  uint16_t lineEnd = 0;
  ShortString<cap::kColumnDigits> columnDigits;
  uint16_t columnEnd = 0;
  bool hasColumn = false;
};

void UpperCaseInPlace(StrRef text);
void SetUpMatchStrings(const ExtensionEntry& row);
// $U as prepared for its search.
const CaseFreeNeedle& UniqueNeedle();
// A needle that every error line holds in the part MatchLine searches, so
// that lines without it need no test; null when there is none (an empty $U,
// or one that no line can hold).
const CaseFreeNeedle* NeedleOfEveryErrorLine();
// Tests one line against $U and $L as SetUpMatchStrings left them. No byte
// of $U's anchor (see PrepareNeedle) lies in line before anchorFrom.
bool MatchLine(StrView line, LineMatch& match, uint16_t anchorFrom = 0);

// The shared scan over the upper-cased line of MatchLine.
struct NumberScan {
  StrView line;
  uint16_t pos;  // 0 stands before the first character
};
bool ScanNumber(NumberScan& scan, uint8_t maxDigits, uint16_t maxSkip, bool colonStops,
                StrRef digits);

// A larger buffer for the copy (see TextUseBuffer); null gives its own back.
void UseCopyBuffer(char* data, uint16_t size);
void OpenCopy();
// The line as read; the rest of a longer line comes from listing.
void CopyLineVerbatim(StrView line, TextFile& listing);
// Gives the number of extra lines written in front of the line (0 or 1).
uint16_t WriteAnnotatedLine(StrView line, const LineMatch& match, bool isFirstError,
                            TextFile& listing);
// The copy takes the listing's place; false when that failed (reported).
bool KeepCopy();
// Before the command runs: an old listing is removed, one that is no regular
// file refused. False when refused or not removed (reported).
bool ClearOldListing();
// Closes and deletes the copy; with reportClose a failed close is reported.
// A failed delete always is.
void DiscardCopy(bool reportClose);
// Reports the copy's first failure; false when it has none.
bool ReportCopyFailure();
// Deletes one of the run's own temporary files; a failure other than its
// absence is reported, naming the file left behind.
void DeleteTempFile(StrView name);

void WriteMacroLines(const MacroTemplate& tmpl);
void BuildErrorMacros(int16_t row);

#endif
