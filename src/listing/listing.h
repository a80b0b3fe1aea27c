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
void SetUpMatchStrings(const RowText& row);
// $U as prepared for its search.
const CaseFreeNeedle& UniqueNeedle();
// A needle that every error line holds in the part MatchLine searches, so
// that lines without it need no test; null when there is none (an empty $U,
// one that no line can hold, or rows whose error lines name any file).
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
// The line and column by the GNU rules, from the scan position on.
bool MatchGnuNumbers(NumberScan& scan, LineMatch& match);

// Every file: with its flag on, a row without unique and lead-in strings
// takes every line that begins with the name of an existing file and a
// position (SetUpMatchStrings sets it up, MatchLine asks it).
void SetUpNamedFiles(const RowText& row);
bool NamedFilesActive();
bool MatchNamedFile(StrView text, LineMatch& match);
// The full name of the file that the line matched last names.
StrView LastNamedFile();

// A larger buffer for the copy (see TextUseBuffer); null gives its own back.
void UseCopyBuffer(char* data, uint16_t size);
void OpenCopy();
// The line as read; the rest of a longer line comes from listing.
void CopyLineVerbatim(StrView line, TextFile& listing);
// Gives the number of extra lines written in front of the line (0 or 1).
uint16_t WriteAnnotatedLine(StrView line, const LineMatch& match, bool isFirstError,
                            TextFile& listing);
// from takes to's place in one step: a rename over it where the file system
// replaces; elsewhere to goes to a backup name first and comes back on any
// failure. False when that failed (reported); fromKept is set when from then
// holds the only whole file and must stay.
bool ReplaceFile(StrView from, StrView to, bool& fromKept);
// The copy takes the listing's place; false when that failed (reported).
bool KeepCopy();
// Before the command runs: an old listing is removed, one that is no regular
// file refused. Where folders are shared, the macro file's name is checked
// too and the listing made anew, empty. False when refused or failed
// (reported).
bool ClearOldListing();
// An empty file at name: a regular file of the user's own there is replaced
// (where folders are shared, removed first and the new one made without
// following a link, so that a hard link elsewhere keeps its bytes). False
// when that failed (reported).
bool MakeOwnEmptyFile(StrView name);
// No stale macro file: with Q on, a regular file of the user's own at the
// macro file's name is made empty; none is made where none was.
void EmptyMacroFile();
// Closes and deletes the copy; with reportClose a failed close is reported.
// A failed delete always is.
void DiscardCopy(bool reportClose);
// Reports the copy's first failure; false when it has none.
bool ReportCopyFailure();
// Deletes one of the run's own temporary files; a failure other than its
// absence is reported, naming the file left behind.
void DeleteTempFile(StrView name);

// False when a line did not fit (reported; POSIX only).
bool WriteMacroLines(const MacroText& tmpl);
void BuildErrorMacros(int16_t row);

#endif
